// The profile edit sheet run from the Profile tab with TAVELIX running: Add's defaults, the input
// checks of OK, Edit keeping and changing the name, what a save writes and leaves, the Configuration
// page's controls, and the sheet ended from outside (Exit, adapter loss, Zero Configuration).
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>

#include "Supplicant.h"
#include "edit_sheet_fixture.h"
#include "zx/gdi/surface.h"

namespace tabbed_testing {
namespace {

using Texts = std::vector<std::string>;

// Add with the button's defaults and nothing typed: an infrastructure profile named PROF1, saved with
// the radio defaults and the first allowed channel, and none of the values only the wizard writes.
TEST_F(ProfileSheetTest, AddWithDefaults) {
  Open({});
  StartAdd();
  EXPECT_EQ(Ui().Text(ConfigControl(IDC_SYSCONFIG_NAME)), "PROF1");
  EXPECT_EQ(Selected(IDC_SYSCONFIG_NETWORK_TYPE), "Infrastructure");
  EXPECT_FALSE(Ui().Visible(ConfigControl(IDC_SYSCONFIG_CHANNEL)));
  EXPECT_FALSE(Ui().Enabled(ConfigControl(IDC_SYSCONFIG_PREAMBLE)));
  EXPECT_EQ(Selected(IDC_SYSCONFIG_PREAMBLE), "Auto");
  EXPECT_EQ(Selected(IDC_SYSCONFIG_TX_POWER), "Auto");
  EXPECT_FALSE(Ui().Enabled(ConfigControl(IDC_SYSCONFIG_RTS_EDIT)));
  EXPECT_EQ(Ui().Text(ConfigControl(IDC_SYSCONFIG_RTS_EDIT)), "2312");
  PressOk();
  EXPECT_EQ(EditWindow(), nullptr);
  const Values expected = {{"SSID", ""},          {"Channel", "1"},      {"NetworkType", "1"}, {"PreambleType", "2"},
                           {"ACPowerCam", "0"},   {"PSMode", "0"},       {"TXPower", "0"},     {"RtsThresh", "2347"},
                           {"FragThresh", "2346"}, {"AuthenType", "0"},  {"Encryption", "1"},  {"WEPKeyUse", "1"},
                           {"Use8021X", "0"}};
  for (const auto& [name, text] : expected) EXPECT_EQ(ProfileValue("PROF1", name), text) << name;
  for (const char* absent : {"TransRate", "PassPhraseKey", "KeyLength", "InputKey1", "IPSetting", "DNS1"})
    EXPECT_EQ(ProfileValue("PROF1", absent), "<none>") << absent;
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].texts, (Texts{"PROF1", "", "Auto", "Open ", "None", "Infrastructure"}));
  EXPECT_TRUE(rows[0].selected);
  for (int id : {IDC_PROFILEPAGE_DELETE, IDC_PROFILEPAGE_EDIT, IDC_PROFILEPAGE_ACTIVATE}) EXPECT_TRUE(ButtonEnabled(id));
  EXPECT_EQ(StoredText(kDriverKey, "CurProfile"), "<none>") << "not activated";
}

// What OK refuses, each with its message, the sheet staying open and nothing saved.
TEST_F(ProfileSheetTest, RefusedInput) {
  struct Case {
    const char* name;
    std::string profile;
    std::string ssid;
    bool adHoc;
    const char* message;
  } cases[] = {
      {"no name", "   ", "net", false, "Please enter profile name"},
      {"ad hoc without SSID", "mine", "", true, "Please enter SSID"},
      {"SSID of 33 characters", "mine", std::string(33, 's'), false, "Please enter no more than 32 characters."},
      {"a name taken in another case", "home", "net", false, "Duplicate profile name"},
  };
  Open({{"HOME", OpenProfile("street-free")}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAdd();
    SetText(IDC_SYSCONFIG_NAME, c.profile);
    SetText(IDC_SYSCONFIG_SSID, c.ssid);
    if (c.adHoc) PickNetworkType(0);
    PressOk();
    Answer(c.message, IDOK);
    EXPECT_NE(EditWindow(), nullptr) << "the sheet stays open";
    Ui().ClickControl(EditWindow(), IDCANCEL);
    EXPECT_EQ(EditWindow(), nullptr);
    EXPECT_EQ(Names(), Texts{"HOME"});
  }
}

// A sheet that starts on its security page has no Configuration page to save: OK saves through the
// security page, once, with the channel its list would have chosen (infrastructure: the first allowed).
TEST_F(ProfileSheetTest, StartedOnTheSecurityPage) {
  const struct {
    int networkType;
    int channel;
    const char* saved;
  } cases[] = {{1, 1, "1"}, {0, 6, "6"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.networkType);
    Open({});
    std::optional<CProfileSheet> sheet;
    int result = 0;
    Ui().RunOnProgram([&] {
      sheet.emplace("Security first", Sheet(), 1);
      sheet->InitProfile("PROF9", "lone", PROFILE_ENCRYPTION_DISABLED, PROFILE_AUTH_OPEN, TRUE, c.networkType,
                         c.channel);
      result = static_cast<int>(sheet->DoModal());
    });
    HWND window = Ui().FindWindow("Security first");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(sheet->m_SysConfigPage.GetSafeHwnd(), nullptr);
    Ui().ClickControl(window, IDOK);
    EXPECT_EQ(Ui().FindWindow("Security first"), nullptr);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(sheet->m_bSaved);
    EXPECT_EQ(ProfileValue("PROF9", "SSID"), "lone");
    EXPECT_EQ(ProfileValue("PROF9", "Channel"), c.saved);
    Ui().RunOnProgram([&] { sheet.reset(); });
    driver_.reset();
  }
}

// The machine's disk full while it lives: no file grows more than `room` bytes past the registry
// file's size, so a save fails part of the way through.
class FullDisk {
 public:
  FullDisk(const std::filesystem::path& registry, std::uintmax_t room) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before_;
    limit.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(registry) + room);
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, previous_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  rlimit before_{};
  void (*previous_)(int) = SIG_DFL;
};

bool ProfileKeyExists(const std::string& name) {
  HKEY key = nullptr;
  const std::string path = (kStation + "\\" + name).substr(std::string("HKEY_LOCAL_MACHINE\\").size());
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A save that fails part of the way leaves no half-written key: a failed Add leaves no key (Cancel leaves
// nothing, OK again saves without "Duplicate profile name"), a failed Edit the profile as it was.
TEST_F(ProfileSheetTest, FailedSaveLeavesNoHalfKey) {
  const std::filesystem::path registry = root_ / "registry.reg";
  Open({{"mine", OpenProfile("street-free")}});
  const std::vector<std::string> mine = AllValues("mine");
  StartAdd();
  {
    FullDisk full(registry, 250);  // the key and a few of its values
    PressOk();
  }
  Answer("The profile could not be saved.", IDOK);
  EXPECT_FALSE(ProfileKeyExists("PROF1"));
  PressOk();
  EXPECT_FALSE(Ui().MessageBox().has_value()) << Ui().MessageBox()->text;
  EXPECT_EQ(EditWindow(), nullptr);
  EXPECT_TRUE(ProfileKeyExists("PROF1"));

  StartAdd();
  {
    FullDisk full(registry, 250);  // the key and a few of its values
    PressOk();
  }
  Answer("The profile could not be saved.", IDOK);
  Ui().ClickControl(EditWindow(), IDCANCEL);
  EXPECT_FALSE(ProfileKeyExists("PROF2"));
  EXPECT_EQ(Names(), (Texts{"mine", "PROF1"}));

  StartEdit(0);
  SetText(IDC_SYSCONFIG_SSID, "street-frez");  // as long as before: the first write fits
  {
    FullDisk full(registry, 60);
    PressOk();
  }
  Answer("The profile could not be saved.", IDOK);
  Ui().ClickControl(EditWindow(), IDCANCEL);
  EXPECT_EQ(AllValues("mine"), mine);
}

// Edit keeping the name rewrites the key and keeps what only the wizard writes; the active profile is
// activated again. Another name asks 192: Cancel stays, OK saves a second profile and leaves the first.
TEST_F(ProfileSheetTest, EditKeepsOrCopies) {
  Values wizard = OpenProfile("street-free");
  for (const auto& extra : Values{{"TransRate", "4"}, {"PassPhraseKey", "phrase"}, {"KeyLength", "64 bits"},
                                  {"InputKey1", "abc"}, {"IPSetting", "1"}, {"DNS1", "10.0.0.53"}, {"PSMode", "2"}})
    wizard.push_back(extra);
  Open({{"mine", wizard}}, "mine");
  StartEdit(0);
  EXPECT_EQ(Ui().Text(ConfigControl(IDC_SYSCONFIG_NAME)), "mine");
  EXPECT_EQ(Ui().Checked(ConfigControl(IDC_SYSCONFIG_PSM)), BST_CHECKED) << "PSMode 2 loads as PSM";
  SetText(IDC_SYSCONFIG_NAME, "  MINE ");
  PressOk();
  EXPECT_EQ(EditWindow(), nullptr);
  EXPECT_EQ(ProfileValue("mine", "PSMode"), "1");
  for (const auto& [name, text] : Values{{"TransRate", "4"}, {"PassPhraseKey", "phrase"}, {"KeyLength", "64 bits"},
                                        {"InputKey1", "abc"}, {"IPSetting", "1"}, {"DNS1", "10.0.0.53"}})
    EXPECT_EQ(ProfileValue("mine", name), text) << name;
  EXPECT_EQ(Names(), Texts{"mine"});
  EXPECT_EQ(StoredText(kDriverKey, "PSMode"), "1") << "activated again";

  StartEdit(0);
  SetText(IDC_SYSCONFIG_NAME, "second");
  SetText(IDC_SYSCONFIG_SSID, "cafe");
  PressOk();
  Answer("Create another profile?", IDCANCEL);
  ASSERT_NE(EditWindow(), nullptr);
  PressOk();
  Answer("Create another profile?", IDOK);
  EXPECT_EQ(EditWindow(), nullptr);
  EXPECT_EQ(Names(), (Texts{"mine", "second"}));
  EXPECT_EQ(ProfileValue("second", "SSID"), "cafe");
  EXPECT_EQ(ProfileValue("mine", "SSID"), "street-free");
  EXPECT_EQ(StoredText(kDriverKey, "CurProfile"), "mine");
}

// A key whose stored name has blanks at its ends is opened and saved by that name.
TEST_F(ProfileSheetTest, EditByStoredName) {
  Open({{" spaced ", OpenProfile("cafe")}});
  StartEdit(0);
  EXPECT_EQ(Ui().Text(ConfigControl(IDC_SYSCONFIG_SSID)), "cafe");
  SetText(IDC_SYSCONFIG_SSID, "attic");
  PressOk();
  EXPECT_FALSE(Ui().MessageBox().has_value());
  EXPECT_EQ(ProfileValue(" spaced ", "SSID"), "attic");
  EXPECT_EQ(ProfileValue("spaced", "SSID"), "<none>");
  EXPECT_EQ(Names(), Texts{" spaced "});
}

// Stored WEP keys: a hex key loads as its hex text (of any length, for OK's check to judge) and, decoded,
// as the ASCII text up to a zero byte.
TEST_F(ProfileSheetTest, LoadsWepKeys) {
  Values wep = OpenProfile("cafe");
  for (const auto& v : Values{{"WEPKey1Type", "0"}, {"WEPKey1", "4142434445"}, {"WEPKey2Type", "1"},
                              {"WEPKey2", "41420043444546474849505152"}, {"WEPKey3Type", "0"}, {"WEPKey3", "12345"}})
    wep.push_back(v);
  Open({{"wep", wep}});
  StartEdit(0);
  const CAuthSecuPage& security = Edit()->m_AuthSecuPage;
  EXPECT_EQ(std::string(security.m_strHexKey[0]), "4142434445");
  EXPECT_EQ(std::string(security.m_strAsciiKey[0]), "ABCDE");
  EXPECT_EQ(std::string(security.m_strHexKey[1]), "");
  EXPECT_EQ(std::string(security.m_strAsciiKey[1]), "AB");
  EXPECT_EQ(std::string(security.m_strHexKey[2]), "12345") << "a key of 5 digits as stored";
  EXPECT_EQ(std::string(security.m_strAsciiKey[2]), "");
  Ui().ClickControl(EditWindow(), IDCANCEL);
}

// The thresholds: off shows 2312 in a disabled edit and stores the "disabled" value; a number typed
// into the edit is the one saved also when OK comes by Enter; the fragmentation slider stops at 256.
TEST_F(ProfileSheetTest, Thresholds) {
  Open({});
  StartAdd();
  HWND rtsBox = ConfigControl(IDC_SYSCONFIG_RTS_CHECK);
  Ui().Click(rtsBox);
  EXPECT_TRUE(Ui().Enabled(ConfigControl(IDC_SYSCONFIG_RTS_EDIT)));
  Ui().Click(ConfigControl(IDC_SYSCONFIG_FRAG_CHECK));
  HWND fragSlider = ConfigControl(IDC_SYSCONFIG_FRAG_SLIDER);
  Ui().RunOnProgram([fragSlider] { ::SetFocus(fragSlider); });
  for (int i = 0; i < 10; ++i) Ui().Key(VK_PRIOR);
  EXPECT_EQ(::SendMessageA(fragSlider, TBM_GETPOS, 0, 0), 256);
  EXPECT_EQ(Ui().Text(ConfigControl(IDC_SYSCONFIG_FRAG_EDIT)), "256");
  Ui().Click(ConfigControl(IDC_SYSCONFIG_RTS_EDIT));
  Ui().Key(VK_END);
  for (int i = 0; i < 4; ++i) Ui().Key(VK_BACK);
  Ui().Type("500");
  EXPECT_EQ(Ui().Text(ConfigControl(IDC_SYSCONFIG_RTS_EDIT)), "500");
  Ui().Key(VK_RETURN);
  EXPECT_EQ(EditWindow(), nullptr);
  EXPECT_EQ(ProfileValue("PROF1", "RtsThresh"), "500");
  EXPECT_EQ(ProfileValue("PROF1", "FragThresh"), "256");
}

// A profile saved with 802.1X shows the suffix in its row after Add and after Edit, also while the
// 802.1X library is not ready (a list loaded afresh shows it only while it is).
TEST_F(ProfileSheetTest, SavedRowShows8021xSuffix) {
  Open({});
  StartAdd();
  ShowSecurity();
  Ui().ClickControl(Security().GetSafeHwnd(), IDC_AUTHSECU_USE_8021X);
  ASSERT_TRUE(Security().m_bUse8021x);
  Ui().RunOnProgram([this] {
    Config8021x& eap = Security().m_Config8021x;
    eap.AuthenProtocol = EAP_METHOD_MD5;
    eap.ID = "bob";
    eap.Password = "secret";
    SupplicantReady = FALSE;
  });
  PressOk();
  ASSERT_EQ(EditWindow(), nullptr);
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].texts[3], "Open - Use 802.1X") << "after Add";
  StartEdit(0);
  PressOk();
  ASSERT_EQ(EditWindow(), nullptr);
  EXPECT_EQ(Rows()[0].texts[3], "Open - Use 802.1X") << "after Edit";
}

// Networks whose SSIDs differ in case only or begin with one another, and a second access point of "cafe".
std::string LookAlikeNetworks(const std::string& card_keys) {
  std::string text = frame_testing::Replace(frame_testing::StreetScenario(card_keys), "[location.desk]\n",
                                            "[location.desk]\nca = -60\ncafe-upper = -61\ncafe-twin = -62\n");
  const struct {
    const char* section;
    const char* ssid;
    const char* bssid;
  } networks[] = {{"ca", "CA", "42"}, {"cafe-upper", "Cafe", "43"}, {"cafe-twin", "cafe", "44"}};
  for (const auto& n : networks)
    text += std::string("\n[ap.") + n.section + "]\nssid = \"" + n.ssid + "\"\nbssid = 00-11-22-33-44-" + n.bssid +
            "\nchannel = 6\nphy = g\nsecurity = open\nnetwork = homenet\n";
  return text;
}

// The Configuration page: "CAM only in AC power" by the driver's NDIS version; ad hoc disables the power
// mode and shows the channel list; the SSID list holds each network in range once, and only an SSID
// listed byte for byte is left out.
TEST_F(ProfileSheetTest, ConfigurationControls) {
  struct Case {
    const char* ndis;
    bool shown;
  } cases[] = {{"0x0500", false}, {"0x0501", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ndis);
    MakeMachine(LookAlikeNetworks(std::string("ndis_version = ") + c.ndis + "\n"));
    StartProgram();
    Ui().Advance(6000);
    OpenSheet();
    ShowTab("Profile");
    StartAdd();
    EXPECT_EQ(Ui().Visible(ConfigControl(IDC_SYSCONFIG_AC_POWER_CAM)), c.shown);
    PickNetworkType(0);
    EXPECT_FALSE(Ui().Enabled(ConfigControl(IDC_SYSCONFIG_PSM)));
    EXPECT_TRUE(Ui().Visible(ConfigControl(IDC_SYSCONFIG_CHANNEL)));
    EXPECT_TRUE(Ui().Enabled(ConfigControl(IDC_SYSCONFIG_PREAMBLE)));
    EXPECT_EQ(Selected(IDC_SYSCONFIG_CHANNEL), "1");
    const Texts ssids = Ui().ComboItems(ConfigControl(IDC_SYSCONFIG_SSID));
    for (const char* ssid : {"CA", "cafe", "Cafe", "street-free"})
      EXPECT_EQ(std::count(ssids.begin(), ssids.end(), ssid), 1) << ssid;
    Ui().ClickControl(EditWindow(), IDCANCEL);
    driver_.reset();
  }
}

// Exit, adapter loss and Zero Configuration taking over end an open edit sheet as Cancel does, also with
// a question of OK up over it: nothing is saved, and the Profile tab goes only once the edit has ended.
TEST_F(ProfileSheetTest, EndedFromOutside) {
  for (Outside how : {Outside::kExit, Outside::kAdapterLost, Outside::kZeroConfiguration}) {
    SCOPED_TRACE(NameOf(how));
    Open({{"mine", OpenProfile("street-free")}});
    StartEdit(0);
    SetText(IDC_SYSCONFIG_NAME, "other");
    PressOk();
    ASSERT_TRUE(Ui().MessageBox().has_value());
    EndFromOutside(how);
    if (how == Outside::kZeroConfiguration) {
      EXPECT_EQ(Page().m_pProfileSheet, nullptr);
    }
    EXPECT_FALSE(Ui().MessageBox().has_value());
    EXPECT_EQ(ProfileValue("other", "SSID"), "<none>");
    driver_.reset();
  }
}

// Not a check of behaviour but pictures for a person: both pages of the edit sheet, into
// <build>/tabbed-shots/.
TEST_F(ProfileSheetTest, Pictures) {
  zx::gdi::UseTestFont(false);
  Open({{"home", OpenProfile("street-free")}});
  StartEdit(0);
  const std::filesystem::path folder = std::filesystem::path(ZX_BUILD_DIR) / "tabbed-shots";
  std::filesystem::create_directories(folder);
  std::string error;
  EXPECT_TRUE(Ui().WindowShot(EditWindow(), folder / "edit_sheet_configuration.png", &error)) << error;
  HWND tabs = ::GetDlgItem(EditWindow(), AFX_IDC_TAB_CONTROL);
  Ui().ClickTab(tabs, 1);
  EXPECT_TRUE(Ui().WindowShot(EditWindow(), folder / "edit_sheet_security.png", &error)) << error;
  Ui().ClickControl(EditWindow(), IDCANCEL);
}

}  // namespace
}  // namespace tabbed_testing
