// The X11 presenter on a private X server: windows of their own at their places, popups without the
// window manager, shapes, captions and owners as the server holds them, real X input, only changed
// pixels sent, the display's metrics and work area, and icons in the tray manager or the small window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "zx/present/presenter.h"
#include "zx/present/xvfb.h"

namespace {

using zx::gdi::Surface;
using zx::present::InputEvent;
using zx::present::WindowState;
using zx::present::testing::XInspector;
using zx::present::testing::XvfbSession;

#define SKIP_WITHOUT_X()                                                                                     \
  do {                                                                                                       \
    if (!zx::present::HaveX11()) GTEST_SKIP() << "this build has no X11 presenter";                         \
    std::string missing;                                                                                     \
    if (!zx::present::testing::XvfbAvailable(&missing))                                                      \
      GTEST_SKIP() << missing << " not installed (tools/setup/install-deps installs them)";                 \
  } while (0)

struct Rig {
  explicit Rig(int width = 640, int height = 480) : x(width, height) {
    if (!x.Running()) return;
    p = zx::present::OpenX11(&error);
    if (p) p->SetInputCallback([this](const InputEvent& e) { events.push_back(e); });
  }
  // Pumps until `done` holds or five seconds pass.
  bool Until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      p->Pump(50);
    }
    return true;
  }
  bool Saw(InputEvent::Kind kind, const std::function<bool(const InputEvent&)>& also) const {
    return std::any_of(events.begin(), events.end(), [&](const InputEvent& e) { return e.kind == kind && also(e); });
  }
  XvfbSession x;
  std::string error;
  std::unique_ptr<zx::present::Presenter> p;
  std::vector<InputEvent> events;
};

WindowState Shown(RECT r, const std::string& title = "", bool popup = false) {
  WindowState s = zx::present::ShownAt(r);
  s.title = title;
  s.popup = popup;
  return s;
}

bool Inside(const std::vector<RECT>& rects, int x, int y) {
  return std::any_of(rects.begin(), rects.end(),
                     [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
}

TEST(X11Present, WindowsOfTheirOwnWithInputAndOnlyChangesSent) {
  SKIP_WITHOUT_X();
  Rig rig;
  ASSERT_TRUE(rig.x.Running()) << rig.x.Error();
  ASSERT_TRUE(rig.p) << rig.error;
  auto& p = *rig.p;
  XInspector server;
  ASSERT_TRUE(server.Open());
  EXPECT_EQ(p.Width(), 640);
  EXPECT_EQ(p.Height(), 480);

  WindowState one = Shown(RECT{20, 30, 220, 130}, "Zone \xC3\xA9t\xC3\xA9");  // "Zone été"
  one.icon = zx::present::Picture{2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0}};
  p.Update(1, one);
  p.Update(2, Shown(RECT{300, 200, 400, 260}, "", true));
  WindowState owned = Shown(RECT{60, 300, 160, 360}, "owned");
  owned.owner = 1;
  p.Update(3, owned);
  Surface red(200, 100, 0xFF0000), green(100, 60, 0x00FF00), blue(100, 60, 0x0000FF);
  p.Present(1, red, red.Bounds());
  p.Present(2, green, green.Bounds());
  p.Present(3, blue, blue.Bounds());
  ASSERT_TRUE(rig.Until([&] {
    return server.Viewable(p.NativeWindow(1)) && server.Viewable(p.NativeWindow(2)) && server.Viewable(p.NativeWindow(3));
  }));
  rig.p->Pump(100);

  const RECT g = server.Geometry(p.NativeWindow(1));
  EXPECT_EQ(g.left, 20);
  EXPECT_EQ(g.top, 30);
  EXPECT_EQ(g.right, 220);
  EXPECT_EQ(g.bottom, 130);
  EXPECT_EQ(server.Name(p.NativeWindow(1)), "Zone \xC3\xA9t\xC3\xA9");
  EXPECT_FALSE(server.OverrideRedirect(p.NativeWindow(1)));
  EXPECT_TRUE(server.OverrideRedirect(p.NativeWindow(2)));
  EXPECT_EQ(server.TransientFor(p.NativeWindow(3)), p.NativeWindow(1));
  Surface shot;
  ASSERT_TRUE(rig.x.Screenshot(0, &shot)) << rig.x.Error();
  EXPECT_EQ(shot.At(25, 35), 0xFF0000u);
  EXPECT_EQ(shot.At(350, 230), 0x00FF00u);
  EXPECT_EQ(shot.At(100, 330), 0x0000FFu);
  EXPECT_EQ(shot.At(260, 160), 0u) << "nothing covers the rest of the screen";

  // Real X input arrives with the window it happened in and screen coordinates.
  ASSERT_TRUE(rig.x.Click(0, 100, 80));
  EXPECT_TRUE(rig.Until([&] { return rig.Saw(InputEvent::Kind::kButtonUp, [](auto&) { return true; }); }));
  EXPECT_TRUE(rig.Saw(InputEvent::Kind::kButtonDown,
                      [](const InputEvent& e) { return e.window == 1 && e.x == 100 && e.y == 80 && e.button == 1; }));
  ASSERT_TRUE(rig.x.Click(0, 350, 230, 3));
  EXPECT_TRUE(rig.Until([&] {
    return rig.Saw(InputEvent::Kind::kButtonDown, [](const InputEvent& e) { return e.window == 2 && e.button == 3; });
  }));
  p.Raise(1);
  ASSERT_TRUE(rig.x.Keys("a Return"));
  EXPECT_TRUE(rig.Until([&] {
    return rig.Saw(InputEvent::Kind::kKeyDown, [](const InputEvent& e) { return e.vk == 0x0D && e.window == 1; });
  }));
  EXPECT_TRUE(rig.Saw(InputEvent::Kind::kKeyDown, [](const InputEvent& e) { return e.vk == 'A' && e.text == "a"; }));
  server.Close(p.NativeWindow(3));
  EXPECT_TRUE(rig.Until([&] { return rig.Saw(InputEvent::Kind::kClose, [](const InputEvent& e) { return e.window == 3; }); }));

  // Only what changed goes out: nothing for the same pixels, nothing while idle, 16 x 16 for an icon.
  rig.p->Pump(200);
  const std::uint64_t before = p.BytesSent();
  p.Present(1, red, red.Bounds());
  rig.p->Pump(300);
  EXPECT_EQ(p.BytesSent(), before);
  red.Fill(RECT{10, 10, 26, 26}, 0x123456);
  p.Present(1, red, red.Bounds());
  EXPECT_EQ(p.BytesSent(), before + 16 * 16 * 4);
  ASSERT_TRUE(rig.Until([&] {
    Surface s;
    return rig.x.Screenshot(0, &s) && s.At(20 + 12, 30 + 12) == 0x123456u && s.At(20 + 30, 30 + 12) == 0xFF0000u;
  }));

  // Moves, shapes and hiding reach the server.
  one.rect = RECT{40, 50, 240, 150};
  one.shaped = true;
  one.shape = {RECT{0, 0, 50, 100}, RECT{50, 0, 200, 40}};
  p.Update(1, one);
  ASSERT_TRUE(rig.Until([&] { return server.Geometry(p.NativeWindow(1)).left == 40; }));
  EXPECT_EQ(server.Geometry(p.NativeWindow(1)).top, 50);
  const std::vector<RECT> shape = server.Shape(p.NativeWindow(1));
  struct Probe {
    int x, y;
    bool in;
  };
  for (const Probe& probe : {Probe{5, 90, true}, Probe{150, 20, true}, Probe{150, 60, false}, Probe{60, 45, false},
                             Probe{199, 39, true}, Probe{49, 99, true}})
    EXPECT_EQ(Inside(shape, probe.x, probe.y), probe.in) << probe.x << "," << probe.y;
  one.shaped = false;
  one.shape.clear();
  p.Update(1, one);
  ASSERT_TRUE(rig.Until([&] { return Inside(server.Shape(p.NativeWindow(1)), 150, 60); }));
  one.shown = false;
  p.Update(1, one);
  EXPECT_TRUE(rig.Until([&] { return !server.Viewable(p.NativeWindow(1)); }));
  const unsigned long gone = p.NativeWindow(2);
  p.Remove(2);
  EXPECT_EQ(p.NativeWindow(2), 0u);
  EXPECT_TRUE(rig.Until([&] { return !server.Viewable(gone); }));
}

// Task switchers name a window by its caption, else by the program; the program's class names them all.
// A grabbing window (an open menu) gets the keys and every click, also while another window of the
// program has the keyboard and where the click lands on another window of it.
TEST(X11Present, NamesAndGrabs) {
  SKIP_WITHOUT_X();
  Rig rig;
  ASSERT_TRUE(rig.x.Running()) << rig.x.Error();
  ASSERT_TRUE(rig.p) << rig.error;
  auto& p = *rig.p;
  XInspector server;
  ASSERT_TRUE(server.Open());
  p.Update(1, Shown(RECT{20, 20, 220, 120}, "Caption"));
  p.Update(2, Shown(RECT{300, 20, 400, 120}));
  p.Update(3, Shown(RECT{20, 300, 120, 360}, "", true));
  Surface grey(200, 100, 0x808080);
  for (zx::present::WindowKey key : {1, 2, 3}) p.Present(key, grey, grey.Bounds());
  ASSERT_TRUE(rig.Until([&] {
    return server.Viewable(p.NativeWindow(1)) && server.Viewable(p.NativeWindow(2)) && server.Viewable(p.NativeWindow(3));
  }));
  const std::string program = program_invocation_short_name;
  EXPECT_EQ(server.Name(p.NativeWindow(1)), "Caption");
  EXPECT_EQ(server.Name(p.NativeWindow(2)), program) << "no caption: the program's name";
  EXPECT_EQ(server.LegacyName(p.NativeWindow(2)), program);
  for (zx::present::WindowKey key : {1, 2})
    EXPECT_EQ(server.ClassHint(p.NativeWindow(key)), program + "/" + program) << key;

  p.Raise(1);
  rig.p->Pump(100);
  p.GrabInput(3);
  ASSERT_TRUE(rig.x.Keys("Down"));
  EXPECT_TRUE(rig.Until([&] {
    return rig.Saw(InputEvent::Kind::kKeyDown, [](const InputEvent& e) { return e.vk == 0x28 && e.window == 3; });
  })) << "the key goes to the grabbing window, not to the one with the keyboard";
  ASSERT_TRUE(rig.x.Click(0, 350, 70));
  EXPECT_TRUE(rig.Until([&] {
    return rig.Saw(InputEvent::Kind::kButtonDown,
                   [](const InputEvent& e) { return e.window == 3 && e.x == 350 && e.y == 70; });
  })) << "a click on another window of the program is the grabbing window's";
  p.GrabInput(0);
  rig.events.clear();
  ASSERT_TRUE(rig.x.Keys("Up"));
  EXPECT_TRUE(rig.Until([&] {
    return rig.Saw(InputEvent::Kind::kKeyDown, [](const InputEvent& e) { return e.vk == 0x26 && e.window == 1; });
  })) << "released: the keys are the focused window's again";
}

TEST(X11Present, ScreenSizeAndWorkAreaAreTheDisplays) {
  SKIP_WITHOUT_X();
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1024, 768}, Size{1920, 1080}}) {
    Rig rig(size.width, size.height);
    ASSERT_TRUE(rig.x.Running()) << rig.x.Error();
    ASSERT_TRUE(rig.p) << rig.error;
    EXPECT_EQ(rig.p->Width(), size.width);
    EXPECT_EQ(rig.p->Height(), size.height);
    EXPECT_EQ(rig.p->WorkArea().bottom, size.height) << "no window manager: the whole screen";
    XInspector server;
    server.SetWorkArea(RECT{0, 0, size.width, size.height - 40});  // a panel at the bottom
    EXPECT_TRUE(rig.Until([&] { return rig.p->WorkArea().bottom == size.height - 40; }));
    EXPECT_EQ(rig.p->WorkArea().right, size.width);
  }
}

TEST(X11Present, IconsInTheSmallWindowThenInTheTrayManager) {
  SKIP_WITHOUT_X();
  Rig rig(800, 600);
  ASSERT_TRUE(rig.x.Running()) << rig.x.Error();
  ASSERT_TRUE(rig.p) << rig.error;
  auto& p = *rig.p;
  XInspector server;
  zx::present::TrayIconState icon;
  icon.picture = zx::present::Picture{16, 16, std::vector<std::uint32_t>(256, 0xFFFF0000)};
  icon.tip = "status : Normal";
  p.SetIcon(5, icon);
  // No tray manager: the small window at the bottom right of the work area shows it.
  const unsigned long small = p.NativeIcon(5);
  ASSERT_NE(small, 0u);
  ASSERT_TRUE(rig.Until([&] { return server.Viewable(small); }));
  const RECT at = server.Geometry(small);
  EXPECT_EQ(at.right, 800);
  EXPECT_EQ(at.bottom, 600);
  const int cx = at.left + 2 + 11, cy = at.top + 2 + 11;
  ASSERT_TRUE(rig.Until([&] {
    Surface s;
    return rig.x.Screenshot(0, &s) && s.At(cx, cy) == 0xFF0000u;
  }));
  ASSERT_TRUE(rig.x.Click(0, cx, cy, 1, 2));
  EXPECT_TRUE(rig.Until([&] {
    return std::count_if(rig.events.begin(), rig.events.end(), [](const InputEvent& e) {
             return e.kind == InputEvent::Kind::kButtonDown && e.icon == 5 && e.window == 0;
           }) == 2;
  }));
  // The same picture and tip again send nothing.
  const std::uint64_t before = p.BytesSent();
  p.SetIcon(5, icon);
  rig.p->Pump(100);
  EXPECT_EQ(p.BytesSent(), before);

  // Another program's icon: its own small window, beside the first rather than over it.
  {
    std::string error;
    auto other = zx::present::OpenX11(&error);
    ASSERT_TRUE(other) << error;
    other->SetIcon(1, icon);
    const unsigned long beside = other->NativeIcon(1);
    ASSERT_TRUE(rig.Until([&] {
      other->Pump(0);
      return server.Viewable(beside);
    }));
    const RECT b = server.Geometry(beside);
    EXPECT_EQ(b.right, at.left);
    EXPECT_EQ(b.bottom, 600);
  }

  // A tray manager that starts later takes the icon; the small window goes.
  if (!rig.x.StartTrayManager()) GTEST_SKIP() << "no tray manager (trayer) to dock in";
  ASSERT_TRUE(rig.Until([&] {
    const unsigned long w = p.NativeIcon(5);
    return w && w != small && server.Parent(w) != server.Parent(small) && server.Viewable(w);
  })) << "the icon did not dock";
  EXPECT_TRUE(rig.Until([&] { return !server.Viewable(small); }));
  // The manager lays its icons out as they come: the icon is where the server says once it is drawn
  // there, wholly (its 16 x 16 picture at the middle of its place).
  RECT docked{};
  int mx = 0, my = 0;
  ASSERT_TRUE(rig.Until([&] {
    docked = server.Geometry(p.NativeIcon(5));
    mx = (docked.left + docked.right) / 2, my = (docked.top + docked.bottom) / 2;
    Surface s;
    return rig.x.Screenshot(0, &s) && s.At(mx - 7, my - 7) == 0xFF0000u && s.At(mx + 7, my + 7) == 0xFF0000u;
  })) << "the docked icon is not drawn (" << docked.right - docked.left << "x" << docked.bottom - docked.top << ")";
  EXPECT_GE(docked.right - docked.left, 16);
  EXPECT_GE(docked.bottom - docked.top, 16);
  rig.events.clear();
  ASSERT_TRUE(rig.x.Click(0, mx, my, 3));
  EXPECT_TRUE(rig.Until([&] {
    return rig.Saw(InputEvent::Kind::kButtonUp, [](const InputEvent& e) { return e.icon == 5 && e.button == 3; });
  }));
  // The manager goes: the small window comes back.
  rig.x.StopTrayManager();
  EXPECT_TRUE(rig.Until([&] { return server.Viewable(small); }));
  p.RemoveIcon(5);
  EXPECT_TRUE(rig.Until([&] { return !server.Viewable(small); }));
}

}  // namespace
