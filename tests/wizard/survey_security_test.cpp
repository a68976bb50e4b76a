// Connecting to protected networks from the site survey as a user does: the Security and credentials
// steps shown alone in the frame's place, the profile saved under the network's SSID after the question,
// and that profile activated (or nothing at all after a No); the survey key state; the steps' faces; and
// what a rebuilt list, a lost adapter or another network's values must not change.
#include <filesystem>
#include <string>
#include <vector>

#include "ConnectKeyDlg.h"
#include "MonitorDlg.h"
#include "MultiResCtrl.h"
#include "ProfileDlg.h"
#include "SelectCertDlg.h"
#include "SkinButton.h"
#include "SkinSiteSurveyDlg.h"
#include "SurveySteps.h"
#include "WizardState.h"
#include "engine_machine_rig.h"
#include "main_frame_fixture.h"
#include "sim/adapter/world.h"
#include "win32/paths.h"

namespace frame_testing {
namespace {

const char kDriverKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001";
const std::string kStation = std::string(kDriverKey) + "\\Profile\\Station";
const char kSavePrompt[] = "Do you wnat to add encryption mode pfofile?";

// The street machine with a WPA-None cell of peers beside the default networks.
std::string SecurityScenario() {
  std::string text = Replace(StreetScenario(), "noise_dbm = -92", "peers = -60\nnoise_dbm = -92");
  return text +
         "\n[ap.peers]\nssid = \"peers\"\nmode = adhoc\nbssid = 02-00-5E-10-00-07\nchannel = 4\nphy = b\n"
         "security = wpa-none\npsk = passphrase:\"peers pass phrase\"\n";
}

// A text value ("<none>" when missing) below HKEY_LOCAL_MACHINE.
std::string Text(const std::string& key, const char* name) { return engine_testing::StoredText(key, name); }
std::string Profile(const std::string& ssid, const char* name) { return Text(kStation + "\\" + ssid, name); }

class SurveySecurityTest : public MainFrameTest {
 protected:
  void Open(const std::string& scenario = SecurityScenario()) {
    MakeMachine(scenario);
    const std::filesystem::path skin = *zx::paths::ToHost(zx::paths::ProgramFolder()) / "res" / "English";
    std::filesystem::create_directories(skin);
    std::filesystem::copy(ZX_SKIN_FOLDER, skin,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    GlobalSurveySecurityStep.~CStep3Dlg();
    new (&GlobalSurveySecurityStep) CStep3Dlg(&GlobalProfileWizardDlg);
    GlobalSurveyCredentialsStep.~CStep4Dlg();
    new (&GlobalSurveyCredentialsStep) CStep4Dlg(&GlobalProfileWizardDlg);
    Renew(GlobalConnectKeyDlg);
    ProfileWizardMode = 0;
    StartProgram();
    for (int i = 0; i < 10 && Row("home") < 0; ++i) Ui().Advance(5000);
    ASSERT_GE(Row("home"), 0) << "the survey list was not filled";
  }
  HWND List() { return Ui().Control(GlobalSiteSurveyDlg.GetSafeHwnd(), IDC_SURVEY_LIST); }
  int Row(const std::string& ssid) {
    auto rows = Ui().ListRows(List());
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].texts[SURVEY_COLUMN_SSID] == ssid) return static_cast<int>(i);
    return -1;
  }
  void Connect(const std::string& ssid) {
    const int row = Row(ssid);
    ASSERT_GE(row, 0) << ssid;
    Ui().ChooseListRow(List(), row);
    Ui().ClickControl(GlobalSiteSurveyDlg.GetSafeHwnd(), IDC_SURVEY_CONNECT);
  }
  static HWND S3() { return GlobalSurveySecurityStep.GetSafeHwnd(); }
  static HWND S4() { return GlobalSurveyCredentialsStep.GetSafeHwnd(); }
  HWND Item(HWND step, int id) { return Ui().Control(step, id); }
  void Press(HWND step, int id) { Ui().ClickControl(step, id); }
  void Type(HWND step, int id, const std::string& text) {
    Ui().Click(Item(step, id));
    Ui().Key(VK_END);
    for (int i = 0; i < 70; ++i) Ui().Key(VK_BACK);
    Ui().Type(text);
  }
  void Choose(HWND step, int id, int index) { Ui().ChooseComboItem(Item(step, id), index); }
  bool Shown(HWND window) { return window && Ui().Visible(window); }
  // Security on, the authentication entry, and for WPA the cipher and EAP type.
  void Secure(int auth, int cipher = 0, int eap = 0) {
    if (Ui().Checked(Item(S3(), IDC_SECURITY)) != BST_CHECKED) Press(S3(), IDC_SECURITY);
    Choose(S3(), IDC_AUTH_MODE, auth);
    if (auth >= AUTH_LIST_WPA) Choose(S3(), IDC_WPA_CIPHER, cipher);
    if (auth == AUTH_LIST_WPA) Choose(S3(), IDC_EAP_TYPE, eap);
  }
  void AnswerSave(int answer) {
    auto box = Ui().MessageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, kSavePrompt);
    Ui().AnswerBox(answer);
  }
  // The bitmap a skinned button of a step carries.
  static HBITMAP Face(CWnd& step, int id) {
    auto* button = dynamic_cast<CSkinButton*>(step.GetDlgItem(id));
    return button ? button->GetStrip() : nullptr;
  }
  static HBITMAP Skin(int index) { return g_MultiResCtrl.GetBitmap(index); }
  bool LinkUpOn(const std::string& ssid) {
    for (int i = 0; i < 12; ++i) {
      auto card = World().Snapshot("card");
      if (card.link == sim::adapter::LinkState::kConnected && card.bss_ssid == ssid) return true;
      Ui().Advance(1000);
    }
    return false;
  }
};

// Each kind of protected network: the steps filled, Finish, Yes; the profile under the SSID with what the
// steps chose, named the active profile, and the adapter on that network only with the right secret.
TEST_F(SurveySecurityTest, ProtectedNetworksSavedAndJoined) {
  struct Case {
    const char* what;
    const char* ssid;
    int auth, cipher, eap;
    std::string wep_key, user, password, psk;
    bool connects;
    std::vector<std::pair<const char*, std::string>> values;
  };
  const Case kCases[] = {
      {"WEP", "cafe", AUTH_LIST_OPEN, 0, 0, "0A1B2C3D4E", "", "", "", true,
       {{"AuthenType", "0"}, {"Encryption", "0"}, {"WEPKey1", "0A1B2C3D4E"}, {"KeyLength", "64 bits"},
        {"Channel", "6"}}},
      {"WPA-PSK", "home", AUTH_LIST_WPA_PSK, 0, 0, "", "", "", "correct horse battery", true,
       {{"AuthenType", "4"}, {"Encryption", "4"}, {"WPAPSK", "correct horse battery"}, {"NetworkType", "1"},
        {"Channel", "11"}}},
      {"WPA-PSK, wrong key", "home", AUTH_LIST_WPA_PSK, 0, 0, "", "", "", "wrong horse battery", false, {}},
      {"WPA-None, a cell of peers", "peers", AUTH_LIST_WPA_PSK, 0, 0, "", "", "", "peers pass phrase", true,
       {{"AuthenType", "5"}, {"Encryption", "4"}, {"WPAPSK", "peers pass phrase"}, {"NetworkType", "0"},
        {"Channel", "4"}}},
      {"WPA, PEAP", "corp", AUTH_LIST_WPA, 0, 0, "", "alice", "s3cret", "", true,
       {{"AuthenType", "3"}, {"Encryption", "4"}, {"Use8021X", "1"}, {"ID", "alice"}, {"TunnelPassword", "s3cret"}}},
      {"WPA, PEAP, wrong password", "corp", AUTH_LIST_WPA, 0, 0, "", "alice", "wrong", "", false, {}},
      {"WPA, TLS", "corp", AUTH_LIST_WPA, 0, 1, "", "alice", "", "", true,
       {{"AuthenProtocol", "1"}, {"UseClientCert", "1"}, {"ClientCertLen", "20"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Open();
    Connect(c.ssid);
    ASSERT_TRUE(Shown(S3()));
    EXPECT_FALSE(Shown(GlobalSiteSurveyDlg.GetSafeHwnd()));
    EXPECT_EQ(ProfileWizardMode, 1);
    Secure(c.auth, c.cipher, c.eap);
    if (!c.wep_key.empty()) Type(S3(), IDC_NETWORK_KEY, c.wep_key);
    Press(S3(), IDC_STEP_NEXT);
    if (c.auth >= AUTH_LIST_WPA) {
      ASSERT_TRUE(Shown(S4()));
      if (!c.psk.empty()) Type(S4(), IDC_PSK, c.psk);
      if (!c.user.empty()) Type(S4(), IDC_USER_NAME, c.user);
      if (!c.password.empty()) Type(S4(), IDC_PASSWORD, c.password);
      if (c.eap == 1) Ui().ChooseComboItem(Item(S4(), IDC_USER_CERT), 0);
      Press(S4(), IDC_STEP_NEXT);
    }
    AnswerSave(IDYES);
    EXPECT_FALSE(Ui().MessageBox().has_value());
    EXPECT_EQ(ProfileWizardMode, 0);
    EXPECT_TRUE(Shown(GlobalSiteSurveyDlg.GetSafeHwnd()));
    EXPECT_FALSE(Shown(S3()));
    EXPECT_FALSE(Shown(S4()));
    EXPECT_EQ(Profile(c.ssid, "SSID"), c.ssid);
    for (const auto& [name, value] : c.values) EXPECT_EQ(Profile(c.ssid, name), value) << name;
    EXPECT_EQ(Text(kDriverKey, "CurProfile"), c.ssid);
    EXPECT_EQ(LinkUpOn(c.ssid), c.connects);
    driver_.reset();
  }
}

// No to the question joins the chosen network with what was entered all the same, stores no profile and
// names none active.
TEST_F(SurveySecurityTest, NoJoinsWithoutAProfile) {
  Open();
  Connect("home");
  Secure(AUTH_LIST_WPA_PSK);
  Press(S3(), IDC_STEP_NEXT);
  Type(S4(), IDC_PSK, "correct horse battery");
  Press(S4(), IDC_STEP_NEXT);
  AnswerSave(IDNO);
  EXPECT_EQ(ProfileWizardMode, 0);
  EXPECT_TRUE(Shown(GlobalSiteSurveyDlg.GetSafeHwnd()));
  EXPECT_TRUE(LinkUpOn("home"));
  EXPECT_EQ(Profile("home", "SSID"), "<none>") << "no profile stored";
  EXPECT_EQ(Text(kDriverKey, "CurProfile"), "<none>");
  EXPECT_EQ(GlobalProfileDlg.FindActiveRow(), -1);
}

// A network without a profile starts from what its row shows, never from the choices made for another
// network; Next stores what the step shows, the 802.1X flag of WPA included.
TEST_F(SurveySecurityTest, StartsFromTheRowsOwnSecurity) {
  Open();
  Connect("home");
  Secure(AUTH_LIST_WPA, 1, 1);  // AES and TLS, on a network that is neither
  Press(S3(), IDC_STEP_BACK);
  const struct {
    const char* ssid;
    int auth;
    int cipher;  // the WPA cipher list's entry, -1 for a WEP row
  } kCases[] = {{"cafe", AUTH_LIST_OPEN, -1}, {"home", AUTH_LIST_WPA_PSK, 0}, {"corp", AUTH_LIST_WPA, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ssid);
    Connect(c.ssid);
    ASSERT_TRUE(Shown(S3()));
    EXPECT_EQ(Ui().Checked(Item(S3(), IDC_SECURITY)), BST_CHECKED);
    EXPECT_EQ(Ui().ComboSelection(Item(S3(), IDC_AUTH_MODE)), c.auth);
    if (c.cipher >= 0) {
      EXPECT_EQ(Ui().ComboSelection(Item(S3(), IDC_WPA_CIPHER)), c.cipher);
    }
    if (c.auth == AUTH_LIST_WPA) {
      EXPECT_EQ(Ui().ComboSelection(Item(S3(), IDC_EAP_TYPE)), 0) << "PEAP";
    }
    EXPECT_EQ(Ui().Text(Item(S3(), IDC_NETWORK_KEY)), "");
    Press(S3(), IDC_STEP_BACK);
  }
  // WPA as the row gave it, Next untouched: the profile needs 802.1X.
  Connect("corp");
  Press(S3(), IDC_STEP_NEXT);
  ASSERT_TRUE(Shown(S4()));
  Type(S4(), IDC_USER_NAME, "alice");
  Type(S4(), IDC_PASSWORD, "s3cret");
  Press(S4(), IDC_STEP_NEXT);
  AnswerSave(IDYES);
  EXPECT_EQ(Profile("corp", "AuthenType"), "3");
  EXPECT_EQ(Profile("corp", "Use8021X"), "1");
  EXPECT_TRUE(LinkUpOn("corp"));
}

// A save that fails (a hidden network's typed name that cannot name a key) says so and activates nothing.
TEST_F(SurveySecurityTest, FailedSaveSaysSoAndActivatesNothing) {
  Open();
  Ui().ChooseListRow(List(), [&] {
    auto rows = Ui().ListRows(List());
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].texts[SURVEY_COLUMN_BSSID] == "00-11-22-33-44-88") return static_cast<int>(i);
    return -1;
  }());
  Ui().ClickControl(GlobalSiteSurveyDlg.GetSafeHwnd(), IDC_SURVEY_CONNECT);
  HWND prompt = Ui().FindWindow(" ");
  ASSERT_NE(prompt, nullptr);
  Ui().Click(Ui().Control(prompt, IDC_HIDDEN_SSID));
  Ui().Type("att\\ic");
  Ui().ClickControl(prompt, IDOK);
  ASSERT_TRUE(Shown(S3()));
  Secure(AUTH_LIST_OPEN);
  Type(S3(), IDC_NETWORK_KEY, "0102030405");
  const size_t from = LogSize();
  Press(S3(), IDC_STEP_NEXT);
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "The profile could not be saved.");
  Ui().AnswerBox(IDOK);
  for (const auto& r : Requests(from))
    EXPECT_FALSE(r.kind == "S" && (r.name == "OID_802_11_SSID" || r.name == "OID_802_11_BSSID")) << r.name;
  EXPECT_EQ(ProfileWizardMode, 0);
  EXPECT_TRUE(Shown(GlobalSiteSurveyDlg.GetSafeHwnd()));
}

// What Connect records for each kind of protected network; the WEP keys stay empty.
TEST_F(SurveySecurityTest, KeyState) {
  Open();
  const struct {
    const char* ssid;
    int auth, infrastructure;
  } kCases[] = {{"cafe", 0, 1}, {"home", 4, 1}, {"corp", 3, 1}, {"peers", SURVEY_AUTH_WPA_NONE, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ssid);
    Connect(c.ssid);
    ASSERT_TRUE(Shown(S3()));
    EXPECT_EQ(GlobalConnectKeyDlg.m_nAuthMode, c.auth);
    EXPECT_EQ(GlobalConnectKeyDlg.m_nEncryption, 1);
    EXPECT_EQ(GlobalConnectKeyDlg.m_nInfrastructure, c.infrastructure);
    for (int slot = 0; slot < SURVEY_KEY_SLOTS; ++slot) EXPECT_EQ(GlobalConnectKeyDlg.m_KeyLengths[slot], 0);
    EXPECT_EQ(GlobalConnectKeyDlg.m_nDefaultKeyIndex, 0);
    Press(S3(), IDC_STEP_BACK);  // the survey's Cancel
    EXPECT_TRUE(Shown(GlobalSiteSurveyDlg.GetSafeHwnd()));
    EXPECT_EQ(ProfileWizardMode, 0);
  }
}

// The steps' survey faces: Cancel hidden, Back as Cancel, Next as Finish unless WPA goes on to the
// credentials (on a show the row's cipher decides); the credentials' Next as Finish. Pictures of both
// steps in the monitor window are written to <build>/wizard-shots/ for a person; what they show is not
// judged here.
TEST_F(SurveySecurityTest, SurveyFacesAndPicturesWritten) {
  Open();
  ASSERT_NE(Skin(SKIN_BTN_NEXT), Skin(SKIN_BTN_FINISH));
  ASSERT_NE(Skin(SKIN_BTN_BACK), Skin(SKIN_BTN_CANCEL));
  const std::filesystem::path shots = ZX_WIZARD_SHOTS;
  std::filesystem::create_directories(shots);
  std::string error;
  Connect("cafe");
  ASSERT_TRUE(Shown(S3()));
  EXPECT_FALSE(Ui().Visible(Item(S3(), IDC_STEP_CANCEL)));
  EXPECT_EQ(Face(GlobalSurveySecurityStep, IDC_STEP_BACK), Skin(SKIN_BTN_CANCEL));
  EXPECT_EQ(Face(GlobalSurveySecurityStep, IDC_STEP_NEXT), Skin(SKIN_BTN_FINISH)) << "security off";
  Secure(AUTH_LIST_WPA_PSK);
  EXPECT_EQ(Face(GlobalSurveySecurityStep, IDC_STEP_NEXT), Skin(SKIN_BTN_NEXT)) << "WPA-PSK goes on";
  Secure(AUTH_LIST_SHARED);
  EXPECT_EQ(Face(GlobalSurveySecurityStep, IDC_STEP_NEXT), Skin(SKIN_BTN_FINISH));
  Secure(AUTH_LIST_WPA_PSK);
  Press(S3(), IDC_STEP_BACK);

  Connect("home");  // the row's WPA-PSK and TKIP: Next goes on
  EXPECT_EQ(Face(GlobalSurveySecurityStep, IDC_STEP_NEXT), Skin(SKIN_BTN_NEXT));
  EXPECT_TRUE(Ui().WindowShot(GlobalMonitorDlg.GetSafeHwnd(), shots / "survey_step3.png", &error)) << error;
  Press(S3(), IDC_STEP_NEXT);
  ASSERT_TRUE(Shown(S4()));
  Type(S4(), IDC_PSK, "correct horse battery");
  EXPECT_TRUE(Ui().WindowShot(GlobalMonitorDlg.GetSafeHwnd(), shots / "survey_step4.png", &error)) << error;
  EXPECT_EQ(Face(GlobalSurveyCredentialsStep, IDC_STEP_NEXT), Skin(SKIN_BTN_FINISH));
  EXPECT_TRUE(Ui().Enabled(Item(S4(), IDC_PSK)));
  EXPECT_FALSE(Ui().Enabled(Item(S4(), IDC_USER_NAME)));
  Press(S4(), IDC_STEP_BACK);
  EXPECT_TRUE(Shown(S3()));
  Press(S3(), IDC_STEP_BACK);
  EXPECT_EQ(ProfileWizardMode, 0);
}

// The list rebuilt by the watch while the steps are up (row 0 focused again) changes nothing of what is
// saved and activated: the chosen network's SSID and channel.
TEST_F(SurveySecurityTest, WatchTickChangesNothing) {
  Open();
  ASSERT_NE(Row("home"), 0) << "the scenario must not list the network first";
  Connect("home");
  Secure(AUTH_LIST_WPA_PSK);
  Press(S3(), IDC_STEP_NEXT);
  Type(S4(), IDC_PSK, "correct horse battery");
  Ui().RunOnProgram([] { GlobalSiteSurveyDlg.FillList(); });
  Ui().Advance(20000);
  Press(S4(), IDC_STEP_NEXT);
  AnswerSave(IDYES);
  EXPECT_EQ(Profile("home", "Channel"), "11");
  EXPECT_EQ(Text(kDriverKey, "CurProfile"), "home");
  EXPECT_TRUE(LinkUpOn("home"));
}

// A network without a profile starts with empty edits, not the last network's key nor the adapter's
// active secrets; one with a profile starts from it.
TEST_F(SurveySecurityTest, EditsStartFromTheNetworksOwnProfile) {
  Open(Replace(SecurityScenario(), "[adapter.card.registry]\n",
               "[adapter.card.registry]\nWPAPSK = active-secret-psk\nID = active-user\n"));
  Connect("home");
  Secure(AUTH_LIST_WPA_PSK);
  Press(S3(), IDC_STEP_NEXT);
  EXPECT_EQ(Ui().Text(Item(S4(), IDC_PSK)), "");
  EXPECT_EQ(Ui().Text(Item(S4(), IDC_USER_NAME)), "");
  Type(S4(), IDC_PSK, "correct horse battery");
  Press(S4(), IDC_STEP_NEXT);
  AnswerSave(IDYES);

  Connect("cafe");
  Secure(AUTH_LIST_OPEN);
  EXPECT_EQ(Ui().Text(Item(S3(), IDC_NETWORK_KEY)), "") << "the last network's key is not offered";
  Press(S3(), IDC_STEP_BACK);

  Connect("home");
  EXPECT_EQ(Ui().Checked(Item(S3(), IDC_SECURITY)), BST_CHECKED);
  EXPECT_EQ(Ui().ComboSelection(Item(S3(), IDC_AUTH_MODE)), AUTH_LIST_WPA_PSK);
  Press(S3(), IDC_STEP_NEXT);
  EXPECT_EQ(Ui().Text(Item(S4(), IDC_PSK)), "correct horse battery");
}

// The adapter lost while the steps are up ends their path; the profile frame's Connect then activates
// its own row again, and the shared certificate records do not pile up over unplug and replug.
TEST_F(SurveySecurityTest, AdapterLostEndsTheMode) {
  Open();
  Connect("corp");
  Secure(AUTH_LIST_WPA, 0, 1);
  Press(S3(), IDC_STEP_NEXT);
  const INT_PTR certs = GlobalSelectCertDlg.m_CertArray.GetSize();
  EXPECT_EQ(certs, 1);
  sim::adapter::world::Unplug(World(), "card");
  Ui().Advance(2000);
  ASSERT_EQ(GlobalMonitorDlg.GetSafeHwnd(), nullptr);
  EXPECT_EQ(ProfileWizardMode, 0);
  sim::adapter::world::Replug(World(), "card");
  Ui().Advance(2000);
  Ui().TrayDoubleClick(TRAY_ICON_ID);
  ASSERT_NE(GlobalMonitorDlg.GetSafeHwnd(), nullptr);
  for (int i = 0; i < 10 && Row("corp") < 0; ++i) Ui().Advance(5000);
  Connect("corp");
  ASSERT_TRUE(Shown(S3()));
  Secure(AUTH_LIST_WPA, 0, 1);
  Press(S3(), IDC_STEP_NEXT);
  ASSERT_TRUE(Shown(S4()));
  EXPECT_EQ(GlobalSelectCertDlg.m_CertArray.GetSize(), certs);
}

}  // namespace
}  // namespace frame_testing
