// The credentials page of a WPA or WPA-PSK profile: what reaches the profile key for each kind, its
// balloons, the typed texts kept across Back and Next, an edit without changes keeping the key, and the
// certificate list over the personal store (sorted rows, none, a store that cannot be opened).
#include <filesystem>

#include "SelectCertDlg.h"
#include "wizard_fixture.h"

namespace wizard_testing {
namespace {

// The street machine with a second personal certificate that the store lists after alice's but whose row
// sorts before it.
std::string TwoCertScenario() {
  return frame_testing::StreetScenario() +
         "\n[cert.aaron-cert]\nstore = MY\nsubject_cn = \"aaron\"\nissuer = corp-root\nfriendly_name = \"Aaron\"\n"
         "private_key = yes\n";
}

class CredentialsTest : public WizardTest {
 protected:
  HWND Step4() { return host_->m_Step4.GetSafeHwnd(); }
  HWND Item4(int id) { return Ui().Control(Step4(), id); }
  void Press4(int id) { Ui().ClickControl(Step4(), id); }
  void Type4(int id, const std::string& text) {
    Ui().Click(Item4(id));
    Ui().Key(VK_END);
    for (int i = 0; i < 70; ++i) Ui().Key(VK_BACK);
    Ui().Type(text);
  }
  std::string Balloon4() {
    CBalloonTip& balloon = host_->m_Step4.Balloon();
    return Ui().Visible(balloon.GetSafeHwnd()) ? std::string(balloon.GetText()) : std::string();
  }
  bool Step4Shown() { return Ui().Visible(Step4()); }
  // A profile key of these values, as another program might have stored it.
  static void StoreProfile(const std::string& name, const std::vector<std::pair<const char*, std::string>>& values) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (kStationKey + "\\" + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const auto& [n, text] : values)
      RegSetValueExA(key, n, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size()));
    RegCloseKey(key);
  }

  // Step 3 of a run set to a WPA kind: auth is AUTH_LIST_WPA or AUTH_LIST_WPA_PSK, cipher 0 TKIP / 1 AES,
  // eap 0 PEAP / 1 TLS; then Next to the credentials.
  void ChooseWpa(int auth, int cipher, int eap) {
    if (Ui().Checked(Item(3, IDC_SECURITY)) != BST_CHECKED) Press(3, IDC_SECURITY);
    Choose(3, IDC_AUTH_MODE, auth);
    Choose(3, IDC_WPA_CIPHER, cipher);
    if (auth == AUTH_LIST_WPA) Choose(3, IDC_EAP_TYPE, eap);
    Press(3, IDC_STEP_NEXT);
    ASSERT_TRUE(Step4Shown());
  }

  // The personal store's certificate of that subject: its hash in lower-case hex.
  std::string HashOf(const std::string& subject) {
    std::string hex;
    Ui().RunOnProgram([&] {
      CPtrArray certs;
      EnumStoreCertificates(certs, "MY");
      for (INT_PTR i = 0; i < certs.GetSize(); ++i) {
        const CertInfo& info = *static_cast<const CertInfo*>(certs[i]);
        if (info.SubjectName && subject == info.SubjectName)
          for (int b = 0; b < info.HashLength; ++b) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", info.Hash[b]);
            hex += two;
          }
      }
      FreeCertArray(certs, -1);
    });
    return hex;
  }
  // The certificate list's row whose text starts with the subject, -1 for none.
  int CertRow(const std::string& subject) {
    const auto rows = Ui().ComboItems(Item4(IDC_USER_CERT));
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].rfind(subject + ",", 0) == 0) return static_cast<int>(i);
    return -1;
  }
};

// Each WPA kind from New to Finish, through step 5's Back to step 3 and step 7's summary.
TEST_F(CredentialsTest, KindsAsStored) {
  Open(TwoCertScenario());
  const std::string alice = HashOf("alice");
  ASSERT_EQ(alice.size(), 40u);
  const struct {
    const char* name;
    int network_type;  // step 2's list: 0 Peer to Peer, 1 Access Point
    int auth, cipher, eap;
    const char* user;
    const char* password;
    const char* key;
    const char* summary_cipher;
    std::vector<std::pair<const char*, std::string>> values;
  } kCases[] = {
      {"psk-tkip", 1, AUTH_LIST_WPA_PSK, 0, 0, "", "", "correct horse battery", "TKIP",
       {{"AuthenType", "4"}, {"Encryption", "4"}, {"KeyLength", "WPA"}, {"WPAPSK", "correct horse battery"},
        {"Use8021X", "0"}, {"NetworkType", "1"}}},
      {"psk-aes-peers", 0, AUTH_LIST_WPA_PSK, 1, 0, "", "", "peers-only-key", "AES",
       {{"AuthenType", "5"}, {"Encryption", "6"}, {"KeyLength", "WPA"}, {"WPAPSK", "peers-only-key"},
        {"Use8021X", "0"}, {"NetworkType", "0"}}},
      {"peap", 1, AUTH_LIST_WPA, 0, 0, "alice", "s3cret", "", "TKIP",
       {{"AuthenType", "3"}, {"Encryption", "4"}, {"Use8021X", "1"}, {"AuthenProtocol", "0"},
        {"TunnelProtocol", "3"}, {"ID", "alice"}, {"TunnelID", "alice"}, {"TunnelPassword", "s3cret"},
        {"Password", ""}}},
      {"tls", 1, AUTH_LIST_WPA, 1, 1, "alice", "", "", "AES",
       {{"AuthenType", "3"}, {"Encryption", "6"}, {"AuthenProtocol", "1"}, {"UseClientCert", "1"},
        {"ClientCertLen", "20"}, {"ClientCertData", alice}, {"ID", "alice"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    New();
    TypeInto(1, IDC_PROFILE_NAME, c.name);
    Press(1, IDC_STEP_NEXT);
    TypeInto(2, IDC_SSID, std::string(c.name) + "-net");
    Choose(2, IDC_NETWORK_TYPE, c.network_type);
    Press(2, IDC_STEP_NEXT);
    ChooseWpa(c.auth, c.cipher, c.eap);
    if (c.auth == AUTH_LIST_WPA_PSK) Type4(IDC_PSK, c.key);
    if (*c.user) Type4(IDC_USER_NAME, c.user);
    if (*c.password) Type4(IDC_PASSWORD, c.password);
    if (c.eap == 1) Ui().ChooseComboItem(Item4(IDC_USER_CERT), CertRow("alice"));
    Press4(IDC_STEP_NEXT);
    ASSERT_EQ(Shown(), std::vector<int>{5});
    Press(5, IDC_STEP_BACK);
    ASSERT_EQ(Shown(), std::vector<int>{3}) << "step 5 goes back to the Security page";
    Press(3, IDC_STEP_NEXT);
    ASSERT_TRUE(Step4Shown());
    Press4(IDC_STEP_NEXT);
    Press(5, IDC_STEP_NEXT);
    ASSERT_EQ(Shown(), std::vector<int>{7});
    EXPECT_EQ(Text(7, IDC_STEP_LABEL5), "WPA");
    EXPECT_EQ(Text(7, IDC_SUMMARY_SECURITY), c.summary_cipher);
    Finish();
    for (const auto& [name, value] : c.values) EXPECT_EQ(Value(c.name, name), value) << name;
  }
}

// What each kind needs before Next goes on; the balloon names it at its edit.
TEST_F(CredentialsTest, Balloons) {
  Open();
  const std::string kHex64(64, 'a');
  const struct {
    const char* what;
    int auth, eap;
    std::string user, password, key;
    const char* balloon;  // "" passes to step 5
    int at;
  } kCases[] = {
      {"PEAP without user", AUTH_LIST_WPA, 0, "", "pw", "", "Please enter a certification user name", IDC_USER_NAME},
      {"PEAP without password", AUTH_LIST_WPA, 0, "u", "", "", "Please enter a certification password", IDC_PASSWORD},
      {"TLS without user", AUTH_LIST_WPA, 1, "", "", "", "Please enter a certification user name", IDC_USER_NAME},
      {"TLS without password", AUTH_LIST_WPA, 1, "u", "", "", "", 0},
      {"key empty", AUTH_LIST_WPA_PSK, 0, "", "", "", "Please enter a WPA pre-shared key", IDC_PSK},
      {"key of 7", AUTH_LIST_WPA_PSK, 0, "", "", "1234567",
       "Invalid WPA Pre-Shared key. WPA-PSK used field should use more than 8 characters.", IDC_PSK},
      {"key of 8", AUTH_LIST_WPA_PSK, 0, "", "", "12345678", "", 0},
      {"key of 63", AUTH_LIST_WPA_PSK, 0, "", "", std::string(63, 'z'), "", 0},
      {"64 hex digits", AUTH_LIST_WPA_PSK, 0, "", "", kHex64, "", 0},
      {"64 characters, not hex", AUTH_LIST_WPA_PSK, 0, "", "", std::string(63, 'a') + "g",
       "Invalid WPA Pre-Shared key. A key of 64 characters must be hexadecimal digits.", IDC_PSK},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    New();
    WalkTo(3, "balloons");
    ChooseWpa(c.auth, 0, c.eap);
    if (!c.user.empty()) Type4(IDC_USER_NAME, c.user);
    if (!c.password.empty()) Type4(IDC_PASSWORD, c.password);
    if (!c.key.empty()) Type4(IDC_PSK, c.key);
    Press4(IDC_STEP_NEXT);
    EXPECT_EQ(Balloon4(), c.balloon);
    if (*c.balloon) {
      EXPECT_TRUE(Step4Shown());
      HWND focus = Focus();
      EXPECT_EQ(focus, Item4(c.at));
      Press4(IDC_STEP_CANCEL);
    } else {
      EXPECT_EQ(Shown(), std::vector<int>{5});
      Press(5, IDC_STEP_CANCEL);
    }
  }
}

// A stored key longer than any the edit takes is refused, not cut.
TEST_F(CredentialsTest, StoredKeyTooLong) {
  Open();
  StoreProfile("long", {{"SSID", "long-net"}, {"AuthenType", "4"}, {"Encryption", "4"}, {"KeyLength", "WPA"},
                        {"WPAPSK", std::string(65, 'k')}});
  Edit("long");
  Press(1, IDC_STEP_NEXT);
  Press(2, IDC_STEP_NEXT);
  Press(3, IDC_STEP_NEXT);
  ASSERT_TRUE(Step4Shown());
  Press4(IDC_STEP_NEXT);
  EXPECT_EQ(Balloon4(), "Invalid WPA Pre-Shared key. WPA-PSK used field should use less than 64 characters.");
}

// Back and Next keep what was typed, whether step 4 was left for step 3 or for step 5.
TEST_F(CredentialsTest, TypedTextsKept) {
  Open();
  New();
  WalkTo(3, "typed");
  ChooseWpa(AUTH_LIST_WPA, 0, 0);
  Type4(IDC_USER_NAME, "bob");
  Type4(IDC_PASSWORD, "hunter22");
  for (int secret : {IDC_PASSWORD, IDC_PSK})
    EXPECT_NE(::GetWindowLongA(Item4(secret), GWL_STYLE) & ES_PASSWORD, 0) << secret << " shows no secret";
  Press4(IDC_STEP_NEXT);
  Press(5, IDC_STEP_BACK);
  Press(3, IDC_STEP_NEXT);
  EXPECT_EQ(Ui().Text(Item4(IDC_USER_NAME)), "bob");
  Press4(IDC_STEP_BACK);
  ASSERT_EQ(Shown(), std::vector<int>{3});
  Press(3, IDC_STEP_NEXT);
  EXPECT_EQ(Ui().Text(Item4(IDC_USER_NAME)), "bob");
  Press4(IDC_STEP_NEXT);
  Press(5, IDC_STEP_NEXT);
  Finish();
  EXPECT_EQ(Value("typed", "ID"), "bob");
  EXPECT_EQ(Value("typed", "TunnelPassword"), "hunter22");
}

// Edit and Finish without touching anything: every value as it was, the key and the certificate
// included; the list shows the profile's own certificate.
TEST_F(CredentialsTest, EditWithoutChangesKeepsAll) {
  Open(TwoCertScenario());
  for (bool tls : {false, true}) {
    const std::string name = tls ? "tls-kept" : "psk-kept";
    SCOPED_TRACE(name);
    New();
    WalkTo(3, name);
    ChooseWpa(tls ? AUTH_LIST_WPA : AUTH_LIST_WPA_PSK, 1, 1);
    if (tls) {
      Type4(IDC_USER_NAME, "alice");
      Ui().ChooseComboItem(Item4(IDC_USER_CERT), CertRow("alice"));
    } else {
      Type4(IDC_PSK, "kept pass phrase");
    }
    Press4(IDC_STEP_NEXT);
    Press(5, IDC_STEP_NEXT);
    Finish();
    const auto before = AllValues(name);

    Edit(name);
    Press(1, IDC_STEP_NEXT);
    Press(2, IDC_STEP_NEXT);
    Press(3, IDC_STEP_NEXT);
    ASSERT_TRUE(Step4Shown());
    if (tls) {
      EXPECT_EQ(Ui().ComboSelection(Item4(IDC_USER_CERT)), CertRow("alice"));
    }
    EXPECT_EQ(Ui().Enabled(Item4(IDC_PSK)), !tls);
    EXPECT_EQ(Ui().Enabled(Item4(IDC_USER_CERT)), tls);
    EXPECT_EQ(Ui().Enabled(Item4(IDC_PASSWORD)), false);
    Press4(IDC_STEP_NEXT);
    Press(5, IDC_STEP_NEXT);
    Finish();
    EXPECT_EQ(AllValues(name), before);
  }
}

// The list over the personal store: sorted rows that keep their own records, refilled at each show, a
// new profile given the first row's certificate without the list being opened; an empty or missing store
// gives no rows, refuses to go on without a certificate and leaves the stored one alone.
TEST_F(CredentialsTest, CertificateList) {
  Open(TwoCertScenario());
  New();
  WalkTo(3, "certs");
  ChooseWpa(AUTH_LIST_WPA, 0, 1);
  const auto rows = Ui().ComboItems(Item4(IDC_USER_CERT));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].rfind("aaron,Corp Root CA,", 0), 0u) << rows[0];
  EXPECT_EQ(rows[1].rfind("alice,Corp Root CA,", 0), 0u) << rows[1];
  EXPECT_EQ(rows[1].substr(rows[1].rfind(',')), ",Alice (corp)");
  EXPECT_EQ(Ui().ComboSelection(Item4(IDC_USER_CERT)), 0) << "a new profile takes the first row's certificate";
  const std::string aaron = HashOf("aaron");
  EXPECT_EQ(host_->m_Profile.Config.ClientCertLen, 20);
  Press4(IDC_STEP_BACK);
  Press(3, IDC_STEP_NEXT);
  EXPECT_EQ(Ui().ComboItems(Item4(IDC_USER_CERT)).size(), 2u) << "the records are read anew, not added again";
  EXPECT_EQ(GlobalSelectCertDlg.m_CertArray.GetSize(), 2);
  EXPECT_EQ(Ui().ComboSelection(Item4(IDC_USER_CERT)), 0);
  Type4(IDC_USER_NAME, "aaron");
  Press4(IDC_STEP_NEXT);
  Press(5, IDC_STEP_NEXT);
  Finish();
  EXPECT_EQ(Value("certs", "ClientCertData"), aaron);

  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing store" : "empty store");
    std::filesystem::remove_all(root_ / "certs" / "MY");
    if (!missing) std::filesystem::create_directories(root_ / "certs" / "MY");
    Edit("certs");
    Press(1, IDC_STEP_NEXT);
    Press(2, IDC_STEP_NEXT);
    Press(3, IDC_STEP_NEXT);
    EXPECT_TRUE(Ui().ComboItems(Item4(IDC_USER_CERT)).empty());
    Press4(IDC_STEP_NEXT);
    EXPECT_EQ(Balloon4(), "Must select a Certificate!");
    EXPECT_TRUE(Step4Shown());
    const HWND focus = Focus();
    EXPECT_TRUE(focus == Item4(IDC_USER_CERT) || ::IsChild(Item4(IDC_USER_CERT), focus));
    Press4(IDC_STEP_CANCEL);
    EXPECT_EQ(Value("certs", "ClientCertData"), aaron) << "kept while the store lacks it";
  }
}

// The older encryption page is made and filled on every run from the profile, and never shown.
TEST_F(CredentialsTest, HiddenEncryptionStepFilled) {
  Open();
  StoreProfile("wep1", {{"SSID", "wep1-net"}, {"AuthenType", "0"}, {"Encryption", "0"}, {"WEPKeyUse", "1"},
                        {"WEPKey1Type", "0"}, {"WEPKey1", "0102030405"}});
  Edit("wep1");
  HWND step = host_->m_EncryptStep.GetSafeHwnd();
  ASSERT_NE(step, nullptr);
  EXPECT_FALSE(Ui().Visible(step));
  const struct {
    int id;
    std::vector<std::string> items;
    int selected;
  } kLists[] = {
      {IDC_KEY_ENCRYPTION, {"Disable", "64 bits WEP", "128 bits WEP"}, 1},
      {IDC_AUTH_MODE, {"Open", "Shared"}, 0},
      {IDC_KEY_INPUT_METHOD, {"Hexnumeric", "Alphanumeric", "Passphrase"}, 0},
      {IDC_KEY_INDEX_LIST, {"( 1 )", "( 2 )", "( 3 )", "( 4 )"}, 0},
  };
  for (const auto& l : kLists) {
    EXPECT_EQ(Ui().ComboItems(Ui().Control(step, l.id)), l.items) << l.id;
    EXPECT_EQ(Ui().ComboSelection(Ui().Control(step, l.id)), l.selected) << l.id;
  }
  EXPECT_EQ(Ui().Text(Ui().Control(step, IDC_KEY_TEXT)), "0102030405");
  Press(1, IDC_STEP_NEXT);
  Press(2, IDC_STEP_NEXT);
  EXPECT_EQ(Shown(), std::vector<int>{3}) << "step 2 goes on to the Security page";
  EXPECT_FALSE(Ui().Visible(step));
}

}  // namespace
}  // namespace wizard_testing
