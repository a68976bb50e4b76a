// Tool Help snapshots and the PSAPI process calls over the machine's processes.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "process_internal.h"
#include "win32/machine.h"

using zx::process::ProcessInfo;
using zx::process::detail::ModuleInfo;

namespace {

// Tool Help's picture of a moment: the processes, or the modules of one process.
class Snapshot final : public zx::handles::KernelObject {
 public:
  std::vector<ProcessInfo> processes;
  std::vector<ModuleInfo> modules;
  DWORD module_pid = 0;
  size_t next_process = 0;
  size_t next_module = 0;
};

void CopyText(char* to, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

// The 8.3 form of a file name as the 9x family reports it ("ZeConfig3100.exe" is "ZECONF~1.EXE").
std::string ShortName(const std::string& name) {
  size_t dot = name.rfind('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  auto upper = [](std::string s) {
    std::string out;
    for (char c : s)
      if (c != ' ' && c != '.') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  };
  bool fits = base.size() <= 8 && ext.size() <= 3 && upper(base).size() == base.size();
  std::string short_base = upper(base);
  if (!fits) short_base = short_base.substr(0, 6) + "~1";
  std::string short_ext = upper(ext).substr(0, 3);
  return short_ext.empty() ? short_base : short_base + "." + short_ext;
}

ProcessInfo IdleProcess() {
  ProcessInfo idle;
  idle.pid = 0;
  idle.threads = 1;
  idle.image = "[System Process]";
  idle.windows_path = "[System Process]";
  return idle;
}

Snapshot* LookupSnapshot(HANDLE handle) { return zx::handles::LookupAs<Snapshot>(handle); }

BOOL FillProcess(HANDLE snapshot, LPPROCESSENTRY32 entry, bool first) {
  Snapshot* s = LookupSnapshot(snapshot);
  if (!s) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (!entry || entry->dwSize < sizeof(PROCESSENTRY32)) return SetLastError(ERROR_BAD_LENGTH), FALSE;
  if (first) s->next_process = 0;
  if (s->next_process >= s->processes.size()) return SetLastError(ERROR_NO_MORE_FILES), FALSE;
  const ProcessInfo& p = s->processes[s->next_process++];
  DWORD size = entry->dwSize;
  std::memset(entry, 0, sizeof(PROCESSENTRY32));
  entry->dwSize = size;
  entry->th32ProcessID = p.pid;
  entry->cntThreads = p.threads;
  entry->th32ParentProcessID = p.parent_pid;
  entry->pcPriClassBase = 8;
  // The 9x family reports the executable's full path, the NT family its name.
  CopyText(entry->szExeFile, MAX_PATH, zx::process::detail::NineXFamily() ? p.windows_path : p.image);
  return TRUE;
}

BOOL FillModule(HANDLE snapshot, LPMODULEENTRY32 entry, bool first) {
  Snapshot* s = LookupSnapshot(snapshot);
  if (!s) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (!entry || entry->dwSize < sizeof(MODULEENTRY32)) return SetLastError(ERROR_BAD_LENGTH), FALSE;
  if (first) s->next_module = 0;
  if (s->next_module >= s->modules.size()) return SetLastError(ERROR_NO_MORE_FILES), FALSE;
  const ModuleInfo& m = s->modules[s->next_module++];
  DWORD size = entry->dwSize;
  std::memset(entry, 0, sizeof(MODULEENTRY32));
  entry->dwSize = size;
  entry->th32ModuleID = 1;
  entry->th32ProcessID = s->module_pid;
  entry->GlblcntUsage = 1;
  entry->ProccntUsage = 1;
  entry->modBaseAddr = reinterpret_cast<BYTE*>(m.base);
  entry->modBaseSize = m.size;
  entry->hModule = reinterpret_cast<HMODULE>(m.base);
  bool short_names = zx::machine::Current().GetText("toolhelp_names", "long") == "short83";
  CopyText(entry->szModule, sizeof entry->szModule, short_names ? ShortName(m.name) : m.name);
  CopyText(entry->szExePath, MAX_PATH, m.windows_path);
  return TRUE;
}

// The modules of a process handle that grants reading its memory.
bool ModulesOfHandle(HANDLE process, std::vector<ModuleInfo>* modules) {
  auto opened = zx::process::detail::LookupProcess(process);
  if (!opened) return false;
  const DWORD needed = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;
  if ((opened->access & needed) != needed) return SetLastError(ERROR_ACCESS_DENIED), false;
  if (opened->record->ExitCode()) return SetLastError(ERROR_PARTIAL_COPY), false;
  *modules = zx::process::detail::ModulesOf(opened->record->pid());
  if (modules->empty()) return SetLastError(ERROR_PARTIAL_COPY), false;
  return true;
}

}  // namespace

HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID) {
  using namespace zx::process::detail;
  if (!MachineHasToolHelp()) return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), INVALID_HANDLE_VALUE;
  auto snapshot = std::make_unique<Snapshot>();
  if (dwFlags & TH32CS_SNAPPROCESS) {
    if (!NineXFamily()) snapshot->processes.push_back(IdleProcess());
    auto processes = zx::process::MachineProcesses();
    snapshot->processes.insert(snapshot->processes.end(), processes.begin(), processes.end());
  }
  if (dwFlags & (TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32)) {
    DWORD pid = th32ProcessID ? th32ProcessID : GetCurrentProcessId();
    snapshot->modules = zx::process::OnThisMachine(pid) ? ModulesOf(pid) : std::vector<ModuleInfo>{};
    if (snapshot->modules.empty()) return SetLastError(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
    snapshot->module_pid = pid;
  }
  return zx::handles::Insert(std::move(snapshot));
}

BOOL WINAPI Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) { return FillProcess(hSnapshot, lppe, true); }
BOOL WINAPI Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) { return FillProcess(hSnapshot, lppe, false); }
BOOL WINAPI Module32First(HANDLE hSnapshot, LPMODULEENTRY32 lpme) { return FillModule(hSnapshot, lpme, true); }
BOOL WINAPI Module32Next(HANDLE hSnapshot, LPMODULEENTRY32 lpme) { return FillModule(hSnapshot, lpme, false); }

BOOL WINAPI EnumProcesses(DWORD* lpidProcess, DWORD cb, LPDWORD lpcbNeeded) {
  if (!zx::process::detail::MachineHasPsapi()) return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), FALSE;
  if ((!lpidProcess && cb) || !lpcbNeeded) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::vector<DWORD> ids = {0};
  for (const ProcessInfo& p : zx::process::MachineProcesses()) ids.push_back(p.pid);
  size_t count = std::min<size_t>(ids.size(), cb / sizeof(DWORD));
  std::copy_n(ids.begin(), count, lpidProcess);
  *lpcbNeeded = static_cast<DWORD>(count * sizeof(DWORD));
  return TRUE;
}

BOOL WINAPI EnumProcessModules(HANDLE hProcess, HMODULE* lphModule, DWORD cb, LPDWORD lpcbNeeded) {
  if (!zx::process::detail::MachineHasPsapi()) return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), FALSE;
  if ((!lphModule && cb) || !lpcbNeeded) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::vector<ModuleInfo> modules;
  if (!ModulesOfHandle(hProcess, &modules)) return FALSE;
  size_t count = std::min<size_t>(modules.size(), cb / sizeof(HMODULE));
  for (size_t i = 0; i < count; ++i) lphModule[i] = reinterpret_cast<HMODULE>(modules[i].base);
  *lpcbNeeded = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
  return TRUE;
}

DWORD WINAPI GetModuleBaseNameA(HANDLE hProcess, HMODULE hModule, LPSTR lpBaseName, DWORD nSize) {
  if (!zx::process::detail::MachineHasPsapi()) return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0;
  if (!lpBaseName || nSize == 0) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  std::vector<ModuleInfo> modules;
  if (!ModulesOfHandle(hProcess, &modules)) return 0;
  auto base = reinterpret_cast<std::uintptr_t>(hModule);
  auto it = hModule ? std::find_if(modules.begin(), modules.end(), [&](const ModuleInfo& m) { return m.base == base; })
                    : modules.begin();
  if (it == modules.end()) return SetLastError(ERROR_INVALID_HANDLE), 0;
  CopyText(lpBaseName, nSize, it->name);
  return static_cast<DWORD>(std::min<size_t>(it->name.size(), nSize - 1));
}
