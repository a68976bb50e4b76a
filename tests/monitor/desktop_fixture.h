// TAVELIX.exe as a real process on a simulated machine on the real clock, with its skin installed, and
// what a test of it on a private X server needs: zxsim's answers, waiting on a state (never a fixed
// time), the window records of the program, and a user's clicks and keys at points of the monitor window.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "main_frame_fixture.h"
#include "win32/paths.h"
#include "zx/present/presenter.h"
#include "zx/present/xvfb.h"
#include "zx/ui/machine_windows.h"

extern char** environ;

namespace desktop_testing {

using zx::ui::machine::WindowRecord;

// zxsim's output (both streams) for the arguments.
inline std::string Zxsim(const std::string& args) {
  std::string out;
  FILE* pipe = ::popen((std::string(ZXSIM_EXE) + " " + args + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Polls `done` every 50 ms for up to `seconds`.
inline bool Within(double seconds, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The program's visible monitor window: its one top-level dialog of 612 x 384.
inline std::optional<WindowRecord> MonitorOf(pid_t pid) {
  for (const auto& r : zx::ui::machine::Windows())
    if (r.pid == static_cast<std::uint32_t>(pid) && r.class_name == "#32770" && r.visible &&
        r.rect.right - r.rect.left == 612 && r.rect.bottom - r.rect.top == 384)
      return r;
  return std::nullopt;
}

// The program's visible modal window (a message box or a prompt), if one is up.
inline std::optional<WindowRecord> ModalOf(pid_t pid) {
  for (const auto& r : zx::ui::machine::Windows())
    if (r.pid == static_cast<std::uint32_t>(pid) && r.visible && r.modal) return r;
  return std::nullopt;
}

// TAVELIX.exe, ended (and reaped) when the test is done with it.
struct Program {
  explicit Program(bool headless) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "ZX_HEADLESS=", 12) != 0) env.push_back(*e);
    if (headless) env.push_back("ZX_HEADLESS=1");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = TAVELIX_EXE;
    char* args[] = {path.data(), nullptr};
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, args, envp.data()) != 0) pid = 0;
  }
  ~Program() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  pid_t pid = 0;
};

// A machine on the real clock with the generated skin in its program folder.
struct Machine {
  explicit Machine(const std::string& scenario) {
    root = std::filesystem::temp_directory_path() / ("zx-monitor-desktop-" + std::to_string(::getpid()));
    zx::sim::InitMachine(root, scenario, "test.ini");
    ::setenv(zx::machine::kRootVariable, root.c_str(), 1);
    auto folder = zx::paths::ToHost(zx::paths::ProgramFolder());
    std::filesystem::path to = *folder / "res" / "English";
    std::filesystem::create_directories(to);
    std::filesystem::copy(ZX_SKIN_FOLDER, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
  ~Machine() { std::filesystem::remove_all(root); }
  std::filesystem::path root;
};

inline zx::gdi::Surface SkinBitmap(const char* name) {
  std::ifstream in(std::filesystem::path(ZX_SKIN_FOLDER) / name, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  zx::gdi::Surface out(1, 1);
  std::string error;
  EXPECT_TRUE(zx::gdi::ReadBmp(bytes, &out, &error)) << name << ": " << error;
  return out;
}

// xdotool's key names for a text of letters, digits, blanks, dots and dashes.
inline std::string KeyNames(const std::string& text) {
  std::string keys;
  for (char c : text) {
    std::string key(1, c);
    if (c == '.') key = "period";
    if (c == '-') key = "minus";
    if (c == ' ') key = "space";
    keys += (keys.empty() ? "" : " ") + key;
  }
  return keys;
}

// A user at the monitor window on the X server: points are the window's client coordinates, and keys
// go where the pointer is, as the server sends them without a window manager.
class MonitorUser {
 public:
  MonitorUser(zx::present::testing::XvfbSession& x, RECT monitor) : x_(x), monitor_(monitor) {}
  void Click(int cx, int cy) { EXPECT_TRUE(x_.Click(0, monitor_.left + cx, monitor_.top + cy)); }
  void MoveTo(int cx, int cy) { EXPECT_TRUE(x_.MoveTo(monitor_.left + cx, monitor_.top + cy)); }
  void Keys(const std::string& keys) { EXPECT_TRUE(x_.Keys(keys)); }
  void Type(const std::string& text) { Keys(KeyNames(text)); }
  // A drop list's item chosen as a user does with the list open: its arrow clicked, the first item
  // taken as the start, the item reached with the arrow key and Enter.
  void Choose(int arrowX, int arrowY, int index) {
    Click(arrowX, arrowY);
    std::string keys = "Home";
    for (int i = 0; i < index; ++i) keys += " Down";
    Keys(keys + " Return");
  }
  // The points of the frame area (the frames and the wizard's steps lie at 179, 82).
  void ClickInFrame(int fx, int fy) { Click(179 + fx, 82 + fy); }
  void ChooseInFrame(int arrowX, int arrowY, int index) { Choose(179 + arrowX, 82 + arrowY, index); }
  // A colour of the screen at a point of the monitor window, from a screenshot.
  static std::uint32_t At(const zx::gdi::Surface& shot, const RECT& monitor, int cx, int cy) {
    return shot.At(monitor.left + cx, monitor.top + cy) & 0xFFFFFF;
  }
  const RECT& Rect() const { return monitor_; }

 private:
  zx::present::testing::XvfbSession& x_;
  RECT monitor_;
};

}  // namespace desktop_testing
