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
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "main_frame_fixture.h"
#include "on_screen.h"
#include "real_process.h"
#include "win32/paths.h"
#include "zx/present/presenter.h"
#include "zx/present/xvfb.h"
#include "zx/ui/machine_windows.h"

namespace desktop_testing {

using zx::ui::machine::WindowRecord;

using process_testing::Within;
using process_testing::Zxsim;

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
struct Program : process_testing::Program {
  explicit Program(bool headless, std::vector<std::string> arguments = {})
      : process_testing::Program(TAVELIX_EXE, headless, "", std::move(arguments)) {}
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

inline constexpr char kDriverKey[] =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001";
inline const std::string kStationKey = std::string(kDriverKey) + "\\Profile\\Station";

// The values of a REGEDIT4 export, by key and name, each as its data is written.
using Exported = std::map<std::string, std::map<std::string, std::string>>;
inline Exported ParseExport(const std::string& text) {
  Exported keys;
  std::istringstream in(text);
  std::string line, key;
  while (std::getline(in, line)) {
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') key = line.substr(1, line.size() - 2);
    const size_t equals = line.find("\"=");
    if (!key.empty() && line.size() > 1 && line.front() == '"' && equals != std::string::npos)
      keys[key][line.substr(1, equals - 1)] = line.substr(equals + 2);
  }
  return keys;
}
// A text value as the export writes it (texts without quotes or backslashes).
inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The folder of the screenshots, made when first asked for.
inline std::string Shots() {
  std::filesystem::create_directories(ZX_MONITOR_SHOTS);
  return ZX_MONITOR_SHOTS;
}

// How much of a skin bitmap (its rows from `top`, `height` of them, all by default) the screen shows at
// a point of a window, 0 to 1: every second pixel of every second row compared.
inline double Matching(const zx::gdi::Surface& shot, const RECT& window, const zx::gdi::Surface& bitmap, int x, int y,
                       int top = 0, int height = -1) {
  if (height < 0) height = bitmap.Height() - top;
  int same = 0, all = 0;
  for (int by = 0; by < height; by += 2)
    for (int bx = 0; bx < bitmap.Width(); bx += 2, ++all)
      same += MonitorUser::At(shot, window, x + bx, y + by) == (bitmap.At(bx, top + by) & 0xFFFFFF);
  return all ? static_cast<double>(same) / all : 0;
}

// TAVELIX on a private X server with a tray manager, its monitor window up and the card on the network
// the start joins (the driver key's "street-free" unless told).
class DesktopTest : public ::testing::Test {
 protected:
  // `prepare` changes the machine before the program starts; the server is `width` x `height`.
  bool Start(const std::string& scenario, const std::function<void()>& prepare = nullptr, int width = 1024,
             int height = 768, const std::string& joined = "street-free") {
    machine_.emplace(scenario);
    if (prepare) prepare();
    x_.emplace(width, height);
    if (!x_->Running()) {
      ADD_FAILURE() << x_->Error();
      return false;
    }
    if (!x_->StartTrayManager()) {
      skipped_ = true;
      return false;
    }
    program_.emplace(false, arguments_);
    if (!Within(30, [&] { return (monitor_ = MonitorOf(program_->pid)).has_value(); })) {
      ADD_FAILURE() << "no monitor window";
      return false;
    }
    if (!MonitorOnScreen()) return false;
    if (!Within(30, [&] { return Linked(joined); })) {
      ADD_FAILURE() << "the start did not join " << joined << ": " << Zxsim("show");
      return false;
    }
    return true;
  }
  void TearDown() override {
    program_.reset();
    x_.reset();
    machine_.reset();
  }

  // Waits for the server to show what `shows` looks for, keeping the last screenshot.
  // When it never does, the last screenshot is kept as <test>_failed.png beside the others.
  bool ScreenShows(double seconds, const std::function<bool(const zx::gdi::Surface&)>& shows) {
    if (Within(seconds, [&] { return x_->Screenshot(0, &shot_) && shows(shot_); })) return true;
    const std::string name =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_failed.png";
    zx::gdi::WritePng(shot_, std::filesystem::path(Shots()) / name);
    ADD_FAILURE() << "the screen never showed it; its last screenshot: " << Shots() << "/" << name;
    return false;
  }
  // The monitor window just listed as shown (monitor_) taken by the user once the server has it mapped at
  // its place: the server may map it later, and a click before that goes to whatever lies beneath.
  bool MonitorOnScreen() {
    user_.emplace(*x_, monitor_->rect);
    zx::present::testing::XInspector server;
    // A window without a caption (the skinned monitor window) carries the program's name on the server.
    const std::string name = monitor_->title.empty() ? "TAVELIX" : monitor_->title;
    const bool mapped = process_testing::MappedAt(server, name, W(), 30);
    if (!mapped) ADD_FAILURE() << "the server never showed the monitor window \"" << name << "\" at its place";
    return mapped;
  }
  void Save(const char* name) { zx::gdi::WritePng(shot_, std::filesystem::path(Shots()) / name); }
  const RECT& W() const { return monitor_->rect; }
  // A tab of the monitor window pressed and the server showing it selected.
  bool SelectTab(int x, int y, const char* selectedFace) {
    const zx::gdi::Surface face = SkinBitmap(selectedFace);
    user_->Click(x + 62, y + 19);
    return ScreenShows(30, [&](const zx::gdi::Surface& s) { return Matching(s, W(), face, x, y) > 0.9; });
  }
  // The driver key exported, its secrets left out unless asked for.
  std::string Export(bool secrets = false) {
    return Zxsim(std::string("reg export ") + (secrets ? "--secrets " : "") + "\"" + kDriverKey + "\"");
  }
  bool Linked(const std::string& ssid) {
    return Zxsim("show").find("link: connected \"" + ssid + "\"") != std::string::npos;
  }

  std::vector<std::string> arguments_;  // TAVELIX's command line
  std::optional<Machine> machine_;
  std::optional<zx::present::testing::XvfbSession> x_;
  std::optional<Program> program_;
  std::optional<WindowRecord> monitor_;
  std::optional<MonitorUser> user_;
  zx::gdi::Surface shot_;
  bool skipped_ = false;
};

}  // namespace desktop_testing

// Starts as DesktopTest::Start with these arguments, or skips the test where the machine cannot run it.
#define START_OR_SKIP(...)                                                                             \
  do {                                                                                                 \
    if (!zx::present::HaveX11()) GTEST_SKIP() << "this build has no X11 presenter";                    \
    std::string missing;                                                                               \
    if (!zx::present::testing::XvfbAvailable(&missing)) GTEST_SKIP() << missing << " not installed";  \
    if (!Start(__VA_ARGS__)) {                                                                         \
      if (skipped_) GTEST_SKIP() << "no tray manager (trayer) installed";                              \
      return;                                                                                          \
    }                                                                                                  \
  } while (0)
