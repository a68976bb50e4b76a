// TAVELIX.exe as a real process on a simulated machine, worked as a user would: headless through zxsim
// (the window list, a second instance's box answered, the icon's menu opened), and on a private X server
// with a tray manager and real X input (its icon docked, its tip, its menu inside the screen, Exit; a
// second instance's box and regionpick's dialog as windows of their own), and without a tray manager
// (the small icon window, whose clicks reach the program).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "main_frame_fixture.h"
#include "on_screen.h"
#include "real_process.h"
#include "zx/present/presenter.h"
#include "zx/present/xvfb.h"
#include "zx/ui/machine_windows.h"

namespace frame_testing {
namespace {

using zx::ui::machine::WindowRecord;

using process_testing::MappedAt;
using process_testing::Program;
using process_testing::Within;
using process_testing::Zxsim;

std::optional<WindowRecord> WindowOf(pid_t pid, const std::string& cls, const std::string& title = "") {
  for (const auto& r : zx::ui::machine::Windows())
    if (r.pid == static_cast<std::uint32_t>(pid) && r.class_name == cls && r.visible &&
        (title.empty() || r.title == title))
      return r;
  return std::nullopt;
}

bool HasIcon(pid_t pid) {
  for (const auto& t : zx::ui::machine::TrayIcons())
    if (t.pid == static_cast<std::uint32_t>(pid)) return true;
  return false;
}

struct Machine {
  Machine() {
    root = std::filesystem::temp_directory_path() / ("zx-tavelix-desktop-" + std::to_string(::getpid()));
    zx::sim::InitMachine(root, StreetScenario(), "test.ini");  // on the real clock
    ::setenv(zx::machine::kRootVariable, root.c_str(), 1);
    InstallLinkInfoMovie();
  }
  ~Machine() { std::filesystem::remove_all(root); }
  std::filesystem::path root;
};

// Each test's machine, and for a test on a private X server that server and a connection reading it.
class TavelixDesktop : public ::testing::Test {
 protected:
  // A server of `width` x `height`, with a tray manager when `tray`. False when it did not come up, or
  // with skip_ saying why when the machine cannot run the test.
  bool Serve(int width, int height, bool tray) {
    if (!zx::present::HaveX11()) return Skip("this build has no X11 presenter");
    std::string missing;
    if (!zx::present::testing::XvfbAvailable(&missing)) return Skip(missing + " not installed");
    x_.emplace(width, height);
    if (!x_->Running()) {
      ADD_FAILURE() << x_->Error();
      return false;
    }
    if (tray && !x_->StartTrayManager()) return Skip("no tray manager (trayer) installed");
    server_.emplace();
    return true;
  }
  bool Skip(const std::string& why) {
    skip_ = why;
    return false;
  }

  Machine machine_;
  std::optional<zx::present::testing::XvfbSession> x_;
  std::optional<zx::present::testing::XInspector> server_;
  std::string skip_;
};

// Serves as TavelixDesktop::Serve, or skips the test where the machine cannot run it.
#define SERVE_OR_SKIP(width, height, tray)       \
  do {                                           \
    if (!Serve(width, height, tray)) {           \
      if (!skip_.empty()) GTEST_SKIP() << skip_; \
      return;                                    \
    }                                            \
  } while (0)

constexpr const char* kRefusal = "Marvono Configuration is already running";

TEST_F(TavelixDesktop, HeadlessWindowsAreListedAnsweredAndTheIconDrivenByZxsim) {
  Program first(TAVELIX_EXE, true);
  ASSERT_GT(first.pid, 0);
  ASSERT_TRUE(Within(20, [&] { return HasIcon(first.pid); })) << "the first TAVELIX showed no icon";

  // A second instance refuses with a box of its own, listed with its text and button, and answered.
  const std::string told = (machine_.root / "second.stderr").string();
  Program second(TAVELIX_EXE, true, told);
  ASSERT_TRUE(Within(20, [&] { return WindowOf(second.pid, "#32770").has_value(); })) << Zxsim("show");
  const std::string shown = Zxsim("show");
  const std::string box_line = "pid " + std::to_string(second.pid) + ": #32770 \"";
  EXPECT_NE(shown.find(box_line), std::string::npos) << shown;
  EXPECT_NE(shown.find("shown, modal\n    text \"" + std::string(kRefusal) + "\"\n    buttons: \"OK\" (1)"),
            std::string::npos)
      << shown;
  const auto box = WindowOf(second.pid, "#32770");
  EXPECT_GT(box->rect.right - box->rect.left, 100);
  EXPECT_NE(Zxsim("answer " + std::to_string(second.pid) + " Yes").find("has no button 'Yes' (it has OK)"),
            std::string::npos);
  EXPECT_NE(Zxsim("answer " + std::to_string(second.pid) + " ok").find("pressed OK"), std::string::npos);
  ASSERT_TRUE(second.Ends(10)) << "the second TAVELIX did not end after its box was answered";
  EXPECT_EQ(WEXITSTATUS(second.status), 0);
  // Without a display it also told its user on stderr what the box says and how to answer it.
  std::ostringstream told_in;
  told_in << std::ifstream(told).rdbuf();
  const std::string told_text = told_in.str();
  EXPECT_NE(told_text.find(box->title + ": " + kRefusal + "\n(zxsim answer " + std::to_string(second.pid) + " OK)"),
            std::string::npos)
      << told_text;

  // The icon's right click opens its menu, which the list shows with its items.
  EXPECT_NE(Zxsim("tray rclick").find("rclick sent to icon"), std::string::npos);
  ASSERT_TRUE(Within(10, [&] {
    const auto menu = WindowOf(first.pid, "#32768");
    return menu && !menu->choices.empty();
  })) << Zxsim("show");
  const std::string with_menu = Zxsim("show");
  EXPECT_NE(with_menu.find("    items: "), std::string::npos) << with_menu;
  EXPECT_NE(with_menu.find("\"Exit\""), std::string::npos) << with_menu;
  EXPECT_NE(Zxsim("tray wave").find("tray takes dblclick, rclick or click"), std::string::npos);
  EXPECT_NE(Zxsim("answer 1 OK").find("process 1 has no message box open"), std::string::npos);
}

TEST_F(TavelixDesktop, OnAnXServerWithATrayManager) {
  SERVE_OR_SKIP(1024, 768, true);
  Program tavelix(TAVELIX_EXE, false);
  ASSERT_TRUE(Within(20, [&] { return HasIcon(tavelix.pid); })) << "TAVELIX showed no icon";
  unsigned long icon = 0;
  ASSERT_TRUE(Within(10, [&] { return (icon = server_->FindByClass("zx-tray")) != 0 && server_->Viewable(icon); }))
      << "the icon did not dock in the tray manager";
  EXPECT_EQ(server_->Parent(icon) == server_->Root(), false) << "docked icons live inside the manager";
  // The manager lays its icons out as they come: the icon is where the server says once it is drawn there.
  RECT at{};
  int cx = 0, cy = 0;
  auto drawn_where_placed = [&] {
    at = server_->Geometry(icon);
    cx = (at.left + at.right) / 2, cy = (at.top + at.bottom) / 2;
    zx::gdi::Surface shot;
    if (!x_->Screenshot(0, &shot)) return false;
    int tile = 0;
    for (int py = std::max(at.top, 0); py < std::min(at.bottom, shot.Height()); ++py)
      for (int px = std::max(at.left, 0); px < std::min(at.right, shot.Width()); ++px) tile += IsIconTile(shot.At(px, py));
    return tile > 20;
  };
  ASSERT_TRUE(Within(10, drawn_where_placed)) << "the docked icon is not drawn (" << at.right - at.left << "x"
                                              << at.bottom - at.top << ")";
  EXPECT_GE(at.right - at.left, 16);
  EXPECT_GE(at.bottom - at.top, 16);

  // regionpick beside it: its own window, which covers neither the icon nor anything of TAVELIX's.
  Program regionpick(REGIONPICK_EXE, false);
  unsigned long dialog = 0;
  ASSERT_TRUE(Within(20, [&] { return (dialog = server_->FindByName("Country Channel Select")) != 0; }));
  const RECT d = server_->Geometry(dialog);
  EXPECT_TRUE(d.right <= at.left || d.left >= at.right || d.bottom <= at.top || d.top >= at.bottom);

  // Hovering shows the tip (once the program has told its state).
  ASSERT_TRUE(Within(20, [&] {
    for (const auto& t : zx::ui::machine::TrayIcons())
      if (t.pid == static_cast<std::uint32_t>(tavelix.pid) && t.tip.find("status : ") != std::string::npos) return true;
    return false;
  }));
  ASSERT_TRUE(Within(10, drawn_where_placed));
  ASSERT_TRUE(x_->MoveTo(cx, cy));
  ASSERT_TRUE(x_->MoveTo(cx, cy + 1));
  std::optional<WindowRecord> tip;
  ASSERT_TRUE(Within(10, [&] {
    return (tip = WindowOf(tavelix.pid, "zx_traytip")).has_value() && tip->title.find("status : ") != std::string::npos;
  })) << (tip ? tip->title : "no tip");
  EXPECT_NE(tip->title.find("status : "), std::string::npos) << tip->title;
  EXPECT_TRUE(Within(5, [&] { return server_->FindByName(tip->title) != 0; })) << "the tip is not on the server";

  // A second instance's refusal is a small window of its own.
  {
    Program second(TAVELIX_EXE, false);
    unsigned long box = 0;
    // The box's caption is the program's name, which the monitor window carries on the server too: the
    // box is the window of that name at the box's place.
    ASSERT_TRUE(Within(20, [&] {
      const auto r = WindowOf(second.pid, "#32770");
      if (!r || (box = server_->FindByName(r->title)) == 0) return false;
      const RECT placed = server_->Geometry(box);
      return placed.left == r->rect.left && placed.top == r->rect.top;
    }));
    const RECT b = server_->Geometry(box);
    EXPECT_LT(b.right - b.left, 600);
    EXPECT_EQ(server_->TransientFor(box), 0u);
  }

  // The right button opens the icon's menu wholly inside the screen; Exit, clicked where it is drawn,
  // ends TAVELIX and takes the icon away.
  ASSERT_TRUE(Within(10, drawn_where_placed));
  ASSERT_TRUE(x_->Click(0, cx, cy, 3));
  std::optional<WindowRecord> menu;
  ASSERT_TRUE(Within(10, [&] {
    return (menu = WindowOf(tavelix.pid, "#32768")).has_value() && !menu->choices.empty();
  }));
  EXPECT_GE(menu->rect.left, 0);
  EXPECT_GE(menu->rect.top, 0);
  EXPECT_LE(menu->rect.right, 1024);
  EXPECT_LE(menu->rect.bottom, 768);
  ASSERT_FALSE(menu->choices.empty());
  EXPECT_EQ(menu->choices.back().text, "Exit");
  zx::gdi::Surface shot;
  if (x_->Screenshot(0, &shot)) zx::gdi::WritePng(shot, std::filesystem::current_path() / "tavelix_desktop_menu.png");
  // The click goes where the server has the menu's window.
  const int exit_x = menu->rect.left + 30, exit_y = menu->rect.bottom - 10;
  ASSERT_TRUE(Within(10, [&] {
    const RECT r = server_->Geometry(server_->TopAt(exit_x, exit_y));
    return r.left == menu->rect.left && r.top == menu->rect.top && r.right == menu->rect.right &&
           r.bottom == menu->rect.bottom;
  })) << "the menu's window is not on the server";
  ASSERT_TRUE(x_->Click(0, exit_x, exit_y));
  EXPECT_TRUE(tavelix.Ends(15)) << "Exit did not end TAVELIX";
  EXPECT_TRUE(Within(5, [&] { return !server_->Viewable(icon); })) << "the icon stayed";
}

// With the monitor window closed no window of TAVELIX has the keyboard: the icon's menu takes it while it
// is open, as it takes the pointer. Down and Return choose its first item, which opens the monitor window
// again; Escape closes it. A window without a caption is named after the program.
TEST_F(TavelixDesktop, TheIconsMenuTakesTheKeysWithTheMonitorWindowClosed) {
  SERVE_OR_SKIP(1024, 768, true);
  Program tavelix(TAVELIX_EXE, false);
  std::optional<WindowRecord> monitor;
  ASSERT_TRUE(Within(30, [&] { return (monitor = WindowOf(tavelix.pid, "#32770")).has_value(); }))
      << "the monitor window did not open at start";
  unsigned long shown = 0;
  ASSERT_TRUE(Within(10, [&] { return (shown = server_->FindByName("TAVELIX")) != 0; }))
      << "the monitor window has no name on the server";
  EXPECT_EQ(server_->ClassHint(shown), "TAVELIX/TAVELIX");
  auto close_monitor = [&] {
    return MappedAt(*server_, "TAVELIX", monitor->rect, 10) &&
           x_->Click(0, monitor->rect.left + 582, monitor->rect.top + 16) &&  // its X button
           Within(10, [&] { return !WindowOf(tavelix.pid, "#32770").has_value(); });
  };
  ASSERT_TRUE(close_monitor()) << Zxsim("show");
  unsigned long icon = 0;
  ASSERT_TRUE(Within(10, [&] { return (icon = server_->FindByClass("zx-tray")) != 0 && server_->Viewable(icon); }));
  const RECT at = server_->Geometry(icon);
  // A right click just after the monitor window went may reach the program before it is ready for it
  // (as a person's second try, the test clicks again).
  auto open_menu = [&] {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!x_->Click(0, (at.left + at.right) / 2, (at.top + at.bottom) / 2, 3)) return false;
      if (Within(3, [&] {
            const auto menu = WindowOf(tavelix.pid, "#32768");
            return menu && !menu->choices.empty();
          }))
        return x_->MoveTo(5, 5);  // the pointer away from the menu: the keys alone choose
    }
    return false;
  };
  ASSERT_TRUE(open_menu()) << Zxsim("show");
  ASSERT_TRUE(x_->Keys("Down Return"));
  EXPECT_TRUE(Within(10, [&] { return !WindowOf(tavelix.pid, "#32768").has_value(); })) << "Return left the menu open";
  ASSERT_TRUE(Within(20, [&] { return (monitor = WindowOf(tavelix.pid, "#32770")).has_value(); }))
      << "the first item did not open the monitor window: " << Zxsim("show");
  ASSERT_TRUE(close_monitor()) << Zxsim("show");
  ASSERT_TRUE(open_menu()) << Zxsim("show");
  ASSERT_TRUE(x_->Keys("Escape"));
  EXPECT_TRUE(Within(10, [&] { return !WindowOf(tavelix.pid, "#32768").has_value(); })) << "Escape left the menu open";
}

TEST_F(TavelixDesktop, OnAnXServerWithoutATrayManagerTheSmallWindowShowsTheIcon) {
  SERVE_OR_SKIP(1280, 800, false);
  Program tavelix(TAVELIX_EXE, false);
  unsigned long small = 0;
  ASSERT_TRUE(Within(20, [&] { return (small = server_->FindByName("zx notification area")) != 0; }));
  const RECT at = server_->Geometry(small);
  EXPECT_EQ(at.right, 1280);
  EXPECT_EQ(at.bottom, 800);
  // A click there reaches TAVELIX as the shell's would: the right button opens its icon menu.
  ASSERT_TRUE(Within(20, [&] {
    for (const auto& t : zx::ui::machine::TrayIcons())
      if (t.pid == static_cast<std::uint32_t>(tavelix.pid) && t.tip.find("street-free") != std::string::npos) return true;
    return false;
  })) << "the icon's tip never named the network joined: " << Zxsim("show");
  ASSERT_EQ(server_->TopAt(at.left + 2 + 11, at.top + 2 + 11), small);
  ASSERT_TRUE(x_->Click(0, at.left + 2 + 11, at.top + 2 + 11, 3));
  EXPECT_TRUE(Within(10, [&] { return WindowOf(tavelix.pid, "#32768").has_value(); })) << "the click did not reach TAVELIX";
}

}  // namespace
}  // namespace frame_testing
