// Finding and ending processes: Tool Help and PSAPI over one machine's processes, reached by name through
// the loader as the region tool reaches them, OpenProcess and TerminateProcess.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "process_fixture.h"
#include "win32/kernel.h"

namespace zx::testing {
namespace {

typedef HANDLE(WINAPI* SnapshotFn)(DWORD, DWORD);
typedef BOOL(WINAPI* ProcessFn)(HANDLE, LPPROCESSENTRY32);
typedef BOOL(WINAPI* ModuleFn)(HANDLE, LPMODULEENTRY32);
typedef BOOL(WINAPI* EnumProcessesFn)(DWORD*, DWORD, LPDWORD);
typedef BOOL(WINAPI* EnumModulesFn)(HANDLE, HMODULE*, DWORD, LPDWORD);
typedef DWORD(WINAPI* BaseNameFn)(HANDLE, HMODULE, LPSTR, DWORD);

// As the region tool searches on the 9x family: a module whose name begins with the wanted one.
DWORD FindByToolHelp(const char* wanted) {
  HMODULE kernel = LoadLibraryA("kernel32.dll");
  if (!kernel) return 0;
  auto snap = reinterpret_cast<SnapshotFn>(GetProcAddress(kernel, "CreateToolhelp32Snapshot"));
  auto first = reinterpret_cast<ProcessFn>(GetProcAddress(kernel, "Process32First"));
  auto next = reinterpret_cast<ProcessFn>(GetProcAddress(kernel, "Process32Next"));
  auto mfirst = reinterpret_cast<ModuleFn>(GetProcAddress(kernel, "Module32First"));
  auto mnext = reinterpret_cast<ModuleFn>(GetProcAddress(kernel, "Module32Next"));
  DWORD found = 0;
  if (snap && first && next && mfirst && mnext) {
    HANDLE processes = snap(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 pe{};
    pe.dwSize = sizeof pe;
    for (BOOL ok = first(processes, &pe); ok && !found; ok = next(processes, &pe)) {
      HANDLE modules = snap(TH32CS_SNAPMODULE, pe.th32ProcessID);
      if (modules == INVALID_HANDLE_VALUE) continue;
      MODULEENTRY32 me{};
      me.dwSize = sizeof me;
      for (BOOL m = mfirst(modules, &me); m && !found; m = mnext(modules, &me))
        if (strncasecmp(me.szModule, wanted, std::strlen(wanted)) == 0) found = pe.th32ProcessID;
      CloseHandle(modules);
    }
    CloseHandle(processes);
  }
  FreeLibrary(kernel);
  return found;
}

// As the region tool searches on the NT family: the first module's base name, equal to the wanted one.
DWORD FindByPsapi(const char* wanted) {
  HMODULE psapi = LoadLibraryA("psapi.dll");
  if (!psapi) return 0;
  auto enum_processes = reinterpret_cast<EnumProcessesFn>(GetProcAddress(psapi, "EnumProcesses"));
  auto enum_modules = reinterpret_cast<EnumModulesFn>(GetProcAddress(psapi, "EnumProcessModules"));
  auto base_name = reinterpret_cast<BaseNameFn>(GetProcAddress(psapi, "GetModuleBaseNameA"));
  DWORD found = 0, ids[1024], bytes = 0;
  if (enum_processes && enum_modules && base_name && enum_processes(ids, sizeof ids, &bytes)) {
    for (DWORD i = 0; i < bytes / sizeof(DWORD) && !found; ++i) {
      HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
      if (!process) continue;
      HMODULE module = nullptr;
      DWORD needed = 0;
      char name[MAX_PATH] = "";
      if (enum_modules(process, &module, sizeof module, &needed) && base_name(process, module, name, sizeof name) &&
          strcasecmp(name, wanted) == 0)
        found = ids[i];
      CloseHandle(process);
    }
  }
  FreeLibrary(psapi);
  return found;
}

std::vector<DWORD> Pids() {
  std::vector<DWORD> pids;
  for (const auto& p : zx::process::MachineProcesses()) pids.push_back(p.pid);
  return pids;
}

bool Has(const std::vector<DWORD>& pids, DWORD pid) { return std::find(pids.begin(), pids.end(), pid) != pids.end(); }

using SearchTest = ProcessTest;

TEST_F(SearchTest, EachMachineSeesOnlyItsOwnProcesses) {
  // Machine A runs 98 SE, machine B XP; both run a program of the same name at once.
  Set("os", "98se");
  Install("ZeConfig3100.exe");
  DWORD a = Start("ZeConfig3100.exe hang").dwProcessId;
  auto b_root = NewMachine("b");
  Install("ZeConfig3100.exe");
  Install("ZeConfig3100.exe.old");
  DWORD b_old = Start("ZeConfig3100.exe.old hang").dwProcessId;  // started first: listed first
  DWORD b = Start("ZeConfig3100.exe hang").dwProcessId;
  ASSERT_TRUE(a && b && b_old);

  Use(first_);
  auto on_a = Pids();
  EXPECT_TRUE(Has(on_a, a));
  EXPECT_TRUE(Has(on_a, GetCurrentProcessId()));
  EXPECT_FALSE(Has(on_a, b));
  EXPECT_FALSE(Has(on_a, b_old));
  EXPECT_EQ(FindByToolHelp("ZeConfig3100.exe"), a);
  EXPECT_EQ(FindByPsapi("ZeConfig3100.exe"), 0u);  // 98 SE has no PSAPI
  // The 9x family reports the executable's full path.
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 pe{};
  pe.dwSize = sizeof pe;
  std::string exe_of_a;
  for (BOOL ok = Process32First(snap, &pe); ok; ok = Process32Next(snap, &pe))
    if (pe.th32ProcessID == a) exe_of_a = pe.szExeFile;
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  CloseHandle(snap);
  EXPECT_EQ(exe_of_a, zx::paths::Join(zx::paths::ProgramFolder(), "ZeConfig3100.exe"));
  EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, b), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  Use(b_root);
  auto on_b = Pids();
  EXPECT_FALSE(Has(on_b, a));
  EXPECT_TRUE(Has(on_b, b));
  // PSAPI wants the name exactly; Tool Help's prefix match also takes "ZeConfig3100.exe.old".
  EXPECT_EQ(FindByPsapi("zeconfig3100.EXE"), b);
  if (b_old < b) {
    EXPECT_EQ(FindByToolHelp("ZeConfig3100.exe"), b_old);
  }
  DWORD ids[1024], bytes = 0;
  ASSERT_TRUE(EnumProcesses(ids, sizeof ids, &bytes));
  EXPECT_EQ(ids[0], 0u);  // the idle process, which cannot be opened
  EXPECT_EQ(bytes / sizeof(DWORD), on_b.size() + 1);
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0), nullptr);
  // A buffer too small for every id takes what fits.
  ASSERT_TRUE(EnumProcesses(ids, 2 * sizeof(DWORD) + 3, &bytes));
  EXPECT_EQ(bytes, 2 * sizeof(DWORD));
}

TEST_F(SearchTest, LibrariesAndEntryPointsFollowTheWindowsVersion) {
  struct Case {
    const char* os;
    const char* knob;  // "key=value" or ""
    bool toolhelp, psapi;
  } cases[] = {
      {"95", "", true, false},     {"98", "", true, false},   {"98se", "", true, false},
      {"me", "", true, false},     {"nt4", "", false, true},  {"2000", "", true, true},
      {"xp", "", true, true},      {"2003", "", true, true},  {"vista", "", true, true},
      {"unknown", "", false, false}, {"xp", "toolhelp=no", false, true}, {"xp", "psapi=no", true, false},
      {"98se", "toolhelp=no", false, false},
  };
  for (const Case& c : cases) {
    Set("os", c.os);
    Set("toolhelp", "yes");
    Set("psapi", "yes");
    std::string knob = c.knob;
    if (!knob.empty()) Set(knob.substr(0, knob.find('=')), knob.substr(knob.find('=') + 1));
    std::string what = std::string(c.os) + " " + c.knob;
    HMODULE kernel = LoadLibraryA("KERNEL32.DLL");
    ASSERT_NE(kernel, nullptr) << what;
    EXPECT_EQ(LoadLibraryA("C:\\WINDOWS\\system32\\kernel32"), kernel);
    for (const char* name : {"CreateToolhelp32Snapshot", "Process32First", "Process32Next", "Module32First", "Module32Next"})
      EXPECT_EQ(GetProcAddress(kernel, name) != nullptr, c.toolhelp) << what << " " << name;
    EXPECT_EQ(GetProcAddress(kernel, "process32first"), nullptr);  // entry point names keep their case
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    FreeLibrary(kernel);
    FreeLibrary(kernel);
    HMODULE psapi = LoadLibraryA("psapi.dll");
    EXPECT_EQ(psapi != nullptr, c.psapi) << what;
    if (psapi) {
      EXPECT_NE(GetProcAddress(psapi, "GetModuleBaseNameA"), nullptr);
      EXPECT_TRUE(FreeLibrary(psapi));
      EXPECT_FALSE(FreeLibrary(psapi));  // loaded once, freed once
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
    // Called directly, what the machine lacks fails as not implemented.
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_EQ(snap != INVALID_HANDLE_VALUE, c.toolhelp) << what;
    if (snap != INVALID_HANDLE_VALUE) CloseHandle(snap);
    else EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    DWORD ids[8], bytes = 0;
    EXPECT_EQ(EnumProcesses(ids, sizeof ids, &bytes) != FALSE, c.psapi) << what;
  }
  EXPECT_EQ(LoadLibraryA("AegisE2.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(SearchTest, ModulesOfAProcess) {
  Install("ZeConfig3100.exe");
  DWORD pid = Start("ZeConfig3100.exe report hang").dwProcessId;
  ASSERT_EQ(Report(pid)["image"], "ZeConfig3100.exe");  // running, its libraries loaded
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
  ASSERT_NE(snap, INVALID_HANDLE_VALUE);
  MODULEENTRY32 me{};
  me.dwSize = sizeof me - 1;
  EXPECT_FALSE(Module32First(snap, &me));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
  me.dwSize = sizeof me;
  ASSERT_TRUE(Module32First(snap, &me));
  EXPECT_STREQ(me.szModule, "ZeConfig3100.exe");
  EXPECT_EQ(std::string(me.szExePath), zx::paths::Join(zx::paths::ProgramFolder(), "ZeConfig3100.exe"));
  EXPECT_EQ(me.th32ProcessID, pid);
  EXPECT_EQ(me.hModule, reinterpret_cast<HMODULE>(0x00400000));
  std::vector<std::string> names;
  while (Module32Next(snap, &me)) names.push_back(me.szModule);
  EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.rfind("libc", 0) == 0; }));
  CloseHandle(snap);

  // PSAPI: the first module is the executable; a small buffer gets the name cut, with its NUL.
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  ASSERT_NE(process, nullptr);
  HMODULE modules[64];
  DWORD needed = 0;
  ASSERT_TRUE(EnumProcessModules(process, modules, sizeof modules, &needed));
  EXPECT_EQ(needed / sizeof(HMODULE), names.size() + 1);
  char name[5];
  EXPECT_EQ(GetModuleBaseNameA(process, modules[0], name, sizeof name), 4u);
  EXPECT_STREQ(name, "ZeCo");
  CloseHandle(process);
  process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);  // without PROCESS_VM_READ
  EXPECT_FALSE(EnumProcessModules(process, modules, sizeof modules, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(process);

  // With 8.3 module names the region tool's prefix match no longer finds the program.
  Set("os", "98se");
  EXPECT_EQ(FindByToolHelp("ZeConfig3100.exe"), pid);
  Set("toolhelp_names", "short83");
  snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
  ASSERT_TRUE(Module32First(snap, &me));
  EXPECT_STREQ(me.szModule, "ZECONF~1.EXE");
  CloseHandle(snap);
  EXPECT_EQ(FindByToolHelp("ZeConfig3100.exe"), 0u);
}

TEST_F(SearchTest, TerminateProcessEndsItWithTheGivenCode) {
  Set("os", "98se");
  Install("ZeConfig3100.exe");
  PROCESS_INFORMATION pi = Start("ZeConfig3100.exe hang");
  DWORD pid = FindByToolHelp("ZeConfig3100.exe");
  ASSERT_EQ(pid, pi.dwProcessId);

  HANDLE query = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
  ASSERT_NE(query, nullptr);
  EXPECT_FALSE(TerminateProcess(query, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // As the region tool ends it: open for termination, exit code -1, close.
  HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(TerminateProcess(h, static_cast<UINT>(-1)));
  EXPECT_FALSE(zx::process::OnThisMachine(pid));  // ended when the call returns
  EXPECT_EQ(FindByToolHelp("ZeConfig3100.exe"), 0u);
  EXPECT_FALSE(TerminateProcess(h, 1));
  EXPECT_TRUE(CloseHandle(h));
  DWORD code = 0;
  EXPECT_EQ(WaitForSingleObject(query, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 0xFFFFFFFFu);
  CloseHandle(query);
  std::string log = ReadText(zx::machine::Root() / "log" / "process.log");
  EXPECT_NE(log.find("terminate pid=" + std::to_string(pid) + " image=ZeConfig3100.exe code=4294967295"),
            std::string::npos)
      << log;
}

TEST_F(SearchTest, TerminatingAProcessSomeoneElseStarted) {
  Install("Starter.exe");
  Install("ZeConfig3100.exe");
  Start("Starter.exe spawn ZeConfig3100.exe");
  DWORD pid = 0;
  for (int i = 0; i < 5000 && !pid; ++i) {
    pid = FindByPsapi("ZeConfig3100.exe");
    if (!pid) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_NE(pid, 0u);
  HANDLE waiter = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
  ASSERT_NE(waiter, nullptr);
  EXPECT_EQ(WaitForSingleObject(waiter, 0), WAIT_TIMEOUT);
  HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  ASSERT_TRUE(TerminateProcess(h, 7));
  CloseHandle(h);
  EXPECT_EQ(WaitForSingleObject(waiter, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(waiter, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(waiter);
  EXPECT_EQ(FindByPsapi("ZeConfig3100.exe"), 0u);
}

}  // namespace
}  // namespace zx::testing
