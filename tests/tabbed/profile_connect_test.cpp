// Profiles made in the edit sheet and activated from the Profile tab join their networks on a machine
// whose access points and authentication server check the keys and credentials themselves: open, shared
// WEP, WPA-PSK by pass phrase and by 64 hex digits, LEAP and WPA with PEAP join with the right secret
// only. The program starts with no active profile, so the skinned survey's watch holds the start network:
// the activation has to end that hold too.
#include <cstdio>

#include "KeyDerivation.h"
#include "edit_sheet_fixture.h"

namespace tabbed_testing {
namespace {

using frame_testing::Replace;
using sim::adapter::LinkState;

// The street machine with an open network and a LEAP network of the corporate server beside its own.
std::string ConnectScenario() {
  std::string text = Replace(frame_testing::StreetScenario(), "noise_dbm = -92", "plaza = -58\nhangar = -62\nnoise_dbm = -92");
  text = Replace(text, "methods = peap, ttls, tls, md5", "methods = peap, ttls, tls, md5, leap");
  return text +
         "\n[ap.plaza]\nssid = \"plaza\"\nbssid = 00-11-22-33-44-BB\nchannel = 6\nphy = g\nsecurity = open\n"
         "network = homenet\n"
         "\n[ap.hangar]\nssid = \"hangar\"\nbssid = 00-11-22-33-44-CC\nchannel = 9\nphy = g\nsecurity = leap\n"
         "radius = corp\nnetwork = corpnet\n"
         "\n[user.pilot]\nradius = corp\nidentity = \"pilot\"\npassword = \"wingspan\"\nleap = yes\n";
}

// The key the home network's access point derives from its pass phrase, as 64 hex digits.
std::string HomeKeyInHex() {
  BYTE derived[WPA_PSK_OUTPUT_SIZE];
  if (!PassphraseToPsk("correct horse battery", reinterpret_cast<const BYTE*>("home"), 4, derived)) return "";
  std::string out;
  char digits[3];
  for (int i = 0; i < WPA_PSK_LENGTH; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", derived[i]);
    out += digits;
  }
  return out;
}

// Each case's network differs from the one before it, so that a join is the new profile's own.
class ProfileConnectTest : public ProfileSheetTest {
 protected:
  bool OnNetwork(const std::string& ssid) {
    const auto driver = World().Snapshot("card");
    return driver.link == LinkState::kConnected && driver.bss_ssid == ssid;
  }
  int RowOf(const std::string& name) {
    const std::vector<std::string> names = Names();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(ProfileConnectTest, MadeHereActivatedJoins) {
  using Typed = std::vector<std::pair<int, std::string>>;
  struct Case {
    const char* name;
    const char* ssid;
    int authentication;  // entry of the infrastructure list
    int encryption;      // -1: as the authentication leaves it
    Typed typed;         // into the security page
    Typed eap;           // into the 802.1X sheet's Certification page; empty: not opened
    bool joins;
  } cases[] = {
      {"open", "plaza", AUTH_INDEX_OPEN, ENCRYPTION_INDEX_OFF, {}, {}, true},
      {"shared WEP, wrong key", "cafe", AUTH_INDEX_SHARED, ENCRYPTION_INDEX_ON, {{IDC_AUTHSECU_HEX_KEY1, "0a1b2c3d4f"}},
       {}, false},
      {"WPA-PSK by phrase", "home", AUTH_INDEX_WPA_PSK, 0, {{IDC_AUTHSECU_PSK, "correct horse battery"}}, {}, true},
      {"shared WEP", "cafe", AUTH_INDEX_SHARED, ENCRYPTION_INDEX_ON, {{IDC_AUTHSECU_HEX_KEY1, "0a1b2c3d4e"}}, {}, true},
      {"WPA-PSK, wrong phrase", "home", AUTH_INDEX_WPA_PSK, 0, {{IDC_AUTHSECU_PSK, "correct horse battery!"}}, {}, false},
      {"LEAP", "hangar", AUTH_INDEX_LEAP, -1,
       {{IDC_AUTHSECU_LEAP_ID, "pilot"}, {IDC_AUTHSECU_LEAP_PASSWORD, "wingspan"}}, {}, true},
      {"WPA-PSK by 64 hex digits", "home", AUTH_INDEX_WPA_PSK, 1, {{IDC_AUTHSECU_PSK, HomeKeyInHex()}}, {}, true},
      {"LEAP, wrong password", "hangar", AUTH_INDEX_LEAP, -1,
       {{IDC_AUTHSECU_LEAP_ID, "pilot"}, {IDC_AUTHSECU_LEAP_PASSWORD, "wingspam"}}, {}, false},
      {"PEAP, wrong password", "corp", AUTH_INDEX_WPA, 0, {},
       {{IDC_8021X_ID, "alice"}, {IDC_8021X_TUNNEL_ID, "alice"}, {IDC_8021X_TUNNEL_PASSWORD, "s3cre7"}}, false},
      {"PEAP", "corp", AUTH_INDEX_WPA, 0, {},
       {{IDC_8021X_ID, "alice"}, {IDC_8021X_TUNNEL_ID, "alice"}, {IDC_8021X_TUNNEL_PASSWORD, "s3cret"}}, true},
  };
  MakeMachine(ConnectScenario());
  StartProgram();
  Ui().Advance(4000);
  OpenSheet();
  ShowTab("Profile");
  ASSERT_TRUE(OnNetwork("street-free"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAdd();
    SetText(IDC_SYSCONFIG_NAME, c.name);
    SetText(IDC_SYSCONFIG_SSID, c.ssid);
    ShowSecurity();
    PickSecurity(IDC_AUTHSECU_AUTH_TYPE, c.authentication);
    if (c.encryption >= 0) PickSecurity(IDC_AUTHSECU_ENCRYPTION, c.encryption);
    for (const auto& [id, text] : c.typed) SetSecurityText(id, text);
    if (!c.eap.empty()) {
      OpenEapSheet();
      for (const auto& [id, text] : c.eap) SetEapText(id, text);
      Ui().ClickControl(EapSheet(), IDOK);
      ASSERT_EQ(EapSheet(), nullptr) << (Ui().MessageBox() ? Ui().MessageBox()->text : "");
    }
    PressOk();
    ASSERT_FALSE(Ui().MessageBox().has_value()) << Ui().MessageBox()->text;
    ASSERT_EQ(EditWindow(), nullptr);

    const int row = RowOf(c.name);
    ASSERT_GE(row, 0);
    Ui().ChooseListRow(List(), row);
    Click(IDC_PROFILEPAGE_ACTIVATE);
    EXPECT_EQ(StoredText(kDriverKey, "CurProfile"), c.name);
    for (int i = 0; i < 20 && !OnNetwork(c.ssid); ++i) Ui().Advance(1000);
    EXPECT_EQ(OnNetwork(c.ssid), c.joins) << sim::adapter::LinkStateName(World().Snapshot("card").link);
  }
}

}  // namespace
}  // namespace tabbed_testing
