// The steps' own behaviour: step 2's channel list and its controls and animations by network type, step
// 3's starting state from a stored profile and its enabled controls, step 6's stored addresses and its
// address rule, step 7's summary, and a skin without one of its movies.
#include <filesystem>

#include "zx/mci/animation.h"
#include "wizard_fixture.h"

namespace wizard_testing {
namespace {

// A step's animation windows: the movie's file name, shown, playing.
struct Movie {
  std::string file;
  bool shown = false;
  bool playing = false;
  bool operator==(const Movie&) const = default;
};
void PrintTo(const Movie& m, std::ostream* os) { *os << m.file << (m.shown ? " shown" : "") << (m.playing ? " playing" : ""); }

class WizardStepsTest : public WizardTest {
 protected:
  std::vector<Movie> Movies(int step) {
    std::vector<Movie> out;
    for (HWND c = ::GetWindow(Step(step), GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      auto state = zx::mci::StateOf(c);
      if (!state) continue;
      const std::string& file = state->file;
      out.push_back({file.substr(file.find_last_of('\\') + 1), Ui().Visible(c) && Ui().Visible(Step(step)),
                     state->mode == MCI_MODE_PLAY});
    }
    return out;
  }
  // A host made anew, so that step 2 builds its channel list from these values.
  void NewHostFor(int region, int mode) {
    Ui().RunOnProgram([this, region, mode] {
      RegionCode = region;
      PhyMode = mode;
      host_ = std::make_unique<CProfileWizardDlg>();
      host_->Create(IDD_PROFILE_WIZARD, monitor_.get());
      host_->SetOwnerFrame(&frame_);
    });
  }
  // A profile key of these values, as another program might have stored it.
  static void StoreProfile(const std::string& name, const std::vector<std::pair<std::string, std::string>>& values) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (kStationKey + "\\" + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const auto& [n, v] : values)
      RegSetValueExA(key, n.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD(v.size()));
    RegCloseKey(key);
  }
  std::vector<bool> EnabledOf(const std::vector<int>& ids) {
    std::vector<bool> out;
    for (int id : ids) out.push_back(Ui().Enabled(Item(3, id)));
    return out;
  }
};

std::vector<std::string> Numbers(int from, int to, int step = 1) {
  std::vector<std::string> out;
  for (int n = from; n <= to; n += step) out.push_back(std::to_string(n));
  return out;
}
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const std::vector<std::string> k5GHz = {"36", "40", "44", "48", "52", "56", "60", "64", "149", "153", "157", "161"};

TEST_F(WizardStepsTest, ChannelsByRegionAndMode) {
  Open();
  const struct {
    int region, mode;
    std::vector<std::string> channels;
  } kCases[] = {
      {2, 0, Numbers(1, 13)},
      {2, 2, k5GHz},
      {5, 3, Join({"14"}, k5GHz)},
  };
  for (const auto& c : kCases) {
    NewHostFor(c.region, c.mode);
    New();
    EXPECT_EQ(Ui().ComboItems(Item(2, IDC_CHANNEL)), c.channels) << c.region << "/" << c.mode;
    Press(1, IDC_STEP_CANCEL);
  }
}

TEST_F(WizardStepsTest, NetworkTypeSwapsControlsAndMovies) {
  Open();
  New();
  TypeInto(1, IDC_PROFILE_NAME, "types");
  Press(1, IDC_STEP_NEXT);
  EXPECT_EQ(Ui().ComboExItems(Item(2, IDC_NETWORK_TYPE)).size(), 2u);
  EXPECT_EQ(Ui().ComboItems(Item(2, IDC_NETWORK_TYPE)), (std::vector<std::string>{"Peer to Peer", "Acces Point"}));
  EXPECT_EQ(Ui().ComboItems(Item(2, IDC_TRANSFER_RATE)).front(), "Auto");
  EXPECT_EQ(Ui().ComboItems(Item(2, IDC_TRANSFER_RATE)).back(), "54 Mbps");
  for (int pass = 0; pass < 2; ++pass) {
    for (int type : {0, 1}) {
      Choose(2, IDC_NETWORK_TYPE, type);
      const bool adhoc = type == 0;
      EXPECT_EQ(Ui().Visible(Item(2, IDC_CHANNEL)), adhoc) << type;
      EXPECT_EQ(Ui().Visible(Item(2, IDC_STEP_LABEL3)), adhoc) << type;
      EXPECT_EQ(Movies(2), (std::vector<Movie>{{"Step2_Infra.avi", !adhoc, !adhoc}, {"Step2_Adhoc.avi", adhoc, adhoc}}))
          << type;
    }
  }
  TypeInto(2, IDC_SSID, "types-net");
  Choose(2, IDC_NETWORK_TYPE, 0);
  Choose(2, IDC_CHANNEL, 5);
  Choose(2, IDC_NETWORK_TYPE, 1);
  Press(2, IDC_STEP_NEXT);
  EXPECT_EQ(host_->m_Profile.NetworkType, 1);
  EXPECT_EQ(std::string(host_->m_Profile.Channel), "6") << "stored from the hidden list too";
  EXPECT_EQ(Movies(2), (std::vector<Movie>{{"Step2_Infra.avi", false, false}, {"Step2_Adhoc.avi", false, false}}));
}

// Only a step on screen plays its movie: not step 2 while a run is being prepared behind step 1, not any
// step once the run is over and the host hidden, over two runs.
TEST_F(WizardStepsTest, HiddenStepsPlayNothing) {
  Open();
  StoreProfile("peers", {{"SSID", "peers-net"}, {"NetworkType", "0"}});
  const auto playing = [this] {
    std::vector<std::string> files;
    for (int step : {1, 2, 3, 5, 6, 7})
      for (const Movie& movie : Movies(step))
        if (movie.playing) files.push_back(movie.file);
    return files;
  };
  for (const char* run : {"new", "edit"}) {
    SCOPED_TRACE(run);
    if (run == std::string("new"))
      New();
    else
      Edit("peers");
    EXPECT_EQ(playing(), std::vector<std::string>{"Step1_Name.avi"});
    Press(1, IDC_STEP_CANCEL);
    ASSERT_EQ(Shown(), std::vector<int>{});
    EXPECT_EQ(playing(), std::vector<std::string>{});
  }
}

TEST_F(WizardStepsTest, SecurityLoadsFromTheProfile) {
  Open();
  StoreProfile("ascii4", {{"AuthenType", "1"}, {"Encryption", "0"}, {"KeyLength", "64 bits"}, {"WEPKeyUse", "4"},
                          {"WEPKey4Type", "1"}, {"InputKey4", "fghij"}, {"WEPKey4", "6667686" "96a"}});
  StoreProfile("peers-psk", {{"AuthenType", "5"}, {"Encryption", "4"}, {"NetworkType", "0"}});
  StoreProfile("tls", {{"AuthenType", "3"}, {"Encryption", "6"}, {"AuthenProtocol", "1"}});
  const struct {
    const char* name;  // "" for a new profile
    int security, auth, wpa_cipher, eap, format, index, length;
    const char* key;
  } kCases[] = {
      {"", BST_UNCHECKED, AUTH_LIST_OPEN, 1, 0, KEY_FORMAT_HEX, 0, KEY_LENGTH_128, ""},
      {"ascii4", BST_CHECKED, AUTH_LIST_SHARED, 1, 0, KEY_FORMAT_ASCII, 3, KEY_LENGTH_64, "fghij"},
      {"peers-psk", BST_CHECKED, AUTH_LIST_WPA_PSK, 0, 0, KEY_FORMAT_HEX, 0, KEY_LENGTH_128, ""},
      {"tls", BST_CHECKED, AUTH_LIST_WPA, 1, 1, KEY_FORMAT_HEX, 0, KEY_LENGTH_128, ""},
  };
  for (const auto& c : kCases) {
    if (*c.name)
      Edit(c.name);
    else
      New();
    WalkTo(3, *c.name ? c.name : "fresh");
    EXPECT_EQ(Ui().Checked(Item(3, IDC_SECURITY)), c.security) << c.name;
    EXPECT_EQ(Selected(3, IDC_AUTH_MODE), c.auth) << c.name;
    EXPECT_EQ(Selected(3, IDC_WPA_CIPHER), c.wpa_cipher) << c.name;
    EXPECT_EQ(Selected(3, IDC_EAP_TYPE), c.eap) << c.name;
    EXPECT_EQ(Selected(3, IDC_KEY_FORMAT), c.format) << c.name;
    EXPECT_EQ(Selected(3, IDC_KEY_INDEX), c.index) << c.name;
    EXPECT_EQ(Selected(3, IDC_KEY_LENGTH), c.length) << c.name;
    EXPECT_EQ(Text(3, IDC_NETWORK_KEY), c.key) << c.name;
    const bool wpa = c.auth == AUTH_LIST_WPA || c.auth == AUTH_LIST_WPA_PSK;
    EXPECT_EQ(Ui().Visible(Item(3, IDC_WPA_CIPHER)), wpa) << c.name;
    EXPECT_EQ(Ui().Visible(Item(3, IDC_WEP_CIPHER)), !wpa) << c.name;
    Press(3, IDC_STEP_CANCEL);
  }
}

// Which controls the Security switch and the authentication mode leave usable.
TEST_F(WizardStepsTest, EnabledBySwitchAndMode) {
  Open();
  New();
  WalkTo(3, "enabled");
  const std::vector<int> kIds = {IDC_AUTH_MODE, IDC_WEP_CIPHER, IDC_WPA_CIPHER, IDC_EAP_TYPE, IDC_KEY_FORMAT,
                                 IDC_KEY_INDEX, IDC_KEY_LENGTH, IDC_NETWORK_KEY, IDC_PRIVACY_GROUP};
  using E = std::vector<bool>;
  EXPECT_EQ(EnabledOf(kIds), (E{false, false, false, false, false, false, false, false, false})) << "new: off";
  const struct {
    const char* what;
    bool click_switch;
    int auth;  // -1: unchanged
    E enabled;
  } kCases[] = {
      {"on, Open", true, -1, {true, true, true, false, true, true, true, true, true}},
      {"on, WPA", false, AUTH_LIST_WPA, {true, true, true, true, false, false, false, false, true}},
      {"on, WPA-PSK", false, AUTH_LIST_WPA_PSK, {true, true, true, false, false, false, false, false, true}},
      {"on, Shared", false, AUTH_LIST_SHARED, {true, true, true, false, true, true, true, true, true}},
      {"off again", true, -1, {false, false, false, false, false, false, false, false, true}},
  };
  for (const auto& c : kCases) {
    if (c.click_switch) Press(3, IDC_SECURITY);
    if (c.auth >= 0) Choose(3, IDC_AUTH_MODE, c.auth);
    EXPECT_EQ(EnabledOf(kIds), c.enabled) << c.what;
  }
}

// The key edit takes what the format allows, up to the length the format and key length give.
TEST_F(WizardStepsTest, KeyEditRules) {
  Open();
  New();
  WalkTo(3, "keys");
  Press(3, IDC_SECURITY);
  const std::string typed = "0123456789abcdefGHZ-0123456789ABCDEF-the rest of a long pass phrase";
  const struct {
    int format, length;
    std::string kept;
  } kCases[] = {
      {KEY_FORMAT_HEX, KEY_LENGTH_64, "0123456789"},
      {KEY_FORMAT_HEX, KEY_LENGTH_128, "0123456789abcdef0123456789"},
      {KEY_FORMAT_ASCII, KEY_LENGTH_64, "01234"},
      {KEY_FORMAT_ASCII, KEY_LENGTH_128, "0123456789abc"},
      {KEY_FORMAT_PASS_PHRASE, KEY_LENGTH_64, typed.substr(0, 30)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.format) + "/" + std::to_string(c.length));
    Choose(3, IDC_KEY_FORMAT, c.format);
    Choose(3, IDC_KEY_LENGTH, c.length);
    TypeInto(3, IDC_NETWORK_KEY, typed);
    EXPECT_EQ(Text(3, IDC_NETWORK_KEY), c.kept);
  }
}

// A stored channel that step 2's list holds is selected; one it lacks leaves the list's selection.
TEST_F(WizardStepsTest, StoredChannelIntoTheList) {
  Open();
  StoreProfile("on-11", {{"SSID", "cell"}, {"NetworkType", "0"}, {"Channel", "11"}});
  StoreProfile("on-99", {{"SSID", "cell"}, {"NetworkType", "0"}, {"Channel", "99"}});
  const struct {
    const char* profile;
    std::string shown;
  } kCases[] = {{"on-11", "11"}, {"on-99", "11"}};  // the second run keeps the first one's selection
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.profile);
    Edit(c.profile);
    Press(1, IDC_STEP_NEXT);
    ASSERT_EQ(Shown(), std::vector<int>{2});
    const auto items = Ui().ComboItems(Item(2, IDC_CHANNEL));
    const int selected = Selected(2, IDC_CHANNEL);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(items[static_cast<size_t>(selected)], c.shown);
    Press(2, IDC_STEP_CANCEL);
  }
}

// Edit of a profile with static addresses, step 5 Disable: straight to the summary, and the profile saved
// with no IP settings and no addresses.
TEST_F(WizardStepsTest, DisableDropsStoredAddresses) {
  Open();
  StoreProfile("fixed", {{"SSID", "fixed-net"}, {"NetworkType", "1"}, {"IPSetting", "1"}, {"DHCPStatus", "0"},
                         {"IPAddress", "10.0.0.5"}, {"SubMask", "255.0.0.0"}, {"DefaultGateway", "10.0.0.1"},
                         {"DNS1", "10.0.0.53"}, {"DNS2", "10.0.0.54"}});
  Edit("fixed");
  Press(1, IDC_STEP_NEXT);
  Press(2, IDC_STEP_NEXT);
  Press(3, IDC_STEP_NEXT);
  ASSERT_EQ(Shown(), std::vector<int>{5});
  EXPECT_EQ(Selected(5, IDC_IP_SETTING), 1);
  Choose(5, IDC_IP_SETTING, 0);
  Press(5, IDC_STEP_NEXT);
  ASSERT_EQ(Shown(), std::vector<int>{7});
  Finish();
  EXPECT_EQ(Value("fixed", "IPSetting"), "0");
  EXPECT_EQ(Value("fixed", "DHCPStatus"), "1");
  for (const char* address : {"IPAddress", "SubMask", "DefaultGateway", "DNS1", "DNS2"})
    EXPECT_EQ(Value("fixed", address), "") << address;
}

TEST_F(WizardStepsTest, AddressesAsStored) {
  Open();
  const struct {
    const char* what;
    int dhcp;
    std::vector<std::string> typed;  // IP, mask, gateway, DNS 1, DNS 2
    std::vector<std::string> stored;
  } kCases[] = {
      {"all five", 0, {"10.0.0.9", "255.0.0.0", "10.0.0.1", "10.0.0.2", "10.0.0.3"},
       {"10.0.0.9", "255.0.0.0", "10.0.0.1", "10.0.0.2", "10.0.0.3"}},
      {"no gateway, DNS 2 only", 0, {"10.1.2.7", "255.255.0.0", "", "", "10.0.0.3"},
       {"10.1.2.7", "255.255.0.0", "", "10.0.0.3", ""}},
      {"DHCP", 1, {}, {"", "", "", "", ""}},
  };
  const int kIdsOf[] = {IDC_IP_ADDRESS, IDC_SUB_MASK, IDC_DEFAULT_GATEWAY, IDC_DNS1, IDC_DNS2};
  for (const auto& c : kCases) {
    New();
    WalkTo(6, "addresses");
    for (size_t i = 0; i < c.typed.size(); ++i) TypeAddress(kIdsOf[i], c.typed[i]);
    Choose(6, IDC_DHCP_STATUS, c.dhcp);
    for (int id : kIdsOf) EXPECT_EQ(Ui().Enabled(Item(6, id)), c.dhcp == 0) << c.what;
    Press(6, IDC_STEP_NEXT);
    ASSERT_EQ(Shown(), std::vector<int>{7}) << c.what;
    const StationProfile& p = host_->m_Profile;
    EXPECT_EQ((std::vector<std::string>{std::string(p.IPAddress), std::string(p.SubMask), std::string(p.DefaultGateway),
                                        std::string(p.DNS1), std::string(p.DNS2)}),
              c.stored)
        << c.what;
    EXPECT_EQ(p.DHCPStatus, c.dhcp) << c.what;
    Press(7, IDC_STEP_CANCEL);
  }
}

TEST(StaticAddress, JudgedAgainstItsMask) {
  const struct {
    DWORD address, mask;
    StaticAddressFault fault;
  } kCases[] = {
      {MAKEIPADDRESS(192, 168, 1, 10), MAKEIPADDRESS(255, 255, 255, 0), STATIC_ADDRESS_OK},
      {MAKEIPADDRESS(10, 1, 2, 255), MAKEIPADDRESS(255, 255, 0, 0), STATIC_ADDRESS_OK},
      {MAKEIPADDRESS(10, 0, 0, 1), MAKEIPADDRESS(255, 255, 255, 254), STATIC_ADDRESS_OK},
      {MAKEIPADDRESS(192, 168, 1, 255), MAKEIPADDRESS(255, 255, 255, 0), STATIC_ADDRESS_OK},
      {MAKEIPADDRESS(10, 255, 255, 255), MAKEIPADDRESS(255, 0, 0, 0), STATIC_ADDRESS_OK},
      // The last octet 0 is refused whatever the mask says, and before the mask is looked at.
      {MAKEIPADDRESS(10, 1, 1, 0), MAKEIPADDRESS(255, 0, 0, 0), STATIC_ADDRESS_BAD_HOST},
      {MAKEIPADDRESS(10, 1, 2, 0), MAKEIPADDRESS(255, 255, 0, 0), STATIC_ADDRESS_BAD_HOST},
      {MAKEIPADDRESS(192, 168, 1, 0), MAKEIPADDRESS(255, 255, 255, 0), STATIC_ADDRESS_BAD_HOST},
      {MAKEIPADDRESS(10, 0, 0, 0), 0, STATIC_ADDRESS_BAD_HOST},
      {MAKEIPADDRESS(0, 1, 2, 3), MAKEIPADDRESS(255, 0, 0, 0), STATIC_ADDRESS_BAD_HOST},
      {0, 0, STATIC_ADDRESS_BAD_HOST},
      {MAKEIPADDRESS(192, 168, 1, 10), 0, STATIC_ADDRESS_BAD_MASK},
      {MAKEIPADDRESS(192, 168, 1, 10), MAKEIPADDRESS(0, 255, 255, 0), STATIC_ADDRESS_BAD_MASK},
      {MAKEIPADDRESS(192, 168, 1, 10), MAKEIPADDRESS(255, 0, 255, 0), STATIC_ADDRESS_BAD_MASK},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(CheckStaticAddress(c.address, c.mask), c.fault) << std::hex << c.address << "/" << c.mask;
}

TEST_F(WizardStepsTest, SummaryOfBothNetworkTypes) {
  Open();
  const struct {
    int type;
    std::vector<std::string> values;
  } kCases[] = {
      {1, {"sum", "sum-net", "Acces Point", "Auto", "Disabled", "On", "192.168.7.20", "255.255.255.0", "", ""}},
      {0, {"sum", "sum-net", "Peer to Peer", "1", "Disabled", "On", "192.168.7.20", "255.255.255.0", "", ""}},
  };
  for (const auto& c : kCases) {
    New();
    TypeInto(1, IDC_PROFILE_NAME, "sum");
    Press(1, IDC_STEP_NEXT);
    Choose(2, IDC_NETWORK_TYPE, c.type);
    Press(2, IDC_STEP_BACK);
    WalkTo(7, "sum");
    std::vector<std::string> shown;
    for (int i = 0; i < STEP7_ROWS; ++i) shown.push_back(Text(7, IDC_SUMMARY_NAME + i));
    EXPECT_EQ(shown, c.values) << c.type;
    EXPECT_EQ(Text(7, IDC_STEP_LABEL5), "WEP") << c.type;
    Press(7, IDC_STEP_CANCEL);
  }
}

// The security row names the cipher after WPA and keeps the label of the last summary otherwise.
TEST_F(WizardStepsTest, SummaryOfTheSecurity) {
  Open();
  New();
  const struct {
    const char* key_length;
    int encryption;
    const char* label;
    const char* value;
  } kCases[] = {
      {"WPA", 0, "WPA", "TKIP"}, {"WPA", 1, "WPA", "AES"}, {"Disabled", 0, "WPA", "Disabled"},
      {"128 bits", 1, "WEP", "128 bits"}, {"Disabled", 0, "WEP", "Disabled"},
  };
  for (const auto& c : kCases) {
    Ui().RunOnProgram([this, &c] {
      host_->m_Profile.KeyLength = c.key_length;
      host_->m_Profile.Encryption = c.encryption;
      host_->RefreshSummary();
    });
    EXPECT_EQ(Text(7, IDC_STEP_LABEL5), c.label) << c.key_length << " " << c.encryption;
    EXPECT_EQ(Text(7, IDC_SUMMARY_SECURITY), c.value) << c.key_length << " " << c.encryption;
  }
}

// Pictures of the network, Security and summary steps written for a person to look at
// (<build>/wizard-shots); what they show is not judged here.
TEST_F(WizardStepsTest, PicturesWrittenForAPerson) {
  Open();
  New();
  WalkTo(2, "shots");
  TypeInto(2, IDC_SSID, "shots-net");
  const std::filesystem::path folder = ZX_WIZARD_SHOTS;
  std::filesystem::create_directories(folder);
  std::string error;
  EXPECT_TRUE(Ui().WindowShot(monitor_->GetSafeHwnd(), folder / "step2.png", &error)) << error;
  Press(2, IDC_STEP_NEXT);
  Press(3, IDC_SECURITY);
  Choose(3, IDC_KEY_LENGTH, KEY_LENGTH_64);
  TypeInto(3, IDC_NETWORK_KEY, "0123456789");
  EXPECT_TRUE(Ui().WindowShot(monitor_->GetSafeHwnd(), folder / "step3.png", &error)) << error;
  ToSummary();
  ASSERT_EQ(Shown(), std::vector<int>{7});
  EXPECT_TRUE(Ui().WindowShot(monitor_->GetSafeHwnd(), folder / "step7.png", &error)) << error;
}

TEST_F(WizardStepsTest, MissingMovie) {
  Open(frame_testing::StreetScenario(), {"AVI/Step2_Adhoc.avi"});
  Ui().RunOnProgram([this] { host_->StartWizard("", 1, 0, TRUE, 1); });
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "Create Animation Error");
  EXPECT_EQ(box->caption, "TAVELIX");
  EXPECT_EQ(box->flags, UINT(MB_OK));
  Ui().AnswerBox(IDOK);
  EXPECT_EQ(Ui().MessageBox(), std::nullopt);
  Ui().RunOnProgram([this] { host_->ShowWindow(SW_SHOW); });
  WalkTo(2, "movie");
  Choose(2, IDC_NETWORK_TYPE, 0);
  EXPECT_EQ(Movies(2), (std::vector<Movie>{{"Step2_Infra.avi", false, false}}));
  TypeInto(2, IDC_SSID, "movie-net");
  Press(2, IDC_STEP_NEXT);
  EXPECT_EQ(Shown(), std::vector<int>{3});
}

}  // namespace
}  // namespace wizard_testing
