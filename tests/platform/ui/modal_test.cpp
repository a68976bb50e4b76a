// Modal loops run by a program in lock-step with the test: nested dialogs and message boxes that keep
// timers, posted messages and tray callbacks going, the idle message, menus and the tray.
#include <gtest/gtest.h>

#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "win32/kernel.h"
#include "win32/machine.h"
#include "win32/user.h"
#include "zx/gdi/surface.h"
#include "zx/ui/dialogs.h"
#include "zx/ui/test_driver.h"

namespace {

using zx::ui::test::Driver;

constexpr UINT kTrayMessage = WM_USER + 100;
constexpr UINT kOpenBox = WM_USER + 1;
constexpr UINT kOpenInner = WM_USER + 2;
constexpr UINT kKickIdle = 0x036A;
constexpr int kExit = 32776;
constexpr int kLaunch = 32774;

const zx::rc::DialogControl kNoControls[] = {
    {IDCANCEL, "Button", "Cancel", 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 5, 5, 40, 14, 0, nullptr, 0}};
// A hidden main window as the engine has: a popup without caption that its modal loop shows.
const zx::rc::DialogTemplate kMain = {{149, nullptr}, 1033, false, WS_POPUP | DS_SETFONT, 0, 0, 0, 0, 9, 9, "", {0, nullptr},
                                      "", 8, "MS Sans Serif", 0, false, 0, nullptr, 0};
const zx::rc::DialogTemplate kInner = {{150, nullptr}, 1033, false, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
                                       0, 0, 20, 20, 100, 60, "Inner", {0, nullptr}, "", 8, "MS Sans Serif", 0, false, 0,
                                       kNoControls, 1};

// A window the main window makes modeless while it starts, as the engine makes the monitor window.
const zx::rc::DialogTemplate kPanel = {{151, nullptr}, 1033, false, WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 30, 30, 100,
                                       60, "Panel", {0, nullptr}, "", 8, "MS Sans Serif", 0, false, 0, nullptr, 0};

INT_PTR CALLBACK PanelProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

struct Counters {
  int poll = 0;         // window timer 1 of the main window
  int retry = 0;        // a windowless timer
  int idle = 0;         // kick-idle messages to the main window
  int paints = 0;       // of the main window
  int power = 0;
  int launches = 0;
  std::vector<int> boxes;  // results of the message boxes
  HWND main = nullptr;
  HWND panel = nullptr;
  bool main_disabled_in_inner = false;
} g;

void CALLBACK Retry(HWND, UINT, UINT_PTR, DWORD) { ++g.retry; }

INT_PTR CALLBACK InnerProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    g.main_disabled_in_inner = !IsWindowEnabled(g.main);
    PostMessageA(dlg, kOpenBox, 0, 0);
    return TRUE;
  }
  if (msg == kOpenBox) {
    g.boxes.push_back(MessageBoxA(dlg, "Deep inside", "Nested", MB_YESNO | MB_ICONQUESTION));
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
    EndDialog(dlg, 5);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK MainProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      g.main = dlg;
      g.panel = zx::ui::CreateDialogFromTemplate(nullptr, kPanel, dlg, PanelProc, 0);
      SetTimer(dlg, 1, 2000, nullptr);
      SetTimer(nullptr, 0, 500, Retry);
      NOTIFYICONDATAA nid{};
      nid.cbSize = NOTIFYICONDATAA_V2_SIZE;
      nid.hWnd = dlg;
      nid.uID = 268;
      nid.uFlags = NIF_MESSAGE | NIF_TIP;
      nid.uCallbackMessage = kTrayMessage;
      std::snprintf(nid.szTip, sizeof nid.szTip, "%s", "Card\nDisconnected");
      Shell_NotifyIconA(NIM_ADD, &nid);
      return TRUE;
    }
    case WM_PAINT: {
      // Never visible: painting hides it again.
      ++g.paints;
      ValidateRect(dlg, nullptr);
      ShowWindow(dlg, SW_HIDE);
      return TRUE;
    }
    case WM_TIMER:
      if (wp == 1) ++g.poll;
      return TRUE;
    case kKickIdle: ++g.idle; return TRUE;
    case WM_POWERBROADCAST: ++g.power; return TRUE;
    case kOpenBox: g.boxes.push_back(MessageBoxA(dlg, "Status is fine", "Engine", MB_OK)); return TRUE;
    case kOpenInner: g.boxes.push_back(static_cast<int>(zx::ui::DialogBoxFromTemplate(nullptr, kInner, dlg, InnerProc, 0))); return TRUE;
    case kTrayMessage:
      if (lp == WM_RBUTTONDOWN) {
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, kLaunch, "  Lanuch Config Utilities ");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, kExit, "  Exit");
        POINT p{};
        GetCursorPos(&p);
        SetForegroundWindow(dlg);
        TrackPopupMenu(menu, TPM_RIGHTBUTTON, p.x, p.y, 0, dlg, nullptr);
        DestroyMenu(menu);
      } else if (lp == WM_LBUTTONDBLCLK) {
        ++g.launches;
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == kExit) {
        NOTIFYICONDATAA nid{};
        nid.cbSize = NOTIFYICONDATAA_V2_SIZE;
        nid.hWnd = dlg;
        nid.uID = 268;
        Shell_NotifyIconA(NIM_DELETE, &nid);
        EndDialog(dlg, 1);
      } else if (LOWORD(wp) == kLaunch) {
        ++g.launches;
      } else if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
      }
      return TRUE;
    default: return FALSE;
  }
}

class ModalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-modal-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::ofstream(root_ / zx::machine::kSettingsFile).flush();
    zx::machine::UseRoot(root_);
    zx::gdi::UseTestFont(true);
    g = Counters{};
    driver_ = std::make_unique<Driver>();
    driver_->Start([] {
      zx::ui::SetModalIdleMessage(kKickIdle);
      return static_cast<int>(zx::ui::DialogBoxFromTemplate(nullptr, kMain, nullptr, MainProc, 0));
    });
  }
  void TearDown() override {
    driver_.reset();
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path root_;
  std::unique_ptr<Driver> driver_;
};

TEST_F(ModalTest, TheHiddenMainWindowRunsItsTimersAndTheTrayIcon) {
  Driver& d = *driver_;
  ASSERT_TRUE(d.Running());
  ASSERT_NE(g.main, nullptr);
  EXPECT_FALSE(d.Visible(g.main));  // shown by its loop, hidden again by its first paint
  auto icon = d.TrayIcon(268);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->tip, "Card\nDisconnected");
  d.Advance(4000);
  EXPECT_EQ(g.poll, 2);
  EXPECT_EQ(g.retry, 8);
  d.TrayDoubleClick(268);
  EXPECT_EQ(g.launches, 1);
}

// Made while the modal main window starts, the panel is modeless all the same: ending it hides it.
TEST_F(ModalTest, ADialogMadeDuringTheModalStartIsModeless) {
  Driver& d = *driver_;
  ASSERT_NE(g.panel, nullptr);
  EXPECT_FALSE(zx::ui::IsModalDialog(g.panel));
  d.RunOnProgram([] { ShowWindow(g.panel, SW_SHOW); });
  ASSERT_TRUE(d.Visible(g.panel));
  d.RunOnProgram([] { EndDialog(g.panel, 1); });
  EXPECT_FALSE(d.Visible(g.panel));
  EXPECT_TRUE(IsWindow(g.panel));
  EXPECT_TRUE(d.Running());
}

// The loop shows its dialog when it first runs out of messages, and never again: a window of the program
// keeps the activation (and its focus) while the hidden main window's loop goes idle time after time.
TEST_F(ModalTest, TheLoopShowsItsDialogOnce) {
  Driver& d = *driver_;
  HWND other = nullptr;
  d.RunOnProgram([&other] {
    other = CreateWindowExA(0, "Static", "other", WS_POPUP | WS_VISIBLE, 10, 10, 100, 50, g.main, nullptr, nullptr, nullptr);
    SetActiveWindow(other);
  });
  d.Advance(4000);
  for (int i = 0; i < 3; ++i) {
    PostMessageA(g.main, WM_NULL, 0, 0);
    d.Idle();
  }
  EXPECT_FALSE(d.Visible(g.main));
  EXPECT_EQ(g.paints, 1);
  HWND active = nullptr;
  d.RunOnProgram([&active] { active = GetActiveWindow(); });
  EXPECT_EQ(active, other);
}

TEST_F(ModalTest, AMessageBoxAnsweredByTheTestWhileTimersKeepRunning) {
  Driver& d = *driver_;
  PostMessageA(g.main, kOpenBox, 0, 0);
  d.Idle();
  auto box = d.MessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, "Status is fine");
  EXPECT_EQ(box->caption, "Engine");
  EXPECT_EQ(box->flags, MB_OK);
  d.Advance(6000);  // the box's loop dispatches the main window's timers and the windowless one
  EXPECT_EQ(g.poll, 3);
  EXPECT_EQ(g.retry, 12);
  d.TrayDoubleClick(268);  // tray callbacks too
  EXPECT_EQ(g.launches, 1);
  d.Key(VK_ESCAPE);  // a lone OK button answers Escape with IDOK
  EXPECT_FALSE(d.MessageBox());
  EXPECT_EQ(g.boxes, std::vector<int>{IDOK});
  EXPECT_TRUE(d.Running());
}

TEST_F(ModalTest, NestedModalLoopsKeepTheOuterWindowsTimersAndDisableTheOwner) {
  Driver& d = *driver_;
  PostMessageA(g.main, kOpenInner, 0, 0);
  d.Idle();
  HWND inner = d.FindWindow("Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(g.main_disabled_in_inner);
  auto box = d.MessageBox();  // the inner dialog opened a box of its own
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, "Nested");
  EXPECT_FALSE(d.Enabled(inner));
  d.Advance(2000);
  EXPECT_EQ(g.poll, 1);
  d.AnswerBox(IDNO);
  EXPECT_EQ(g.boxes, std::vector<int>{IDNO});
  EXPECT_TRUE(d.Enabled(inner));
  EXPECT_TRUE(d.Visible(inner));  // shown when its own loop first ran out of messages
  d.ClickControl(inner, IDCANCEL);
  EXPECT_EQ(g.boxes, (std::vector<int>{IDNO, 5}));
  EXPECT_FALSE(IsWindow(inner));
  EXPECT_TRUE(d.Enabled(g.main));
  d.Advance(2000);
  EXPECT_EQ(g.poll, 2);
}

TEST_F(ModalTest, TheModalLoopSendsOneIdleMessageWhenItsQueueRunsEmpty) {
  Driver& d = *driver_;
  const int before = g.idle;
  EXPECT_GE(before, 1);
  d.Idle();  // nothing arrived: no new idle phase
  EXPECT_EQ(g.idle, before);
  d.PowerEvent(PBT_APMRESUMEAUTOMATIC);
  EXPECT_EQ(g.power, 1);
  EXPECT_EQ(g.idle, before + 1);
}

TEST_F(ModalTest, TheTrayMenuIsANestedLoopAndItsChoiceArrivesAsACommand) {
  Driver& d = *driver_;
  d.TrayRightClick(268);
  ASSERT_TRUE(d.MenuOpen());
  auto items = d.MenuItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, "  Lanuch Config Utilities ");
  EXPECT_TRUE(items[1].separator);
  d.Advance(2000);  // the menu's loop keeps the timers going
  EXPECT_EQ(g.poll, 1);
  EXPECT_TRUE(d.MenuOpen());
  d.DismissMenu();
  EXPECT_FALSE(d.MenuOpen());
  EXPECT_EQ(g.launches, 0);
  d.Advance(1000);  // clicks in quick succession would make a double click
  d.TrayRightClick(268);
  d.ChooseMenuItem(kLaunch);
  EXPECT_EQ(g.launches, 1);
  d.Advance(1000);
  d.TrayRightClick(268);
  d.ChooseMenuItem(kExit);
  EXPECT_FALSE(d.Running());
  EXPECT_EQ(d.ExitCode(), 1);
  EXPECT_TRUE(d.TrayIcons().empty());
}

// What a test hands the program runs on the program's thread, and a loop it opens there leaves the
// test in control until the loop ends.
TEST_F(ModalTest, RunOnProgramMayOpenALoop) {
  Driver& d = *driver_;
  DWORD ran_on = 0;
  int result = 0;
  d.RunOnProgram([&] {
    ran_on = GetCurrentThreadId();
    result = static_cast<int>(zx::ui::DialogBoxFromTemplate(nullptr, kInner, g.main, InnerProc, 0));
  });
  EXPECT_EQ(ran_on, GetWindowThreadProcessId(g.main, nullptr));
  EXPECT_NE(ran_on, GetCurrentThreadId());
  HWND inner = d.FindWindow("Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(g.main_disabled_in_inner);
  d.AnswerBox(IDNO);
  EXPECT_EQ(result, 0);  // still inside the dialog's loop
  d.ClickControl(inner, IDCANCEL);
  EXPECT_EQ(result, 5);
  EXPECT_EQ(g.boxes, std::vector<int>{IDNO});
  EXPECT_TRUE(d.Running());
  EXPECT_TRUE(d.Enabled(g.main));
}

TEST_F(ModalTest, CloseEndsTheMainDialogAsCancelDoes) {
  Driver& d = *driver_;
  PostMessageA(g.main, WM_CLOSE, 0, 0);
  d.Idle();
  EXPECT_FALSE(d.Running());
  EXPECT_EQ(d.ExitCode(), IDCANCEL);
}

}  // namespace
