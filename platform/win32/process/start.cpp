// Starting programs: the command line, where the program is found, and the Linux process that runs it.
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "process_internal.h"
#include "win32/machine.h"
#include "win32/paths.h"

extern char** environ;

namespace fs = std::filesystem;

namespace zx::process {
namespace {

constexpr const char* kCommandLineVariable = "ZX_COMMAND_LINE";
constexpr const char* kStartupFlagsVariable = "ZX_STARTUP_FLAGS";
constexpr const char* kShowWindowVariable = "ZX_SHOW_WINDOW";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where the first word ends: after its closing quote and whatever follows up to a blank, or at the
// first blank. `word` gets it without quotes.
size_t ScanProgramWord(std::string_view line, std::string* word) {
  size_t i = 0;
  bool quoted = false;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && IsBlank(c)) break;
    *word += c;
  }
  return i;
}

bool HasExtension(const std::string& name) { return name.find('.') != std::string::npos; }
bool HasFolder(const std::string& word) { return word.find_first_of("\\/:") != std::string::npos; }

bool IsHostFile(const std::string& windows_path) {
  auto host = zx::paths::ToHost(windows_path);
  std::error_code ec;
  return host && fs::is_regular_file(*host, ec);
}

std::vector<std::string> SearchFolders() {
  const zx::machine::OsProfile& os = zx::machine::CurrentOs();
  std::vector<std::string> folders = {zx::paths::ProgramFolder(), zx::paths::SystemFolder()};
  if (os.NtFamily()) folders.push_back(zx::paths::Join(zx::paths::WindowsFolder(), "SYSTEM"));
  folders.push_back(zx::paths::WindowsFolder());
  std::string path = zx::machine::Current().GetText("path", "");
  for (size_t at = 0; at <= path.size();) {
    size_t end = path.find(';', at);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(at, end - at);
    while (!folder.empty() && IsBlank(folder.front())) folder.erase(folder.begin());
    while (!folder.empty() && IsBlank(folder.back())) folder.pop_back();
    if (!folder.empty()) folders.push_back(folder);
    at = end + 1;
  }
  return folders;
}

// A word for a command line, quoted the way SplitCommandLine reads it back.
std::string QuoteWord(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) return word;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

std::string CommandLineOfThisProcess() {
  if (const char* raw = std::getenv(kCommandLineVariable)) return raw;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> words;
  for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
  const std::string program = zx::paths::ModulePath();
  std::string line = "\"" + program + "\"";
  for (size_t i = 1; i < words.size(); ++i) line.append(" ").append(QuoteWord(words[i]));
  return line;
}

DWORD ErrorOfExec(int err) {
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_BAD_EXE_FORMAT;  // ENOEXEC, EACCES...: not a program of this machine
  }
}

struct Started {
  std::shared_ptr<detail::ProcessRecord> record;
  DWORD error = ERROR_SUCCESS;
};

// The environment of a child: this process's, pointed at this machine, with the start's details.
std::vector<std::string> ChildEnvironment(const std::string& command_line, DWORD flags, WORD show) {
  const char* ours[] = {zx::machine::kRootVariable, kCommandLineVariable, kStartupFlagsVariable, kShowWindowVariable};
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const char* name : ours) {
      size_t n = std::strlen(name);
      replaced = replaced || (entry.size() > n && entry.substr(0, n) == name && entry[n] == '=');
    }
    if (!replaced) env.emplace_back(entry);
  }
  std::error_code ec;
  env.push_back(std::string(zx::machine::kRootVariable) + "=" + fs::absolute(zx::machine::Root(), ec).string());
  env.push_back(std::string(kCommandLineVariable) + "=" + command_line);
  env.push_back(std::string(kStartupFlagsVariable) + "=" + std::to_string(flags));
  env.push_back(std::string(kShowWindowVariable) + "=" + std::to_string(show));
  return env;
}

Started Start(const std::string& command_line, DWORD flags, WORD show) {
  detail::ReapOrphans();
  DWORD error = ERROR_SUCCESS;
  std::string program = FindProgram(ProgramWord(command_line), &error);
  auto host = program.empty() ? std::nullopt : zx::paths::ToHost(program);
  if (program.empty() || !host) {
    if (error == ERROR_SUCCESS) error = ERROR_FILE_NOT_FOUND;
    AppendMachineLog("process.log", "start failed error=" + std::to_string(error) + " cmdline=" + EscapeLogText(command_line));
    return {nullptr, error};
  }
  std::vector<std::string> words = SplitCommandLine(command_line);
  std::vector<std::string> args = {host->string()};
  args.insert(args.end(), words.empty() ? words.end() : words.begin() + 1, words.end());
  std::vector<std::string> env = ChildEnvironment(command_line, flags, show);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Nothing of this process is handed down: every descriptor past the standard three is closed.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, host->c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = ErrorOfExec(rc);
    AppendMachineLog("process.log", "start failed error=" + std::to_string(error) + " program=" + program +
                                        " cmdline=" + EscapeLogText(command_line));
    return {nullptr, error};
  }
  auto stat = detail::ReadStat(static_cast<DWORD>(pid));
  auto record = std::make_shared<detail::ProcessRecord>(static_cast<DWORD>(pid), stat ? stat->start_time : 0, true);
  detail::AddChild(record);
  // The starter resumes while the kernel is still setting up the child's environment; once this
  // returns, the process is among the machine's processes (or has ended already).
  for (int i = 0; i < 20000 && !OnThisMachine(record->pid()) && !record->ExitCode(); ++i) ::usleep(100);
  AppendMachineLog("process.log", "start pid=" + std::to_string(pid) + " program=" + program + " flags=" +
                                      std::to_string(flags) + " show=" + std::to_string(show) +
                                      " cmdline=" + EscapeLogText(command_line));
  return {record, ERROR_SUCCESS};
}

}  // namespace

std::string ProgramWord(std::string_view command_line) {
  std::string word;
  while (!command_line.empty() && IsBlank(command_line.front())) command_line.remove_prefix(1);
  ScanProgramWord(command_line, &word);
  return word;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i >= line.size()) return words;
  // The program word knows no escapes; the arguments follow the C runtime's rules.
  std::string program;
  i += ScanProgramWord(line.substr(i), &program);
  words.push_back(program);
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string word;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      char c = line[i];
      if (c == '\\') {
        size_t n = 0;
        while (i < line.size() && line[i] == '\\') ++n, ++i;
        if (i < line.size() && line[i] == '"') {
          word.append(n / 2, '\\');
          if (n % 2) {
            word += '"';
            continue;
          }
          --i;  // the quote is read by the next round
          continue;
        }
        word.append(n, '\\');
        --i;
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          word += '"';  // "" inside quotes is a quote
          ++i;
          continue;
        }
        quoted = !quoted;
        continue;
      }
      if (!quoted && IsBlank(c)) break;
      word += c;
    }
    words.push_back(word);
  }
  return words;
}

std::string FindProgram(const std::string& program_word, DWORD* error) {
  *error = ERROR_FILE_NOT_FOUND;
  if (program_word.empty()) return "";
  if (HasFolder(program_word)) {
    DWORD path_error = 0;
    auto canonical = zx::paths::Canonical(program_word, &path_error);
    if (!canonical) {
      *error = path_error == ERROR_PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
      return "";
    }
    if (IsHostFile(*canonical)) return *canonical;
    auto host = zx::paths::ToHost(*canonical);
    std::error_code ec;
    if (host && !fs::is_directory(host->parent_path(), ec)) *error = ERROR_PATH_NOT_FOUND;
    return "";
  }
  std::string name = HasExtension(program_word) ? program_word : program_word + ".exe";
  for (const std::string& folder : SearchFolders()) {
    std::string candidate = zx::paths::Join(folder, name);
    if (IsHostFile(candidate)) return zx::paths::Canonical(candidate).value_or(candidate);
  }
  return "";
}

}  // namespace zx::process

using namespace zx::process;

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
  (void)lpProcessAttributes;
  (void)lpThreadAttributes;
  (void)bInheritHandles;  // no handle of this layer is a host descriptor a child could use
  if (lpApplicationName || !lpCommandLine || dwCreationFlags != 0 || lpEnvironment || lpCurrentDirectory ||
      !lpStartupInfo || !lpProcessInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD flags = lpStartupInfo->dwFlags & STARTF_USESHOWWINDOW;
  WORD show = flags ? lpStartupInfo->wShowWindow : static_cast<WORD>(SW_SHOWDEFAULT);
  Started started = Start(lpCommandLine, flags, show);
  if (!started.record) {
    SetLastError(started.error);
    return FALSE;
  }
  using zx::process::detail::ProcessHandle;
  lpProcessInformation->hProcess =
      zx::handles::Insert(std::make_unique<ProcessHandle>(started.record, PROCESS_ALL_ACCESS, false));
  lpProcessInformation->hThread = zx::handles::Insert(std::make_unique<ProcessHandle>(started.record, 0x001F03FFu, true));
  lpProcessInformation->dwProcessId = started.record->pid();
  lpProcessInformation->dwThreadId = started.record->pid();  // a process's first thread has the process's id
  return TRUE;
}

UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT uCmdShow) {
  if (!lpCmdLine) return ERROR_FILE_NOT_FOUND;
  Started started = Start(lpCmdLine, STARTF_USESHOWWINDOW, static_cast<WORD>(uCmdShow));
  if (started.record) return 33;
  switch (started.error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return started.error;
    case ERROR_BAD_EXE_FORMAT: return ERROR_BAD_FORMAT;
    default: return 0;
  }
}

LPSTR WINAPI GetCommandLineA() {
  static std::string line = CommandLineOfThisProcess();
  return line.data();
}

void WINAPI GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo) {
  if (!lpStartupInfo) return;
  std::memset(lpStartupInfo, 0, sizeof *lpStartupInfo);
  lpStartupInfo->cb = sizeof *lpStartupInfo;
  if (const char* flags = std::getenv(kStartupFlagsVariable))
    lpStartupInfo->dwFlags = static_cast<DWORD>(std::strtoul(flags, nullptr, 10));
  if (const char* show = std::getenv(kShowWindowVariable))
    lpStartupInfo->wShowWindow = static_cast<WORD>(std::strtoul(show, nullptr, 10));
}
