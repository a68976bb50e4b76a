// The station profile's registry form: the 55 values a save writes, in order, and how a load maps stored
// texts, out-of-range and malformed ones included, back into the fields.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "StationProfile.h"
#include "sim/machine_setup.h"
#include "station_profile_fields.h"
#include "win32/registry.h"

namespace zx::sim {
extern const char* const kDefaultScenarioText;
}

namespace {

using profile_testing::FieldMap;
using profile_testing::Fields;
using Pairs = std::vector<std::pair<std::string, std::string>>;

const char kKeyPath[] = "SOFTWARE\\ProfileTest\\Profile\\Station\\home";
const std::string kFullKeyPath = std::string("HKEY_LOCAL_MACHINE\\") + kKeyPath;

class StationProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-profile-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    zx::sim::InitMachine(root_, zx::sim::kDefaultScenarioText, "test.ini");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  static HKEY Open() {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }

  // Saves the profile into a fresh key and returns the key's values (name, data as text) in order.
  static Pairs Save(StationProfile& profile, std::vector<DWORD>* types = nullptr) {
    zx::registry::Batch().DeleteKey(kFullKeyPath).Commit();
    HKEY key = Open();
    EXPECT_TRUE(WriteStationProfile(key, profile));
    Pairs values;
    for (DWORD i = 0;; ++i) {
      char name[256];
      DWORD name_size = sizeof name, type = 0;
      BYTE data[512];
      DWORD data_size = sizeof data;
      if (RegEnumValueA(key, i, name, &name_size, nullptr, &type, data, &data_size) != ERROR_SUCCESS) break;
      // The registry keeps a text written without its NUL with one, as it does every text.
      std::string text(reinterpret_cast<char*>(data), data_size);
      EXPECT_TRUE(text.empty() || text.back() == '\0') << name;
      if (!text.empty()) text.pop_back();
      values.emplace_back(name, text);
      if (types) types->push_back(type);
    }
    RegCloseKey(key);
    return values;
  }

  // Stores the texts in a fresh key and loads them over the given profile (the defaults unless told).
  static StationProfile Load(const Pairs& stored, StationProfile profile = DefaultStationProfile()) {
    zx::registry::Batch batch;
    batch.DeleteKey(kFullKeyPath).CreateKey(kFullKeyPath);
    for (const auto& [name, text] : stored) batch.SetText(kFullKeyPath, name, text);
    batch.Commit();
    HKEY key = Open();
    ReadStationProfile(key, profile);
    RegCloseKey(key);
    return profile;
  }

  static std::string Value(const Pairs& values, const std::string& name) {
    for (const auto& [n, v] : values)
      if (n == name) return v;
    return "<missing>";
  }

  std::filesystem::path root_;
};

TEST_F(StationProfileTest, NewProfileDefaults) {
  StationProfile profile = DefaultStationProfile();
  std::vector<DWORD> types;
  const Pairs expected = {
      {"SSID", ""},           {"TransRate", "0"},       {"Channel", "1"},          {"NetworkType", "1"},
      {"PreambleType", "2"},  {"ACPowerCam", "0"},      {"PSMode", "0"},           {"TXPower", "0"},
      {"RtsThresh", "2347"},  {"FragThresh", "2346"},   {"AuthenType", "0"},       {"Encryption", "1"},
      {"LeapEnabled", "0"},   {"LeapUserName", ""},     {"LeapPassword", ""},      {"WPAPSK", ""},
      {"PassPhraseKeyUse", "0"}, {"PassPhraseKey", ""}, {"WEPKeyUse", "1"},        {"WEPKey1Type", "0"},
      {"WEPKey2Type", "0"},   {"WEPKey3Type", "0"},     {"WEPKey4Type", "0"},      {"KeyLength", "Disabled"},
      {"InputKey1", ""},      {"InputKey2", ""},        {"InputKey3", ""},         {"InputKey4", ""},
      {"WEPKey1", ""},        {"WEPKey2", ""},          {"WEPKey3", ""},           {"WEPKey4", ""},
      {"Use8021X", "0"},      {"AuthenProtocol", "0"},  {"TunnelProtocol", "3"},   {"ID", ""},
      {"Password", ""},       {"TunnelID", ""},         {"TunnelPassword", ""},    {"UseClientCert", "0"},
      {"UseServerCert", "0"}, {"ClientCertLen", "0"},   {"ClientCertData", ""},    {"ServerCertLen", "0"},
      {"ServerCertData", ""}, {"ServerName", ""},       {"NameRule", "0"},         {"IntermediateCert", "0"},
      {"IPSetting", "0"},     {"DHCPStatus", "1"},      {"IPAddress", ""},         {"SubMask", ""},
      {"DefaultGateway", ""}, {"DNS1", ""},             {"DNS2", ""}};
  EXPECT_EQ(Save(profile, &types), expected);
  EXPECT_EQ(types, std::vector<DWORD>(expected.size(), REG_SZ));
}

TEST_F(StationProfileTest, AuthenticationFollowsNetworkType) {
  struct Case {
    int network, authen, choice;
    const char* savedAuthen;
    const char* savedEncryption;
  };
  const Case cases[] = {
      {0, PROFILE_AUTH_WPA_PSK, 0, "5", "4"}, {0, PROFILE_AUTH_WPA_PSK, 1, "5", "6"},
      {1, PROFILE_AUTH_WPA_NONE, 0, "4", "4"}, {0, PROFILE_AUTH_WPA_NONE, 1, "5", "6"},
      {0, PROFILE_AUTH_WPA, 1, "0", "0"},     {0, PROFILE_AUTH_WPA, 0, "0", "1"},
      {1, PROFILE_AUTH_WPA, 1, "3", "6"},     {1, PROFILE_AUTH_WPA, 0, "3", "4"},
      {1, PROFILE_AUTH_WPA_PSK, 1, "4", "6"}, {1, PROFILE_AUTH_SHARED, 1, "1", "0"},
      {0, PROFILE_AUTH_OPEN, 0, "0", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("network " + std::to_string(c.network) + " authen " + std::to_string(c.authen) + " choice " +
                 std::to_string(c.choice));
    StationProfile profile = DefaultStationProfile();
    profile.NetworkType = c.network;
    profile.AuthenType = c.authen;
    profile.Encryption = c.choice;
    const Pairs saved = Save(profile);
    EXPECT_EQ(Value(saved, "AuthenType"), c.savedAuthen);
    EXPECT_EQ(Value(saved, "Encryption"), c.savedEncryption);
    // The fields keep the choices, so that a second save (after one that failed) writes the same, and a
    // load gives the choice back.
    EXPECT_EQ(profile.AuthenType, c.authen);
    EXPECT_EQ(profile.Encryption, c.choice);
    EXPECT_EQ(Save(profile), saved);
    EXPECT_EQ(Load(saved).Encryption, c.choice);
  }
}

TEST_F(StationProfileTest, KeysHashesAndAddresses) {
  struct Case {
    const char* what;
    std::function<void(StationProfile&)> set;
    Pairs expected;
  };
  const Case cases[] = {
      {"ASCII key of 5",
       [](StationProfile& p) {
         p.WEPKeyType[0] = 1;
         p.AsciiKey[0] = "ab~Z0";
         p.HexKey[0] = "FFFFFFFFFF";  // not the slot's key
       },
       {{"WEPKey1Type", "1"}, {"InputKey1", "ab~Z0"}, {"WEPKey1", "61627e5a30"}}},
      {"ASCII key of 13",
       [](StationProfile& p) {
         p.WEPKeyType[2] = 1;
         p.AsciiKey[2] = "0123456789abc";
         p.WEPKeyIndex = 2;
       },
       {{"WEPKeyUse", "3"}, {"InputKey3", "0123456789abc"}, {"WEPKey3", "30313233343536373839616263"}}},
      {"hex key as typed",
       [](StationProfile& p) {
         p.HexKey[1] = "0aB1c2D3e4";
         p.AsciiKey[1] = "ignor";
       },
       {{"WEPKey2Type", "0"}, {"InputKey2", "0aB1c2D3e4"}, {"WEPKey2", "0aB1c2D3e4"}}},
      {"hash with bytes below 16",
       [](StationProfile& p) {
         const BYTE hash[20] = {0x00, 0x01, 0x0a, 0x0f, 0x10, 0xff, 0xa0, 0x5c, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x07};
         std::memcpy(p.Config.ClientCertData, hash, sizeof hash);
         p.Config.ClientCertLen = 20;
         p.Config.ServerCertData[0] = 0xAB;
         p.Config.ServerCertLen = 1;
       },
       {{"ClientCertLen", "20"},
        {"ClientCertData", "00010a0f10ffa05c000000000000000000000007"},
        {"ServerCertLen", "1"},
        {"ServerCertData", "ab"}}},
      {"thresholds, preamble and addresses",
       [](StationProfile& p) {
         p.RtsEnabled = TRUE;
         p.RtsThresh = 500;
         p.FragEnabled = TRUE;
         p.FragThresh = 256;
         p.Preamble = 1;
         p.IPAddress = "0.0.0.0";
         p.DNS2 = "10.0.0.1";
       },
       {{"RtsThresh", "500"}, {"FragThresh", "256"}, {"PreambleType", "0"}, {"IPAddress", ""}, {"DNS2", "10.0.0.1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StationProfile profile = DefaultStationProfile();
    c.set(profile);
    const Pairs saved = Save(profile);
    EXPECT_EQ(saved.size(), 55u);
    for (const auto& [name, text] : c.expected) EXPECT_EQ(Value(saved, name), text) << name;
  }
}

TEST_F(StationProfileTest, LoadMapsStoredTexts) {
  const std::string text127(127, 'x');
  const char *const kKeptText = "kept", *const kKeptAscii = "kept!", *const kKeptHex = "0123456789";
  struct Case {
    Pairs stored;
    FieldMap expected;
  };
  const Case cases[] = {
      {{{"RtsThresh", "2330"}}, {{"RtsEnabled", "1"}, {"RtsThresh", "2312"}}},
      {{{"RtsThresh", "2347"}}, {{"RtsEnabled", "0"}, {"RtsThresh", "2312"}}},
      {{{"RtsThresh", "-5"}}, {{"RtsEnabled", "1"}, {"RtsThresh", "0"}}},
      {{{"RtsThresh", "1000"}}, {{"RtsEnabled", "1"}, {"RtsThresh", "1000"}}},
      {{{"FragThresh", "100"}}, {{"FragEnabled", "1"}, {"FragThresh", "256"}}},
      {{{"FragThresh", "2400"}}, {{"FragEnabled", "0"}, {"FragThresh", "2312"}}},
      {{{"FragThresh", "2345"}}, {{"FragEnabled", "1"}, {"FragThresh", "2312"}}},
      {{{"PreambleType", "0"}}, {{"Preamble", "1"}}},
      {{{"PreambleType", "1"}}, {{"Preamble", "0"}}},
      {{{"PreambleType", "2"}}, {{"Preamble", "0"}}},
      {{{"Encryption", "0"}}, {{"Encryption", "1"}}},
      {{{"Encryption", "1"}}, {{"Encryption", "0"}}},
      {{{"Encryption", "4"}}, {{"Encryption", "0"}}},
      {{{"Encryption", "6"}}, {{"Encryption", "1"}}},
      {{{"PSMode", "2"}}, {{"PSMode", "1"}}},
      {{{"PSMode", "7"}}, {{"PSMode", "0"}}},
      {{{"WEPKey1Type", "1"}, {"WEPKey1", "6162636465"}}, {{"AsciiKey1", "abcde"}, {"HexKey1", kKeptHex}}},
      {{{"WEPKey2Type", "1"}, {"WEPKey2", "30313233343536373839616263"}}, {{"AsciiKey2", "0123456789abc"}}},
      {{{"WEPKey3Type", "1"}, {"WEPKey3", "61626364656"}}, {{"AsciiKey3", kKeptAscii}}},
      {{{"WEPKey4Type", "1"}, {"WEPKey4", "6162630065"}}, {{"AsciiKey4", kKeptAscii}}},  // a NUL is no character
      {{{"WEPKey1Type", "1"}, {"WEPKey1", "61626364zz"}}, {{"AsciiKey1", kKeptAscii}}},
      {{{"WEPKey1", "0aB1c2D3e4"}}, {{"HexKey1", "0aB1c2D3e4"}, {"AsciiKey1", kKeptAscii}}},
      {{{"WEPKey1", "0aB1c"}}, {{"HexKey1", kKeptHex}}},
      {{{"SSID", text127}, {"LeapUserName", std::string(128, 'y')}}, {{"SSID", text127}, {"LeapUserName", kKeptText}}},
      {{{"Channel", "011"}}, {{"Channel", "11"}}},
      {{{"Channel", "abc"}}, {{"Channel", "1"}}},
      {{{"WEPKeyUse", "4"}}, {{"WEPKeyIndex", "3"}}},
      {{{"WEPKeyUse", "0"}}, {{"WEPKeyIndex", "0"}}},
      {{{"WEPKeyUse", "5"}}, {{"WEPKeyIndex", "0"}}},
      {{{"TransRate", "12"}}, {{"TransRate", "12"}}},
      {{{"TransRate", "13"}}, {{"TransRate", "0"}}},
      {{{"TransRate", "-1"}}, {{"TransRate", "0"}}},
      {{{"NetworkType", "0"}}, {{"NetworkType", "0"}}},
      {{{"NetworkType", "2"}}, {{"NetworkType", "1"}}},
      {{{"AuthenType", "2"}}, {{"AuthenType", "0"}}},
      {{{"TXPower", "6"}}, {{"TXPower", "0"}}},
      {{{"TunnelProtocol", "9"}, {"AuthenProtocol", "2"}}, {{"TunnelProtocol", "3"}, {"AuthenProtocol", "2"}}},
      {{{"ClientCertLen", "2"}, {"ClientCertData", "0aFf"}}, {{"ClientCertLen", "2"}, {"ClientCert", "0aff" + std::string(300, '0')}}},
      {{{"ClientCertLen", "153"}, {"ClientCertData", std::string(100, 'a')}}, {{"ClientCertLen", "0"}}},
      {{{"ClientCertLen", "20"}, {"ClientCertData", "0a0b"}}, {{"ClientCertLen", "0"}, {"ClientCert", std::string(304, '0')}}},
      {{{"ServerCertLen", "20"}, {"ServerCertData", std::string(38, 'a') + "xy"}}, {{"ServerCertLen", "0"}}},
      {{{"ServerCertLen", "-3"}, {"ServerCertData", "aa"}}, {{"ServerCertLen", "0"}}},
      {{{"DHCPStatus", "0"}, {"IPAddress", "10.1.2.3"}}, {{"DHCPStatus", "0"}, {"IPAddress", "10.1.2.3"}}},
      {{{"DHCPStatus", "7"}}, {{"DHCPStatus", "1"}}},
  };
  // Texts a load that leaves a field alone keeps, told apart from the empty defaults.
  StationProfile start = DefaultStationProfile();
  start.LeapUserName = kKeptText;
  for (int i = 0; i < STATION_PROFILE_WEP_KEYS; ++i) {
    start.AsciiKey[i] = kKeptAscii;
    start.HexKey[i] = kKeptHex;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.front().first + " = '" + c.stored.front().second.substr(0, 40) + "'");
    FieldMap loaded = Fields(Load(c.stored, start));
    for (const auto& [name, text] : c.expected) EXPECT_EQ(loaded[name], text) << name;
  }
}

TEST_F(StationProfileTest, KeysLoadBackAsSaved) {
  StationProfile profile = DefaultStationProfile();
  profile.WEPKeyType[0] = 1;
  profile.AsciiKey[0] = "abcde";
  profile.WEPKeyType[1] = 1;
  profile.AsciiKey[1] = "ABCDEFGHIJKLM";
  profile.HexKey[2] = "0123456789ABCDEFabcdef0123";
  profile.Config.ClientCertLen = 20;
  for (int i = 0; i < 20; ++i) profile.Config.ClientCertData[i] = BYTE(i * 13);
  profile.RtsEnabled = TRUE;
  profile.RtsThresh = 2312;
  profile.FragEnabled = TRUE;
  profile.FragThresh = 1024;
  StationProfile loaded = Load(Save(profile));
  profile.Encryption = 0;  // the saved status, a disabled one, is choice 0 again
  EXPECT_EQ(profile_testing::Differences(profile, loaded), "");
}

}  // namespace
