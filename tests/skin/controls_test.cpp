// The skin controls on a small test dialog, driven as a user would through the lock-step driver:
// button faces by state, colour labels and buttons, the masked edit and its slider.
#include <functional>

#include "BuddySlider.h"
#include "ColorButton.h"
#include "ColorStatic.h"
#include "MaskEdit.h"
#include "SkinButton.h"
#include "skin_fixture.h"
#include "zx/ui/dialogs.h"
#include "zx/ui/test_driver.h"

namespace zx::skin::testing {
namespace {

using zx::ui::test::Driver;

constexpr int kDialogId = 700;
enum : int {
  kSkinButton = 1001,
  kPlainButton = 1002,
  kLabel = 1003,
  kValue = 1004,
  kHexEdit = 1005,
  kNumberEdit = 1006,
  kSlider = 1007,
  kVertSlider = 1008,
  kCheck = 1009,
  kOther = 1010,
};

constexpr std::uint32_t kPage = 0x20A040;  // the dialog's own background
constexpr std::uint32_t kFaces[4] = {0x101080, 0x10C010, 0xC0C010, 0x808080};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
const zx::rc::DialogControl kControls[] = {
    {kSkinButton, "Button", "Connect", 0, kChild | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 0, 0, 10, 10, 0, nullptr, 0},
    {kPlainButton, "Button", "Plain", 0, kChild | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 0, 0, 10, 10, 0, nullptr, 0},
    {kLabel, "Static", "Label", 0, kChild | SS_LEFT, 0, 0, 0, 0, 10, 10, 0, nullptr, 0},
    {kValue, "Static", "Value", 0, kChild | SS_LEFT, 0, 0, 0, 0, 10, 10, 0, nullptr, 0},
    {kHexEdit, "Edit", "", 0, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0, 10, 10, 0, nullptr, 0},
    {kNumberEdit, "Edit", "", 0, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0, 10, 10, 0, nullptr, 0},
    {kSlider, "msctls_trackbar32", "", 0, kChild | WS_TABSTOP, 0, 0, 0, 0, 10, 10, 0, nullptr, 0},
    {kVertSlider, "msctls_trackbar32", "", 0, kChild | WS_TABSTOP | TBS_VERT, 0, 0, 0, 0, 10, 10, 0, nullptr, 0},
    {kCheck, "Button", "Check", 0, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 0, 0, 0, 10, 10, 0, nullptr, 0},
    {kOther, "Button", "Other", 0, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, 10, 10, 0, nullptr, 0},
};
const zx::rc::DialogTemplate kTemplate = {
    {kDialogId, nullptr}, 1033, false, WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 0, 0, 0, 200, 150,
    "", {0, nullptr}, "", 8, "MS Sans Serif", 0, false, 0, kControls, sizeof kControls / sizeof kControls[0]};

class CSkinTestDlg : public CDialog {
 public:
  CSkinTestDlg() : CDialog(kDialogId) {}
  CSkinButton m_btnSkin;
  CSkinButton m_btnPlain;
  CColorStatic m_lblLabel;
  CColorStatic m_lblValue;
  CMaskEdit m_editHex;
  CMaskEdit m_editNumber;
  CBuddySlider m_slider;
  CBuddySlider m_sliderVert;
  CColorButton m_chkColor;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kSkinButton, m_btnSkin);
    DDX_Control(pDX, kPlainButton, m_btnPlain);
    DDX_Control(pDX, kLabel, m_lblLabel);
    DDX_Control(pDX, kValue, m_lblValue);
    DDX_Control(pDX, kHexEdit, m_editHex);
    DDX_Control(pDX, kNumberEdit, m_editNumber);
    DDX_Control(pDX, kSlider, m_slider);
    DDX_Control(pDX, kVertSlider, m_sliderVert);
    DDX_Control(pDX, kCheck, m_chkColor);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    MoveWindow(100, 100, 400, 300);
    m_btnSkin.MoveWindow(10, 10, 90, 40);
    m_btnPlain.MoveWindow(110, 10, 80, 24);
    m_lblLabel.MoveWindow(10, 60, 120, 16);
    m_lblValue.MoveWindow(140, 60, 120, 16);
    m_editHex.MoveWindow(10, 90, 150, 20);
    m_editNumber.MoveWindow(10, 120, 80, 20);
    m_slider.MoveWindow(100, 120, 150, 24);
    m_sliderVert.MoveWindow(300, 10, 24, 150);
    m_chkColor.MoveWindow(10, 160, 100, 16);
    GetDlgItem(kOther)->MoveWindow(10, 200, 80, 24);
    return TRUE;
  }
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, zx::gdi::ColorFromPixel(kPage));
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSkinTestDlg, CDialog)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

class SkinControlsTest : public SkinMachineTest {
 protected:
  void SetUp() override {
    SkinMachineTest::SetUp();
    zx::ui::RegisterDialogTemplate(MAKEINTRESOURCE(kDialogId), &kTemplate);
    driver_ = std::make_unique<Driver>();
    ASSERT_TRUE(dlg_.Create(kDialogId));
    driver_->Idle();
  }
  void TearDown() override {
    if (dlg_.m_hWnd) dlg_.DestroyWindow();
    for (HBITMAP b : owned_) ::DeleteObject(b);
    driver_.reset();
    SkinMachineTest::TearDown();
  }
  HBITMAP Own(HBITMAP b) {
    owned_.push_back(b);
    return b;
  }
  POINT CenterOf(CWnd& w) {
    RECT r = driver_->ScreenRect(w.m_hWnd);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The face the button shows: its top-left pixel on the screen.
  std::uint32_t ShownFace(CWnd& button) {
    driver_->Idle();
    return ClientPixel(button.m_hWnd, 2, 2);
  }

  CWinApp app_{"Skin Test"};
  std::unique_ptr<Driver> driver_;
  CSkinTestDlg dlg_;
  std::vector<HBITMAP> owned_;
};

// ----- CSkinButton -----

// The button takes its face's size where it is, and keeps its place in the tab order.
TEST_F(SkinControlsTest, SkinButtonTakesTheSizeOfOneFaceWhereItIs) {
  auto tab_order = [&] {
    std::vector<HWND> order;
    HWND first = GetNextDlgTabItem(dlg_.m_hWnd, nullptr, FALSE);
    for (HWND h = first; h && (order.empty() || h != first); h = GetNextDlgTabItem(dlg_.m_hWnd, h, FALSE))
      order.push_back(h);
    return order;
  };
  const std::vector<HWND> order = tab_order();
  RECT before = driver_->ScreenRect(dlg_.m_btnSkin.m_hWnd);
  dlg_.m_btnSkin.SetBitmap(Own(MakeStrip(60, 24, kFaces)));  // a 60 x 96 strip
  EXPECT_EQ(tab_order(), order);
  RECT after = driver_->ScreenRect(dlg_.m_btnSkin.m_hWnd);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right - after.left, 60);
  EXPECT_EQ(after.bottom - after.top, 24);
  EXPECT_EQ(dlg_.m_btnSkin.GetFaceWidth(), 60);
  EXPECT_EQ(dlg_.m_btnSkin.GetFaceHeight(), 24);
}

TEST_F(SkinControlsTest, SkinButtonShowsTheFaceOfItsState) {
  dlg_.m_btnSkin.SetBitmap(Own(MakeStrip(60, 24, kFaces)));
  dlg_.GetDlgItem(kOther)->SetFocus();
  driver_->MoveMouse(POINT{5, 5});
  EXPECT_EQ(ShownFace(dlg_.m_btnSkin), kFaces[0]);

  // Under the mouse: tracking starts at the first move, the hover comes after its 1 ms.
  driver_->MoveMouse(CenterOf(dlg_.m_btnSkin));
  driver_->Advance(10);
  EXPECT_TRUE(dlg_.m_btnSkin.IsMouseOver());
  EXPECT_EQ(ShownFace(dlg_.m_btnSkin), kFaces[1]);

  // Focused and under the mouse: mouse over wins; focused alone: face 2.
  dlg_.m_btnSkin.SetFocus();
  EXPECT_EQ(ShownFace(dlg_.m_btnSkin), kFaces[1]);
  driver_->MoveMouse(POINT{5, 5});
  driver_->Advance(10);
  EXPECT_FALSE(dlg_.m_btnSkin.IsMouseOver());
  EXPECT_EQ(ShownFace(dlg_.m_btnSkin), kFaces[2]);

  // Under the mouse when a modal window takes the input (its window disabled): the hover face ends.
  driver_->MoveMouse(CenterOf(dlg_.m_btnSkin));
  driver_->Advance(10);
  ASSERT_TRUE(dlg_.m_btnSkin.IsMouseOver());
  dlg_.EnableWindow(FALSE);
  driver_->Advance(10);
  EXPECT_FALSE(dlg_.m_btnSkin.IsMouseOver());
  dlg_.EnableWindow(TRUE);

  // Tracking is asked for again on the next entry; disabled shows face 3 even under the mouse.
  driver_->MoveMouse(CenterOf(dlg_.m_btnSkin));
  driver_->Advance(10);
  EXPECT_TRUE(dlg_.m_btnSkin.IsMouseOver());
  dlg_.m_btnSkin.EnableWindow(FALSE);
  EXPECT_EQ(ShownFace(dlg_.m_btnSkin), kFaces[3]);

  // A pressed button has no face of its own.
  dlg_.m_btnSkin.EnableWindow(TRUE);
  dlg_.m_btnSkin.SetFocus();
  driver_->MoveMouse(POINT{5, 5});
  driver_->Advance(10);
  dlg_.m_btnSkin.SendMessage(BM_SETSTATE, TRUE);
  EXPECT_EQ(ShownFace(dlg_.m_btnSkin), kFaces[2]);
}

TEST_F(SkinControlsTest, SkinButtonWithoutItsStripKeepsItsSizeAndStillWorks) {
  RECT before = driver_->ScreenRect(dlg_.m_btnPlain.m_hWnd);
  dlg_.m_btnPlain.SetBitmap(static_cast<HBITMAP>(nullptr));
  RECT after = driver_->ScreenRect(dlg_.m_btnPlain.m_hWnd);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  // It draws something of its own (not the page) and its click still arrives.
  EXPECT_NE(ShownFace(dlg_.m_btnPlain), kPage);
  driver_->Click(dlg_.m_btnPlain.m_hWnd);
  EXPECT_EQ(::GetFocus(), dlg_.m_btnPlain.m_hWnd);
}

// ----- CColorStatic and CColorButton -----

TEST_F(SkinControlsTest, ColorLabelsAreTransparentOrFilledWithTheirColour) {
  // A label without text pixels at its right end shows what is behind it.
  dlg_.m_lblLabel.SetTextColor(0x0000FF);
  EXPECT_EQ(dlg_.m_lblLabel.GetTextColor(), 0x0000FFu);
  EXPECT_TRUE(dlg_.m_lblLabel.GetTransparent());
  driver_->Idle();
  EXPECT_EQ(ClientPixel(dlg_.m_lblLabel.m_hWnd, 115, 8), kPage);

  dlg_.m_lblValue.SetTransparent(FALSE);
  dlg_.m_lblValue.SetBkColor(RGB(0xF0, 0xE0, 0x10));
  driver_->Idle();
  EXPECT_EQ(ClientPixel(dlg_.m_lblValue.m_hWnd, 115, 8), 0xF0E010u);
  // The text is drawn in the text colour: some pixel of the label has it.
  dlg_.m_lblValue.SetTextColor(RGB(0x00, 0x00, 0xFF));
  driver_->Idle();
  bool found = false;
  for (int x = 0; x < 60 && !found; ++x)
    for (int y = 0; y < 16 && !found; ++y) found = ClientPixel(dlg_.m_lblValue.m_hWnd, x, y) == 0x0000FFu;
  EXPECT_TRUE(found);

  // The check box is opaque by default: it takes the window colour on the page.
  driver_->Idle();
  EXPECT_FALSE(dlg_.m_chkColor.GetTransparent());
  EXPECT_EQ(ClientPixel(dlg_.m_chkColor.m_hWnd, 95, 8), zx::gdi::PixelFromColor(::GetSysColor(COLOR_WINDOW)));
}

// A transparent label shows only its text over the page after each change of its look: nothing it
// showed before stays behind. What it showed is made plain by filling it with the colour of its last
// text first (the test font's glyphs are solid cells: a text redrawn over itself would hide stale pixels).
TEST_F(SkinControlsTest, TransparentLabelShowsOnlyThePageAndItsCurrentText) {
  constexpr std::uint32_t kText = 0x0000FF;
  const std::uint32_t kGrey = zx::gdi::PixelFromColor(::GetSysColor(COLOR_GRAYTEXT));
  CColorStatic& label = dlg_.m_lblLabel;
  label.SetTextColor(zx::gdi::ColorFromPixel(kText));
  label.SetWindowText("Format for key");
  driver_->Idle();
  struct Step {
    const char* what;
    std::function<void()> change;
    std::uint32_t text;  // the colour its text shows in; the page alone when the label has no text
    const char* shot;    // a picture of the dialog afterwards for a person to look at
  };
  const Step steps[] = {
      {"disabled", [&] { label.EnableWindow(FALSE); }, kGrey, "label_disabled.png"},
      {"enabled again", [&] { label.EnableWindow(TRUE); }, kText, "label_enabled_again.png"},
      {"text cleared", [&] { label.SetWindowText(""); }, kPage, "label_text_cleared.png"},
  };
  std::filesystem::create_directories(ZX_SKIN_SHOTS);
  std::uint32_t before = kText;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    CRect rc;
    label.GetClientRect(&rc);
    CClientDC(&label).FillSolidRect(&rc, zx::gdi::ColorFromPixel(before));
    step.change();
    driver_->Idle();
    ASSERT_TRUE(driver_->WindowShot(dlg_.m_hWnd, std::filesystem::path(ZX_SKIN_SHOTS) / step.shot));
    bool text_shown = step.text == kPage;
    const zx::gdi::Surface& screen = zx::ui::screen::Compose();
    POINT at{0, 0};
    ::ClientToScreen(label.m_hWnd, &at);
    for (int y = 0; y < rc.Height(); ++y)
      for (int x = 0; x < rc.Width(); ++x) {
        const std::uint32_t shown = screen.At(at.x + x, at.y + y);
        ASSERT_TRUE(shown == kPage || shown == step.text) << std::hex << shown << " at " << std::dec << x << "," << y;
        text_shown = text_shown || shown == step.text;
      }
    EXPECT_TRUE(text_shown);
    before = step.text;
  }
}

TEST_F(SkinControlsTest, ColorLabelToolTipHasOneToolOverTheLabel) {
  EXPECT_EQ(dlg_.m_lblLabel.GetToolTip(), nullptr);
  dlg_.m_lblLabel.SetToolTipText("Signal in percent");
  dlg_.m_lblLabel.SetToolTipText("Signal");
  CToolTipCtrl* tip = dlg_.m_lblLabel.GetToolTip();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->GetToolCount(), 1);
  CString text;
  tip->GetText(text, &dlg_.m_lblLabel, 1);
  EXPECT_STREQ(text, "Signal");
  EXPECT_EQ(tip->GetMaxTipWidth(), 400);
  // The label's font setters make a font of their own.
  dlg_.m_lblLabel.SetFont(12, TRUE, FALSE, "Arial");
  LOGFONT lf{};
  ASSERT_NE(dlg_.m_lblLabel.GetFont(), nullptr);
  dlg_.m_lblLabel.GetFont()->GetLogFont(&lf);
  EXPECT_EQ(lf.lfHeight, -16);  // 12 points at 96 dots per inch
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
}

// Each single-attribute setter changes only its attribute of the label's current font: first the font
// the dialog gave it, then the label's own.
TEST_F(SkinControlsTest, ColorLabelFontSettersChangeOneAttributeOfTheCurrentFont) {
  LOGFONT dialog{};
  ASSERT_NE(dlg_.m_lblValue.GetFont(), nullptr);
  dlg_.m_lblValue.GetFont()->GetLogFont(&dialog);
  ASSERT_STREQ(dialog.lfFaceName, "MS Sans Serif");
  struct Step {
    const char* what;
    std::function<void(CColorStatic&)> set;
    LONG height;
    LONG weight;
    BYTE italic;
    LONG escapement;
    const char* face;
  };
  const Step steps[] = {
      {"bold", [](CColorStatic& l) { l.SetFontBold(TRUE); }, dialog.lfHeight, 700, 0, 0, "MS Sans Serif"},
      {"italic", [](CColorStatic& l) { l.SetFontItalic(TRUE); }, dialog.lfHeight, 700, 1, 0, "MS Sans Serif"},
      {"12 points", [](CColorStatic& l) { l.SetFontSize(12); }, -16, 700, 1, 0, "MS Sans Serif"},
      {"Arial", [](CColorStatic& l) { l.SetFontName("Arial"); }, -16, 700, 1, 0, "Arial"},
      {"90 degrees", [](CColorStatic& l) { l.SetFontAngle(90); }, -16, 700, 1, 900, "Arial"},
      {"not bold", [](CColorStatic& l) { l.SetFontBold(FALSE); }, -16, 0, 1, 900, "Arial"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.set(dlg_.m_lblValue);
    LOGFONT lf{};
    dlg_.m_lblValue.GetFont()->GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, step.height);
    EXPECT_EQ(lf.lfWeight, step.weight);
    EXPECT_EQ(lf.lfItalic, step.italic);
    EXPECT_EQ(lf.lfEscapement, step.escapement);
    EXPECT_EQ(lf.lfOrientation, step.escapement);
    EXPECT_STREQ(lf.lfFaceName, step.face);
    EXPECT_EQ(lf.lfCharSet, dialog.lfCharSet);
  }
}

// ----- CMaskEdit -----

TEST_F(SkinControlsTest, MaskEditFiltersTypedCharactersByClass) {
  struct Case {
    WORD mask;
    const char* typed;
    const char* shown;
    int beeps;
  } cases[] = {
      {MASK_HEX, "0x1Fa", "0x1Fa", 0},
      {MASK_HEX, "AbCdEfXx09", "AbCdEfXx09", 0},
      {MASK_HEX, "g-.", "", 3},
      {MASK_DIGIT, "12-3a", "123", 2},
      {MASK_DIGIT | MASK_SIGNED, "-12", "-12", 0},
      {MASK_REAL, "1.5e-3", "1.5e-3", 0},
      {MASK_LETTER, "ab_1", "ab", 2},
      {MASK_UNDERSCORE, "a_", "_", 1},
      {MASK_OTHER, "_+a", "_+", 1},
      {MASK_ALL, "a-_.9", "a-_.9", 0},
  };
  for (const Case& c : cases) {
    dlg_.m_editHex.SetWindowText("");
    dlg_.m_editHex.SetCharMask(c.mask);
    dlg_.m_editHex.SetFocus();
    driver_->ClearEvents();
    driver_->Type(c.typed);
    EXPECT_EQ(driver_->Text(dlg_.m_editHex.m_hWnd), c.shown) << c.typed << " mask " << c.mask;
    EXPECT_EQ(driver_->Beeps(), c.beeps) << c.typed << " mask " << c.mask;
  }
}

// Mask edit stops silently at its length but backspace always works.
TEST_F(SkinControlsTest, MaskEditLength) {
  dlg_.m_editHex.SetCharMask(MASK_HEX);
  EXPECT_EQ(dlg_.m_editHex.GetMaxLen(), 13);
  dlg_.m_editHex.SetFocus();
  driver_->ClearEvents();
  driver_->Type("0123456789abcd");  // 14 characters: the 14th is dropped without a sound
  EXPECT_EQ(driver_->Text(dlg_.m_editHex.m_hWnd), "0123456789abc");
  driver_->Type("g");  // not even a bad character beeps when the edit is full
  EXPECT_EQ(driver_->Beeps(), 0);
  driver_->Key(VK_BACK);
  EXPECT_EQ(driver_->Text(dlg_.m_editHex.m_hWnd), "0123456789ab");
  // Typing over a selection in a full edit is dropped as well.
  driver_->Type("c");
  dlg_.m_editHex.SetSel(0, 2);
  driver_->Type("f");
  EXPECT_EQ(driver_->Text(dlg_.m_editHex.m_hWnd), "0123456789abc");

  // A shorter maximum cuts the text.
  dlg_.m_editHex.SetMaxLen(4);
  EXPECT_EQ(driver_->Text(dlg_.m_editHex.m_hWnd), "0123");
}

TEST_F(SkinControlsTest, MaskEditTakesOrDropsAMultiByteCharacterWhole) {
  dlg_.m_editHex.SetCharMask(MASK_ALL);
  dlg_.m_editHex.SetMaxLen(5);
  dlg_.m_editHex.SetFocus();
  driver_->ClearEvents();
  driver_->Type("abcd\xC3\xA9");  // "é" needs two bytes, one is left: dropped whole, silently
  EXPECT_EQ(driver_->Text(dlg_.m_editHex.m_hWnd), "abcd");
  EXPECT_EQ(driver_->Beeps(), 0);
  dlg_.m_editHex.SetWindowText("abc");
  dlg_.m_editHex.SetSel(3, 3);
  driver_->Type("\xC3\xA9");
  EXPECT_EQ(driver_->Text(dlg_.m_editHex.m_hWnd), "abc\xC3\xA9");
  // A letter of the code page is a letter: rejected by a hexadecimal mask with one beep.
  dlg_.m_editHex.SetWindowText("");
  dlg_.m_editHex.SetCharMask(MASK_HEX);
  driver_->ClearEvents();
  driver_->Type("\xC3\xA9" "1");
  EXPECT_EQ(driver_->Text(dlg_.m_editHex.m_hWnd), "1");
  EXPECT_EQ(driver_->Beeps(), 1);
  // Cutting to a length never splits a character.
  dlg_.m_editHex.SetWindowText("a\xC3\xA9z");
  dlg_.m_editHex.SetMaxLen(2);
  EXPECT_EQ(driver_->Text(dlg_.m_editHex.m_hWnd), "a");
}

TEST_F(SkinControlsTest, MaskEditRangeSetsTheMaskAndNumbersStayInside) {
  dlg_.m_editNumber.SetFocus();
  EXPECT_TRUE(dlg_.m_editNumber.SetRange(-10, 10, 1, 5));
  EXPECT_EQ(dlg_.m_editNumber.GetCharMask(), MASK_DIGIT | MASK_SIGNED);
  driver_->ClearEvents();
  driver_->Type("-5");
  EXPECT_EQ(driver_->Text(dlg_.m_editNumber.m_hWnd), "-5");
  EXPECT_EQ(driver_->Beeps(), 0);

  dlg_.m_editNumber.SetWindowText("");
  dlg_.m_editNumber.SetRange(0, 10, 1, 5);
  EXPECT_EQ(dlg_.m_editNumber.GetCharMask(), MASK_DIGIT);
  driver_->Type("-");
  EXPECT_EQ(driver_->Beeps(), 1);

  EXPECT_TRUE(dlg_.m_editNumber.SetNumber(7));
  EXPECT_EQ(driver_->Text(dlg_.m_editNumber.m_hWnd), "7");
  EXPECT_FALSE(dlg_.m_editNumber.SetNumber(11));
  EXPECT_EQ(driver_->Text(dlg_.m_editNumber.m_hWnd), "7");
  // ShowNumber writes only a value it does not show already.
  EXPECT_TRUE(dlg_.m_editNumber.ShowNumber(3));
  EXPECT_FALSE(dlg_.m_editNumber.ShowNumber(3));
  EXPECT_EQ(driver_->Text(dlg_.m_editNumber.m_hWnd), "3");
}

// ----- CMaskEdit with CBuddySlider -----

TEST_F(SkinControlsTest, LeavingAPairedEditClampsItsNumberAndMovesTheSlider) {
  dlg_.m_editNumber.AttachSlider(&dlg_, kSlider);
  ASSERT_EQ(dlg_.m_editNumber.GetSlider(), &dlg_.m_slider);
  EXPECT_EQ(dlg_.m_slider.GetBuddy(), &dlg_.m_editNumber);
  dlg_.m_editNumber.SetRange(0, 2312, 1, 100);
  EXPECT_EQ(dlg_.m_slider.GetRangeMax(), 2312);
  EXPECT_EQ(dlg_.m_slider.GetPageSize(), 100);
  dlg_.m_editNumber.SetMaxLen(5);

  dlg_.m_editNumber.SetFocus();
  driver_->Type("99999");
  driver_->ClearEvents();
  driver_->ClickControl(dlg_.m_hWnd, kOther);
  EXPECT_EQ(driver_->Beeps(), 1);
  EXPECT_EQ(driver_->Text(dlg_.m_editNumber.m_hWnd), "2312");
  EXPECT_EQ(dlg_.m_slider.GetPos(), 2312);

  // An in-range value moves the slider and leaves the text as typed.
  dlg_.m_editNumber.SetFocus();
  dlg_.m_editNumber.SetWindowText("0042");
  driver_->ClearEvents();
  driver_->ClickControl(dlg_.m_hWnd, kOther);
  EXPECT_EQ(driver_->Beeps(), 0);
  EXPECT_EQ(driver_->Text(dlg_.m_editNumber.m_hWnd), "0042");
  EXPECT_EQ(dlg_.m_slider.GetPos(), 42);

  // Below the minimum (and a number beyond int's range) clamps too.
  dlg_.m_editNumber.SetRange(5, 2312, 1, 100);
  const struct {
    const char* typed;
    const char* shown;
    int position;
  } clamps[] = {{"-3", "5", 5}, {"99999999999999999999", "2312", 2312}, {"-3", "5", 5}};
  for (const auto& c : clamps) {
    SCOPED_TRACE(c.typed);
    dlg_.m_editNumber.SetFocus();
    dlg_.m_editNumber.SetWindowText(c.typed);
    driver_->ClearEvents();
    driver_->ClickControl(dlg_.m_hWnd, kOther);
    EXPECT_EQ(driver_->Beeps(), 1);
    EXPECT_EQ(driver_->Text(dlg_.m_editNumber.m_hWnd), c.shown);
    EXPECT_EQ(dlg_.m_slider.GetPos(), c.position);
  }
}

TEST_F(SkinControlsTest, SliderMovesShowTheirPositionInTheEdit) {
  dlg_.m_editNumber.AttachSlider(&dlg_, kSlider);
  dlg_.m_editNumber.SetRange(0, 100, 1, 10);
  dlg_.m_slider.SetPos(50);
  dlg_.m_slider.SetFocus();
  driver_->Key(VK_RIGHT);
  EXPECT_EQ(driver_->Text(dlg_.m_editNumber.m_hWnd), "51");
  driver_->Key(VK_NEXT);
  EXPECT_EQ(driver_->Text(dlg_.m_editNumber.m_hWnd), "61");
  EXPECT_EQ(dlg_.m_slider.GetLastPos(), 61);

  // A vertical slider counts from the bottom.
  dlg_.m_editHex.AttachSlider(&dlg_, kVertSlider);
  EXPECT_TRUE(dlg_.m_sliderVert.IsVertical());
  dlg_.m_editHex.SetRange(0, 100, 1, 10);
  dlg_.m_sliderVert.SetPos(30);
  EXPECT_EQ(dlg_.m_sliderVert.GetPos(), 70);

  // A control that is no CBuddySlider is not paired.
  CMaskEdit unpaired;
  unpaired.AttachSlider(&dlg_, kOther);
  EXPECT_EQ(unpaired.GetSlider(), nullptr);
}

}  // namespace
}  // namespace zx::skin::testing
