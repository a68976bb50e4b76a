// The 802.1X sheet run from the edit sheet's security page: the edit sheet beneath it is its disabled
// owner, so its OK does nothing until the 802.1X sheet has closed; and adapter loss, Exit or Zero
// Configuration taking over end the 802.1X sheet (and the certificate chooser over it) with the edit
// sheet as after Cancel: nothing saved, no code left on a destroyed window.
#include "edit_sheet_fixture.h"

namespace tabbed_testing {
namespace {

const char kChooserCaption[] = "Certificate Selection";

// A WPA profile: its 802.1X sheet opens as PEAP.
Values WpaProfile() {
  Values values = OpenProfile("corp");
  values.push_back({"AuthenType", "3"});
  values.push_back({"Encryption", "4"});
  return values;
}

class EditSheetEapTest : public ProfileSheetTest {
 protected:
  // Edit of the WPA profile renamed (so that a save would ask and make a second key), the 802.1X sheet
  // opened from its security page.
  void OpenEapSheetOverEdit() {
    Open({{"mine", WpaProfile()}});
    StartEdit(0);
    SetText(IDC_SYSCONFIG_NAME, "other");
    ShowSecurity();
    OpenEapSheet();
  }
  static bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  }
};

TEST_F(EditSheetEapTest, EditSheetBeneathIsDisabled) {
  OpenEapSheetOverEdit();
  EXPECT_EQ(::GetWindow(EapSheet(), GW_OWNER), EditWindow());
  EXPECT_FALSE(Ui().Enabled(EditWindow()));
  // The 802.1X sheet moved off the edit sheet's OK, which is then clicked.
  HWND eap = EapSheet();
  Ui().RunOnProgram([eap] { ::SetWindowPos(eap, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); });
  HWND ok = Ui().Control(EditWindow(), IDOK);
  const RECT okRect = Ui().ScreenRect(ok);
  if (Overlap(okRect, Ui().ScreenRect(eap))) {
    const RECT edit = Ui().ScreenRect(EditWindow());
    Ui().RunOnProgram([eap, edit] {
      ::SetWindowPos(eap, nullptr, edit.right + 1, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
  }
  ASSERT_FALSE(Overlap(okRect, Ui().ScreenRect(eap))) << "the edit sheet's OK is not in view";
  Ui().Click(ok);
  EXPECT_FALSE(Ui().MessageBox().has_value()) << "OK ran beneath the 802.1X sheet";
  EXPECT_NE(EapSheet(), nullptr);
  EXPECT_NE(EditWindow(), nullptr);
  EXPECT_EQ(ProfileValue("other", "SSID"), "<none>");

  // Closed, it gives the edit sheet back: OK then asks about the new name.
  Ui().ClickControl(EapSheet(), IDCANCEL);
  ASSERT_EQ(EapSheet(), nullptr);
  EXPECT_TRUE(Ui().Enabled(EditWindow()));
  SetText(IDC_SYSCONFIG_NAME, "mine");
  Ui().RunOnProgram([this] {
    Security().m_Config8021x.ID = "outer";
    Security().m_Config8021x.TunnelID = "inner";
    Security().m_Config8021x.TunnelPassword = "secret";
  });
  PressOk();
  EXPECT_FALSE(Ui().MessageBox().has_value());
  EXPECT_EQ(EditWindow(), nullptr);
  EXPECT_EQ(ProfileValue("mine", "TunnelID"), "inner");
}

TEST_F(EditSheetEapTest, EndedFromOutside) {
  struct Case {
    const char* name;
    Outside how;
    bool chooser;  // the certificate chooser open over the 802.1X sheet too
  } cases[] = {
      {"adapter lost", Outside::kAdapterLost, false},
      {"adapter lost with the chooser open", Outside::kAdapterLost, true},
      {"exit", Outside::kExit, false},
      {"Zero Configuration", Outside::kZeroConfiguration, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenEapSheetOverEdit();
    const std::vector<std::string> before = AllValues("mine");
    SetEapText(IDC_8021X_ID, "typed");
    if (c.chooser) {
      PickComboRow(EapSheetObject().m_AuthPage, IDC_8021X_EAP_METHOD, EAP_METHOD_TLS);
      Ui().ClickControl(EapSheetObject().m_AuthPage.GetSafeHwnd(), IDC_8021X_MORE);
      ASSERT_NE(Ui().FindWindow(kChooserCaption), nullptr);
    }
    EndFromOutside(c.how);
    if (Ui().Running()) {
      EXPECT_EQ(EapSheet(), nullptr);
      EXPECT_EQ(Ui().FindWindow(kChooserCaption), nullptr);
      EXPECT_EQ(Ui().FindWindow("Edit Profile"), nullptr);
      EXPECT_FALSE(Ui().MessageBox().has_value());
    }
    EXPECT_EQ(ProfileValue("other", "SSID"), "<none>");
    EXPECT_EQ(AllValues("mine"), before);
    driver_.reset();
  }
}

}  // namespace
}  // namespace tabbed_testing
