// The balloon tip on a dialog run by a program thread in lock-step with the test: its layout from the
// text, its place above the control, its shape, and when it hides.
#include "BalloonTip.h"
#include "skin_fixture.h"
#include "zx/ui/dialogs.h"
#include "zx/ui/test_driver.h"

namespace zx::skin::testing {
namespace {

using zx::ui::test::Driver;

constexpr int kDialogId = 710;
constexpr int kEdit = 1001;
constexpr int kCheck = 1002;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
const zx::rc::DialogControl kControls[] = {
    {kEdit, "Edit", "", 0, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0, 10, 10, 0, nullptr, 0},
    {kCheck, "Button", "Check", 0, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, 10, 10, 0, nullptr, 0},
    {IDCANCEL, "Button", "Cancel", 0, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, 10, 10, 0, nullptr, 0},
};
const zx::rc::DialogTemplate kTemplate = {
    {kDialogId, nullptr}, 1033, false, WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 0, 0, 0, 200, 150,
    "", {0, nullptr}, "", 8, "MS Sans Serif", 0, false, 0, kControls, sizeof kControls / sizeof kControls[0]};

// A wizard step in small: Check shows the balloon on the edit for 5000 ms and gives the edit the focus.
class CBalloonDlg : public CDialog {
 public:
  CBalloonDlg() : CDialog(kDialogId) {}
  CBalloonTip m_Balloon;
  CString m_strMessage;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    MoveWindow(300, 400, 400, 200);
    GetDlgItem(kEdit)->MoveWindow(40, 60, 150, 22);
    GetDlgItem(kCheck)->MoveWindow(40, 120, 80, 24);
    GetDlgItem(IDCANCEL)->MoveWindow(140, 120, 80, 24);
    return TRUE;
  }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    m_Balloon.RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
  }
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
    m_Balloon.Create(this);
    return 0;
  }
  afx_msg void OnCheck() {
    CWnd* pEdit = GetDlgItem(kEdit);
    CRect rc;
    pEdit->GetWindowRect(&rc);
    m_Balloon.Show(m_strMessage, rc.left, rc.top, 5000);
    pEdit->SetFocus();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBalloonDlg, CDialog)
  ON_WM_CREATE()
  ON_BN_CLICKED(kCheck, OnCheck)
END_MESSAGE_MAP()

class BalloonTest : public SkinMachineTest {
 protected:
  void SetUp() override {
    SkinMachineTest::SetUp();
    zx::ui::RegisterDialogTemplate(MAKEINTRESOURCE(kDialogId), &kTemplate);
    driver_ = std::make_unique<Driver>();
    driver_->Start([this] { return static_cast<int>(dlg_.DoModal()); });
  }
  void TearDown() override {
    if (driver_->Running()) driver_->ClickControl(dlg_.m_hWnd, IDCANCEL);
    EXPECT_EQ(driver_->ExitCode(), IDCANCEL);
    driver_.reset();
    SkinMachineTest::TearDown();
  }
  void ShowMessage(const char* text) {
    dlg_.m_strMessage = text;
    driver_->ClickControl(dlg_.m_hWnd, kCheck);
  }
  bool BalloonUp() const { return dlg_.m_Balloon.m_hWnd && driver_->Visible(dlg_.m_Balloon.m_hWnd); }
  RECT EditRect() const { return driver_->ScreenRect(::GetDlgItem(dlg_.m_hWnd, kEdit)); }

  CWinApp app_{"Balloon Test"};
  std::unique_ptr<Driver> driver_;
  CBalloonDlg dlg_;
};

TEST_F(BalloonTest, StandsAboveTheControlWithItsPointerOnTheCorner) {
  // 15 characters of the test font: 120 x 16.
  ShowMessage("Invalid key!!!!");
  ASSERT_TRUE(BalloonUp());
  EXPECT_EQ(dlg_.m_Balloon.GetWidth(), 202);
  EXPECT_EQ(dlg_.m_Balloon.GetHeight(), 92);
  RECT edit = EditRect();
  RECT balloon = driver_->ScreenRect(dlg_.m_Balloon.m_hWnd);
  EXPECT_EQ(balloon.left, edit.left - 15);
  EXPECT_EQ(balloon.top, edit.top - 92);
  EXPECT_EQ(balloon.right - balloon.left, 202);
  EXPECT_EQ(balloon.bottom - balloon.top, 92);
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg_.m_hWnd, kEdit));
  EXPECT_NE(::GetActiveWindow(), dlg_.m_Balloon.m_hWnd);  // shown without activating it

  // The shape: body with rounded corners, the pointer down to the anchor, the shadow right and below.
  HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(::GetWindowRgn(dlg_.m_Balloon.m_hWnd, rgn), ERROR);
  EXPECT_TRUE(::PtInRegion(rgn, 100, 40));       // body
  EXPECT_FALSE(::PtInRegion(rgn, 0, 0));         // rounded corner
  EXPECT_TRUE(::PtInRegion(rgn, 15, 86));        // the pointer near its tip
  EXPECT_FALSE(::PtInRegion(rgn, 100, 90));      // below the body, beside the pointer
  EXPECT_TRUE(::PtInRegion(rgn, 200, 40));       // shadow at the right
  EXPECT_FALSE(::PtInRegion(rgn, 200, 1));       // the shadow starts 3 down
  ::DeleteObject(rgn);

  // The painting: the shadow, the body framed in black, the information sign at (20, 20) and the text.
  const struct {
    const char* what;
    int x, y;
    std::uint32_t pixel;  // 0x00RRGGBB
  } points[] = {
      {"body", 100, 50, 0xF5F5FF},        {"border", 100, 0, 0x000000},
      {"shadow", 200, 40, 0x969696},      {"beside the sign", 20, 20, 0xF5F5FF},
      {"the sign's dot", 35, 27, 0x1F5FC8}, {"the sign's bubble", 25, 30, 0xFFFFFF},
  };
  for (const auto& p : points) EXPECT_EQ(ClientPixel(dlg_.m_Balloon.m_hWnd, p.x, p.y), p.pixel) << p.what;
  int inked = 0;
  for (int y = 20; y < 36; ++y)
    for (int x = 62; x < 182; ++x) inked += ClientPixel(dlg_.m_Balloon.m_hWnd, x, y) == 0x000000 ? 1 : 0;
  EXPECT_GT(inked, 0) << "the text in black";
  EXPECT_EQ(ClientPixel(dlg_.m_Balloon.m_hWnd, 190, 28), 0xF5F5FFu) << "nothing right of the text";
}

// A control at an edge of the work area: the balloon opens below the anchor at the top, is moved
// inside at the sides, and never reaches past the work area (the taskbar stays clear).
TEST_F(BalloonTest, StaysInsideTheWorkArea) {
  RECT work{};
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int mid = (work.top + work.bottom) / 2;
  struct Case {
    const char* where;
    POINT anchor;
    POINT expected;  // the balloon's top-left corner
  } cases[] = {
      {"the middle", {400, mid}, {385, mid - 92}},
      {"the top", {400, work.top + 20}, {385, work.top + 20}},
      {"the right", {work.right - 50, mid}, {work.right - 202, mid - 92}},
      {"the left", {5, mid}, {work.left, mid - 92}},
      {"the top left", {5, work.top + 20}, {work.left, work.top + 20}},
      {"over the taskbar", {400, work.bottom + 10}, {385, work.bottom - 92}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    driver_->RunOnProgram([&] { dlg_.m_Balloon.Show("Invalid key!!!!", c.anchor.x, c.anchor.y, 5000); });
    ASSERT_TRUE(BalloonUp());
    const RECT balloon = driver_->ScreenRect(dlg_.m_Balloon.m_hWnd);
    EXPECT_EQ(balloon.left, c.expected.x);
    EXPECT_EQ(balloon.top, c.expected.y);
    EXPECT_EQ(balloon.right - balloon.left, 202);
    EXPECT_EQ(balloon.bottom - balloon.top, 92);
    driver_->Key('A');
    ASSERT_FALSE(BalloonUp());
  }
}

TEST_F(BalloonTest, LinesFollowTheTextsBreaks) {
  struct Case {
    const char* text;
    int width, height, text_height;
  } cases[] = {
      {"Invalid IP Address!\nPlease try again.", 19 * 8 + 82, 92, 32},  // the longer line sets the width
      {"Line one\n\nLine three", 10 * 8 + 82, 48 + 60, 48},            // the empty line keeps its height
      {"ends here\n", 9 * 8 + 82, 92, 16},                             // no extra last line
      {"", 82, 92, 0},
  };
  for (const Case& c : cases) {
    ShowMessage(c.text);
    EXPECT_EQ(dlg_.m_Balloon.GetWidth(), c.width) << c.text;
    EXPECT_EQ(dlg_.m_Balloon.GetHeight(), c.height) << c.text;
    CRect text = dlg_.m_Balloon.GetTextRect();
    EXPECT_EQ(text.left, 62);
    EXPECT_EQ(text.top, 20);
    EXPECT_EQ(text.Width(), c.width - 82);
    EXPECT_EQ(text.Height(), c.text_height) << c.text;
    RECT balloon = driver_->ScreenRect(dlg_.m_Balloon.m_hWnd);
    EXPECT_EQ(balloon.bottom - balloon.top, c.height);
  }
}

TEST_F(BalloonTest, HidesAfterItsTimeAndShowingAgainRestartsIt) {
  ShowMessage("Invalid key!");
  driver_->Advance(4999);
  EXPECT_TRUE(BalloonUp());
  driver_->Advance(1);
  EXPECT_FALSE(BalloonUp());

  ShowMessage("Invalid key!");
  driver_->Advance(3000);
  ShowMessage("Still invalid!");
  driver_->Advance(3000);
  EXPECT_TRUE(BalloonUp());
  driver_->Advance(2000);
  EXPECT_FALSE(BalloonUp());
}

TEST_F(BalloonTest, AClickOrAKeyInTheDialogHidesItAtOnce) {
  ShowMessage("Invalid key!");
  ASSERT_TRUE(BalloonUp());
  RECT dialog = driver_->ScreenRect(dlg_.m_hWnd);
  driver_->Click(POINT{dialog.left + 300, dialog.top + 20});
  EXPECT_FALSE(BalloonUp());

  ShowMessage("Invalid key!");
  ASSERT_TRUE(BalloonUp());
  driver_->Key('A');
  EXPECT_FALSE(BalloonUp());
  // The hidden balloon's timer still runs out harmlessly.
  driver_->Advance(6000);
  EXPECT_FALSE(BalloonUp());
}

}  // namespace
}  // namespace zx::skin::testing
