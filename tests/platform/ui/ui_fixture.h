// Shared set-up of the window manager tests: a machine of its own on a virtual clock, the test font,
// and a pump that runs this thread's messages until nothing is left.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "win32/kernel.h"
#include "win32/machine.h"
#include "win32/user.h"
#include "zx/gdi/surface.h"
#include "zx/ui/screen.h"

namespace zx::ui::testing {

class UiTest : public ::testing::Test {
 protected:
  // The machine is there before the members of a derived fixture (a test driver) are made.
  UiTest() {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-ui-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::ofstream(root_ / zx::machine::kSettingsFile).flush();
    zx::machine::UseRoot(root_);
    zx::clock::UseVirtual(1000000);
    zx::gdi::UseTestFont(true);
  }
  void TearDown() override {
    for (HWND h : created_)
      if (IsWindow(h)) DestroyWindow(h);
    Pump();
    std::filesystem::remove_all(root_);
  }

  // Runs every message that is ready (posted, input, paint, due timers), dialogs' keys included.
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
      char cls[16] = {};
      if (root) GetClassNameA(root, cls, sizeof cls);
      if (root && std::string(cls) == "#32770" && IsDialogMessageA(root, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  static void Input(zx::present::InputEvent::Kind kind, POINT p, int button = 1) {
    zx::present::InputEvent e;
    e.kind = kind;
    e.x = p.x;
    e.y = p.y;
    e.button = button;
    zx::ui::screen::InjectInput(e);
    Pump();
  }
  static POINT Center(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static void Click(POINT p) {
    Input(zx::present::InputEvent::Kind::kMouseMove, p);
    Input(zx::present::InputEvent::Kind::kButtonDown, p);
    Input(zx::present::InputEvent::Kind::kButtonUp, p);
  }
  static void Key(unsigned vk, unsigned modifiers = 0) {
    zx::present::InputEvent e;
    e.kind = zx::present::InputEvent::Kind::kKeyDown;
    e.vk = vk;
    e.modifiers = modifiers;
    zx::ui::screen::InjectInput(e);
    Pump();
    e.kind = zx::present::InputEvent::Kind::kKeyUp;
    zx::ui::screen::InjectInput(e);
    Pump();
  }
  static void Advance(std::uint64_t ms) {
    // One millisecond at a time, so due timers fire in order at their own moments.
    for (std::uint64_t i = 0; i < ms; ++i) {
      zx::clock::Advance(1);
      Pump();
    }
  }
  // An image list of two images, size x size: 0 red, 1 blue.
  static HIMAGELIST RedAndBlueImages(int size = 16) {
    HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR8 | ILC_MASK, 2, 1);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP strip = CreateCompatibleBitmap(screen, 2 * size, size);
    HGDIOBJ old = SelectObject(memory, strip);
    const RECT red{0, 0, size, size}, blue{size, 0, 2 * size, size};
    HBRUSH r = CreateSolidBrush(RGB(255, 0, 0)), b = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(memory, &red, r);
    FillRect(memory, &blue, b);
    SelectObject(memory, old);
    ImageList_Add(images, strip, nullptr);
    DeleteObject(r);
    DeleteObject(b);
    DeleteObject(strip);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return images;
  }
  HWND Track(HWND h) {
    created_.push_back(h);
    return h;
  }

  std::filesystem::path root_;
  std::vector<HWND> created_;
};

}  // namespace zx::ui::testing
