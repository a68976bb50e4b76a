// The security dialog with TAVELIX running, as the Site Survey page runs it over the tabbed window: its
// presets, OK's checks and what it hands back, its 802.1X sheet, and the windows beneath it.
#include <cstring>

#include "security_fixture.h"

namespace tabbed_testing {
namespace {

namespace world = sim::adapter::world;

const char kPskMessage[] = "WPA preshared key requires 8 to 63 characters, or 64 hex digits";
const char kWepMessage[] = "WEP key requires 5 or 13 characters.(Note: 1 character is 2 hex)";
const char kDialogCaption[] = "Authentacion and Security";

class SecurityDialogTest : public SecurityTest {
 protected:
  CAuthSecuDlg& Dialog() { return *dialog_; }
  void Pick(CWnd& wnd, int id, int row) { PickComboRow(wnd, id, row); }
  HWND DialogWindow() { return Ui().FindWindow(kDialogCaption); }
  // OK: the box it showed, "" when the dialog closed.
  std::string PressOk() {
    Ui().ClickControl(DialogWindow(), IDOK);
    return AnswerBox();
  }
  static std::string Hex(const BYTE* bytes, int count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < count; ++i) out += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
    return out;
  }
};

TEST_F(SecurityDialogTest, PresetsAndTexts) {
  OpenDialog([](CAuthSecuDlg& d) {
    d.m_nAuthIndex = AUTH_INDEX_WPA_PSK;
    d.m_nEncryption = ENCRYPTION_INDEX_ON;
  });
  EXPECT_EQ(Ui().Text(DialogWindow()), kDialogCaption);
  EXPECT_EQ(Ui().Text(Item(Dialog(), IDOK)), "OK");
  EXPECT_EQ(Ui().Text(Item(Dialog(), IDCANCEL)), "Cancel");
  EXPECT_EQ(Selected(Dialog(), IDC_AUTHSECU_AUTH_TYPE), "WPA-PSK");
  EXPECT_EQ(Selected(Dialog(), IDC_AUTHSECU_ENCRYPTION), "AES");
  EXPECT_TRUE(Enabled(Dialog(), IDC_AUTHSECU_PSK));
  EXPECT_FALSE(Enabled(Dialog(), IDC_AUTHSECU_HEX_KEY1));
  ExpectSecretsMasked(Dialog());
  SetText(Dialog(), IDC_AUTHSECU_PSK, "short");
  EXPECT_EQ(PressOk(), kPskMessage);
  SetText(Dialog(), IDC_AUTHSECU_PSK, "a pass phrase");
  EXPECT_EQ(PressOk(), "");
  EXPECT_EQ(dialogResult_, IDOK);
  EXPECT_EQ(Dialog().m_nAuthIndex, AUTH_INDEX_WPA_PSK);
  EXPECT_EQ(Dialog().m_nEncryption, ENCRYPTION_INDEX_ON);
  EXPECT_EQ(Dialog().m_strPreSharedKey, "a pass phrase");
}

// The ad hoc WPA-None key is checked as the edit sheet checks it.
TEST_F(SecurityDialogTest, WpaNoneKeyChecked) {
  OpenDialog([](CAuthSecuDlg& d) {
    d.m_bInfrastructure = FALSE;
    d.m_nAuthIndex = AUTH_INDEX_WPA_NONE;
  });
  EXPECT_EQ(Items(Dialog(), IDC_AUTHSECU_AUTH_TYPE), (std::vector<std::string>{"Open", "Shared", "WPA-None"}));
  for (const std::string& key : {std::string("abc"), std::string(""), std::string(64, 'z')}) {
    SetText(Dialog(), IDC_AUTHSECU_PSK, key);
    EXPECT_EQ(PressOk(), kPskMessage) << key;
  }
  SetText(Dialog(), IDC_AUTHSECU_PSK, std::string(64, 'C'));
  EXPECT_EQ(PressOk(), "");
  EXPECT_EQ(dialogResult_, IDOK);
}

// OK turns the WEP keys into bytes: hex by its digits, ASCII as it stands, an empty key as none.
TEST_F(SecurityDialogTest, WepKeysBecomeBytes) {
  OpenDialog([](CAuthSecuDlg& d) {
    d.m_nAuthIndex = AUTH_INDEX_SHARED;
    d.m_nDefaultKey = 1;
    d.m_nKeyFormat[1] = KEY_FORMAT_ASCII;
  });
  SetText(Dialog(), IDC_AUTHSECU_ASCII_KEY2, "");
  EXPECT_EQ(PressOk(), kWepMessage);
  SetText(Dialog(), IDC_AUTHSECU_HEX_KEY1, "0x12345678");  // pasted past the mask
  SetText(Dialog(), IDC_AUTHSECU_ASCII_KEY2, "Ab1!z");
  EXPECT_EQ(PressOk(), kWepMessage);
  SetText(Dialog(), IDC_AUTHSECU_HEX_KEY1, "0a1B2c3D4e5F60718293a4b5c6");
  EXPECT_EQ(PressOk(), "");
  EXPECT_EQ(dialogResult_, IDOK);
  EXPECT_EQ(Dialog().m_nDefaultKey, 1);
  EXPECT_EQ(Dialog().m_KeyLength[0], 13);
  EXPECT_EQ(Hex(Dialog().m_KeyBytes[0], 13), "0a1b2c3d4e5f60718293a4b5c6");
  EXPECT_EQ(Dialog().m_KeyLength[1], 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Dialog().m_KeyBytes[1]), 5), "Ab1!z");
  EXPECT_EQ(Dialog().m_KeyLength[2], 0);
  EXPECT_EQ(Hex(Dialog().m_KeyBytes[2], 13), std::string(26, '0'));
}

TEST_F(SecurityDialogTest, LeapCredentials) {
  OpenDialog([](CAuthSecuDlg& d) { d.m_nAuthIndex = AUTH_INDEX_LEAP; });
  EXPECT_TRUE(Shown(Dialog(), IDC_AUTHSECU_LEAP_ID));
  EXPECT_FALSE(Shown(Dialog(), IDC_AUTHSECU_ENCRYPTION));
  EXPECT_TRUE(Items(Dialog(), IDC_AUTHSECU_ENCRYPTION).empty());
  SetText(Dialog(), IDC_AUTHSECU_LEAP_ID, "   ");
  SetText(Dialog(), IDC_AUTHSECU_LEAP_PASSWORD, "pw");
  Ui().ClickControl(DialogWindow(), IDOK);
  EXPECT_EQ(BoxIcon(), static_cast<UINT>(MB_ICONHAND));
  EXPECT_EQ(AnswerBox(), "ID and Password required for LEAP!");
  // The credentials take no more than the driver key's values give back.
  for (int id : {IDC_AUTHSECU_LEAP_ID, IDC_AUTHSECU_LEAP_PASSWORD}) {
    Ui().Click(Item(Dialog(), id));
    Ui().Type(std::string(130, 'x'));
    EXPECT_EQ(Text(Dialog(), id).size(), 127u);
  }
  SetText(Dialog(), IDC_AUTHSECU_LEAP_ID, " bob ");
  SetText(Dialog(), IDC_AUTHSECU_LEAP_PASSWORD, "pw");
  EXPECT_EQ(PressOk(), "");
  EXPECT_EQ(Dialog().m_strLeapIdentity, "bob");
  EXPECT_EQ(Dialog().m_strLeapPassword, "pw");
}

// Made without a parent over the tabbed window: the window beneath is disabled while the dialog runs,
// and the dialog while its 802.1X sheet runs. For WPA the sheet offers no MD5-Challenge; its Cancel
// keeps the dialog's record.
TEST_F(SecurityDialogTest, OwnersAndSheet) {
  StartConnected();
  OpenSheet();
  dialog_.emplace();
  Dialog().m_nAuthIndex = AUTH_INDEX_WPA;
  Dialog().m_Config8021x.ID = "kept";
  Ui().RunOnProgram([this] { dialogResult_ = static_cast<int>(dialog_->DoModal()); });
  ASSERT_NE(DialogWindow(), nullptr);
  EXPECT_EQ(::GetWindow(DialogWindow(), GW_OWNER), SheetWindow());
  EXPECT_FALSE(Ui().Enabled(SheetWindow()));
  EXPECT_TRUE(Dialog().m_bUse8021x);
  EXPECT_TRUE(Enabled(Dialog(), IDC_AUTHSECU_8021X_SETTING));
  Click(Dialog(), IDC_AUTHSECU_8021X_SETTING);
  ASSERT_NE(EapSheet(), nullptr);
  EXPECT_EQ(::GetWindow(EapSheet(), GW_OWNER), DialogWindow());
  EXPECT_FALSE(Ui().Enabled(DialogWindow()));
  EXPECT_EQ(Items(EapSheetObject().m_AuthPage, IDC_8021X_EAP_METHOD),
            (std::vector<std::string>{"PEAP", "TLS/Smart Card", "TTLS"}));
  SetText(EapSheetObject().m_AuthPage, IDC_8021X_ID, "changed");
  Ui().ClickControl(EapSheet(), IDCANCEL);
  ASSERT_EQ(EapSheet(), nullptr);
  EXPECT_EQ(Dialog().m_Config8021x.ID, "kept");
  // WPA's 802.1X record is checked on OK.
  EXPECT_EQ(PressOk(), "Tunneled identity and password required for TTLS or PEAP authentication!");
  Ui().ClickControl(DialogWindow(), IDCANCEL);
  EXPECT_EQ(dialogResult_, IDCANCEL);
  EXPECT_TRUE(Ui().Enabled(SheetWindow()));
}

// The adapter is lost while the chooser is open over the 802.1X sheet over the dialog over the tabbed
// window: the engine's teardown ends all of them as cancelled, and the dialog keeps its record.
TEST_F(SecurityDialogTest, AdapterLostWithSheetAndChooserOpen) {
  StartConnected();
  OpenSheet();
  dialog_.emplace();
  Dialog().m_nAuthIndex = AUTH_INDEX_WPA;
  Dialog().m_Config8021x.ID = "kept";
  const int kRunning = -99;
  dialogResult_ = kRunning;
  Ui().RunOnProgram([this] { dialogResult_ = static_cast<int>(dialog_->DoModal()); });
  Click(Dialog(), IDC_AUTHSECU_8021X_SETTING);
  ASSERT_NE(EapSheet(), nullptr);
  Pick(EapSheetObject().m_AuthPage, IDC_8021X_EAP_METHOD, EAP_METHOD_TLS);
  Click(EapSheetObject().m_AuthPage, IDC_8021X_MORE);
  ASSERT_NE(Ui().FindWindow("Certificate Selection"), nullptr);
  world::Unplug(World(), "card");
  Ui().Advance(2000);
  EXPECT_EQ(Ui().FindWindow("Certificate Selection"), nullptr);
  EXPECT_EQ(EapSheet(), nullptr);
  EXPECT_EQ(DialogWindow(), nullptr);
  EXPECT_NE(dialogResult_, kRunning);
  EXPECT_NE(dialogResult_, IDOK);
  EXPECT_EQ(Dialog().m_Config8021x.ID, "kept");
  EXPECT_EQ(Dialog().m_Config8021x.AuthenProtocol, EAP_METHOD_PEAP);
}

}  // namespace
}  // namespace tabbed_testing
