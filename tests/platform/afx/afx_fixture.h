// Shared set-up of the class library's window tests: a machine of its own on a virtual clock, the test
// font, a dialog template of the tests' own, and lock-step steps: each step runs when the program's
// current message loop (outermost or nested) would wait, then hands control back to that loop.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <cctype>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "afxwin.h"
#include "win32/kernel.h"
#include "win32/machine.h"
#include "zx/gdi/surface.h"
#include "zx/ui/dialogs.h"
#include "zx/ui/screen.h"

namespace zx::afx::testing {

// Template 500: an edit (1001), a number edit (1006), a combo (1003), a static (1004), an owner-drawn
// button (1005), a push button (1002), OK and Cancel.
inline constexpr int kDialogId = 500;
inline constexpr int kName = 1001;
inline constexpr int kApply = 1002;
inline constexpr int kCombo = 1003;
inline constexpr int kLabel = 1004;
inline constexpr int kOwnerDrawn = 1005;
inline constexpr int kCount = 1006;

inline const char* const kComboItems[] = {"first", "second", "third"};
inline constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
inline const zx::rc::DialogControl kControls[] = {
    {kName, "Edit", "", 0, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 10, 10, 100, 14, 0, nullptr, 0},
    {kCount, "Edit", "", 0, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 10, 28, 40, 14, 0, nullptr, 0},
    {kCombo, "ComboBox", "", 0, kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 10, 46, 100, 60,
     ZX_CB_ADDSTRING, kComboItems, 3},
    {kLabel, "Static", "Label", 0, kChild | SS_LEFT, 0, 0, 120, 10, 50, 10, 0, nullptr, 0},
    {kOwnerDrawn, "Button", "", 0, kChild | BS_OWNERDRAW, 0, 0, 120, 28, 50, 14, 0, nullptr, 0},
    {kApply, "Button", "Apply", 0, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 10, 80, 50, 14, 0, nullptr, 0},
    {IDOK, "Button", "OK", 0, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 70, 80, 50, 14, 0, nullptr, 0},
    {IDCANCEL, "Button", "Cancel", 0, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 130, 80, 50, 14, 0, nullptr, 0},
};
inline const zx::rc::DialogTemplate kTemplate = {
    {kDialogId, nullptr}, 1033, true,
    DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0, 190, 100,
    "Exchange", {0, nullptr}, "", 8, "MS Sans Serif", 0, false, 0,
    kControls, sizeof kControls / sizeof kControls[0]};

class AfxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-afx-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::ofstream(root_ / zx::machine::kSettingsFile).flush();
    zx::machine::UseRoot(root_);
    zx::clock::UseVirtual(1000000);
    zx::gdi::UseTestFont(true);
    zx::ui::RegisterDialogTemplate(MAKEINTRESOURCE(kDialogId), &kTemplate);
    zx::clock::SetWaitHook([this](const zx::clock::WaitRequest& request) { OnWait(request); });
  }

  void TearDown() override {
    zx::clock::SetWaitHook({});
    // Input the windows did not live to see, and the quit of a stuck run, stay with this test.
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(next_, steps_.size()) << "steps left over";
    std::filesystem::remove_all(root_);
  }

  // The next step, run the next time a loop waits.
  void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }

  // Runs this thread's messages that are ready, outside any loop (windows made without one).
  static void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (CWnd::WalkPreTranslateTree(nullptr, &msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }

  // ----- acting as the user (the input goes through the loop that runs when the step returns) -----
  static void Inject(zx::present::InputEvent::Kind kind, POINT p, unsigned vk = 0, std::string text = {}) {
    zx::present::InputEvent event;
    event.kind = kind;
    event.x = p.x;
    event.y = p.y;
    event.button = 1;
    event.vk = vk;
    event.text = std::move(text);
    zx::ui::screen::InjectInput(event);
  }
  static POINT Center(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static void Click(HWND hwnd) {
    using Kind = zx::present::InputEvent::Kind;
    POINT p = Center(hwnd);
    Inject(Kind::kMouseMove, p);
    Inject(Kind::kButtonDown, p);
    Inject(Kind::kButtonUp, p);
  }
  static void Key(unsigned vk, std::string text = {}) {
    using Kind = zx::present::InputEvent::Kind;
    Inject(Kind::kKeyDown, POINT{0, 0}, vk, std::move(text));
    Inject(Kind::kKeyUp, POINT{0, 0}, vk);
  }
  static void Type(const std::string& text) {
    for (char ch : text) Key(static_cast<unsigned>(std::toupper(static_cast<unsigned char>(ch))), std::string(1, ch));
  }

  // ----- looking -----
  // The message box that is up (a dialog of the layer with its text in control 0xFFFF), or NULL.
  static HWND MessageBoxUp() {
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM param) -> BOOL {
          if (::IsWindowVisible(hwnd) && ::GetDlgItem(hwnd, 0xFFFF)) {
            *reinterpret_cast<HWND*>(param) = hwnd;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }
  static std::string Text(HWND hwnd) {
    char buffer[512] = "";
    ::GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
  }

 private:
  void OnWait(const zx::clock::WaitRequest& request) {
    if (request.reason != zx::clock::WaitReason::kMessageLoop) return;
    if (next_ < steps_.size()) {
      auto step = steps_[next_++];
      step();
      return;
    }
    // Nothing left to do while a loop still waits: fail, and end every loop so the test returns.
    if (!stuck_) ADD_FAILURE() << "a message loop waits and no step is left";
    stuck_ = true;
    ::PostQuitMessage(99);
  }

  std::filesystem::path root_;
  std::deque<std::function<void()>> steps_;
  std::size_t next_ = 0;
  bool stuck_ = false;
};

}  // namespace zx::afx::testing
