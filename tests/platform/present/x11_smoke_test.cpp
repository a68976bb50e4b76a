// The X11 presenter on a private X server: a drawn picture shown in a real window, clicked and typed
// at with real X input, and photographed from the server.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "zx/present/presenter.h"
#include "zx/present/xvfb.h"

namespace {

using zx::gdi::Surface;
using zx::present::InputEvent;

constexpr int kWidth = 320, kHeight = 240;

Surface TestPicture() {
  Surface s(kWidth, kHeight, 0xD4D0C8);
  s.Fill(RECT{20, 20, 120, 80}, 0xFF0000);
  s.Fill(RECT{200, 150, 300, 220}, 0x0000FF);
  HDC dc = zx::gdi::CreateSurfaceDC(s, POINT{0, 0}, s.Bounds());
  HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, zx::gdi::kTestFontFace);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 20, 120, "OK", 2);  // two 6 x 11 boxes from (21, 121)
  DeleteDC(dc);
  DeleteObject(font);
  return s;
}

// Pumps the presenter until `done` holds or five seconds pass.
template <class F>
bool PumpUntil(zx::present::Presenter& p, F done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    p.Pump(50);
  }
  return true;
}

bool Readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeout_ms) > 0;
}

TEST(X11Smoke, PictureInputAndServerScreenshot) {
  if (!zx::present::HaveX11()) GTEST_SKIP() << "this build has no X11 presenter (X11 development files missing)";
  std::string missing;
  if (!zx::present::testing::XvfbAvailable(&missing))
    GTEST_SKIP() << "X smoke test skipped: " << missing << " not installed (tools/setup/install-deps installs them)";
  zx::present::testing::XvfbSession x(640, 480);
  ASSERT_TRUE(x.Running()) << x.Error();

  auto presenter = zx::present::Open(kWidth, kHeight, "zx smoke");
  ASSERT_STREQ(presenter->Kind(), "x11");
  std::vector<InputEvent> events;
  presenter->SetInputCallback([&](const InputEvent& e) { events.push_back(e); });
  Surface picture = TestPicture();
  presenter->Present(picture);
  presenter->Pump(0);

  auto has = [&](InputEvent::Kind kind, auto extra) {
    for (const auto& e : events)
      if (e.kind == kind && extra(e)) return true;
    return false;
  };
  ASSERT_TRUE(x.Click(presenter->NativeWindow(), 100, 60));
  EXPECT_TRUE(PumpUntil(*presenter, [&] {
    return has(InputEvent::Kind::kButtonUp, [](const InputEvent& e) { return e.button == 1; });
  }));
  EXPECT_TRUE(has(InputEvent::Kind::kButtonDown,
                  [](const InputEvent& e) { return e.button == 1 && e.x == 100 && e.y == 60; }));
  ASSERT_TRUE(x.Keys("a Return"));
  EXPECT_TRUE(PumpUntil(*presenter, [&] {
    return has(InputEvent::Kind::kKeyDown, [](const InputEvent& e) { return e.vk == 0x0D; });
  }));
  EXPECT_TRUE(has(InputEvent::Kind::kKeyDown, [](const InputEvent& e) { return e.vk == 'A' && e.text == "a"; }));

  // The server's own picture of the window.
  Surface shot;
  ASSERT_TRUE(x.Screenshot(presenter->NativeWindow(), &shot)) << x.Error();
  ASSERT_EQ(shot.Width(), kWidth);
  ASSERT_EQ(shot.Height(), kHeight);
  EXPECT_EQ(shot.At(30, 30), 0xFF0000u);
  EXPECT_EQ(shot.At(250, 200), 0x0000FFu);
  EXPECT_EQ(shot.At(160, 100), 0xD4D0C8u);
  EXPECT_EQ(shot.At(22, 125), 0u);  // the text's first box
  EXPECT_EQ(shot.At(27, 125), 0xD4D0C8u);
  // Kept as PNG beside the test for a person to look at, and read back.
  std::string error;
  ASSERT_TRUE(zx::gdi::WritePng(shot, "x11_smoke_screenshot.png", &error)) << error;
  Surface back;
  ASSERT_TRUE(zx::gdi::ReadPng("x11_smoke_screenshot.png", &back, &error)) << error;
  EXPECT_EQ(back.At(30, 30), 0xFF0000u);

  // A change shows after Present of only the changed part.
  picture.Fill(RECT{20, 20, 120, 80}, 0x00FF00);
  presenter->Present(picture, RECT{20, 20, 120, 80});
  ASSERT_TRUE(x.Screenshot(presenter->NativeWindow(), &shot)) << x.Error();
  EXPECT_EQ(shot.At(30, 30), 0x00FF00u);
  EXPECT_EQ(presenter->Frames(), 2u);
}

// A loop that pumps only when the wait descriptor is readable must not lose input that Xlib read from
// the connection while a frame was being sent: a press and its release that arrive back to back, with
// the press's redraw in between, both reach the loop.
TEST(X11Smoke, InputReadWhilePresentingStillWakesTheLoop) {
  if (!zx::present::HaveX11()) GTEST_SKIP() << "this build has no X11 presenter (X11 development files missing)";
  std::string missing;
  if (!zx::present::testing::XvfbAvailable(&missing)) GTEST_SKIP() << missing << " not installed";
  zx::present::testing::XvfbSession x(640, 480);
  ASSERT_TRUE(x.Running()) << x.Error();
  auto presenter = zx::present::Open(kWidth, kHeight, "zx wake");
  ASSERT_STREQ(presenter->Kind(), "x11");
  std::vector<InputEvent> events;
  presenter->SetInputCallback([&](const InputEvent& e) { events.push_back(e); });
  Surface picture = TestPicture();
  presenter->Present(picture);
  presenter->Pump(0);
  events.clear();

  ASSERT_TRUE(x.Click(presenter->NativeWindow(), 100, 60));
  ASSERT_TRUE(Readable(presenter->WaitDescriptor(), 5000)) << "the click did not reach the presenter";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the whole click is on the connection
  presenter->Present(picture, RECT{20, 20, 120, 80});             // a redraw before the loop pumps

  auto count = [&](InputEvent::Kind kind) {
    return std::count_if(events.begin(), events.end(), [&](const InputEvent& e) { return e.kind == kind; });
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (count(InputEvent::Kind::kButtonUp) == 0 && std::chrono::steady_clock::now() < deadline)
    if (Readable(presenter->WaitDescriptor(), 100)) presenter->Pump(0);
  EXPECT_EQ(count(InputEvent::Kind::kButtonDown), 1);
  EXPECT_EQ(count(InputEvent::Kind::kButtonUp), 1);
  EXPECT_FALSE(Readable(presenter->WaitDescriptor(), 0)) << "nothing is left to wake for";
}

}  // namespace
