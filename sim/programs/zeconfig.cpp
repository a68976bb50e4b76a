// ZeConfig3100.exe: the adapter's configuration utility, as far as the region tool deals with it. It
// owns a top-level window titled "Configuration Utility - Zx3100" and runs until that window receives
// WM_CLOSE (end line "closed by WM_CLOSE", exit code 0) or the process is terminated.
//
// A terminated process writes nothing more, so a watcher records that end for it: a second copy of
// this program, started without ZX_MACHINE (so that it is no process of the machine and Tool Help and
// PSAPI never list it), waits on a pipe that only the utility holds open. When the pipe closes without
// the utility's "ended" byte, the watcher writes the utility's end line with the exit code the
// termination gave (from the machine's process log) and the result "terminated".
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "sim/programs.h"
#include "win32/clock.h"
#include "win32/kernel.h"
#include "win32/machine.h"
#include "win32/process.h"
#include "win32/user.h"

extern char** environ;

namespace {

constexpr const char* kTitle = "Configuration Utility - Zx3100";
constexpr const char* kImage = "ZeConfig3100.exe";
constexpr const char* kWatchRoot = "ZX_ZECONFIG_WATCH_ROOT";
constexpr const char* kWatchPid = "ZX_ZECONFIG_WATCH_PID";
constexpr int kWatchFd = 3;
constexpr char kEndedByte = 'e';

// ----- the watcher -----

// The exit code the machine's process log gives for the termination of `pid` (its last such line).
std::optional<unsigned long> TerminationCode(DWORD pid) {
  std::ifstream in(zx::machine::Root() / "log" / "process.log");
  const std::string wanted = "terminate pid=" + std::to_string(pid) + " ";
  std::optional<unsigned long> code;
  for (std::string line; std::getline(in, line);) {
    if (line.find(wanted) == std::string::npos) continue;
    size_t at = line.rfind(" code=");
    if (at != std::string::npos) code = std::strtoul(line.c_str() + at + 6, nullptr, 10);
  }
  return code;
}

int Watch(const char* root, const char* pid_text) {
  const DWORD pid = static_cast<DWORD>(std::strtoul(pid_text, nullptr, 10));
  char byte = 0;
  ssize_t got = 0;
  do {
    got = ::read(kWatchFd, &byte, 1);
  } while (got < 0 && errno == EINTR);
  if (got == 1 && byte == kEndedByte) return 0;  // it ended by itself and said so
  zx::machine::UseRoot(root);
  // The same line shape as the tool log's other lines, under the utility's own process id. A
  // termination's code is a UINT; the log holds it as the signed exit code the process reports.
  std::optional<unsigned long> code = TerminationCode(pid);
  const int exit_code = code ? static_cast<int>(static_cast<std::uint32_t>(*code)) : 128 + 9;
  const std::string line = "t=" + std::to_string(zx::clock::Now()) + " pid=" + std::to_string(pid) + " " + kImage +
                           ": end exit=" + std::to_string(exit_code) + " " +
                           zx::process::EscapeLogText(code ? "terminated" : "killed") + "\n";
  const std::filesystem::path log = zx::machine::Root() / "log" / zx::sim::programs::kToolLog;
  int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  const bool whole = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return whole ? 0 : 1;
}

// Starts the watcher; returns the pipe's write end (-1 when no watcher could be started).
int StartWatcher() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind(std::string(zx::machine::kRootVariable) + "=", 0) == 0) continue;
    env.push_back(entry);
  }
  env.push_back(std::string(kWatchRoot) + "=" + zx::machine::Root().string());
  env.push_back(std::string(kWatchPid) + "=" + std::to_string(GetCurrentProcessId()));
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], kWatchFd);
  pid_t watcher = 0;
  const int rc = posix_spawn(&watcher, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return -1;
  }
  return fds[1];
}

// ----- the utility -----

LRESULT CALLBACK UtilityProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

}  // namespace

int main() {
  if (const char* root = std::getenv(kWatchRoot)) {
    const char* pid = std::getenv(kWatchPid);
    return pid ? Watch(root, pid) : 1;
  }
  using namespace zx::sim::programs;
  RecordStart();
  const int watch = StartWatcher();
  WNDCLASSA wc{};
  wc.lpfnWndProc = UtilityProc;
  wc.lpszClassName = "ZeConfig3100";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, wc.lpszClassName, kTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 360, 240,
                              nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) {
    RecordEnd(2, "no window");
    return 2;
  }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  RecordEnd(0, "closed by WM_CLOSE");
  if (watch >= 0) {
    const char byte = kEndedByte;
    (void)!::write(watch, &byte, 1);
    ::close(watch);
  }
  return 0;
}
