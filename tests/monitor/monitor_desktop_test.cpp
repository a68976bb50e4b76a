// TAVELIX.exe as a real process with its skin installed: headless, the icon's double click (through
// zxsim) opens the monitor window, listed at 612 x 384; on a private X server with a tray manager, the
// window shows its shape, the selected Site Survey tab and the list's rows, Leave clicked with real X
// input hides it and a double click on the docked icon brings it back; without a tray manager a double
// click on the small icon window does. The server's screenshot goes to <build>/monitor-shots/. The signal
// status window follows the link there, and a profile chosen in the Link Info frame's box is applied by
// the network tools.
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
#include <string>
#include <thread>

#include "main_frame_fixture.h"
#include "sim/programs.h"
#include "sim/tcpip_state.h"
#include "win32/paths.h"
#include "zx/present/presenter.h"
#include "zx/present/xvfb.h"
#include "zx/ui/machine_windows.h"

extern char** environ;

namespace frame_testing {
namespace {

using zx::ui::machine::WindowRecord;

std::string Zxsim(const std::string& args) {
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
bool Within(double seconds, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The program's visible monitor window: its one top-level dialog of 612 x 384.
std::optional<WindowRecord> MonitorOf(pid_t pid) {
  for (const auto& r : zx::ui::machine::Windows())
    if (r.pid == static_cast<std::uint32_t>(pid) && r.class_name == "#32770" && r.visible &&
        r.rect.right - r.rect.left == 612 && r.rect.bottom - r.rect.top == 384)
      return r;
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
    std::filesystem::copy(ZX_SKIN_FOLDER, to, std::filesystem::copy_options::recursive);
  }
  ~Machine() { std::filesystem::remove_all(root); }
  std::filesystem::path root;
};

// A visible top-level dialog of the program of that size.
std::optional<WindowRecord> WindowOf(pid_t pid, int cx, int cy) {
  for (const auto& r : zx::ui::machine::Windows())
    if (r.pid == static_cast<std::uint32_t>(pid) && r.class_name == "#32770" && r.visible &&
        r.rect.right - r.rect.left == cx && r.rect.bottom - r.rect.top == cy)
      return r;
  return std::nullopt;
}

// The built netsh.exe and devcon.exe where the machine keeps them, and two open profiles of the
// street network: "home", active, and "office" with a static address.
void InstallToolsAndProfiles() {
  const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::filesystem::path staged = zx::machine::Root() / "staged";
  std::filesystem::create_directories(staged);
  for (const char* name : {"netsh.exe", "devcon.exe"}) std::filesystem::create_symlink(bin / name, staged / name);
  zx::sim::InstallPrograms(staged);
  const std::string driverKey =
      "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001";
  zx::registry::Batch batch;
  for (const char* name : {"home", "office"})
    for (const auto& [value, text] : std::vector<std::pair<std::string, std::string>>{
             {"SSID", "street-free"}, {"Channel", "1"}, {"NetworkType", "1"}, {"AuthenType", "0"},
             {"Encryption", "1"}, {"IPSetting", "0"}, {"DHCPStatus", "1"}})
      batch.SetText(driverKey + "\\Profile\\Station\\" + name, value, text);
  const std::string office = driverKey + "\\Profile\\Station\\office";
  batch.SetText(office, "IPSetting", "1")
      .SetText(office, "DHCPStatus", "0")
      .SetText(office, "IPAddress", "192.168.1.77")
      .SetText(office, "SubMask", "255.255.255.0")
      .SetText(driverKey, "CurProfile", "home")
      .Commit();
}

zx::gdi::Surface SkinBitmap(const char* name) {
  std::ifstream in(std::filesystem::path(ZX_SKIN_FOLDER) / name, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  zx::gdi::Surface out(1, 1);
  std::string error;
  EXPECT_TRUE(zx::gdi::ReadBmp(bytes, &out, &error)) << name << ": " << error;
  return out;
}

// Without an adapter at the start no window opens; once the adapter is back, the icon's double click
// opens the window, and the window list shows it at its size.
TEST(MonitorDesktop, HeadlessTheIconOpensTheWindow) {
  Machine machine(StreetScenario("present = no\n"));
  Program tavelix(true);
  ASSERT_GT(tavelix.pid, 0);
  const auto tipSays = [&](const std::string& text, bool says) {
    for (const auto& t : zx::ui::machine::TrayIcons())
      if (t.pid == static_cast<std::uint32_t>(tavelix.pid) && (t.tip.find(text) != std::string::npos) == says)
        return true;
    return false;
  };
  ASSERT_TRUE(Within(20, [&] { return tipSays("Not exist", true); })) << "the missing adapter is not shown";
  EXPECT_FALSE(MonitorOf(tavelix.pid).has_value());
  Zxsim("replug card");
  ASSERT_TRUE(Within(20, [&] { return tipSays("Not exist", false); })) << "the adapter was not found again";
  EXPECT_FALSE(MonitorOf(tavelix.pid).has_value()) << "the poll opens no window";
  EXPECT_NE(Zxsim("tray dblclick").find("dblclick sent to icon"), std::string::npos);
  ASSERT_TRUE(Within(20, [&] { return MonitorOf(tavelix.pid).has_value(); })) << Zxsim("show");
  const std::string shown = Zxsim("show");
  EXPECT_NE(shown.find("612x384"), std::string::npos) << shown;
}

TEST(MonitorDesktop, OnAnXServerLeaveHidesAndTheIconBringsItBack) {
  if (!zx::present::HaveX11()) GTEST_SKIP() << "this build has no X11 presenter";
  std::string missing;
  if (!zx::present::testing::XvfbAvailable(&missing)) GTEST_SKIP() << missing << " not installed";
  Machine machine(StreetScenario());
  zx::present::testing::XvfbSession x(1024, 768);
  ASSERT_TRUE(x.Running()) << x.Error();
  if (!x.StartTrayManager()) GTEST_SKIP() << "no tray manager (trayer) installed";
  zx::present::testing::XInspector server;
  Program tavelix(false);
  std::optional<WindowRecord> monitor;
  ASSERT_TRUE(Within(20, [&] { return (monitor = MonitorOf(tavelix.pid)).has_value(); })) << "no monitor window";
  const RECT w = monitor->rect;

  // The shape, the selected tab and, after the frame's first tick, the list's rows on the server.
  const zx::gdi::Surface background = SkinBitmap("MonitorMainFrame.bmp");
  const zx::gdi::Surface selected = SkinBitmap("SiteSurv_m_Clicked.bmp");
  zx::gdi::Surface shot;
  const auto shows_window = [&] {
    if (!x.Screenshot(0, &shot)) return false;
    int cut = 0, drawn = 0, tab = 0, listText = 0;
    for (int y = 0; y < 384; y += 3)
      for (int xx = 0; xx < 612; xx += 3) {
        const std::uint32_t skin = background.At(xx, y) & 0xFFFFFF;
        const std::uint32_t screen = shot.At(w.left + xx, w.top + y) & 0xFFFFFF;
        if (skin == 0x0000FF) {
          cut += screen != skin;
        } else if (xx > 200 && xx < 540 && y < 60) {
          drawn += screen == skin;
        }
      }
    for (int y = 0; y < 39; ++y)
      for (int xx = 0; xx < 125; ++xx)
        tab += (shot.At(w.left + 20 + xx, w.top + 164 + y) & 0xFFFFFF) == (selected.At(xx, y) & 0xFFFFFF);
    // The list (8, 27 in the frame at 179, 82): dark text on its rows below the header.
    for (int y = 130; y < 280; ++y)
      for (int xx = 190; xx < 370; ++xx) listText += (shot.At(w.left + xx, w.top + y) & 0xFFFFFF) < 0x404040;
    return cut > 0 && drawn > 100 && tab > 125 * 39 * 9 / 10 && listText > 50;
  };
  ASSERT_TRUE(Within(20, shows_window)) << "the window is not on the server as the skin draws it";
  std::filesystem::create_directories(ZX_MONITOR_SHOTS);
  zx::gdi::WritePng(shot, std::filesystem::path(ZX_MONITOR_SHOTS) / "monitor_xvfb.png");

  // Leave, clicked where the server shows it, hides the window.
  ASSERT_TRUE(x.Click(0, w.left + 582, w.top + 16));
  ASSERT_TRUE(Within(10, [&] { return !MonitorOf(tavelix.pid).has_value(); })) << "Leave did not hide the window";

  // The docked icon's double click shows it again.
  unsigned long icon = 0;
  ASSERT_TRUE(Within(10, [&] { return (icon = server.FindByClass("zx-tray")) != 0 && server.Viewable(icon); }));
  const RECT at = server.Geometry(icon);
  ASSERT_TRUE(x.Click(0, (at.left + at.right) / 2, (at.top + at.bottom) / 2, 1, 2));
  EXPECT_TRUE(Within(10, [&] { return MonitorOf(tavelix.pid).has_value(); })) << "the icon did not bring it back";
}

// Without a tray manager the small icon window stands in for the icon: its double click reaches TAVELIX,
// which shows the hidden window again.
TEST(MonitorDesktop, OnAnXServerWithoutATrayManagerTheSmallWindowBringsItBack) {
  if (!zx::present::HaveX11()) GTEST_SKIP() << "this build has no X11 presenter";
  std::string missing;
  if (!zx::present::testing::XvfbAvailable(&missing)) GTEST_SKIP() << missing << " not installed";
  Machine machine(StreetScenario());
  zx::present::testing::XvfbSession x(1280, 800);
  ASSERT_TRUE(x.Running()) << x.Error();
  zx::present::testing::XInspector server;
  Program tavelix(false);
  std::optional<WindowRecord> monitor;
  ASSERT_TRUE(Within(20, [&] { return (monitor = MonitorOf(tavelix.pid)).has_value(); })) << "no monitor window";
  const RECT w = monitor->rect;
  const POINT leave{w.left + 582, w.top + 16};
  ASSERT_TRUE(Within(10, [&] {
    const RECT r = server.Geometry(server.TopAt(leave.x, leave.y));
    return r.left == w.left && r.top == w.top && r.right == w.right && r.bottom == w.bottom;
  })) << "the window is not on the server";
  ASSERT_TRUE(x.Click(0, leave.x, leave.y));
  ASSERT_TRUE(Within(10, [&] { return !MonitorOf(tavelix.pid).has_value(); })) << "Leave did not hide the window";

  unsigned long small = 0;
  ASSERT_TRUE(Within(20, [&] { return (small = server.FindByName("zx notification area")) != 0 && server.Viewable(small); }));
  const RECT at = server.Geometry(small);
  const POINT icon{at.left + 2 + 8, at.top + 2 + 8};
  ASSERT_TRUE(Within(10, [&] { return server.TopAt(icon.x, icon.y) == small; }));
  ASSERT_TRUE(x.Click(0, icon.x, icon.y, 1, 2));
  EXPECT_TRUE(Within(10, [&] { return MonitorOf(tavelix.pid).has_value(); })) << "the double click did not reach TAVELIX";
}

// The signal status window under X: the Link Info tab and More... clicked with real X input open it;
// between two shots 1.5 s apart the simulated signal changed and the signal cover moved without a
// click. Then a static profile chosen in the frame's box runs netsh.exe and devcon.exe as processes,
// the adapter restarts and the window shows the new address.
TEST(MonitorDesktop, OnAnXServerTheSignalStatusWindowFollowsTheLink) {
  if (!zx::present::HaveX11()) GTEST_SKIP() << "this build has no X11 presenter";
  std::string missing;
  if (!zx::present::testing::XvfbAvailable(&missing)) GTEST_SKIP() << missing << " not installed";
  Machine machine(StreetScenario());
  InstallToolsAndProfiles();
  zx::present::testing::XvfbSession x(1024, 768);
  ASSERT_TRUE(x.Running()) << x.Error();
  if (!x.StartTrayManager()) GTEST_SKIP() << "no tray manager (trayer) installed";
  Program tavelix(false);
  std::optional<WindowRecord> monitor;
  ASSERT_TRUE(Within(20, [&] { return (monitor = MonitorOf(tavelix.pid)).has_value(); })) << "no monitor window";
  const RECT m = monitor->rect;
  zx::gdi::Surface shot;
  const zx::gdi::Surface tab = SkinBitmap("LinkInfo_m_Clicked.bmp");
  // The Link Info tab (20, 204, 125 x 39), clicked until the server shows it selected.
  ASSERT_TRUE(Within(20, [&] {
    x.Click(0, m.left + 82, m.top + 223);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!x.Screenshot(0, &shot)) return false;
    int same = 0;
    for (int y = 0; y < 39; ++y)
      for (int xx = 0; xx < 125; ++xx) same += (shot.At(m.left + 20 + xx, m.top + 204 + y) & 0xFFFFFF) == (tab.At(xx, y) & 0xFFFFFF);
    return same > 125 * 39 * 9 / 10;
  })) << "the Link Info tab is not selected";
  // More... (318, 225 in the frame at 179, 82).
  ASSERT_TRUE(x.Click(0, m.left + 179 + 355, m.top + 82 + 238));
  std::optional<WindowRecord> status;
  ASSERT_TRUE(Within(10, [&] { return (status = WindowOf(tavelix.pid, 400, 500)).has_value(); }))
      << "More... opened no signal status window";
  const RECT w = status->rect;
  // Pixels of a part of the window that differ between two shots.
  const auto changes = [&](const zx::gdi::Surface& a, const zx::gdi::Surface& b, RECT part) {
    int changed = 0;
    for (int y = part.top; y < part.bottom; ++y)
      for (int xx = part.left; xx < part.right; ++xx)
        changed += (a.At(w.left + xx, w.top + y) & 0xFFFFFF) != (b.At(w.left + xx, w.top + y) & 0xFFFFFF);
    return changed;
  };
  const RECT signalBar = {39, 200, 165, 218};
  Zxsim("set_rssi street -45");
  zx::gdi::Surface before, after;
  ASSERT_TRUE(Within(20, [&] {
    if (!x.Screenshot(0, &before)) return false;
    Zxsim("set_rssi street -90");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const bool moved = x.Screenshot(0, &after) && changes(before, after, signalBar) > 100;
    Zxsim("set_rssi street -45");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return moved;
  })) << "the signal cover did not move";
  std::filesystem::create_directories(ZX_MONITOR_SHOTS);
  zx::gdi::WritePng(after, std::filesystem::path(ZX_MONITOR_SHOTS) / "signal_status_xvfb.png");
  Zxsim("set_rssi street default");

  // The box (137, 30 in the frame): opened by a click, the next profile chosen by its key.
  ASSERT_TRUE(x.Screenshot(0, &before));
  ASSERT_TRUE(x.Click(0, m.left + 179 + 240, m.top + 82 + 40));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(x.Keys("Down Return"));
  const auto ran = [](const std::string& part) {
    for (const auto& run : zx::sim::programs::ReadToolLog())
      if (run.command_line.find(part) != std::string::npos && run.exit_code == 0) return true;
    return false;
  };
  EXPECT_TRUE(Within(30, [&] { return ran("source=static 192.168.1.77 255.255.255.0 gateway=none") && ran("devcon.exe restart"); }))
      << "the tools did not run";
  const RECT address = {177, 298, 293, 313};
  EXPECT_TRUE(Within(30, [&] {
    const auto card = sim::network::TcpipStore::ForMachine().Load().Find("card");
    return card != nullptr && sim::network::Dotted(card->address) == "192.168.1.77" && x.Screenshot(0, &after) &&
           changes(before, after, address) > 20;
  })) << "the window does not show the new address";
  zx::gdi::WritePng(after, std::filesystem::path(ZX_MONITOR_SHOTS) / "signal_status_static_xvfb.png");
}

}  // namespace
}  // namespace frame_testing
