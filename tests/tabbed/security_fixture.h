// The security page, the security dialog and the 802.1X sheet with TAVELIX running: each opened modally
// on the program thread as its holder would (the page in a sheet of the test's own until the profile edit
// sheet holds it), with the helpers to read their controls, choose in their lists and answer their boxes.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "8021xSheet.h"
#include "AuthSecuDlg.h"
#include "AuthSecuPage.h"
#include "sheet_fixture.h"

namespace tabbed_testing {

inline constexpr char kHostCaption[] = "Security page under test";

class SecurityTest : public SheetTest {
 protected:
  void TearDown() override {
    // Every window the test opened is closed again before the program goes.
    for (const char* caption : {"802.1x Setting", "Authentacion and Security", kHostCaption}) {
      for (int i = 0; i < 3 && driver_ && Ui().FindWindow(caption) != nullptr; ++i) {
        if (Ui().MessageBox().has_value()) Ui().AnswerBox(IDOK);
        HWND window = Ui().FindWindow(caption);
        if (window != nullptr) Ui().ClickControl(window, IDCANCEL);
      }
    }
    SheetTest::TearDown();
  }

  // Starts the program on the street (with these scenario changes) and shows the security page of a
  // profile the test describes in `fill`.
  template <class Fill>
  void OpenPage(Fill fill, const std::string& scenario = frame_testing::StreetScenario()) {
    StartConnectedOn(scenario);
    page_.emplace();
    fill(*page_);
    Ui().RunOnProgram([this] {
      CPropertySheet host(kHostCaption);
      host.AddPage(&*page_);
      hostResult_ = static_cast<int>(host.DoModal());
      host.RemovePage(0);
    });
    ASSERT_NE(page_->GetSafeHwnd(), nullptr);
  }
  HWND Host() { return Ui().FindWindow(kHostCaption); }

  // Starts the program and runs the security dialog as the Site Survey page would.
  template <class Fill>
  void OpenDialog(Fill fill, const std::string& scenario = frame_testing::StreetScenario()) {
    StartConnectedOn(scenario);
    dialog_.emplace();
    fill(*dialog_);
    Ui().RunOnProgram([this] { dialogResult_ = static_cast<int>(dialog_->DoModal()); });
    ASSERT_NE(dialog_->GetSafeHwnd(), nullptr);
  }

  HWND Item(CWnd& wnd, int id) { return ::GetDlgItem(wnd.GetSafeHwnd(), id); }
  std::vector<std::string> Items(CWnd& wnd, int id) { return Ui().ComboItems(Item(wnd, id)); }
  std::string Selected(CWnd& wnd, int id) {
    const std::vector<std::string> items = Items(wnd, id);
    const int at = Ui().ComboSelection(Item(wnd, id));
    return at >= 0 && at < static_cast<int>(items.size()) ? items[at] : std::string();
  }
  bool Shown(CWnd& wnd, int id) { return Ui().Visible(Item(wnd, id)); }
  bool Enabled(CWnd& wnd, int id) { return Ui().Enabled(Item(wnd, id)); }
  void SetText(CWnd& wnd, int id, const std::string& text) {
    HWND item = Item(wnd, id);
    Ui().RunOnProgram([item, text] { ::SetWindowTextA(item, text.c_str()); });
  }
  void Click(CWnd& wnd, int id) { Ui().ClickControl(wnd.GetSafeHwnd(), id); }
  // Every edit of a secret (the pre-shared key, the eight WEP key edits, the LEAP password) shows it
  // masked, so a stored key is not read over a shoulder.
  void ExpectSecretsMasked(CWnd& wnd) {
    const int secrets[] = {IDC_AUTHSECU_PSK,        IDC_AUTHSECU_LEAP_PASSWORD, IDC_AUTHSECU_HEX_KEY1,
                           IDC_AUTHSECU_ASCII_KEY1, IDC_AUTHSECU_HEX_KEY2,      IDC_AUTHSECU_ASCII_KEY2,
                           IDC_AUTHSECU_HEX_KEY3,   IDC_AUTHSECU_ASCII_KEY3,    IDC_AUTHSECU_HEX_KEY4,
                           IDC_AUTHSECU_ASCII_KEY4};
    for (int id : secrets) EXPECT_NE(::GetWindowLongA(Item(wnd, id), GWL_STYLE) & ES_PASSWORD, 0) << "edit " << id;
  }

  // The box that is up: its text, answered with OK ("" when none is up).
  std::string AnswerBox() {
    auto box = Ui().MessageBox();
    if (!box.has_value()) return "";
    Ui().AnswerBox(IDOK);
    return box->text;
  }
  UINT BoxIcon() {
    auto box = Ui().MessageBox();
    return box.has_value() ? (box->flags & MB_ICONMASK) : ~0u;
  }

  // The 802.1X sheet that "802.1x Setting" opened.
  HWND EapSheet() { return Ui().FindWindow("802.1x Setting"); }
  C8021xSheet& EapSheetObject() {
    C8021xSheet* sheet = dynamic_cast<C8021xSheet*>(CWnd::FromHandlePermanent(EapSheet()));
    if (sheet == nullptr) throw std::runtime_error("no 802.1X sheet is open");
    return *sheet;
  }

  std::optional<CAuthSecuPage> page_;
  int hostResult_ = 0;
  std::optional<CAuthSecuDlg> dialog_;
  int dialogResult_ = 0;
};

}  // namespace tabbed_testing
