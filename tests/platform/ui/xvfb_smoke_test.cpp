// A dialog shown through the X11 presenter on a private X server as a window of its own, its button
// pressed with real X input, the server's own screenshot compared with what the window painted, and
// the window manager's close.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "win32/kernel.h"
#include "win32/machine.h"
#include "win32/user.h"
#include "zx/present/presenter.h"
#include "zx/present/xvfb.h"
#include "zx/ui/dialogs.h"
#include "zx/ui/screen.h"

namespace {

constexpr int kApply = 200;
constexpr int kLabel = 100;
constexpr int kWidth = 640, kHeight = 480;

const char* const kItems[] = {"Argentina - (1-11)", "Australia -  (1-13)", "United States of America - (1-11)"};
const zx::rc::DialogControl kControls[] = {
    {-1, "Button", "Select Country", 0, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, 15, 13, 202, 65, 0, nullptr, 0},
    {kLabel, "Static", "Select your location country now:", 0, WS_CHILD | WS_VISIBLE, 0, 0, 32, 31, 160, 12, 0,
     nullptr, 0},
    {1000, "ComboBox", "", 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 0, 31, 50, 172, 109,
     ZX_CB_ADDSTRING, kItems, 3},
    {kApply, "Button", "Apply", 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 89, 84, 50, 14, 0, nullptr, 0},
};
const zx::rc::DialogTemplate kDialog = {{102, nullptr}, 1033, false, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
                                        0, 0, 20, 20, 231, 105, "Country Channel Select", {0, nullptr}, "", 8,
                                        "MS Sans Serif", 0, false, 0, kControls, std::size(kControls)};

int g_clicks = 0;
int g_cancels = 0;
RECT g_menu{};

// While the menu's loop runs: where its window is on the server, then the menu ends.
void CALLBACK ReadMenuAndEnd(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  zx::present::testing::XInspector server;
  if (HWND menu = FindWindowA("#32768", nullptr)) {
    const unsigned long native =
        zx::ui::screen::CurrentPresenter()->NativeWindow(reinterpret_cast<std::uintptr_t>(menu));
    g_menu = server.Geometry(native);
  }
  EndMenu();
}

INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SendDlgItemMessageA(dlg, 1000, CB_SETCURSEL, 2, 0);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == kApply && HIWORD(wp) == BN_CLICKED) {
    ++g_clicks;
    SetDlgItemTextA(dlg, kLabel, "Applied with the mouse");
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
    ++g_cancels;
    return TRUE;
  }
  return FALSE;
}

// Runs this thread's messages on the real clock until `done` holds or five seconds pass.
template <class F>
bool RunUntil(HWND dlg, F done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (IsDialogMessageA(dlg, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(XvfbSmoke, ADialogIsAWindowOfItsOwnClickedWithRealXInputAndPhotographedFromTheServer) {
  if (!zx::present::HaveX11()) GTEST_SKIP() << "this build has no X11 presenter";
  std::string missing;
  if (!zx::present::testing::XvfbAvailable(&missing)) GTEST_SKIP() << missing << " not installed";
  const auto root = std::filesystem::temp_directory_path() / ("zx-ui-xvfb-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  zx::machine::UseRoot(root);
  zx::clock::UseReal();
  zx::present::testing::XvfbSession x(kWidth, kHeight);
  ASSERT_TRUE(x.Running()) << x.Error();
  std::string error;
  auto presenter = zx::present::OpenX11(&error);
  ASSERT_TRUE(presenter) << error;
  zx::ui::screen::AttachPresenter(std::move(presenter));
  zx::present::Presenter& p = *zx::ui::screen::CurrentPresenter();
  // The display's size is the screen's.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), kWidth);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), kHeight);
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work.bottom, kHeight);

  HWND dlg = zx::ui::CreateDialogFromTemplate(nullptr, kDialog, nullptr, Proc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOWNORMAL);
  zx::present::testing::XInspector server;
  unsigned long xwindow = 0;
  ASSERT_TRUE(RunUntil(dlg, [&] { return (xwindow = server.FindByName("Country Channel Select")) != 0; }))
      << "the dialog's window did not appear";
  EXPECT_EQ(xwindow, p.NativeWindow(reinterpret_cast<std::uintptr_t>(dlg)));
  RECT dr{};
  GetWindowRect(dlg, &dr);
  const RECT native = server.Geometry(xwindow);
  EXPECT_EQ(native.left, dr.left);
  EXPECT_EQ(native.top, dr.top);
  EXPECT_EQ(native.right, dr.right);
  EXPECT_EQ(native.bottom, dr.bottom);

  RECT r{};
  GetWindowRect(GetDlgItem(dlg, kApply), &r);
  ASSERT_TRUE(x.Click(0, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
  ASSERT_TRUE(RunUntil(dlg, [] { return g_clicks == 1; })) << "the click did not arrive";
  // The label's new text is on the server once a screenshot of the window shows what the layer drew.
  zx::gdi::Surface shot;
  RECT lr{};
  GetWindowRect(GetDlgItem(dlg, kLabel), &lr);
  auto dark_in_label = [&] {
    int dark = 0;
    for (int py = lr.top; py < lr.bottom; ++py)
      for (int px = lr.left; px < lr.right; ++px) {
        const zx::gdi::Pixel px_colour = shot.At(px - dr.left, py - dr.top);
        dark += ((px_colour >> 16) & 0xFF) + ((px_colour >> 8) & 0xFF) + (px_colour & 0xFF) < 300;
      }
    return dark;
  };
  ASSERT_TRUE(RunUntil(dlg, [&] { return x.Screenshot(xwindow, &shot) && dark_in_label() > 100; }));
  ASSERT_TRUE(zx::gdi::WritePng(shot, std::filesystem::current_path() / "ui_xvfb_smoke.png", &error)) << error;
  ASSERT_EQ(shot.Width(), dr.right - dr.left);
  // What the server shows is what the window painted: its caption, texts, combo box and buttons.
  const zx::gdi::Surface& composed = zx::ui::screen::Compose();
  int same = 0, inside = 0;
  for (int py = dr.top; py < dr.bottom; ++py)
    for (int px = dr.left; px < dr.right; ++px) {
      ++inside;
      same += shot.At(px - dr.left, py - dr.top) == composed.At(px, py);
    }
  EXPECT_GT(same, inside * 99 / 100);
  EXPECT_EQ(shot.At(10, 10), zx::gdi::PixelFromColor(GetSysColor(COLOR_ACTIVECAPTION)));

  // An idle loop sends nothing.
  const std::uint64_t sent = p.BytesSent();
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  RunUntil(dlg, [&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_EQ(p.BytesSent(), sent);

  // A panel's work area: a menu opened at the bottom stays above the panel, on the server too.
  server.SetWorkArea(RECT{0, 0, kWidth, kHeight - 40});
  ASSERT_TRUE(RunUntil(dlg, [&] {
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work.bottom == kHeight - 40;
  }));
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "First");
  AppendMenuA(menu, MF_STRING, 2, "Second");
  AppendMenuA(menu, MF_STRING, 3, "Exit");
  SetTimer(nullptr, 0, 300, ReadMenuAndEnd);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, kWidth - 20, kHeight - 10, 0, dlg, nullptr);
  DestroyMenu(menu);
  EXPECT_GT(g_menu.bottom, g_menu.top) << "the menu's window was not on the server";
  EXPECT_LE(g_menu.bottom, kHeight - 40);
  EXPECT_LE(g_menu.right, kWidth);
  // A popup placed by the shared rule (as the error balloons place themselves) over the panel stands on it.
  const POINT corner{kWidth - 50, kHeight - 10};
  const SIZE size{202, 92};
  RECT place{};
  ASSERT_TRUE(CalculatePopupWindowPosition(&corner, &size, TPM_LEFTALIGN | TPM_BOTTOMALIGN | TPM_WORKAREA, nullptr, &place));
  HWND popup = CreateWindowExA(0, "Static", "", WS_POPUP, place.left, place.top, size.cx, size.cy, dlg, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(popup, nullptr);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  RECT on_server{};
  ASSERT_TRUE(RunUntil(dlg, [&] {
    const unsigned long native_popup = p.NativeWindow(reinterpret_cast<std::uintptr_t>(popup));
    if (!native_popup || !server.Viewable(native_popup)) return false;
    on_server = server.Geometry(native_popup);
    return true;
  })) << "the popup is not on the server";
  EXPECT_EQ(on_server.bottom, kHeight - 40);
  EXPECT_EQ(on_server.right, kWidth);
  EXPECT_EQ(on_server.bottom - on_server.top, 92);
  DestroyWindow(popup);

  // The window manager's close comes as SC_CLOSE, which a dialog turns into Cancel.
  server.Close(xwindow);
  EXPECT_TRUE(RunUntil(dlg, [] { return g_cancels == 1; }));
  DestroyWindow(dlg);
  zx::ui::screen::AttachPresenter(nullptr);
  std::filesystem::remove_all(root);
}

}  // namespace
