// The registry half of the profile views: the texts of a profile's row (with its channel made valid),
// the list of every profile key, the value copy, activation and the return to the driver key's defaults,
// and whether the adapter is on a profile's network.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ProfileActivation.h"
#include "ProfileRow.h"
#include "Supplicant.h"
#include "engine_machine_rig.h"
#include "sim/adapter/world.h"

namespace engine_testing {
namespace {

namespace world = sim::adapter::world;
using sim::adapter::FaultRule;

const std::string kStation = kHklmDriverKey + "\\Profile\\Station";
const std::string kDefault = kHklmDriverKey + "\\Default";

using Values = std::vector<std::pair<std::string, std::string>>;

const Values kOpenProfile = {{"SSID", "street-free"}, {"Channel", "1"},    {"NetworkType", "1"},
                             {"AuthenType", "0"},     {"Encryption", "1"}, {"IPSetting", "0"},
                             {"DHCPStatus", "1"}};

class ProfileActivationTest : public EngineMachine {
 protected:
  void SetUp() override {
    EngineMachine::SetUp();
    SupplicantReady = FALSE;
  }
  void TearDown() override {
    SupplicantReady = FALSE;
    EngineMachine::TearDown();
  }
  static void Profile(const std::string& name, const Values& values) { SetTexts(values, kStation + "\\" + name); }
  static std::string Text(const std::string& key, const char* name) { return StoredText(key, name); }
  static ProfileRowTexts Row(const std::string& name) {
    ProfileRowTexts row;
    EXPECT_TRUE(ReadProfileRow(name.c_str(), row));
    return row;
  }
  static std::vector<std::string> Columns(const ProfileRowTexts& row) {
    std::vector<std::string> c;
    for (const CString& text : row.Columns) c.emplace_back(static_cast<LPCSTR>(text));
    return c;
  }
};

TEST_F(ProfileActivationTest, RowTexts) {
  struct Case {
    const char* name;
    Values values;
    BOOL supplicant;
    std::vector<std::string> columns;
  } cases[] = {
      {"open infrastructure", kOpenProfile, FALSE,
       {"open infrastructure", "street-free", "Auto", "Open ", "None", "Infrastructure", "On", "Off", "", "", "", "", ""}},
      {"ad hoc wep", {{"SSID", "lab"}, {"Channel", "3"}, {"NetworkType", "0"}, {"AuthenType", "1"},
                      {"Encryption", "0"}, {"Use8021X", "1"}, {"DHCPStatus", "0"}, {"IPSetting", "0"}}, FALSE,
       {"ad hoc wep", "lab", "3", "Shared ", "WEP", "Ad hoc", "Off", "Off", "", "", "", "", ""}},
      {"shared with 802.1X", {{"SSID", "lab"}, {"Channel", "3"}, {"NetworkType", "0"}, {"AuthenType", "1"},
                              {"Encryption", "0"}, {"Use8021X", "1"}}, TRUE,
       {"shared with 802.1X", "lab", "3", "Shared - Use 802.1X", "WEP", "Ad hoc", "Off", "Off", "", "", "", "", ""}},
      {"leap", {{"NetworkType", "1"}, {"AuthenType", "0"}, {"LeapEnabled", "1"}, {"Encryption", "1"}}, FALSE,
       {"leap", "", "Auto", "LEAP ", "None", "Infrastructure", "Off", "Off", "", "", "", "", ""}},
      {"auth out of range", {{"NetworkType", "1"}, {"AuthenType", "7"}, {"Encryption", "2"}}, FALSE,
       {"auth out of range", "", "Auto", "Open ", "", "Infrastructure", "Off", "Off", "", "", "", "", ""}},
      {"wpa-psk aes", {{"NetworkType", "1"}, {"AuthenType", "4"}, {"Encryption", "6"}}, FALSE,
       {"wpa-psk aes", "", "Auto", "WPA-PSK ", "AES", "Infrastructure", "Off", "Off", "", "", "", "", ""}},
      {"static address", {{"SSID", "home"}, {"Channel", "6"}, {"NetworkType", "0"}, {"AuthenType", "5"},
                          {"Encryption", "4"}, {"IPSetting", "1"}, {"DHCPStatus", "0"}, {"IPAddress", "10.0.0.2"},
                          {"SubMask", "255.0.0.0"}, {"DefaultGateway", "10.0.0.1"}, {"DNS1", "10.0.0.53"}}, FALSE,
       {"static address", "home", "6", "WPA-NONE ", "TKIP", "Ad hoc", "Off", "On", "10.0.0.2", "255.0.0.0", "10.0.0.1",
        "10.0.0.53", ""}},
      {"addresses while off", {{"NetworkType", "3"}, {"IPSetting", "0"}, {"IPAddress", "10.0.0.2"}}, FALSE,
       {"addresses while off", "", "1", "", "", "", "Off", "Off", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Profile(c.name, c.values);
    SupplicantReady = c.supplicant;
    const ProfileRowTexts row = Row(c.name);
    EXPECT_EQ(Columns(row), c.columns);
  }
}

// A channel the country region forbids (or none) becomes the region's first, in the key too.
TEST_F(ProfileActivationTest, ChannelMadeValid) {
  struct Case {
    const char* stored;  // nullptr: no value
    int region;
    const char* shown;
  } cases[] = {{"14", 0, "1"}, {"13", 2, "13"}, {"9", 3, "10"}, {nullptr, 0, "1"}, {"abc", 5, "14"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "none");
    RegionCode = c.region;
    Values values = {{"NetworkType", "0"}};
    if (c.stored) values.push_back({"Channel", c.stored});
    Profile("cell", values);
    EXPECT_EQ(std::string(Row("cell").Columns[2]), c.shown);
    EXPECT_EQ(Text(kStation + "\\cell", "Channel"), c.shown);
    zx::registry::Batch().DeleteKey(kStation + "\\cell").Commit();
  }
}

// Every profile key is listed, a long name among them; a missing profiles key lists nothing.
TEST_F(ProfileActivationTest, ListsEveryProfile) {
  std::vector<CString> names;
  zx::registry::Batch().DeleteKey(kStation).Commit();
  EXPECT_FALSE(ListStationProfiles(names));
  const std::string longName(40, 'n');
  for (const std::string& name : {std::string("first"), longName, std::string("last")}) Profile(name, kOpenProfile);
  ASSERT_TRUE(ListStationProfiles(names));
  std::vector<std::string> listed(names.begin(), names.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"first", "last", longName}));
  EXPECT_EQ(std::string(Row(longName).Name()), longName);
}

// Values of every type and size copied whole; the target keeps what the source lacks.
TEST_F(ProfileActivationTest, CopiesValuesWhole) {
  const std::string longText(300, 'v');
  const std::string longName(300, 'k');
  zx::registry::Batch()
      .SetText(kStation + "\\p", "SSID", "home")
      .SetText(kStation + "\\p", "Long", longText)
      .SetText(kStation + "\\p", longName, "named")
      .SetDword(kStation + "\\p", "Number", 7)
      .SetText(kHklmDriverKey, "Kept", "yes")
      .Commit();
  HKEY source = nullptr, target = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kDriverKey) + "\\Profile\\Station\\p").c_str(), 0,
                          KEY_READ, &source), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_ALL_ACCESS, &target), ERROR_SUCCESS);
  EXPECT_TRUE(CopyRegistryValues(source, target));
  RegCloseKey(source);
  RegCloseKey(target);
  EXPECT_EQ(Text(kHklmDriverKey, "SSID"), "home");
  EXPECT_EQ(Text(kHklmDriverKey, "Long"), longText);
  EXPECT_EQ(Text(kHklmDriverKey, longName.c_str()), "named");
  auto number = ReadValue(kDriverKey, "Number");
  ASSERT_TRUE(number);
  EXPECT_EQ(number->type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(number->data, (std::vector<BYTE>{7, 0, 0, 0}));
  EXPECT_EQ(Text(kHklmDriverKey, "Kept"), "yes");
}

TEST_F(ProfileActivationTest, Activation) {
  Profile("home", kOpenProfile);
  std::string calls;
  auto opened = [&] { calls += "opened;"; };
  auto apply = [&] { calls += "apply(" + Text(kHklmDriverKey, "SSID") + ");"; };
  EXPECT_TRUE(ActivateStationProfile("home", opened, apply));
  EXPECT_EQ(calls, "opened;apply(street-free);");
  EXPECT_EQ(Text(kHklmDriverKey, "CurProfile"), "home");
  for (const auto& [name, value] : kOpenProfile) EXPECT_EQ(Text(kHklmDriverKey, name.c_str()), value) << name;

  // A profile without a key: named all the same, nothing copied or applied.
  calls.clear();
  EXPECT_FALSE(ActivateStationProfile("gone", opened, apply));
  EXPECT_EQ(calls, "");
  EXPECT_EQ(Text(kHklmDriverKey, "CurProfile"), "gone");
}

// The defaults come back, values "Default" lacks stay, and "CurProfile" names nothing unless "Default"
// names a profile itself.
TEST_F(ProfileActivationTest, RestoresDefaults) {
  struct Case {
    const char* name;
    Values defaults;
    const char* cur_profile;
  } cases[] = {
      {"plain", {{"SSID", "any"}, {"Channel", "6"}}, "<none>"},
      {"naming its own", {{"SSID", "any"}, {"CurProfile", "fallback"}}, "fallback"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetTexts({{"SSID", "home"}, {"WPAPSK", "kept-value"}, {"CurProfile", "home"}});
    zx::registry::Batch().DeleteKey(kDefault).Commit();
    SetTexts(c.defaults, kDefault);
    EXPECT_TRUE(RestoreDriverKeyDefaults());
    EXPECT_EQ(Text(kHklmDriverKey, "SSID"), "any");
    EXPECT_EQ(Text(kHklmDriverKey, "WPAPSK"), "kept-value");
    EXPECT_EQ(Text(kHklmDriverKey, "CurProfile"), c.cur_profile);
  }
  zx::registry::Batch().DeleteKey(kDefault).Commit();
  EXPECT_FALSE(RestoreDriverKeyDefaults());
}

TEST_F(ProfileActivationTest, ConnectedToTheProfilesNetwork) {
  SetTexts({{"SSID", "street-free"}});
  DWORD returned = 0;
  NDIS_802_11_SSID ssid{};
  ssid.SsidLength = 11;
  std::memcpy(ssid.Ssid, "street-free", 11);
  ASSERT_TRUE(SetOid(OID_802_11_SSID, &ssid, sizeof ssid, &returned, 1));
  zx::clock::Advance(10000);
  struct Case {
    const char* ssid;
    BOOL connected;
  } cases[] = {{"street-free", TRUE}, {"", TRUE}, {"street", FALSE}, {"street-free!", FALSE}, {"STREET-FREE", FALSE}};
  for (const Case& c : cases) EXPECT_EQ(IsConnectedToProfile(c.ssid), c.connected) << c.ssid;

  auto store = sim::adapter::Store::ForMachine();
  world::FailNext(store, "card", OID_GEN_MEDIA_CONNECT_STATUS, FaultRule::kQuery, 1);
  EXPECT_FALSE(IsConnectedToProfile("")) << "an unanswered query is no connection";
  world::SetPowered(store, "street", false);
  zx::clock::Advance(20000);
  EXPECT_FALSE(IsConnectedToProfile(""));
}

}  // namespace
}  // namespace engine_testing
