// TAVELIX.exe as a real process with its skin installed: headless, the icon's double click (through
// zxsim) opens the monitor window, listed at 612 x 384; on a private X server with a tray manager, the
// window shows its shape, the selected Site Survey tab and the list's rows, Leave clicked with real X
// input hides it and a double click on the docked icon brings it back; without a tray manager a double
// click on the small icon window does. The server's screenshot goes to <build>/monitor-shots/.
#include "desktop_fixture.h"

namespace frame_testing {
namespace {

using desktop_testing::Machine;
using desktop_testing::MonitorOf;
using desktop_testing::Program;
using desktop_testing::SkinBitmap;
using desktop_testing::WindowRecord;
using desktop_testing::Within;
using desktop_testing::Zxsim;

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

}  // namespace
}  // namespace frame_testing

namespace frame_testing {
namespace {

// The adapter unplugged while the profile wizard is up takes the monitor window with it; replugged, the
// window opened from the icon starts on the Site Survey tab and every tab works, each shown selected when
// clicked. The server's screenshot of the About tab goes to <build>/monitor-shots/.
class MonitorAgainDesktop : public desktop_testing::DesktopTest {};

TEST_F(MonitorAgainDesktop, EveryTabWorksAfterTheAdapterCameBack) {
  START_OR_SKIP(StreetScenario());
  ASSERT_TRUE(SelectTab(20, 124, "Profile_m_Clicked.bmp")) << "the Profile tab is not selected";
  user_->ClickInFrame(25 + 37, 225 + 13);  // New
  const zx::gdi::Surface disabled = SkinBitmap("Profile_m_Disabled.bmp");
  ASSERT_TRUE(ScreenShows(30, [&](const zx::gdi::Surface& s) {
    return desktop_testing::Matching(s, W(), disabled, 20, 124) > 0.9;
  })) << "no wizard with the tabs disabled";

  Zxsim("unplug card");
  ASSERT_TRUE(Within(30, [&] { return !MonitorOf(program_->pid).has_value(); })) << "the window stayed";
  Zxsim("replug card");
  // A box the program shows on the way ("NIC or driver not ready" while the card comes up) is closed as a
  // user would, and the icon is double-clicked once the program has found the card again (its tip no
  // longer says the card does not exist): while that box is up the program's polls, which find the card,
  // wait, and a double click before then only brings the box back.
  const auto cardFound = [&] {
    for (const auto& t : zx::ui::machine::TrayIcons())
      if (t.pid == static_cast<std::uint32_t>(program_->pid)) return t.tip.find("Not exist") == std::string::npos;
    return false;
  };
  ASSERT_TRUE(Within(30, [&] {
    if (desktop_testing::ModalOf(program_->pid))
      Zxsim("answer " + std::to_string(program_->pid) + " OK");
    else if (cardFound())
      Zxsim("tray dblclick");
    return (monitor_ = MonitorOf(program_->pid)).has_value();
  })) << "the icon did not open the window: " << Zxsim("show");
  ASSERT_TRUE(MonitorOnScreen());
  const struct {
    int y;
    const char* face;
  } kTabs[] = {{124, "Profile_m_Clicked.bmp"}, {204, "LinkInfo_m_Clicked.bmp"}, {164, "SiteSurv_m_Clicked.bmp"},
               {244, "About_m_Clicked.bmp"}};
  for (const auto& tab : kTabs) EXPECT_TRUE(SelectTab(20, tab.y, tab.face)) << tab.face;
  Save("monitor_again_about_xvfb.png");
}

}  // namespace
}  // namespace frame_testing
