// The security page with TAVELIX running: its lists for each network type with and without the 802.1X
// library, what each choice shows and enables, the authentication type behind the entries (also when the
// network type changed after the page was shown, or the page never was), the key checks, and the 802.1X
// switch and sheet.
#include "security_fixture.h"

namespace tabbed_testing {
namespace {

using frame_testing::Replace;
using frame_testing::StreetScenario;

std::string NoLibrary() { return Replace(StreetScenario(), "[supplicant]\navailable = yes", "[supplicant]\navailable = no"); }

const char kPskMessage[] = "WPA preshared key requires 8 to 63 characters, or 64 hex digits";
const char kWepMessage[] = "WEP key requires 5 or 13 characters.(Note: 1 character is 2 hex)";

class SecurityPageTest : public SecurityTest {
 protected:
  CAuthSecuPage& Page() { return *page_; }
  void CloseHost() {
    Ui().ClickControl(Host(), IDCANCEL);
    ASSERT_EQ(Host(), nullptr);
  }
  // Takes the page's controls over as the edit sheet's OK does, then runs the key checks; the box they
  // showed ("" for none).
  std::string SaveAndCheckKeys(BOOL* valid = nullptr) {
    BOOL result = TRUE;
    Ui().RunOnProgram([this, &result] {
      Page().UpdateSecurityData(TRUE);
      result = Page().ValidateKeys();
    });
    std::string box = AnswerBox();
    if (valid != nullptr) *valid = result;
    return box;
  }
  void Save() {
    Ui().RunOnProgram([this] { Page().UpdateSecurityData(TRUE); });
  }
};

TEST_F(SecurityPageTest, ListsByNetworkAndLibrary) {
  struct Case {
    const char* name;
    BOOL infrastructure;
    bool library;
    std::vector<std::string> authentication;
  } cases[] = {
      {"infrastructure", TRUE, true, {"Open", "Shared", "LEAP", "WPA", "WPA-PSK"}},
      {"ad hoc", FALSE, true, {"Open", "Shared", "WPA-None"}},
      {"infrastructure without the library", TRUE, false, {"Open", "Shared", "LEAP"}},
      {"ad hoc without the library", FALSE, false, {"Open", "Shared"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPage([&c](CAuthSecuPage& p) { p.m_bInfrastructure = c.infrastructure; },
             c.library ? StreetScenario() : NoLibrary());
    EXPECT_EQ(Items(Page(), IDC_AUTHSECU_AUTH_TYPE), c.authentication);
    EXPECT_EQ(Selected(Page(), IDC_AUTHSECU_AUTH_TYPE), "Open");
    EXPECT_EQ(Items(Page(), IDC_AUTHSECU_ENCRYPTION), (std::vector<std::string>{"None", "WEP"}));
    EXPECT_EQ(Shown(Page(), IDC_AUTHSECU_USE_8021X), c.infrastructure && c.library);
    EXPECT_EQ(Items(Page(), IDC_AUTHSECU_KEY1_FORMAT), (std::vector<std::string>{"Hex", "ASCII"}));
    if (!c.infrastructure && c.library) {
      // WPA-None: AuthenType 5, the pre-shared key, TKIP or AES.
      PickComboRow(Page(), IDC_AUTHSECU_AUTH_TYPE, 2);
      EXPECT_EQ(Items(Page(), IDC_AUTHSECU_ENCRYPTION), (std::vector<std::string>{"TKIP", "AES"}));
      EXPECT_TRUE(Enabled(Page(), IDC_AUTHSECU_PSK));
      EXPECT_FALSE(Enabled(Page(), IDC_AUTHSECU_HEX_KEY1));
      Save();
      EXPECT_EQ(Page().m_nAuthenType, 5);
    }
    CloseHost();
    driver_.reset();
  }
}

// Each entry of the infrastructure list: what it shows and enables, and the type it saves.
TEST_F(SecurityPageTest, ChoicesShowAndSave) {
  struct Case {
    const char* name;
    int index;
    int encryption;  // chosen after the authentication, -1: left
    bool psk, wep, leap, use8021x;
    int authenType;
    BOOL leapFlag;
  } cases[] = {
      {"open without WEP", 0, 0, false, false, false, true, 0, FALSE},
      {"open with WEP", 0, 1, false, true, false, true, 0, FALSE},
      {"shared", 1, -1, false, true, false, true, 1, FALSE},
      {"LEAP", 2, -1, false, false, true, false, 0, TRUE},
      {"WPA", 3, -1, false, false, false, false, 3, FALSE},
      {"WPA-PSK", 4, 1, true, false, false, false, 4, FALSE},
  };
  OpenPage([](CAuthSecuPage&) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PickComboRow(Page(), IDC_AUTHSECU_AUTH_TYPE, c.index);
    if (c.encryption >= 0) PickComboRow(Page(), IDC_AUTHSECU_ENCRYPTION, c.encryption);
    EXPECT_EQ(Shown(Page(), IDC_AUTHSECU_LEAP_ID), c.leap);
    EXPECT_EQ(Shown(Page(), IDC_AUTHSECU_LEAP_PASSWORD), c.leap);
    EXPECT_EQ(Shown(Page(), IDC_AUTHSECU_ENCRYPTION), !c.leap);
    EXPECT_EQ(Shown(Page(), IDC_AUTHSECU_WEP_GROUP), !c.leap);
    EXPECT_EQ(Shown(Page(), IDC_AUTHSECU_HEX_KEY4), !c.leap);
    EXPECT_EQ(Shown(Page(), IDC_AUTHSECU_USE_8021X), c.use8021x);
    if (!c.leap) {
      EXPECT_EQ(Enabled(Page(), IDC_AUTHSECU_PSK), c.psk);
      EXPECT_EQ(Enabled(Page(), IDC_AUTHSECU_KEY2), c.wep);
      EXPECT_EQ(Enabled(Page(), IDC_AUTHSECU_HEX_KEY3), c.wep);
    }
    Save();
    EXPECT_EQ(Page().m_nAuthenType, c.authenType);
    EXPECT_EQ(Page().m_bLeap, c.leapFlag);
    if (c.encryption >= 0) {
      EXPECT_EQ(Page().m_nEncryption, c.encryption);
    }
  }
  // The WPA entries offer the ciphers; WPA switches 802.1X on, WPA-PSK off.
  EXPECT_EQ(Items(Page(), IDC_AUTHSECU_ENCRYPTION), (std::vector<std::string>{"TKIP", "AES"}));
  EXPECT_FALSE(Page().m_bUse8021x);
  PickComboRow(Page(), IDC_AUTHSECU_AUTH_TYPE, 3);
  EXPECT_TRUE(Page().m_bUse8021x);
  EXPECT_TRUE(Enabled(Page(), IDC_AUTHSECU_8021X_SETTING));
}

// A stored profile is shown as stored: its type, cipher, keys and formats, before any rule reads the
// controls back.
TEST_F(SecurityPageTest, StoredProfileShown) {
  OpenPage([](CAuthSecuPage& p) {
    p.m_nAuthenType = 4;
    p.m_nEncryption = 1;
    p.m_strPreSharedKey = "correct horse battery";
    p.m_nKeyFormat[2] = KEY_FORMAT_ASCII;
    p.m_strAsciiKey[2] = "abcde";
    p.m_nDefaultKey = 2;
  });
  EXPECT_EQ(Selected(Page(), IDC_AUTHSECU_AUTH_TYPE), "WPA-PSK");
  EXPECT_EQ(Selected(Page(), IDC_AUTHSECU_ENCRYPTION), "AES");
  EXPECT_EQ(Text(Page(), IDC_AUTHSECU_PSK), "correct horse battery");
  ExpectSecretsMasked(Page());
  EXPECT_EQ(Selected(Page(), IDC_AUTHSECU_KEY3_FORMAT), "ASCII");
  EXPECT_TRUE(Shown(Page(), IDC_AUTHSECU_ASCII_KEY3));
  EXPECT_FALSE(Shown(Page(), IDC_AUTHSECU_HEX_KEY3));
  EXPECT_EQ(Ui().Checked(Item(Page(), IDC_AUTHSECU_KEY3)), BST_CHECKED);
  // A format change shows the other edit.
  PickComboRow(Page(), IDC_AUTHSECU_KEY3_FORMAT, KEY_FORMAT_HEX);
  EXPECT_TRUE(Shown(Page(), IDC_AUTHSECU_HEX_KEY3));
  EXPECT_FALSE(Shown(Page(), IDC_AUTHSECU_ASCII_KEY3));
}

TEST_F(SecurityPageTest, Use8021xSwitch) {
  struct Case {
    const char* name;
    int authenType;
    BOOL use8021x;
    const char* text;
    bool setting;
  } cases[] = {
      {"open without 802.1X", 0, FALSE, "Use 802.1x", false},
      {"shared with 802.1X", 1, TRUE, "Disable 802.1x", true},
      {"WPA stored without Use8021X", 3, FALSE, "Disable 802.1x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPage([&c](CAuthSecuPage& p) {
      p.m_nAuthenType = c.authenType;
      p.m_bUse8021x = c.use8021x;
    });
    EXPECT_EQ(Text(Page(), IDC_AUTHSECU_USE_8021X), c.text);
    EXPECT_EQ(Enabled(Page(), IDC_AUTHSECU_8021X_SETTING), c.setting);
    if (c.authenType != 3) {
      Click(Page(), IDC_AUTHSECU_USE_8021X);
      EXPECT_EQ(Page().m_bUse8021x, !c.use8021x);
      EXPECT_EQ(Enabled(Page(), IDC_AUTHSECU_8021X_SETTING), !c.setting);
    }
    CloseHost();
    driver_.reset();
  }
}

TEST_F(SecurityPageTest, KeyChecks) {
  const std::string hex64 = std::string(60, 'a') + "09Fe";
  struct Case {
    const char* name;
    BOOL infrastructure;
    int authenType;
    int encryption;
    std::string psk;
    int defaultKey;
    int formats[4];
    const char* keys[4];
    const char* message;
  } cases[] = {
      {"pass phrase of 7", TRUE, 4, 0, "1234567", 0, {}, {}, kPskMessage},
      {"pass phrase of 8", TRUE, 4, 0, "12345678", 0, {}, {}, ""},
      {"63 arbitrary characters", TRUE, 4, 0, std::string(62, 'G') + " ", 0, {}, {}, ""},
      {"64 hex digits", TRUE, 4, 1, hex64, 0, {}, {}, ""},
      {"64 characters with a G", TRUE, 4, 0, std::string(63, 'a') + "G", 0, {}, {}, kPskMessage},
      {"WPA-None of 3", FALSE, 5, 0, "abc", 0, {}, {}, kPskMessage},
      {"empty default key", TRUE, 1, 0, "", 0, {}, {"", "0102030405", "", ""}, kWepMessage},
      {"empty other key", TRUE, 1, 0, "", 1, {}, {"", "0102030405", "", ""}, ""},
      {"other key of 8 digits", TRUE, 1, 0, "", 1, {}, {"", "0102030405", "01020304", ""}, kWepMessage},
      {"26 digits", TRUE, 0, 1, "", 3, {}, {"", "", "", "0102030405060708090a0b0c0d"}, ""},
      {"x among the digits", TRUE, 0, 1, "", 0, {}, {"0x12345678", "", "", ""}, kWepMessage},
      {"ASCII of 5 and 13", TRUE, 0, 1, "", 0, {1, 0, 1, 0}, {"abcde", "", "abcdefghijklm", ""}, ""},
      {"ASCII of 6", TRUE, 0, 1, "", 0, {1, 0, 0, 0}, {"abcdef", "", "", ""}, kWepMessage},
      {"open without WEP", TRUE, 0, 0, "", 0, {}, {"0x", "", "", ""}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPage([&c](CAuthSecuPage& p) {
      p.m_bInfrastructure = c.infrastructure;
      p.m_nAuthenType = c.authenType;
      p.m_nEncryption = c.encryption;
      p.m_strPreSharedKey = c.psk.c_str();
      p.m_nDefaultKey = c.defaultKey;
      for (int k = 0; k < 4; ++k) {
        p.m_nKeyFormat[k] = c.formats[k];
        (c.formats[k] == KEY_FORMAT_ASCII ? p.m_strAsciiKey[k] : p.m_strHexKey[k]) = c.keys[k] ? c.keys[k] : "";
      }
    });
    BOOL valid = TRUE;
    EXPECT_EQ(SaveAndCheckKeys(&valid), c.message);
    EXPECT_EQ(valid, *c.message == '\0');
    CloseHost();
    driver_.reset();
  }
}

// A WPA profile opened while the 802.1X library is not ready keeps its type, cipher and key, unless the
// user picks another authentication.
TEST_F(SecurityPageTest, WpaKeptWithoutLibrary) {
  OpenPage(
      [](CAuthSecuPage& p) {
        p.m_nAuthenType = 4;
        p.m_nEncryption = 1;
        p.m_strPreSharedKey = "kept pass phrase";
      },
      NoLibrary());
  EXPECT_EQ(Selected(Page(), IDC_AUTHSECU_AUTH_TYPE), "WPA-PSK");
  EXPECT_EQ(Selected(Page(), IDC_AUTHSECU_ENCRYPTION), "AES");
  EXPECT_EQ(SaveAndCheckKeys(), "");
  EXPECT_EQ(Page().m_nAuthenType, 4);
  EXPECT_EQ(Page().m_nEncryption, 1);
  EXPECT_EQ(Page().m_strPreSharedKey, "kept pass phrase");
  PickComboRow(Page(), IDC_AUTHSECU_AUTH_TYPE, 0);
  Save();
  EXPECT_EQ(Page().m_nAuthenType, 0);
}

// The network type changed on the Configuration page after the security page was shown: the saved type is
// one that network type has, and the checks judge it.
TEST_F(SecurityPageTest, NetworkTypeChangedAfterShown) {
  struct Case {
    const char* name;
    int index;       // chosen in infrastructure
    int encryption;  // then chosen
    int authenType;  // saved for ad hoc
    BOOL leap;
    int authIndex;
    const char* message;
  } cases[] = {
      {"LEAP", 2, -1, 0, FALSE, 0, ""},
      {"WPA with AES", 3, 1, 0, FALSE, 0, kWepMessage},
      {"WPA-PSK", 4, 0, 5, FALSE, 2, kPskMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPage([](CAuthSecuPage&) {});
    PickComboRow(Page(), IDC_AUTHSECU_AUTH_TYPE, c.index);
    if (c.encryption >= 0) PickComboRow(Page(), IDC_AUTHSECU_ENCRYPTION, c.encryption);
    Page().m_bInfrastructure = FALSE;
    EXPECT_EQ(SaveAndCheckKeys(), c.message);
    EXPECT_EQ(Page().m_nAuthenType, c.authenType);
    EXPECT_EQ(Page().m_bLeap, c.leap);
    EXPECT_EQ(Page().m_nAuthIndex, c.authIndex);
    CloseHost();
    driver_.reset();
  }
}

// Edit without the security page ever shown: the checks judge the stored type.
TEST_F(SecurityPageTest, NeverShownChecksStoredType) {
  StartConnected();
  page_.emplace();
  Page().m_nAuthenType = 4;
  Page().m_strPreSharedKey = "short";
  EXPECT_EQ(SaveAndCheckKeys(), kPskMessage);
  EXPECT_EQ(Page().m_nAuthIndex, AUTH_INDEX_WPA_PSK);
}

TEST_F(SecurityPageTest, SettingSheet) {
  OpenPage([](CAuthSecuPage& p) {
    p.m_nAuthenType = 3;
    p.m_Config8021x.AuthenProtocol = EAP_METHOD_MD5;
  });
  // WPA: the sheet offers no MD5-Challenge and opens a stored MD5-Challenge as PEAP.
  Click(Page(), IDC_AUTHSECU_8021X_SETTING);
  ASSERT_NE(EapSheet(), nullptr);
  C8021xSheet* sheet = &EapSheetObject();
  EXPECT_EQ(Items(sheet->m_AuthPage, IDC_8021X_EAP_METHOD), (std::vector<std::string>{"PEAP", "TLS/Smart Card", "TTLS"}));
  EXPECT_EQ(Selected(sheet->m_AuthPage, IDC_8021X_EAP_METHOD), "PEAP");
  // Made without a parent, it is owned by the edit sheet beneath, which is disabled while it runs.
  EXPECT_EQ(::GetWindow(EapSheet(), GW_OWNER), Host());
  EXPECT_FALSE(Ui().Enabled(Host()));
  // OK takes the sheet's record over, Cancel leaves the page's.
  SetText(sheet->m_AuthPage, IDC_8021X_ID, "outer");
  SetText(sheet->m_AuthPage, IDC_8021X_TUNNEL_ID, "inner");
  SetText(sheet->m_AuthPage, IDC_8021X_TUNNEL_PASSWORD, "secret");
  Ui().ClickControl(EapSheet(), IDOK);
  EXPECT_EQ(AnswerBox(), "");
  ASSERT_EQ(EapSheet(), nullptr);
  EXPECT_TRUE(Ui().Enabled(Host()));
  EXPECT_EQ(Page().m_Config8021x.AuthenProtocol, EAP_METHOD_PEAP);
  EXPECT_EQ(Page().m_Config8021x.ID, "outer");
  EXPECT_EQ(Page().m_Config8021x.TunnelPassword, "secret");
  Click(Page(), IDC_AUTHSECU_8021X_SETTING);
  SetText(EapSheetObject().m_AuthPage, IDC_8021X_ID, "changed");
  Ui().ClickControl(EapSheet(), IDCANCEL);
  ASSERT_EQ(EapSheet(), nullptr);
  EXPECT_EQ(Page().m_Config8021x.ID, "outer");
  // Open keeps 802.1X on: the sheet then offers MD5-Challenge.
  PickComboRow(Page(), IDC_AUTHSECU_AUTH_TYPE, 0);
  EXPECT_EQ(Text(Page(), IDC_AUTHSECU_USE_8021X), "Disable 802.1x");
  Click(Page(), IDC_AUTHSECU_8021X_SETTING);
  ASSERT_NE(EapSheet(), nullptr);
  EXPECT_EQ(Items(EapSheetObject().m_AuthPage, IDC_8021X_EAP_METHOD).size(), 4u);
  Ui().ClickControl(EapSheet(), IDCANCEL);
}

TEST_F(SecurityPageTest, Check8021xSettingTellsWhatIsMissing) {
  OpenPage([](CAuthSecuPage& p) { p.m_nAuthenType = 3; });
  BOOL valid = TRUE;
  Ui().RunOnProgram([this, &valid] { valid = Page().Check8021xSetting(); });
  EXPECT_EQ(BoxIcon(), static_cast<UINT>(MB_ICONHAND));
  EXPECT_EQ(AnswerBox(), "Identity required in authenticaion setting!");
  EXPECT_FALSE(valid);
  Page().m_Config8021x.ID = "outer";
  Page().m_Config8021x.TunnelID = "inner";
  Page().m_Config8021x.TunnelPassword = "secret";
  Ui().RunOnProgram([this, &valid] { valid = Page().Check8021xSetting(); });
  EXPECT_EQ(AnswerBox(), "");
  EXPECT_TRUE(valid);
}

}  // namespace
}  // namespace tabbed_testing
