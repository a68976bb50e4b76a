// The Site Survey tab joining protected networks through the security dialog, with TAVELIX running on a
// simulated machine whose access points check the keys themselves: the dialog's presets by row, what the
// record sends (authentication, encryption, WPA and WEP key blocks), joins with the right key only, and
// the dialog outliving the list or the window under it.
#include <algorithm>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "8021xSheet.h"
#include "AuthSecuDlg.h"
#include "KeyDerivation.h"
#include "SkinSiteSurveyDlg.h"
#include "survey_page_fixture.h"

namespace tabbed_testing {
namespace {

using frame_testing::Replace;

const char kDialogCaption[] = "Authentacion and Security";
const char kVault[] = "00-11-22-33-44-AA";
const char kVaultPhrase[] = "vault phrase 2026";

// The street machine with an access point of WPA-PSK with AES beside the default ones.
std::string SecurityScenario() {
  std::string text = Replace(frame_testing::StreetScenario(), "noise_dbm = -92", "vault = -60\nnoise_dbm = -92");
  return text + "\n[ap.vault]\nssid = \"vault\"\nbssid = 00-11-22-33-44-AA\nchannel = 6\nphy = g\nsecurity = wpa-psk\n"
                "wpa_group = ccmp\nwpa_pairwise = ccmp\npsk = passphrase:\"" +
         kVaultPhrase + "\"\nnetwork = homenet\n";
}

// Beside those, an access point of LEAP and an ad hoc cell of WPA-None.
std::string MoreKindsScenario() {
  std::string text = Replace(SecurityScenario(), "vault = -60", "vault = -60\nleapy = -62\npeers = -64");
  return text +
         "\n[ap.leapy]\nssid = \"leapy\"\nbssid = 00-11-22-33-44-BB\nchannel = 1\nphy = g\nsecurity = leap\n"
         "radius = lab-radius\nnetwork = homenet\n"
         "\n[radius.lab-radius]\nmethods = leap\n"
         "\n[user.bob]\nradius = lab-radius\nidentity = \"bob\"\npassword = \"b0b pw\"\nleap = yes\n"
         "\n[ap.peers]\nssid = \"peers\"\nmode = adhoc\nbssid = 02-00-5E-10-00-07\nchannel = 4\nphy = b\n"
         "security = wpa-none\npsk = passphrase:\"peers pass phrase\"\n";
}

// Beside the default ones, an ad hoc cell of WEP and an access point of WPA-PSK hiding its SSID.
std::string WepAndHiddenScenario() {
  std::string text = Replace(SecurityScenario(), "vault = -60", "vault = -60\nwepcell = -62\nquiet = -58");
  return text +
         "\n[ap.wepcell]\nssid = \"wepcell\"\nmode = adhoc\nbssid = 02-00-5E-10-00-09\nchannel = 5\nphy = b\n"
         "security = wep\nwep_keys = 1122334455, , ,\nwep_tx_key = 1\n"
         "\n[ap.quiet]\nssid = \"quiet\"\nbssid = 00-11-22-33-44-CC\nchannel = 9\nphy = g\nsecurity = wpa-psk\n"
         "wpa_group = tkip\nwpa_pairwise = tkip\npsk = passphrase:\"quiet phrase 2026\"\nhidden = yes\n"
         "network = homenet\n";
}

class SurveySecurityTest : public SurveyPageFixture {
 protected:
  // Connected to street-free, the sheet open on the Site Survey page (the skinned survey's watch
  // stopped), its list filled.
  void Open(const std::string& scenario = SecurityScenario()) {
    OpenShowing(scenario, kVault, true);
  }
  // Chooses the row, presses Connect and expects the dialog; returns where the driver log stood before.
  size_t Connect(const std::string& bssid) {
    Ui().ChooseListRow(List(), Row(bssid, SURVEY_PAGE_COLUMN_BSSID));
    const size_t from = LogSize();
    Ui().ClickControl(PageWindow(), IDC_SURVEYPAGE_CONNECT);
    EXPECT_NE(Dialog(), nullptr);
    return from;
  }
  HWND Dialog() { return Ui().FindWindow(kDialogCaption); }
  std::string Choice(int id) {
    HWND combo = Ui().Control(Dialog(), id);
    auto items = Ui().ComboItems(combo);
    const int at = Ui().ComboSelection(combo);
    return at >= 0 && at < static_cast<int>(items.size()) ? items[static_cast<size_t>(at)] : "";
  }
  // A choice in one of the dialog's drop-down lists, as the list reports it.
  void PickInDialog(int id, int row) {
    HWND dialog = Dialog();
    Ui().RunOnProgram([dialog, id, row] {
      HWND combo = ::GetDlgItem(dialog, id);
      ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
      ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    });
  }
  void TypeInto(int id, const std::string& text) {
    Ui().Click(Ui().Control(Dialog(), id));
    Ui().Type(text);
  }
  // The data lengths of the sets of the OID from log line `from` on (key material itself stays out of
  // the log).
  static std::vector<int> Lengths(const std::string& name, size_t from) {
    std::vector<int> out;
    std::vector<std::string> log = Store().ReadLog("card");
    for (size_t i = from; i < log.size(); ++i) {
      const std::string& line = log[i];
      const size_t at = line.find(" len=");
      if (line.find(" S 0x") == std::string::npos || line.find(" " + name + " ") == std::string::npos ||
          at == std::string::npos)
        continue;
      out.push_back(std::atoi(line.c_str() + at + 5));
    }
    return out;
  }
  static std::string Bytes(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
  }
  static std::string Last(const std::string& oid, size_t from) {
    auto data = SetData(oid, from);
    return data.empty() ? "" : data.back();
  }
};

// The dialog opens preset from the row: WPA-PSK with AES for an AES access point, with TKIP for a TKIP
// one, WPA for an 802.1X network, WEP for a protected one without a WPA element; Cancel queues nothing.
TEST_F(SurveySecurityTest, PresetsByRow) {
  Open();
  struct Case {
    const char* bssid;
    const char* authentication;
    const char* encryption;
  } cases[] = {
      {kVault, "WPA-PSK", "AES"},
      {"00-11-22-33-44-55", "WPA-PSK", "TKIP"},
      {"00-11-22-33-44-66", "WPA", "TKIP"},
      {"00-11-22-33-44-77", "Open", "WEP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bssid);
    const size_t from = Connect(c.bssid);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(::GetWindow(Dialog(), GW_OWNER), SheetWindow());
    EXPECT_FALSE(Ui().Enabled(SheetWindow())) << "no second Connect while it runs";
    EXPECT_EQ(Choice(IDC_AUTHSECU_AUTH_TYPE), c.authentication);
    EXPECT_EQ(Choice(IDC_AUTHSECU_ENCRYPTION), c.encryption);
    Ui().ClickControl(Dialog(), IDCANCEL);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(Joined(from), "nothing");
  }
}

// A WPA-PSK network: the pass phrase becomes the key the access point derives itself, so the right one
// joins and a wrong one does not; the record goes by BSSID with WPA-PSK and AES.
TEST_F(SurveySecurityTest, WpaPskJoinsWithTheRightPhraseOnly) {
  struct Case {
    const char* phrase;
    bool joins;
  } cases[] = {{kVaultPhrase, true}, {"not the vault phrase", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phrase);
    Open();
    const size_t from = Connect(kVault);
    TypeInto(IDC_AUTHSECU_PSK, c.phrase);
    Ui().ClickControl(Dialog(), IDOK);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(Joined(from), "OID_802_11_BSSID");
    EXPECT_EQ(Last("OID_802_11_AUTHENTICATION_MODE", from), "04000000");
    EXPECT_EQ(Last("OID_802_11_ENCRYPTION_STATUS", from), "06000000");
    EXPECT_EQ(Page().m_Watch.m_bKeepBssid, 1);
    Ui().Advance(12000);
    const bool joined = World().Snapshot("card").bss_ssid == "vault";
    EXPECT_EQ(joined, c.joins);
    if (c.joins) {
      EXPECT_EQ(Text(Page(), IDC_SURVEYPAGE_STATUS), "Connected <--> vault");
      EXPECT_EQ(Ui().ListRows(List())[static_cast<size_t>(Row(kVault, SURVEY_PAGE_COLUMN_BSSID))].image, 0);
    }
    driver_.reset();
  }
}

// 64 characters are the key in hexadecimal, 63 a pass phrase salted with the SSID.
TEST_F(SurveySecurityTest, PreSharedKeyForms) {
  Open();
  const std::string hex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  const std::string phrase(63, 'p');
  BYTE derived[WPA_PSK_OUTPUT_SIZE];
  ASSERT_TRUE(PassphraseToPsk(phrase.c_str(), reinterpret_cast<const BYTE*>("vault"), 5, derived));
  struct Case {
    std::string typed;
    std::string key;
  } cases[] = {{hex, hex}, {phrase, Hex(derived, WPA_PSK_LENGTH)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.size());
    const size_t from = Connect(kVault);
    TypeInto(IDC_AUTHSECU_PSK, c.typed);
    Ui().ClickControl(Dialog(), IDOK);
    EXPECT_EQ(Lengths("OID_PRIV_WPA_PSK_KEY", from), std::vector<int>{71});
    EXPECT_EQ(World().Snapshot("card").pmk, Bytes(c.key));
  }
}

// A WEP access point: the key typed into slot 1, the default key, goes out as a block of length + 39
// with the transmit bit, and the adapter joins.
TEST_F(SurveySecurityTest, WepKeyBlocks) {
  Open();
  const size_t from = Connect("00-11-22-33-44-77");
  TypeInto(IDC_AUTHSECU_HEX_KEY1, "0a1b2c3d4e");
  Ui().ClickControl(Dialog(), IDOK);
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(Joined(from), "OID_802_11_BSSID");
  EXPECT_EQ(Last("OID_802_11_ENCRYPTION_STATUS", from), "00000000");
  EXPECT_EQ(Lengths("OID_802_11_ADD_KEY", from), std::vector<int>{44});
  const auto driver = World().Snapshot("card");
  EXPECT_EQ(driver.wep_keys[0].bytes, Bytes("0a1b2c3d4e"));
  EXPECT_EQ(driver.tx_key, 0) << "the default key is the transmit key";
  Ui().Advance(12000);
  EXPECT_EQ(World().Snapshot("card").bss_ssid, "cafe");
}

// Shared WEP to an access point, WEP to an ad hoc cell (by its SSID), and a WPA-PSK access point hiding
// its SSID, whose pass phrase is salted with the SSID typed into the prompt: each joins, and the hidden
// one with the right SSID only.
TEST_F(SurveySecurityTest, WepKindsAndHiddenWpaPsk) {
  struct Case {
    const char* what;
    const char* bssid;
    const char* typedSsid;  // into the hidden-SSID prompt, "" for none
    int auth;               // -1: as the dialog presets it
    int keyEdit;
    const char* key;
    const char* joinedBy;
    const char* authMode;  // OID_802_11_AUTHENTICATION_MODE sent
    const char* ssid;      // the network the card is on afterwards, "" for none
  } cases[] = {
      {"shared WEP", "00-11-22-33-44-77", "", AUTH_INDEX_SHARED, IDC_AUTHSECU_HEX_KEY1, "0a1b2c3d4e",
       "OID_802_11_BSSID", "01000000", "cafe"},
      {"ad hoc WEP", "02-00-5E-10-00-09", "", -1, IDC_AUTHSECU_HEX_KEY1, "1122334455", "OID_802_11_SSID", "00000000",
       "wepcell"},
      {"hidden WPA-PSK", "00-11-22-33-44-CC", "quiet", -1, IDC_AUTHSECU_PSK, "quiet phrase 2026", "OID_802_11_SSID",
       "04000000", "quiet"},
      {"hidden WPA-PSK, another SSID typed", "00-11-22-33-44-CC", "quieter", -1, IDC_AUTHSECU_PSK, "quiet phrase 2026",
       "OID_802_11_SSID", "04000000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenShowing(WepAndHiddenScenario(), c.bssid, true);
    Ui().ChooseListRow(List(), Row(c.bssid, SURVEY_PAGE_COLUMN_BSSID));
    const size_t from = LogSize();
    Ui().ClickControl(PageWindow(), IDC_SURVEYPAGE_CONNECT);
    if (*c.typedSsid) {
      HWND prompt = Ui().FindWindow(" ");
      ASSERT_NE(prompt, nullptr);
      Ui().Click(Ui().Control(prompt, IDC_HIDDEN_SSID));
      Ui().Type(c.typedSsid);
      Ui().ClickControl(prompt, IDOK);
    }
    ASSERT_NE(Dialog(), nullptr);
    if (c.auth >= 0) PickInDialog(IDC_AUTHSECU_AUTH_TYPE, c.auth);
    TypeInto(c.keyEdit, c.key);
    Ui().ClickControl(Dialog(), IDOK);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(Joined(from), c.joinedBy);
    EXPECT_EQ(Last("OID_802_11_AUTHENTICATION_MODE", from), c.authMode);
    Ui().Advance(12000);
    EXPECT_EQ(World().Snapshot("card").bss_ssid, c.ssid);
    driver_.reset();
  }
}

// LEAP, WPA with PEAP and an ad hoc cell of WPA-None joined from the page: what the record sets, and a
// link with the right credentials only.
TEST_F(SurveySecurityTest, JoinsByKind) {
  struct Case {
    const char* what;
    const char* bssid;
    const char* ssid;
    std::function<void()> fill;  // the dialog filled in
    const char* auth_mode;   // OID_802_11_AUTHENTICATION_MODE as sent
    const char* encryption;  // OID_802_11_ENCRYPTION_STATUS as sent
    const char* joined;
    bool connects;
  };
  auto leap = [this](const char* password) {
    return [this, password] {
      PickInDialog(IDC_AUTHSECU_AUTH_TYPE, AUTH_INDEX_LEAP);
      TypeInto(IDC_AUTHSECU_LEAP_ID, "bob");
      TypeInto(IDC_AUTHSECU_LEAP_PASSWORD, password);
    };
  };
  auto peap = [this](const char* password) {
    return [this, password] {
      Ui().ClickControl(Dialog(), IDC_AUTHSECU_8021X_SETTING);
      HWND eap = Ui().FindWindow("802.1x Setting");
      ASSERT_NE(eap, nullptr);
      auto* sheet = dynamic_cast<C8021xSheet*>(CWnd::FromHandlePermanent(eap));
      ASSERT_NE(sheet, nullptr);
      HWND page = sheet->m_AuthPage.GetSafeHwnd();
      for (auto [id, text] : {std::pair{IDC_8021X_ID, "alice"}, {IDC_8021X_TUNNEL_ID, "alice"},
                              {IDC_8021X_TUNNEL_PASSWORD, password}}) {
        HWND edit = ::GetDlgItem(page, id);
        // Copied under a name of its own: clang 14 cannot capture a structured binding.
        Ui().RunOnProgram([edit, value = text] { ::SetWindowTextA(edit, value); });
      }
      Ui().ClickControl(eap, IDOK);
      EXPECT_EQ(Ui().FindWindow("802.1x Setting"), nullptr);
    };
  };
  auto wpaNone = [this](const char* phrase) {
    return [this, phrase] { TypeInto(IDC_AUTHSECU_PSK, phrase); };
  };
  const Case cases[] = {
      {"LEAP", "00-11-22-33-44-BB", "leapy", leap("b0b pw"), "00000000", "01000000", "OID_802_11_BSSID", true},
      {"LEAP, wrong password", "00-11-22-33-44-BB", "leapy", leap("wrong"), "00000000", "01000000",
       "OID_802_11_BSSID", false},
      {"WPA, PEAP", "00-11-22-33-44-66", "corp", peap("s3cret"), "03000000", "04000000", "OID_802_11_BSSID", true},
      {"WPA, PEAP, wrong password", "00-11-22-33-44-66", "corp", peap("wrong"), "03000000", "04000000",
       "OID_802_11_BSSID", false},
      {"WPA-None", "02-00-5E-10-00-07", "peers", wpaNone("peers pass phrase"), "05000000", "04000000",
       "OID_802_11_SSID", true},
      {"WPA-None, wrong phrase", "02-00-5E-10-00-07", "peers", wpaNone("other pass phrase"), "05000000",
       "04000000", "OID_802_11_SSID", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(MoreKindsScenario());
    ASSERT_GE(Row(c.bssid, SURVEY_PAGE_COLUMN_BSSID), 0);
    const size_t from = Connect(c.bssid);
    c.fill();
    Ui().ClickControl(Dialog(), IDOK);
    ASSERT_EQ(Dialog(), nullptr) << (Ui().MessageBox().has_value() ? Ui().MessageBox()->text : "");
    EXPECT_EQ(Joined(from), c.joined);
    EXPECT_EQ(Last("OID_802_11_AUTHENTICATION_MODE", from), c.auth_mode);
    EXPECT_EQ(Last("OID_802_11_ENCRYPTION_STATUS", from), c.encryption);
    bool linked = false;
    for (int i = 0; i < 15 && !linked; ++i) {
      Ui().Advance(1000);
      const auto card = World().Snapshot("card");
      linked = card.link == sim::adapter::LinkState::kConnected && card.bss_ssid == c.ssid;
    }
    EXPECT_EQ(linked, c.connects);
    driver_.reset();
  }
}

// The list emptied behind the dialog: the record, the salt and the desired BSSID come from the entry
// chosen, and the adapter joins it.
TEST_F(SurveySecurityTest, ListRefilledBehindTheDialog) {
  Open();
  const size_t from = Connect(kVault);
  Ui().RunOnProgram([this] {
    std::memset(BssidListBuffer, 0, BSSID_LIST_BUFFER_SIZE);
    Page().FillList();
  });
  EXPECT_TRUE(Ui().ListRows(List()).empty());
  TypeInto(IDC_AUTHSECU_PSK, kVaultPhrase);
  Ui().ClickControl(Dialog(), IDOK);
  EXPECT_EQ(Last("OID_802_11_BSSID", from), "0011223344aa");
  EXPECT_EQ(Hex(Page().m_Watch.m_DesiredBssid, 6), "0011223344aa");
  Ui().Advance(12000);
  EXPECT_EQ(World().Snapshot("card").bss_ssid, "vault");
}

// Exit or adapter loss while the dialog is up: it ends as cancelled with the window and nothing is queued.
TEST_F(SurveySecurityTest, WindowClosedOverDialog) {
  for (Outside how : {Outside::kExit, Outside::kAdapterLost}) {
    SCOPED_TRACE(NameOf(how));
    Open();
    const size_t from = Connect(kVault);
    TypeInto(IDC_AUTHSECU_PSK, kVaultPhrase);
    EndFromOutside(how);
    if (Ui().Running()) {
      EXPECT_EQ(Dialog(), nullptr);
    }
    EXPECT_EQ(Joined(from), "nothing");
    driver_.reset();
  }
}

}  // namespace
}  // namespace tabbed_testing
