// A test window in the skin's dress, photographed: a shape cut from a skin bitmap by its key colour,
// bitmap buttons and a balloon. The PNG is written to the build folder for a person to look at.
#include "BalloonTip.h"
#include "MultiResCtrl.h"
#include "SkinButton.h"
#include "SkinHelpers.h"
#include "skin_fixture.h"
#include "zx/ui/test_driver.h"

namespace zx::skin::testing {
namespace {

using zx::ui::test::Driver;

// The monitor window in small: background copied on erase, shape cut with key blue, two skin buttons.
class CSkinnedWnd : public CWnd {
 public:
  explicit CSkinnedWnd(CMultiResCtrl& res) : m_Res(res) {}
  CSkinButton m_btnConnect;
  CSkinButton m_btnBack;
  CBalloonTip m_Balloon;
  int m_nClicks = 0;

  BOOL CreateShaped() {
    HBITMAP frame = m_Res.GetBitmap(SKIN_MONITOR_MAIN_FRAME);
    if (!CreateEx(0, ::AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_BTNFACE)), "Skinned",
                  WS_POPUP | WS_VISIBLE, 100, 60, 612, 384, nullptr, nullptr))
      return FALSE;
    SetWindowRgn(BitmapToRegion(frame, 0xFF, TRUE), TRUE);
    m_btnConnect.Create("Connect", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(260, 300, 340, 330), this, 1001);
    m_btnConnect.SetBitmap(m_Res.GetBitmap(SKIN_BTN_CONNECT));
    m_btnBack.Create("Back", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(360, 300, 440, 330), this, 1002);
    m_btnBack.SetBitmap(m_Res.GetBitmap(SKIN_BTN_STATUS_BACK));
    m_Balloon.Create(this);
    return TRUE;
  }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED) ++m_nClicks;
    return CWnd::OnCommand(wParam, lParam);
  }
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    // Without its bitmap the window keeps the class's plain background.
    if (!m_Res.GetBitmap(SKIN_MONITOR_MAIN_FRAME)) return CWnd::OnEraseBkgnd(pDC);
    CDC mem;
    mem.CreateCompatibleDC(pDC);
    HGDIOBJ old = mem.SelectObject(static_cast<HGDIOBJ>(m_Res.GetBitmap(SKIN_MONITOR_MAIN_FRAME)));
    pDC->BitBlt(0, 0, 612, 384, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()

 private:
  CMultiResCtrl& m_Res;
};

BEGIN_MESSAGE_MAP(CSkinnedWnd, CWnd)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

using ScreenshotTest = SkinMachineTest;

TEST_F(ScreenshotTest, SkinnedWindowWithButtonsAndABalloon) {
  InstallSkin();
  zx::gdi::UseTestFont(false);  // readable text for the person who looks at the picture
  Driver driver;
  CWinApp app("Skin Test");
  CMultiResCtrl res;
  res.Init();
  res.LoadResources();
  CSkinnedWnd wnd(res);
  ASSERT_TRUE(wnd.CreateShaped());
  driver.Idle();
  POINT corner{100, 60};
  std::uint32_t desktop = ScreenPixel(POINT{5, 5});

  CRect button;
  wnd.m_btnConnect.GetWindowRect(&button);
  wnd.m_Balloon.Show("Invalid key!\nPlease enter 10 or 26 hex digits.", button.left, button.top, 5000);
  driver.Idle();

  std::filesystem::create_directories(ZX_SKIN_SHOTS);
  std::string error;
  ASSERT_TRUE(driver.Screenshot(std::filesystem::path(ZX_SKIN_SHOTS) / "skinned_window.png", &error)) << error;

  // The rounded corner is cut: the desktop shows through; inside, the skin's own pixels.
  EXPECT_EQ(ScreenPixel(corner), desktop);
  zx::gdi::Surface* skin = zx::gdi::SurfaceOf(res.GetBitmap(SKIN_MONITOR_MAIN_FRAME));
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(ScreenPixel(POINT{corner.x + 300, corner.y + 200}), skin->At(300, 200));
  // The buttons take their faces' size and show face 0.
  EXPECT_EQ(button.Width(), 74);
  EXPECT_EQ(button.Height(), 27);
  zx::gdi::Surface* strip = zx::gdi::SurfaceOf(res.GetBitmap(SKIN_BTN_CONNECT));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(ScreenPixel(POINT{button.left + 37, button.bottom - 3}), strip->At(37, 24));
  // The balloon stands over the button, drawn in its body colour.
  EXPECT_TRUE(::IsWindowVisible(wnd.m_Balloon.m_hWnd));
  CRect balloon;
  wnd.m_Balloon.GetWindowRect(&balloon);
  EXPECT_EQ(balloon.bottom, button.top);
  EXPECT_EQ(ScreenPixel(POINT{balloon.left + 5, balloon.top + 40}), zx::gdi::PixelFromColor(0xFFF5F5));

  wnd.DestroyWindow();
  res.FreeResources();
}

TEST_F(ScreenshotTest, WithoutTheSkinTheWindowIsARectangleWithWorkingButtons) {
  Driver driver;
  CWinApp app("Skin Test");
  CMultiResCtrl res;
  res.Init();
  res.LoadResources();
  CSkinnedWnd wnd(res);
  ASSERT_TRUE(wnd.CreateShaped());
  driver.Idle();
  std::string error;
  std::filesystem::create_directories(ZX_SKIN_SHOTS);
  ASSERT_TRUE(driver.Screenshot(std::filesystem::path(ZX_SKIN_SHOTS) / "unskinned_window.png", &error)) << error;

  // No shape: the corner is the window's; the buttons keep their layout size and still click.
  EXPECT_EQ(ScreenPixel(POINT{100, 60}), zx::gdi::PixelFromColor(::GetSysColor(COLOR_BTNFACE)));
  CRect button;
  wnd.m_btnConnect.GetWindowRect(&button);
  EXPECT_EQ(button.Width(), 80);
  EXPECT_EQ(button.Height(), 30);
  driver.Click(wnd.m_btnConnect.m_hWnd);
  driver.Click(wnd.m_btnBack.m_hWnd);
  EXPECT_EQ(wnd.m_nClicks, 2);
  wnd.DestroyWindow();
  res.FreeResources();
}

}  // namespace
}  // namespace zx::skin::testing
