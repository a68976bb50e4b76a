// The wizard host's profile store: saving from the site survey with the user's answers, loads that start
// from the defaults, names that cannot be keys, and the rights of a user who is no administrator.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <random>

#include "ProfileWizardDlg.h"
#include "WizardState.h"
#include "engine_machine_rig.h"
#include "main_frame_fixture.h"
#include "station_profile_fields.h"

namespace frame_testing {
namespace {

using engine_testing::kDriverKey;
using profile_testing::Differences;
using profile_testing::OutOfDomain;

const std::string kStationKey = std::string(kDriverKey) + "\\Profile\\Station";

std::optional<std::string> Stored(const std::string& key, const char* name) {
  auto value = engine_testing::ReadValue(key, name);
  if (!value) return std::nullopt;
  std::string text = value->Text();
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}
std::optional<std::string> ProfileValue(const std::string& profile, const char* name) {
  return Stored(kStationKey + "\\" + profile, name);
}
std::vector<std::string> Profiles() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kStationKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  char name[256];
  for (DWORD i = 0; RegEnumKeyA(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) names.push_back(name);
  RegCloseKey(key);
  return names;
}

SurveyRowTexts Row(const char* ssid, const char* encryption, const char* authentication,
                   const char* networkType = "Infrastructure") {
  SurveyRowTexts row;
  row.SSID = ssid;
  row.Channel = "6";
  row.Encryption = encryption;
  row.Authentication = authentication;
  row.NetworkType = networkType;
  return row;
}

// What an earlier wizard run leaves in the host: something in every group of fields.
void FillFromEarlierRun(StationProfile& p) {
  p.ProfileName = "earlier";
  p.SSID = "earlier-net";
  p.TransRate = 4;
  p.LeapUserName = "leap-user";
  p.WPAPSK = "earlier-psk-secret";
  p.PassPhraseKeyUse = 1;
  p.PassPhraseKey = "earlier-phrase";
  p.KeyLength = "WPA";
  p.WEPKeyType[0] = 1;
  p.AsciiKey[0] = "abcde";
  p.Config.ID = "someone";
  p.Config.ClientCertLen = 20;
  p.Config.ClientCertData[0] = 0x42;
  p.DHCPStatus = 0;
  p.IPAddress = "10.0.0.9";
  p.IPSetting = 1;
}

class ProfileStoreTest : public MainFrameTest {
 protected:
  void SetUp() override {
    MainFrameTest::SetUp();
    MakeMachine(Scenario());
    DriverKeyPath = kDriverKey;
    ProfileWizardMode = 0;
    SurveyAddProfileMode = 0;
    SecurityAuthIndex = 0;
    WpaCipher = 0;
  }
  virtual std::string Scenario() const { return StreetScenario(); }

  // Runs the host's save on the program thread, which stops at the first message box (or returns).
  void StartSave(CProfileWizardDlg& host) {
    static std::uint64_t start_ms = 1000000;
    start_ms += 100000000;
    driver_.emplace(start_ms);
    started_at_ = GetTickCount64();
    driver_->Start([this, &host] {
      const BOOL saved = host.SaveProfile();
      returned_at_ = GetTickCount64();
      return saved;
    });
  }
  // The box that is up, checked against the caption, text and buttons every question of the store has.
  void ExpectQuestion(const std::string& text) {
    auto box = Ui().MessageBox();
    ASSERT_TRUE(box.has_value()) << "no box asking '" << text << "'";
    EXPECT_EQ(box->caption, "Add Profile");
    EXPECT_EQ(box->text, text);
    EXPECT_EQ(box->flags, UINT(MB_YESNO | MB_ICONQUESTION));
  }
  std::optional<int> Result() { return Ui().ExitCode(); }

  std::uint64_t started_at_ = 0;
  std::uint64_t returned_at_ = 0;
};

TEST_F(ProfileStoreTest, OpenRowYes) {
  CProfileWizardDlg host;
  FillFromEarlierRun(host.m_Profile);
  host.SetSurveyRow(Row("street-free", "None", "Unknown"));
  SurveyAddProfileMode = 1;
  StartSave(host);
  ExpectQuestion("Do you wnat to add pfofile?");
  EXPECT_EQ(Stored(kDriverKey, "CurProfile"), std::nullopt);
  Ui().AnswerBox(IDYES);
  EXPECT_EQ(Result(), TRUE);
  EXPECT_EQ(SurveyAddProfileMode, 0);
  EXPECT_GE(returned_at_ - started_at_, 1000u);  // the old key's deletion settles first
  EXPECT_EQ(Stored(kDriverKey, "CurProfile"), "street-free");
  // The row's network over the defaults: nothing of the earlier run.
  StationProfile expected = DefaultStationProfile();
  expected.ProfileName = expected.SSID = "street-free";
  expected.Channel = "6";
  expected.RtsThresh = expected.FragThresh = 2312;  // a disabled threshold loads at the largest one
  CProfileWizardDlg loader;
  loader.m_Profile.ProfileName = "street-free";
  ASSERT_TRUE(loader.LoadProfile());
  EXPECT_EQ(Differences(expected, loader.m_Profile), "");
  EXPECT_EQ(ProfileValue("street-free", "WPAPSK"), "");
  EXPECT_EQ(ProfileValue("street-free", "KeyLength"), "Disabled");
}

TEST_F(ProfileStoreTest, OpenRowNo) {
  CProfileWizardDlg host;
  FillFromEarlierRun(host.m_Profile);
  host.SetSurveyRow(Row("cafe", "None", "Unknown", "Ad hoc"));
  SurveyAddProfileMode = 1;
  StartSave(host);
  ExpectQuestion("Do you wnat to add pfofile?");
  Ui().AnswerBox(IDNO);
  EXPECT_EQ(Result(), FALSE);
  EXPECT_EQ(SurveyAddProfileMode, 0);
  EXPECT_EQ(Stored(kDriverKey, "CurProfile"), "cafe");
  EXPECT_EQ(Profiles(), std::vector<std::string>{});

  // The wizard's next Finish saves its own profile under its own name, without a question.
  host.m_Profile.ProfileName = "mine";
  StartSave(host);
  EXPECT_FALSE(Ui().MessageBox().has_value());
  EXPECT_EQ(Result(), TRUE);
  EXPECT_EQ(Profiles(), std::vector<std::string>{"mine"});
  EXPECT_EQ(ProfileValue("mine", "NetworkType"), "0");  // the row's network type stayed in the fields
}

TEST_F(ProfileStoreTest, ExistingProfileAsked) {
  struct Case {
    int answer;
    int result;
    bool stale_kept;
  };
  for (const Case& c : {Case{IDNO, FALSE, true}, Case{IDYES, TRUE, false}}) {
    SCOPED_TRACE(c.answer == IDYES ? "Yes" : "No");
    zx::registry::Batch()
        .DeleteKey("HKEY_LOCAL_MACHINE\\" + kStationKey)
        .SetText("HKEY_LOCAL_MACHINE\\" + kStationKey + "\\home", "Stale", "x")
        .SetText("HKEY_LOCAL_MACHINE\\" + kStationKey + "\\home", "WPAPSK", "kept-secret")
        .Commit();
    CProfileWizardDlg host;
    host.SetSurveyRow(Row("home", "None", "Unknown"));
    SurveyAddProfileMode = 1;
    StartSave(host);
    ExpectQuestion("Do you wnat to add pfofile?");
    Ui().AnswerBox(IDYES);
    ExpectQuestion("A profile named home already exists. Replace it?");
    Ui().AnswerBox(c.answer);
    EXPECT_EQ(Result(), c.result);
    EXPECT_EQ(ProfileValue("home", "Stale").has_value(), c.stale_kept);
    EXPECT_EQ(ProfileValue("home", "WPAPSK"), c.stale_kept ? "kept-secret" : "");
    EXPECT_EQ(Stored(kDriverKey, "CurProfile"), "home");
  }
}

TEST_F(ProfileStoreTest, NamesThatAreNoKeys) {
  for (const char* name : {"", "a\\b", "\\"}) {
    SCOPED_TRACE(std::string("'") + name + "'");
    for (int mode : {0, 1, 2}) {  // the wizard's own name, the open-network row, the Security path's row
      CProfileWizardDlg host;
      host.m_Profile.ProfileName = name;
      host.SetSurveyRow(Row(name, "None", "Unknown"));
      SurveyAddProfileMode = mode == 1;
      ProfileWizardMode = mode == 2;
      StartSave(host);
      EXPECT_FALSE(Ui().MessageBox().has_value());
      EXPECT_EQ(Result(), FALSE);
      EXPECT_EQ(SurveyAddProfileMode, 0);
    }
  }
  EXPECT_EQ(Stored(kDriverKey, "CurProfile"), std::nullopt);
  EXPECT_EQ(Profiles(), std::vector<std::string>{});
  EXPECT_TRUE(engine_testing::ReadValues(kStationKey).empty());
}

TEST_F(ProfileStoreTest, SecurityPath) {
  struct Case {
    int answer;
    int result;
  };
  for (const Case& c : {Case{IDNO, FALSE}, Case{IDYES, TRUE}}) {
    SCOPED_TRACE(c.answer == IDYES ? "Yes" : "No");
    CProfileWizardDlg host;
    // What the Security and credentials steps stored for a WPA-PSK network with AES.
    host.m_Profile = DefaultStationProfile();
    host.m_Profile.ProfileName = "other";
    host.m_Profile.AuthenType = PROFILE_AUTH_WPA_PSK;
    host.m_Profile.WPAPSK = "survey-psk-secret";
    host.m_Profile.TransRate = 5;
    SecurityAuthIndex = SECURITY_AUTH_WPA_PSK;
    WpaCipher = 1;
    ProfileWizardMode = 1;
    host.SetSurveyRow(Row("corp", "AES-CCMP", "WPA-PSK"));
    StartSave(host);
    ExpectQuestion("Do you wnat to add encryption mode pfofile?");
    Ui().AnswerBox(c.answer);
    EXPECT_EQ(Result(), c.result);
    EXPECT_EQ(Stored(kDriverKey, "CurProfile"), std::nullopt);
    if (c.answer == IDNO) {
      EXPECT_EQ(Profiles(), std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(Profiles(), std::vector<std::string>{"corp"});
    const std::pair<const char*, const char*> values[] = {
        {"SSID", "corp"},      {"Channel", "6"},    {"NetworkType", "1"}, {"TransRate", "0"},
        {"AuthenType", "4"},   {"Encryption", "6"}, {"WPAPSK", "survey-psk-secret"}};
    for (const auto& [name, text] : values) EXPECT_EQ(ProfileValue("corp", name), text) << name;
  }
}

// Random profiles in every field's domain, and random texts in every value.
class ProfileRandom {
 public:
  explicit ProfileRandom(unsigned seed) : random_(seed) {}
  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::string Chars(int length, const char* alphabet) {
    std::string s;
    const int n = static_cast<int>(std::strlen(alphabet));
    for (int i = 0; i < length; ++i) s += alphabet[Int(0, n - 1)];
    return s;
  }
  std::string Name() { return Chars(Int(0, 20), "abcdefghijklmnopqrstuvwxyz0123456789 -_!"); }

  StationProfile Profile() {
    StationProfile p = DefaultStationProfile();
    p.SSID = Name().c_str();
    p.TransRate = Int(0, 12);
    p.Channel.Format("%d", Int(1, 14));
    p.NetworkType = Int(0, 1);
    p.Preamble = Int(0, 1);
    p.PSMode = Int(0, 1);
    p.TXPower = Int(0, 5);
    p.RtsEnabled = Int(0, 1);
    p.RtsThresh = p.RtsEnabled ? Int(0, 2312) : 2347;
    p.FragEnabled = Int(0, 1);
    p.FragThresh = p.FragEnabled ? Int(256, 2312) : 2346;
    const int auths[] = {0, 1, 3, 4, 5};
    p.AuthenType = auths[Int(0, 4)];
    p.Encryption = Int(0, 1);
    p.LeapEnabled = Int(0, 1);
    p.LeapUserName = Name().c_str();
    p.WPAPSK = Chars(Int(8, 63), "abcXYZ019 ").c_str();
    p.WEPKeyIndex = Int(0, 3);
    for (int i = 0; i < STATION_PROFILE_WEP_KEYS; ++i) {
      p.WEPKeyType[i] = Int(0, 1);
      const int length = Int(0, 2) * 4 + 1;  // 1 (none), 5 or 9 (13)
      if (length == 1) continue;
      if (p.WEPKeyType[i])
        p.AsciiKey[i] = Chars(length == 5 ? 5 : 13, "!~azAZ09 ").c_str();
      else
        p.HexKey[i] = Chars(length == 5 ? 10 : 26, "0123456789abcdefABCDEF").c_str();
    }
    p.Use8021X = Int(0, 1);
    p.Config.AuthenProtocol = Int(0, 3);
    p.Config.TunnelProtocol = Int(0, 6);
    p.Config.ID = Name().c_str();
    p.Config.TunnelPassword = Name().c_str();
    p.Config.UseClientCert = Int(0, 1);
    p.Config.ClientCertLen = Int(0, 1) * 20;
    for (int i = 0; i < p.Config.ClientCertLen; ++i) p.Config.ClientCertData[i] = BYTE(Int(0, 255));
    p.Config.NameRule = Int(0, 1);
    p.IPSetting = Int(0, 1);
    p.DHCPStatus = Int(0, 1);
    p.IPAddress = Int(0, 1) ? "192.168.1.20" : "";
    return p;
  }

  // A text for any value: numbers in and out of range, hex and other texts of many lengths.
  std::string AnyText() {
    switch (Int(0, 4)) {
      case 0: return std::to_string(Int(-10, 10));
      case 1: return std::to_string(Int(-100000, 100000));
      case 2: return Chars(Int(0, 2) * 16 + Int(9, 11), "0123456789abcdefG");
      case 3: return Chars(Int(120, 130), "x");
      default: return Name();
    }
  }

 private:
  std::mt19937 random_;
};

const char* const kValueNames[] = {
    "SSID",          "TransRate",     "Channel",      "NetworkType",    "PreambleType",  "ACPowerCam",
    "PSMode",        "TXPower",       "RtsThresh",    "FragThresh",     "AuthenType",    "Encryption",
    "LeapEnabled",   "LeapUserName",  "WPAPSK",       "PassPhraseKeyUse", "WEPKeyUse",   "WEPKey1Type",
    "WEPKey2Type",   "WEPKey1",       "WEPKey2",      "Use8021X",       "AuthenProtocol", "TunnelProtocol",
    "UseClientCert", "ClientCertLen", "ClientCertData", "ServerCertLen", "ServerCertData", "NameRule",
    "IPSetting",     "DHCPStatus"};

std::vector<std::string> Texts(const std::vector<engine_testing::RegValue>& values) {
  std::vector<std::string> texts;
  for (const auto& v : values) texts.push_back(v.name + "=" + v.Text());
  return texts;
}

StationProfile Loaded(const char* name) {
  CProfileWizardDlg host;
  host.m_Profile.ProfileName = name;
  EXPECT_TRUE(host.LoadProfile());
  return host.m_Profile;
}

void Save(const StationProfile& profile, const char* name) {
  CProfileWizardDlg host;
  host.m_Profile = profile;
  host.m_Profile.ProfileName = name;
  EXPECT_TRUE(host.SaveProfile());
}

TEST_F(ProfileStoreTest, SaveLoadProperties) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ProfileRandom random(seed);
    if (seed % 2) {
      Save(random.Profile(), "p");
    } else {  // a key of random texts, as anyone with the rights may leave it
      zx::registry::Batch batch;
      batch.DeleteKey("HKEY_LOCAL_MACHINE\\" + kStationKey + "\\p");
      for (const char* name : kValueNames)
        if (random.Int(0, 3)) batch.SetText("HKEY_LOCAL_MACHINE\\" + kStationKey + "\\p", name, random.AnyText());
      batch.Commit();
    }
    // After one load and save, further rounds change neither the key nor the fields.
    const StationProfile first = Loaded("p");
    EXPECT_EQ(OutOfDomain(first), std::vector<std::string>{});
    Save(first, "p");
    const auto saved = engine_testing::ReadValues(kStationKey + "\\p");
    const StationProfile second = Loaded("p");
    EXPECT_EQ(OutOfDomain(second), std::vector<std::string>{});
    Save(second, "p");
    EXPECT_EQ(Texts(engine_testing::ReadValues(kStationKey + "\\p")), Texts(saved));
    EXPECT_EQ(Differences(second, Loaded("p")), "");
  }
}

TEST_F(ProfileStoreTest, LoadAfterOtherProfile) {
  ProfileRandom random(7);
  Save(random.Profile(), "full");
  zx::registry::Batch().SetText("HKEY_LOCAL_MACHINE\\" + kStationKey + "\\sparse", "SSID", "sparse-net").Commit();
  CProfileWizardDlg host;
  host.m_Profile.ProfileName = "full";
  ASSERT_TRUE(host.LoadProfile());
  host.m_Profile.ProfileName = "sparse";
  ASSERT_TRUE(host.LoadProfile());
  EXPECT_EQ(Differences(Loaded("sparse"), host.m_Profile), "");
  // A key that cannot be opened leaves the fields as they are.
  const StationProfile before = host.m_Profile;
  host.m_Profile.ProfileName = "missing";
  EXPECT_FALSE(host.LoadProfile());
  host.m_Profile.ProfileName = "sparse";
  EXPECT_EQ(Differences(before, host.m_Profile), "");
}

TEST_F(ProfileStoreTest, ResetGivesNewProfileDefaults) {
  CProfileWizardDlg host;
  FillFromEarlierRun(host.m_Profile);
  host.m_Profile.NetworkType = 0;
  host.m_Profile.AuthenType = PROFILE_AUTH_SHARED;
  host.m_Profile.Encryption = 1;
  host.m_Profile.SecurityIndex = 1;
  host.ResetProfile();
  StationProfile expected = DefaultStationProfile();  // the start's choices stay
  expected.NetworkType = 0;
  expected.AuthenType = PROFILE_AUTH_SHARED;
  expected.Encryption = 1;
  expected.SecurityIndex = 1;
  EXPECT_EQ(Differences(expected, host.m_Profile), "");
}

// zxsim's output on this test's machine.
std::string Zxsim(const std::filesystem::path& machine, const std::string& args) {
  std::string command = "ZX_MACHINE='" + machine.string() + "' '" ZX_ZXSIM "' " + args + " 2>&1";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

TEST_F(ProfileStoreTest, SecretsStayInTheRegistry) {
  CProfileWizardDlg host;
  StationProfile& p = host.m_Profile;
  p = DefaultStationProfile();
  p.ProfileName = "vault";
  p.WPAPSK = "psk-secret-1";
  p.PassPhraseKey = "phrase-secret-2";
  p.LeapPassword = "leap-secret-3";
  p.Config.Password = "password-secret-4";
  p.Config.TunnelPassword = "tunnel-secret-5";
  p.WEPKeyType[0] = 1;
  p.AsciiKey[0] = "s6s6s";
  p.HexKey[1] = "5EC7E75EC7";
  const std::vector<std::string> secrets = {"psk-secret-1", "phrase-secret-2", "leap-secret-3", "password-secret-4",
                                            "tunnel-secret-5", "s6s6s", "7336733673", "5EC7E75EC7"};
  StartSave(host);
  ASSERT_EQ(Result(), TRUE);

  const std::string key = "'HKEY_LOCAL_MACHINE\\" + kStationKey + "'";
  const std::string masked = Zxsim(root_, "reg export " + key);
  const std::string whole = Zxsim(root_, "reg export --secrets " + key);
  const std::string shown = Zxsim(root_, "show");
  ASSERT_NE(masked.find("[HKEY_LOCAL_MACHINE"), std::string::npos) << masked;
  for (const std::string& secret : secrets) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(masked.find(secret), std::string::npos);
    EXPECT_EQ(shown.find(secret), std::string::npos);
    EXPECT_NE(whole.find("\"" + secret + "\""), std::string::npos);
  }
  // The machine's other files (the driver's logs and state among them) hold none of them.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
    if (!entry.is_regular_file() || entry.path().filename() == zx::registry::kFileName ||
        entry.path().filename() == zx::registry::kJournalFileName)
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    for (const std::string& secret : secrets) EXPECT_EQ(text.str().find(secret), std::string::npos) << entry.path();
  }
  for (const char* registry_file : {zx::registry::kFileName, zx::registry::kJournalFileName})
    EXPECT_EQ(std::filesystem::status(root_ / registry_file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << registry_file;
}

class UserProfileStoreTest : public ProfileStoreTest {
 protected:
  std::string Scenario() const override { return Replace(StreetScenario(), "admin = yes", "admin = no"); }
};

TEST_F(UserProfileStoreTest, SaveRefused) {
  CProfileWizardDlg host;
  host.m_Profile = DefaultStationProfile();
  host.m_Profile.ProfileName = "mine";
  StartSave(host);
  EXPECT_EQ(Result(), FALSE);

  host.SetSurveyRow(Row("street-free", "None", "Unknown"));
  SurveyAddProfileMode = 1;
  StartSave(host);
  ExpectQuestion("Do you wnat to add pfofile?");
  Ui().AnswerBox(IDYES);
  EXPECT_EQ(Result(), FALSE);
  EXPECT_EQ(Stored(kDriverKey, "CurProfile"), std::nullopt);
  EXPECT_EQ(Profiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace frame_testing
