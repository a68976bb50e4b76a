// What a finished run leaves in the profile's key: the security choices of step 3 as the driver reads
// them, an edit without changes, an edit under a new name, a new profile named like an existing one, and
// a save the user has no right to make.
#include <cctype>
#include <cstring>
#include <functional>
#include <set>

#include "win32/machine.h"
#include "wizard_fixture.h"

namespace wizard_testing {
namespace {

bool IsHexDigits(const std::optional<std::string>& text, size_t length) {
  if (!text || text->size() != length) return false;
  for (char c : *text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

class WizardSaveTest : public WizardTest {
 protected:
  // A new profile through every step with step 3 set by `security`, finished.
  void Create(const std::string& name, const std::function<void()>& security) {
    New();
    NameAndNetwork(name, name + "-net");
    security();
    ToSummary();
    Finish();
  }
  // The machine's user an administrator or not, from now on.
  void SetAdmin(const char* yes) {
    zx::machine::Settings::Update(zx::machine::Root() / zx::machine::kSettingsFile,
                                  [yes](zx::machine::Settings& settings) { settings.Set("admin", yes); });
    Ui().RunOnProgram([] { zx::machine::Reload(); });
  }
  std::function<void()> Wep(int auth, int format, int index, int length, const std::string& key) {
    return [=, this] {
      Press(3, IDC_SECURITY);
      Choose(3, IDC_AUTH_MODE, auth);
      Choose(3, IDC_KEY_FORMAT, format);
      Choose(3, IDC_KEY_INDEX, index);
      Choose(3, IDC_KEY_LENGTH, length);
      TypeInto(3, IDC_NETWORK_KEY, key);
    };
  }
};

TEST_F(WizardSaveTest, SecurityChoicesAsStored) {
  Open();
  Create("off", [] {});
  EXPECT_EQ(Value("off", "AuthenType"), "0");
  EXPECT_EQ(Value("off", "Encryption"), "1");
  EXPECT_EQ(Value("off", "KeyLength"), "Disabled");
  for (const char* v : {"WEPKey1", "WEPKey2", "WEPKey3", "WEPKey4", "InputKey1", "InputKey2", "InputKey3", "InputKey4"})
    EXPECT_EQ(Value("off", v), "") << v;
  EXPECT_EQ(frame_.calls, (std::vector<std::string>{"closed", "show"}));
  EXPECT_EQ(Shown(), std::vector<int>{});

  Create("hex64", Wep(AUTH_LIST_OPEN, KEY_FORMAT_HEX, 0, KEY_LENGTH_64, "0a1B2c3D4e"));
  EXPECT_EQ(Value("hex64", "AuthenType"), "0");
  EXPECT_EQ(Value("hex64", "Encryption"), "0");
  EXPECT_EQ(Value("hex64", "KeyLength"), "64 bits");
  EXPECT_EQ(Value("hex64", "WEPKeyUse"), "1");
  EXPECT_EQ(Value("hex64", "WEPKey1Type"), "0");
  EXPECT_EQ(Value("hex64", "InputKey1"), "0a1B2c3D4e");
  EXPECT_EQ(Value("hex64", "WEPKey1"), "0a1B2c3D4e");

  Create("ascii128", Wep(AUTH_LIST_SHARED, KEY_FORMAT_ASCII, 2, KEY_LENGTH_128, "Thirteen-char"));
  EXPECT_EQ(Value("ascii128", "AuthenType"), "1");
  EXPECT_EQ(Value("ascii128", "Encryption"), "0");
  EXPECT_EQ(Value("ascii128", "KeyLength"), "128 bits");
  EXPECT_EQ(Value("ascii128", "WEPKeyUse"), "3");
  EXPECT_EQ(Value("ascii128", "WEPKey3Type"), "1");
  EXPECT_EQ(Value("ascii128", "InputKey3"), "Thirteen-char");
  EXPECT_EQ(Value("ascii128", "WEPKey3"), "546869727465656e2d63686172");

  Create("phrase64", Wep(AUTH_LIST_OPEN, KEY_FORMAT_PASS_PHRASE, 0, KEY_LENGTH_64, "correct horse"));
  Create("phrase128", Wep(AUTH_LIST_OPEN, KEY_FORMAT_PASS_PHRASE, 0, KEY_LENGTH_128, "correct horse"));
  std::set<std::string> keys64;
  for (const char* v : {"WEPKey1", "WEPKey2", "WEPKey3", "WEPKey4"}) {
    EXPECT_TRUE(IsHexDigits(Value("phrase64", v), 10)) << v;
    keys64.insert(Value("phrase64", v).value_or(""));
    EXPECT_TRUE(IsHexDigits(Value("phrase128", v), 26)) << v;
    EXPECT_EQ(Value("phrase128", v), Value("phrase128", "WEPKey1")) << v;
  }
  EXPECT_EQ(keys64.size(), 4u) << "four different 64-bit keys";
  for (const char* name : {"phrase64", "phrase128"}) {
    EXPECT_EQ(Value(name, "PassPhraseKeyUse"), "1");
    EXPECT_EQ(Value(name, "PassPhraseKey"), "correct horse");
    EXPECT_EQ(Value(name, "Encryption"), "0");
  }
  EXPECT_EQ(Value("phrase64", "KeyLength"), "64 bits");
  EXPECT_EQ(Value("phrase128", "KeyLength"), "128 bits");
}

TEST_F(WizardSaveTest, EditWithoutChangesKeepsEveryValue) {
  Open();
  Create("kept", Wep(AUTH_LIST_SHARED, KEY_FORMAT_ASCII, 3, KEY_LENGTH_64, "abcde"));
  const std::vector<std::string> before = AllValues("kept");
  ASSERT_FALSE(before.empty());
  Edit("kept");
  EXPECT_EQ(Text(1, IDC_PROFILE_NAME), "kept");
  Press(1, IDC_STEP_NEXT);
  Press(2, IDC_STEP_NEXT);
  EXPECT_EQ(Text(3, IDC_NETWORK_KEY), "abcde");
  ToSummary();
  Finish();
  EXPECT_EQ(AllValues("kept"), before);
}

TEST_F(WizardSaveTest, EditUnderANewNameKeepsTheOldKey) {
  Open();
  Create("old", [] {});
  const std::vector<std::string> old_values = AllValues("old");
  Edit("old");
  TypeInto(1, IDC_PROFILE_NAME, "new");
  Press(1, IDC_STEP_NEXT);
  Press(2, IDC_STEP_NEXT);
  ToSummary();
  Finish();
  EXPECT_EQ(Ui().MessageBox(), std::nullopt);
  EXPECT_EQ(AllValues("old"), old_values);
  EXPECT_EQ(Value("new", "SSID"), "old-net");
}

// A name with blanks at its ends is a name of its own, and an edit opens it as stored.
TEST_F(WizardSaveTest, EditOpensTheNameAsStored) {
  Open();
  Create(" spaced ", [] {});
  ASSERT_TRUE(KeyExists(" spaced "));
  EXPECT_FALSE(KeyExists("spaced"));
  Edit(" spaced ");
  EXPECT_EQ(Text(1, IDC_PROFILE_NAME), " spaced ");
  Press(1, IDC_STEP_NEXT);
  EXPECT_EQ(Text(2, IDC_SSID), " spaced -net");
}

// Another profile's name, in any letter case, replaces that profile only when the user says so.
TEST_F(WizardSaveTest, ReplacingAnotherProfileAsks) {
  Open();
  Create("Home", [] {});
  const std::vector<std::string> home = AllValues("Home");
  New();
  NameAndNetwork("HOME", "other-net");
  ToSummary();
  Finish();
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "A profile named HOME already exists. Replace it?");
  EXPECT_EQ(box->flags, UINT(MB_YESNO | MB_ICONQUESTION));
  Ui().AnswerBox(IDNO);
  EXPECT_EQ(Shown(), std::vector<int>{7});
  EXPECT_EQ(AllValues("Home"), home);
  Finish();
  Ui().AnswerBox(IDYES);
  EXPECT_EQ(Shown(), std::vector<int>{});
  EXPECT_EQ(Value("Home", "SSID"), "other-net");
}

// A new profile starts without the 802.1X settings, the pass phrase and the key length of the profile
// the wizard handled before it: they belong to that network.
TEST_F(WizardSaveTest, NewProfileTakesNothingOfTheLastOnesSecurity) {
  Open();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (kStationKey + "\\corp").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::vector<std::pair<const char*, const char*>> corp = {
      {"SSID", "corp"},          {"NetworkType", "1"}, {"AuthenType", "3"},        {"Encryption", "4"},
      {"Use8021X", "1"},         {"ID", "alice"},      {"Password", "outer-pw"}, {"TunnelPassword", "s3cret"},
      {"ServerName", "radius"},  {"UseServerCert", "1"}, {"PassPhraseKey", "phrase"}, {"KeyLength", "WPA"}};
  for (const auto& [name, text] : corp)
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(std::strlen(text)));
  RegCloseKey(key);
  Edit("corp");
  EXPECT_EQ(std::string(host_->m_Profile.Config.ServerName), "radius");
  Press(1, IDC_STEP_CANCEL);

  Create("fresh", [] {});
  for (const char* name : {"ID", "Password", "TunnelPassword", "ServerName", "PassPhraseKey"})
    EXPECT_EQ(Value("fresh", name), "") << name;
  EXPECT_EQ(Value("fresh", "UseServerCert"), "0");
  EXPECT_EQ(Value("fresh", "Use8021X"), "0");
  EXPECT_EQ(Value("fresh", "KeyLength"), "Disabled");
}

// A refused save keeps the summary up and the choices as they were: once the user may write, the next
// Finish stores what the steps chose, not a status converted twice.
TEST_F(WizardSaveTest, SaveRefusedStaysOnTheSummary) {
  Open(frame_testing::Replace(frame_testing::StreetScenario(), "admin = yes", "admin = no"));
  const struct {
    const char* name;
    std::function<void()> security;  // nullptr: security off
    const char* summary;
    const char* authenType;
    const char* encryption;
  } kCases[] = {
      {"open", nullptr, "Disabled", "0", "1"},
      {"psk", [this] {
         Press(3, IDC_SECURITY);
         Choose(3, IDC_AUTH_MODE, AUTH_LIST_WPA_PSK);
         Choose(3, IDC_WPA_CIPHER, 0);
         Press(3, IDC_STEP_NEXT);
         Ui().Click(Ui().Control(host_->m_Step4.GetSafeHwnd(), IDC_PSK));
         Ui().Type("correct horse battery");
       }, "TKIP", "4", "4"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SetAdmin("no");
    New();
    NameAndNetwork(c.name, "user-net");
    if (c.security) {
      c.security();
      Ui().ClickControl(host_->m_Step4.GetSafeHwnd(), IDC_STEP_NEXT);
      Press(5, IDC_STEP_NEXT);
    } else {
      ToSummary();
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
      Finish();
      auto box = Ui().MessageBox();
      ASSERT_TRUE(box.has_value());
      EXPECT_EQ(box->caption, "TAVELIX");
      EXPECT_EQ(box->text, "The profile could not be saved.");
      EXPECT_EQ(box->flags, UINT(MB_OK | MB_ICONWARNING));
      Ui().AnswerBox(IDOK);
      EXPECT_EQ(Shown(), std::vector<int>{7});
      EXPECT_EQ(Text(7, IDC_SUMMARY_SECURITY), c.summary);
    }
    EXPECT_EQ(frame_.calls, std::vector<std::string>{});
    EXPECT_FALSE(KeyExists(c.name));
    SetAdmin("yes");
    Finish();
    EXPECT_EQ(Shown(), std::vector<int>{});
    EXPECT_EQ(Value(c.name, "AuthenType"), c.authenType);
    EXPECT_EQ(Value(c.name, "Encryption"), c.encryption);
    frame_.calls.clear();
  }
}

}  // namespace
}  // namespace wizard_testing
