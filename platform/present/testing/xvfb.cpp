// A private X server for a test, and the X tools that act on it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "zx/present/xvfb.h"

extern char** environ;

namespace zx::present::testing {

namespace {

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Runs a program with arguments (no shell); its exit code, or -1 when it could not run.
int Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions, pid_t* started) {
  std::string program = FindProgram(args.at(0));
  if (program.empty()) return -1;
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), actions, nullptr, argv.data(), environ) != 0) return -1;
  if (started) {
    *started = pid;
    return 0;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Restore(const char* name, bool had, const std::string& value) {
  if (had) setenv(name, value.c_str(), 1);
  else unsetenv(name);
}

}  // namespace

bool XvfbAvailable(std::string* missing) {
  std::string absent;
  for (const char* tool : {"Xvfb", "xdotool", "xwd"})
    if (FindProgram(tool).empty()) absent += std::string(absent.empty() ? "" : ", ") + tool;
  if (missing) *missing = absent;
  return absent.empty();
}

XvfbSession::XvfbSession(int width, int height) {
  std::string missing;
  if (!XvfbAvailable(&missing)) {
    error_ = "not installed: " + missing;
    return;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "no pipe";
    return;
  }
  // Xvfb picks a free display itself and writes its number to the pipe.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_t pid = -1;
  int rc = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                 &actions, &pid);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    error_ = "Xvfb did not start";
    return;
  }
  std::string number;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 15000) <= 0) break;
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    error_ = "Xvfb gave no display number";
    return;
  }
  pid_ = pid;
  display_ = ":" + number;
  if (const char* d = std::getenv("DISPLAY")) had_display_ = true, saved_display_ = d;
  if (const char* h = std::getenv("ZX_HEADLESS")) had_headless_ = true, saved_headless_ = h;
  setenv("DISPLAY", display_.c_str(), 1);
  unsetenv("ZX_HEADLESS");
}

XvfbSession::~XvfbSession() {
  StopTrayManager();
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    Restore("DISPLAY", had_display_, saved_display_);
    Restore("ZX_HEADLESS", had_headless_, saved_headless_);
  }
}

bool XvfbSession::Run(const std::string& command) {
  std::istringstream words(command);
  std::vector<std::string> args;
  for (std::string w; words >> w;) args.push_back(w);
  return !args.empty() && Spawn(args, nullptr, nullptr) == 0;
}

bool XvfbSession::Click(unsigned long window, int x, int y, int button, int repeat) {
  if (!Running()) return false;
  const std::string where = window ? "--window " + std::to_string(window) + " " : std::string();
  return Run("xdotool mousemove --sync " + where + std::to_string(x) + " " + std::to_string(y) + " click --repeat " +
             std::to_string(repeat) + " --delay 80 " + std::to_string(button));
}

bool XvfbSession::MoveTo(int x, int y) {
  return Running() && Run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
}

bool XvfbSession::StartTrayManager() {
  if (!Running() || FindProgram("trayer").empty()) return false;
  StopTrayManager();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = Spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24",
                        "--SetDockType", "true", "--SetPartialStrut", "true"},
                       &actions, &pid);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  tray_pid_ = pid;
  // It owns the notification area's selection once it is ready.
  XInspector x;
  for (int i = 0; i < 100; ++i) {
    if (x.TrayManager()) return true;
    ::usleep(100 * 1000);
  }
  return false;
}

void XvfbSession::StopTrayManager() {
  if (tray_pid_ <= 0) return;
  kill(tray_pid_, SIGTERM);
  waitpid(tray_pid_, nullptr, 0);
  tray_pid_ = -1;
}

bool XvfbSession::Keys(const std::string& keys) { return Running() && Run("xdotool key " + keys); }

bool XvfbSession::Screenshot(unsigned long window, gdi::Surface* out) {
  if (!Running()) return false;
  std::string file = "/tmp/zx_xwd_" + std::to_string(::getpid()) + "_" + std::to_string(window) + ".xwd";
  bool ok = Run("xwd -silent " + (window ? "-id " + std::to_string(window) : std::string("-root")) + " -out " + file);
  if (ok) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const std::string bytes = content.str();
    std::span<const unsigned char> view(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    ok = ReadXwd(view, out, &error_);
  } else {
    error_ = "xwd failed";
  }
  std::remove(file.c_str());
  return ok;
}

}  // namespace zx::present::testing
