// The driver model in memory: scan list layout, association checks, timing, and how requests fail.
#include "sim/adapter/driver.h"

#include <ostream>
#include <gtest/gtest.h>

#include <optional>

#include "rig.h"
#include "win32/errors.h"

namespace sim::adapter {
namespace {

using namespace sim::adapter::testing;

class DriverModel : public ::testing::Test {
 protected:
  void SetUp() override {
    radio_ = DefaultRadio();
    state_.identity = CardIdentity();
    Driver(state_, radio_, now_).Start({});
  }

  Outcome Set(std::uint32_t oid, Bytes data) {
    return Driver(state_, radio_, now_).Request(oid | NDIS_OID_SET_BIT, data);
  }
  Outcome Query(std::uint32_t oid, Bytes& data) { return Driver(state_, radio_, now_).Request(oid, data); }
  std::uint32_t QueryWord(std::uint32_t oid) {
    Bytes b(4, 0);
    EXPECT_EQ(Query(oid, b).error, 0u) << OidName(oid);
    return WordAt(b, 0);
  }
  void Wait(std::uint32_t ms) {
    now_ += ms;
    Driver(state_, radio_, now_).Advance();
  }
  bool MediaConnected() { return QueryWord(OID_GEN_MEDIA_CONNECT_STATUS) == 0; }
  // The settings part of a record as the engine sends it, then the association by SSID.
  void Associate(std::uint32_t infra, std::uint32_t auth, std::uint32_t enc, const std::string& ssid) {
    ASSERT_EQ(Set(OID_802_11_INFRASTRUCTURE_MODE, Word(infra)).error, 0u);
    ASSERT_EQ(Set(OID_802_11_AUTHENTICATION_MODE, Word(auth)).error, 0u);
    ASSERT_EQ(Set(OID_802_11_ENCRYPTION_STATUS, Word(enc)).error, 0u);
    ASSERT_EQ(Set(OID_PRIV_LEAP, LeapBlockOf(false, "", "")).error, 0u);
    keys_();
    ASSERT_EQ(Set(OID_802_11_SSID, SsidBlock(ssid)).error, 0u);
  }

  RadioEnvironment radio_;
  DriverState state_;
  std::uint32_t now_ = 100000;
  std::function<void()> keys_ = [] {};
};

TEST(BssEntryLayout, AWpaPskAccessPointGivesTheEntryTheEngineDecodes) {
  AccessPoint home = DefaultRadio().access_points[0];
  home.wpa_pairwise = {kCipherTkip};
  Bytes entry = BssEntry(home, -55, 0);

  Bytes ies = {0, 0, 0, 0, 0, 0, 0, 0, 0x64, 0x00, 0x11, 0x04,                    // fixed fields
               0x00, 0x04, 'h', 'o', 'm', 'e',                                     // SSID
               0x01, 0x08, 0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24,         // rates
               0x03, 0x01, 0x06,                                                   // DS parameter set
               0x05, 0x04, 0x00, 0x01, 0x00, 0x00,                                 // TIM
               0x2A, 0x01, 0x00,                                                   // ERP
               0x32, 0x04, 0x30, 0x48, 0x60, 0x6C,                                 // extended rates
               0xDD, 0x16, 0x00, 0x50, 0xF2, 0x01, 0x01, 0x00, 0x00, 0x50, 0xF2, 0x02,  // WPA, group TKIP
               0x01, 0x00, 0x00, 0x50, 0xF2, 0x02, 0x01, 0x00, 0x00, 0x50, 0xF2, 0x02};
  ASSERT_EQ(entry.size(), 188u);
  EXPECT_EQ(WordAt(entry, 0), 188u) << "Length: 116 + IELength, rounded up to 4";
  EXPECT_EQ(Bytes(entry.begin() + 4, entry.begin() + 10), Bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(WordAt(entry, 12), 4u);
  EXPECT_EQ(std::string(entry.begin() + 16, entry.begin() + 20), "home");
  EXPECT_EQ(WordAt(entry, 48), 1u) << "Privacy";
  EXPECT_EQ(static_cast<std::int32_t>(WordAt(entry, 52)), -55);
  EXPECT_EQ(WordAt(entry, 56), 3u) << "OFDM24";
  EXPECT_EQ(WordAt(entry, 60), 32u);
  EXPECT_EQ(WordAt(entry, 72), 2437000u) << "DSConfig of channel 6";
  EXPECT_EQ(WordAt(entry, 92), 1u) << "infrastructure";
  EXPECT_EQ(entry[96], 0x82);
  EXPECT_EQ(entry[107], 0x6C);
  EXPECT_EQ(WordAt(entry, 112), 70u);
  EXPECT_EQ(Bytes(entry.begin() + 116, entry.begin() + 186), ies);
}

TEST(BssEntryLayout, ElementVariants) {
  RadioEnvironment radio = DefaultRadio();
  AccessPoint lab = radio.access_points[3];
  Bytes entry = BssEntry(lab, -60, 0);
  EXPECT_EQ(WordAt(entry, 48), 0u) << "open cell: no privacy";
  EXPECT_EQ(WordAt(entry, 92), 0u) << "IBSS";
  EXPECT_EQ(entry[116 + 10], 0x02) << "IBSS capability";
  AccessPoint hidden = radio.access_points[0];
  hidden.hidden = true;
  entry = BssEntry(hidden, -60, 0);
  EXPECT_EQ(WordAt(entry, 12), 0u) << "a hidden SSID is listed empty";
  EXPECT_EQ(entry[116 + 13], 0x00) << "and its SSID element is empty";
  AccessPoint wmm = radio.access_points[0];
  wmm.extra_first = true;
  wmm.extra_ies = Raw({0xDD, 0x18, 0x00, 0x50, 0xF2, 0x02, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  entry = BssEntry(wmm, -60, 0);
  const size_t after_ext_rates = 116 + 12 + 6 + 10 + 3 + 6 + 3 + 6;
  EXPECT_EQ(entry[after_ext_rates], 0xDD);
  EXPECT_EQ(entry[after_ext_rates + 5], 0x02) << "the vendor element comes before the WPA element";
  EXPECT_EQ(entry[after_ext_rates + 26 + 5], 0x01);
  EXPECT_EQ(WordAt(entry, 0) % 4, 0u);
}

TEST(AccessPointKey, PassPhraseDerivationMatchesThe80211iVectors) {
  auto hex = [](const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
      static const char* digits = "0123456789abcdef";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    return out;
  };
  EXPECT_EQ(hex(DerivePmk("password", "IEEE")), "f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e");
  EXPECT_EQ(hex(DerivePmk("ThisIsAPassword", "ThisIsASSID")),
            "0dc0d6eb90555ed6419756b9a15ec3e3209b63df707dd508d14581f8982721af");
  EXPECT_EQ(DerivePmk("short", "IEEE"), "") << "pass phrases have 8 to 63 characters";
  EXPECT_EQ(DerivePmk(std::string(64, 'a'), "IEEE"), "");
}

// Scan list is ready within the engine's fetch and holds the visible networks.
TEST_F(DriverModel, ScanListReadyInTime) {
  ASSERT_EQ(Set(OID_802_11_BSSID_LIST_SCAN, {}).error, 0u);
  Wait(radio_.knobs.scan_ms);
  ASSERT_LT(radio_.knobs.scan_ms, 2100u);
  Bytes list(65536, 0xEE);
  Outcome out = Query(OID_802_11_BSSID_LIST, list);
  ASSERT_EQ(out.error, 0u);
  std::vector<std::string> ssids;
  size_t at = 4;
  for (std::uint32_t i = 0; i < WordAt(list, 0); ++i) {
    std::uint32_t length = WordAt(list, at);
    ASSERT_GE(length, 120u);
    ssids.emplace_back(list.begin() + at + 16, list.begin() + at + 16 + WordAt(list, at + 12));
    at += length;
  }
  EXPECT_EQ(at, out.bytes);
  EXPECT_EQ(list[at], 0xEE) << "nothing is written past the list";
  EXPECT_EQ(ssids, (std::vector<std::string>{"home", "corp", "cafe", "lab", "guest"}));

  radio_.location = "garden";
  ASSERT_EQ(Set(OID_802_11_BSSID_LIST_SCAN, {}).error, 0u);
  Wait(radio_.knobs.scan_ms);
  ASSERT_EQ(Query(OID_802_11_BSSID_LIST, list).error, 0u);
  EXPECT_EQ(WordAt(list, 0), 1u) << "only the cafe is in range in the garden (home at -97 dBm is not)";

  ASSERT_EQ(Set(OID_PRIV_RADIO, Word(0)).error, 0u);
  ASSERT_EQ(Set(OID_802_11_BSSID_LIST_SCAN, {}).error, 0u);
  Wait(radio_.knobs.scan_ms);
  ASSERT_EQ(Query(OID_802_11_BSSID_LIST, list).error, 0u);
  EXPECT_EQ(WordAt(list, 0), 0u) << "radio off: nothing is heard";

  Bytes small(8, 0x11);
  ASSERT_EQ(Set(OID_PRIV_RADIO, Word(1)).error, 0u);
  EXPECT_EQ(QueryWord(OID_PRIV_EXTRA_INFO), 1u) << "radio on again, nothing joined: link down";
  Driver(state_, radio_, now_).SetHardwareRadio(false);
  EXPECT_EQ(QueryWord(OID_PRIV_EXTRA_INFO), 2u);
  Driver(state_, radio_, now_).SetHardwareRadio(true);
  EXPECT_EQ(QueryWord(OID_PRIV_EXTRA_INFO), 1u) << "switch on again: link down";
  ASSERT_EQ(Set(OID_802_11_BSSID_LIST_SCAN, {}).error, 0u);
  Wait(radio_.knobs.scan_ms);
  const Outcome tooSmall = Query(OID_802_11_BSSID_LIST, small);
  EXPECT_EQ(tooSmall.error, static_cast<std::uint32_t>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small, Bytes(8, 0x11));
  Bytes fits(tooSmall.bytes, 0);
  const Outcome answered = Query(OID_802_11_BSSID_LIST, fits);
  EXPECT_EQ(answered.error, 0u) << "the size named holds the list";
  EXPECT_EQ(answered.bytes, tooSmall.bytes);
}

TEST_F(DriverModel, RegionLimitsTheChannelsHeard) {
  Driver(state_, radio_, now_).Start({{"countryregion", "3"}});  // channels 10 and 11
  Wait(radio_.knobs.scan_ms);
  ASSERT_EQ(QueryWord(OID_PRIV_COUNTRY_REGION), 3u);
  Bytes list(65536, 0);
  ASSERT_EQ(Query(OID_802_11_BSSID_LIST, list).error, 0u);
  ASSERT_EQ(WordAt(list, 0), 1u);
  EXPECT_EQ(std::string(list.begin() + 20, list.begin() + 24), "corp");
}

struct JoinCase {
  const char* name;
  std::uint32_t infra, auth, enc;
  const char* ssid;
  int keys;  // 0 none, 1 cafe key 1 as transmit key, 2 a wrong WEP key, 3 home PSK, 4 wrong PSK, 5 key then removed
  bool connects;
  std::uint32_t extra_info;
};

// A case prints as its name (the test's own suffix), not as its bytes.
void PrintTo(const JoinCase& c, std::ostream* out) { *out << c.name; }

class Joins : public DriverModel, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(Joins, AssociationChecksWhatTheAccessPointChecks) {
  const JoinCase& c = GetParam();
  keys_ = [&] {
    switch (c.keys) {
      case 1: ASSERT_EQ(Set(OID_802_11_ADD_KEY, WepKeyBlock(1, Raw({0x0A, 0x1B, 0x2C, 0x3D, 0x4E}), true)).error, 0u); break;
      case 2: ASSERT_EQ(Set(OID_802_11_ADD_KEY, WepKeyBlock(1, Raw({0x0A, 0x1B, 0x2C, 0x3D, 0x4F}), true)).error, 0u); break;
      case 3: ASSERT_EQ(Set(OID_PRIV_WPA_PSK_KEY, WpaKeyBlock(DerivePmk("correct horse battery", "home"))).error, 0u); break;
      case 4: ASSERT_EQ(Set(OID_PRIV_WPA_PSK_KEY, WpaKeyBlock(DerivePmk("correct horse battery", "HOME"))).error, 0u); break;
      case 5:
        ASSERT_EQ(Set(OID_802_11_ADD_KEY, WepKeyBlock(1, Raw({0x0A, 0x1B, 0x2C, 0x3D, 0x4E}), true)).error, 0u);
        ASSERT_EQ(Set(OID_802_11_REMOVE_KEY, RemoveKeyBlock(1)).error, 0u);
        break;
      default: break;
    }
  };
  Associate(c.infra, c.auth, c.enc, c.ssid);
  Wait(radio_.knobs.assoc_ms + radio_.knobs.handshake_ms);
  EXPECT_EQ(MediaConnected(), c.connects);
  EXPECT_EQ(QueryWord(OID_PRIV_EXTRA_INFO), c.extra_info);
}

INSTANTIATE_TEST_SUITE_P(
    DefaultScenario, Joins,
    ::testing::Values(JoinCase{"WpaPsk", 1, 4, 4, "home", 3, true, 0},
                      JoinCase{"WpaPskAes", 1, 4, 6, "home", 3, true, 0},
                      JoinCase{"WepOpenSystem", 1, 0, 0, "cafe", 1, true, 0},
                      JoinCase{"WepSharedKey", 1, 1, 0, "cafe", 1, true, 0},
                      JoinCase{"WepAutoSwitch", 1, 2, 0, "cafe", 1, true, 0},
                      JoinCase{"Open", 1, 0, 1, "guest", 0, true, 0},
                      JoinCase{"AdHocCell", 0, 0, 1, "lab", 0, true, 0},
                      JoinCase{"WrongPsk", 1, 4, 4, "home", 4, false, 8},
                      JoinCase{"WrongWepKey", 1, 0, 0, "cafe", 2, false, 4},
                      JoinCase{"WrongWepKeyShared", 1, 1, 0, "cafe", 2, false, 5},
                      JoinCase{"WepKeyRemoved", 1, 0, 0, "cafe", 5, false, 4},
                      JoinCase{"WrongSsid", 1, 0, 1, "gues", 0, false, 1},
                      JoinCase{"SharedAgainstOpen", 1, 1, 1, "guest", 0, false, 5},
                      JoinCase{"WepStatusAgainstOpen", 1, 0, 0, "guest", 1, false, 6},
                      JoinCase{"DisabledAgainstWep", 1, 0, 1, "cafe", 0, false, 6},
                      JoinCase{"TkipWithoutPskMode", 1, 0, 4, "home", 3, false, 6},
                      JoinCase{"AesNotOffered", 1, 3, 6, "corp", 0, false, 6}),
    [](const ::testing::TestParamInfo<JoinCase>& p) { return std::string(p.param.name); });

TEST_F(DriverModel, AdHocAgainstAnAccessPointJoinsNoAccessPoint) {
  Associate(0, 0, 1, "guest");
  Wait(radio_.knobs.assoc_ms);
  Bytes bssid(6, 0);
  ASSERT_EQ(Query(OID_802_11_BSSID, bssid).error, 0u) << "the adapter starts its own cell";
  EXPECT_EQ(bssid[0], 0x02) << "a locally administered cell, not the access point";
  EXPECT_NE(Bytes(bssid), Bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x88}));

  radio_.knobs.ibss_connected_on_create = false;  // a cell counts as connected only with a peer
  Associate(0, 0, 1, "guest");
  Wait(radio_.knobs.assoc_ms);
  EXPECT_FALSE(MediaConnected());
}

// An ad hoc record in the engine's order: the configuration (step 8) before the wireless mode (step 9).
TEST_F(DriverModel, AdHocCellTakesTheFrequencyUnderTheModeOfTheSameRecord) {
  state_.identity.abg = true;
  Driver(state_, radio_, now_).Start({});
  ASSERT_EQ(QueryWord(OID_PRIV_WIRELESS_MODE), 0u);
  auto send = [&](std::uint32_t khz, std::uint32_t mode) {
    keys_ = [&] {
      Bytes config(32, 0);
      ASSERT_EQ(Query(OID_802_11_CONFIGURATION, config).error, 0u);
      std::memcpy(config.data() + 12, &khz, 4);
      EXPECT_EQ(Set(OID_802_11_CONFIGURATION, config).error, 0u) << khz;
      ASSERT_EQ(Set(OID_PRIV_WIRELESS_MODE, Word(mode)).error, 0u);
    };
    Associate(0, 0, 1, "newcell");
    Wait(radio_.knobs.assoc_ms);
    Bytes config(32, 0);
    EXPECT_TRUE(MediaConnected()) << khz;
    EXPECT_EQ(Query(OID_802_11_CONFIGURATION, config).error, 0u);
    return WordAt(config, 12);
  };
  EXPECT_EQ(send(5745000, ZX_PHY_MODE_A), 5745000u) << "channel 149, set while the mode was still B/G";
  EXPECT_EQ(send(2437000, ZX_PHY_MODE_BG), 2437000u) << "channel 6, set while the mode was still A";
  EXPECT_EQ(send(0, ZX_PHY_MODE_A), 5180000u) << "no frequency: the first channel 802.11a allows, 36";
  EXPECT_EQ(send(0, ZX_PHY_MODE_B), 2412000u);
  ASSERT_EQ(Set(OID_PRIV_WIRELESS_MODE, Word(ZX_PHY_MODE_A)).error, 0u);
  EXPECT_FALSE(MediaConnected()) << "802.11a only cannot carry the cell on channel 1";
  Wait(radio_.knobs.reconnect_ms + radio_.knobs.assoc_ms);
  ASSERT_TRUE(MediaConnected());
  Bytes moved(32, 0);
  ASSERT_EQ(Query(OID_802_11_CONFIGURATION, moved).error, 0u);
  EXPECT_EQ(WordAt(moved, 12), 5180000u) << "a new cell on the mode's first channel";

  Bytes config(32, 0);
  ASSERT_EQ(Query(OID_802_11_CONFIGURATION, config).error, 0u);
  const std::uint32_t channel13 = 2472000;
  std::memcpy(config.data() + 12, &channel13, 4);
  EXPECT_EQ(Set(OID_802_11_CONFIGURATION, config).error, static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER))
      << "region 0 has no channel 13";
  state_.identity.abg = false;
  const std::uint32_t channel36 = 5180000;
  std::memcpy(config.data() + 12, &channel36, 4);
  EXPECT_EQ(Set(OID_802_11_CONFIGURATION, config).error, static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER))
      << "b/g hardware has no 5 GHz channel";
}

TEST_F(DriverModel, WpaWaitsForItsPortToBeAuthorised) {
  Associate(1, 3, 4, "corp");
  Wait(radio_.knobs.assoc_ms);
  EXPECT_FALSE(MediaConnected()) << "associated, but the port is closed until 802.1X succeeds";
  Bytes bssid(6, 0);
  ASSERT_EQ(Query(OID_802_11_BSSID, bssid).error, 0u);
  Mac corp = radio_.access_points[1].bssid;
  EXPECT_FALSE(Driver(state_, radio_, now_).AuthorisePort(radio_.access_points[0].bssid, true)) << "another BSS";
  EXPECT_TRUE(Driver(state_, radio_, now_).AuthorisePort(corp, true));
  EXPECT_TRUE(MediaConnected());
  EXPECT_EQ(QueryWord(OID_PRIV_EXTRA_INFO), 10u) << "EAP succeed";

  Associate(1, 3, 4, "corp");
  Wait(radio_.knobs.assoc_ms + radio_.knobs.eapol_timeout_ms);
  EXPECT_FALSE(MediaConnected());
  EXPECT_EQ(QueryWord(OID_PRIV_EXTRA_INFO), 8u) << "no 802.1X success in time: deauthenticated";
}

TEST_F(DriverModel, AKeyRepeatedAfterTheSsidIsPickedUpByTheNextAttempt) {
  Associate(1, 4, 4, "home");  // no key yet: the handshake times out
  Wait(radio_.knobs.assoc_ms + radio_.knobs.handshake_ms);
  ASSERT_FALSE(MediaConnected());
  ASSERT_EQ(Set(OID_PRIV_WPA_PSK_KEY, WpaKeyBlock(radio_.access_points[0].pmk)).error, 0u);
  Wait(radio_.knobs.reconnect_ms + radio_.knobs.assoc_ms + radio_.knobs.handshake_ms);
  EXPECT_TRUE(MediaConnected());
}

TEST_F(DriverModel, LinkStatusFollowsTheAccessPoint) {
  Associate(1, 4, 4, "home");
  keys_ = [] {};
  ASSERT_EQ(Set(OID_PRIV_WPA_PSK_KEY, WpaKeyBlock(radio_.access_points[0].pmk)).error, 0u);
  Wait(radio_.knobs.reconnect_ms * 2);
  ASSERT_TRUE(MediaConnected());
  EXPECT_EQ(static_cast<std::int32_t>(QueryWord(OID_802_11_RSSI)), -55);
  Bytes counters(16, 0);
  ASSERT_EQ(Query(OID_PRIV_COUNTERS, counters).error, 0u);
  EXPECT_EQ(WordAt(counters, 0), 108u) << "54 Mb/s at -55 dBm";
  EXPECT_EQ(WordAt(counters, 4), 66u) << "(-55 + 95) x 75 / 45";
  Bytes config(32, 0);
  ASSERT_EQ(Query(OID_802_11_CONFIGURATION, config).error, 0u);
  EXPECT_EQ(WordAt(config, 12), 2437000u);

  radio_.access_points[0].powered = false;
  Wait(1);
  EXPECT_FALSE(MediaConnected());
  EXPECT_EQ(QueryWord(OID_PRIV_EXTRA_INFO), 1u);
  Bytes rssi(4, 0x5A);
  EXPECT_EQ(Query(OID_802_11_RSSI, rssi).error, static_cast<std::uint32_t>(ERROR_NOT_READY));
  EXPECT_EQ(rssi, Bytes(4, 0x5A));

  radio_.access_points[0].powered = true;
  Wait(radio_.knobs.reconnect_ms + radio_.knobs.assoc_ms + radio_.knobs.handshake_ms);
  EXPECT_TRUE(MediaConnected()) << "the driver reconnects while its target is set";

  radio_.knobs.drift_db = 3;
  int low = 0, high = -100;
  for (int i = 0; i < 60; ++i) {
    Wait(1000);
    int r = static_cast<std::int32_t>(QueryWord(OID_802_11_RSSI));
    low = std::min(low, r);
    high = std::max(high, r);
  }
  EXPECT_EQ(low, -58) << "drift moves the signal within its amplitude";
  EXPECT_EQ(high, -52);
}

TEST_F(DriverModel, RefusedRequestsLeaveBufferAndStateAlone) {
  Associate(1, 0, 1, "guest");
  Wait(radio_.knobs.assoc_ms);
  ASSERT_TRUE(MediaConnected());
  const DriverState before = state_;
  struct Bad {
    std::uint32_t oid;
    size_t size;
    std::uint32_t error;
  };
  const Bad bad[] = {
      {OID_802_11_SSID | NDIS_OID_SET_BIT, 35, ERROR_INSUFFICIENT_BUFFER},
      {OID_802_11_SSID, 20, ERROR_INSUFFICIENT_BUFFER},
      {OID_802_11_BSSID | NDIS_OID_SET_BIT, 6, ERROR_INVALID_PARAMETER},        // broadcast
      {OID_802_11_INFRASTRUCTURE_MODE, 4, ERROR_NOT_SUPPORTED},                 // set-only, queried
      {OID_PRIV_EEPROM_VERSION | NDIS_OID_SET_BIT, 4, ERROR_NOT_SUPPORTED},     // query-only, set
      {0x0D7101FFu, 4, ERROR_NOT_SUPPORTED},                                    // unknown
      {0x0DF101FFu, 4, ERROR_NOT_SUPPORTED},
      {OID_802_11_ADD_KEY | NDIS_OID_SET_BIT, 31, ERROR_INSUFFICIENT_BUFFER},
      {OID_PRIV_LEAP | NDIS_OID_SET_BIT, 523, ERROR_INSUFFICIENT_BUFFER},
      {OID_802_11_CONFIGURATION | NDIS_OID_SET_BIT, 32, ERROR_INVALID_PARAMETER},  // Length 0xFFFFFFFF
      {OID_PRIV_TX_POWER | NDIS_OID_SET_BIT, 4, ERROR_INVALID_PARAMETER},           // -1 is fine, 0xFFFFFFFF.. see below
      {OID_802_11_AUTHENTICATION_MODE | NDIS_OID_SET_BIT, 4, ERROR_INVALID_PARAMETER},
      {OID_PRIV_REGISTER_ACCESS, 12, ERROR_INVALID_PARAMETER},  // Kind 0xFFFFFFFF
      {OID_PRIV_PHY_SETTINGS | NDIS_OID_SET_BIT, 32, ERROR_INVALID_PARAMETER},
  };
  for (const Bad& b : bad) {
    Bytes data(b.size, 0xFF);
    if (b.oid == (OID_PRIV_TX_POWER | NDIS_OID_SET_BIT)) data = Word(0);
    Bytes copy = data;
    Outcome out = Driver(state_, radio_, now_).Request(b.oid, data);
    EXPECT_EQ(out.error, b.error) << std::hex << b.oid;
    // A query's buffer too small is told the bytes its answer needs; a set's is not.
    const bool tooSmallQuery = b.error == ERROR_INSUFFICIENT_BUFFER && !(b.oid & NDIS_OID_SET_BIT);
    EXPECT_EQ(out.bytes, tooSmallQuery ? sizeof(NDIS_802_11_SSID) : 0u) << std::hex << b.oid;
    EXPECT_EQ(data, copy) << std::hex << b.oid;
  }
  EXPECT_TRUE(MediaConnected()) << "the link survived";
  EXPECT_EQ(state_.target_ssid, before.target_ssid);
  EXPECT_EQ(state_.authentication_mode, before.authentication_mode);
  EXPECT_EQ(state_.ds_config, before.ds_config);
  EXPECT_EQ(state_.tx_power, before.tx_power);
  EXPECT_EQ(state_.phy, before.phy);
  EXPECT_EQ(state_.leap_enabled, before.leap_enabled);
}

// Every OID of the catalogue in the forms it has and with the size of its data: an answer fills exactly
// that many bytes, one byte less is refused and left alone, a set consumes what the engine sends, and
// the form an OID lacks is refused.
TEST_F(DriverModel, EveryCatalogueOidInItsFormsAndSizes) {
  Associate(1, 0, 1, "guest");
  Wait(radio_.knobs.assoc_ms);
  ASSERT_TRUE(MediaConnected());
  const DriverState connected = state_;
  auto bytes_of = [](const auto& record) {
    Bytes b(sizeof record);
    std::memcpy(b.data(), &record, sizeof record);
    return b;
  };
  const NDIS_802_11_CONFIGURATION config{32, 100, 0, 2412000, {16, 0, 0, 0}};
  const PhySettingsBlock phy{0, 0, 0, 0, 1, 1, 1, 0};
  const RegAccessRecord reg{ZX_REG_KIND_MAC, 0x3000, 1};
  const std::optional<Bytes> none;
  struct Row {
    std::uint32_t oid;
    size_t answer;              // bytes a query answers, 0: no query form
    std::optional<Bytes> set;   // what the engine sets, none: no set form
    size_t set_min;             // the least data a set needs
  };
  const Row rows[] = {
      {OID_GEN_DRIVER_VERSION, 2, none, 0},
      {OID_GEN_MEDIA_CONNECT_STATUS, 4, none, 0},
      {OID_GEN_RCV_OK, 4, none, 0},
      {OID_GEN_RCV_NO_BUFFER, 4, none, 0},
      {OID_802_3_CURRENT_ADDRESS, 6, none, 0},
      {OID_802_11_BSSID, 6, Bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x88}, 6},
      {OID_802_11_SSID, 36, SsidBlock("guest"), 36},
      {OID_802_11_INFRASTRUCTURE_MODE, 0, Word(1), 4},
      {OID_802_11_DISASSOCIATE, 0, Bytes{}, 0},
      {OID_802_11_AUTHENTICATION_MODE, 0, Word(0), 4},
      {OID_802_11_BSSID_LIST_SCAN, 0, Bytes{}, 0},
      {OID_802_11_ENCRYPTION_STATUS, 0, Word(1), 4},
      {OID_802_11_ADD_KEY, 0, WepKeyBlock(1, "12345", true), 32},
      {OID_802_11_REMOVE_KEY, 0, RemoveKeyBlock(1), 14},
      {OID_802_11_NETWORK_TYPES_SUPPORTED, 12, none, 0},  // count, DS, OFDM24
      {OID_802_11_RSSI, 4, none, 0},
      {OID_802_11_FRAGMENTATION_THRESHOLD, 0, Word(2346), 4},
      {OID_802_11_RTS_THRESHOLD, 0, Word(2347), 4},
      {OID_802_11_DESIRED_RATES, 0, Bytes{108, 96, 72, 48, 22, 11, 4, 2}, 8},
      {OID_802_11_CONFIGURATION, 32, bytes_of(config), 32},
      {OID_802_11_POWER_MODE, 0, Word(2), 4},
      {OID_802_11_STATISTICS, 104, none, 0},
      {OID_PRIV_PREAMBLE, 0, Word(2), 4},
      {OID_PRIV_COUNTERS, 16, none, 0},
      {OID_PRIV_RESET_COUNTERS, 0, Bytes{}, 0},
      {OID_PRIV_AC_POWER_CAM, 0, Word(1), 4},
      {OID_PRIV_REGISTER_ACCESS, 12, bytes_of(reg), 12},
      {OID_PRIV_COUNTRY_REGION, 4, none, 0},
      {OID_PRIV_RADIO, 4, Word(1), 4},
      {OID_PRIV_R17_TUNING, 4, Bytes{0x20, 0x40, 0x02, 0x3C}, 4},
      {OID_PRIV_WIRELESS_MODE, 4, Word(0), 4},
      {OID_PRIV_PHY_SETTINGS, 32, bytes_of(phy), 32},
      {OID_PRIV_WPA_PSK_KEY, 0, WpaKeyBlock(std::string(32, 'k')), 64},
      {OID_PRIV_TX_POWER, 0, Word(0xFFFFFFFFu), 4},
      {OID_PRIV_EEPROM_VERSION, 4, none, 0},
      {OID_PRIV_NOISE, 4, none, 0},
      {OID_PRIV_RX_RATE, 4, none, 0},
      {OID_PRIV_LEAP, 0, LeapBlockOf(true, "alice", "pw"), 524},
      {OID_PRIV_EXTRA_INFO, 4, none, 0},
  };
  const Bytes guard(4, 0xEE);
  for (const Row& row : rows) {
    SCOPED_TRACE(OidName(row.oid));
    auto request = [&](std::uint32_t oid, Bytes& data) {
      state_ = connected;
      return Driver(state_, radio_, now_).Request(oid, data);
    };
    // The engine passes 20 bytes for the network types; the guard behind the answer must stay.
    Bytes buffer(row.oid == OID_802_11_NETWORK_TYPES_SUPPORTED ? 20 : std::max<size_t>(row.answer, 4), 0);
    buffer.insert(buffer.end(), guard.begin(), guard.end());
    Bytes before = buffer;
    Outcome out = request(row.oid, buffer);
    if (row.answer) {
      EXPECT_EQ(out.error, 0u);
      EXPECT_EQ(out.bytes, row.answer);
      EXPECT_EQ(Bytes(buffer.end() - 4, buffer.end()), guard);
      Bytes short_buffer(row.answer - 1, 0x5A);
      EXPECT_EQ(request(row.oid, short_buffer).error, static_cast<std::uint32_t>(ERROR_INSUFFICIENT_BUFFER));
      EXPECT_EQ(short_buffer, Bytes(row.answer - 1, 0x5A));
    } else {
      EXPECT_EQ(out.error, static_cast<std::uint32_t>(ERROR_NOT_SUPPORTED)) << "set-only, queried";
      EXPECT_EQ(buffer, before);
    }
    const std::uint32_t set_form = row.oid | NDIS_OID_SET_BIT;
    if (row.set) {
      Bytes data = *row.set;
      out = request(set_form, data);
      EXPECT_EQ(out.error, 0u);
      EXPECT_EQ(out.bytes, row.set->size());
      if (row.set_min > 0) {
        Bytes short_data(row.set->begin(), row.set->begin() + static_cast<long>(row.set_min - 1));
        EXPECT_EQ(request(set_form, short_data).error, static_cast<std::uint32_t>(ERROR_INSUFFICIENT_BUFFER));
      }
    } else {
      Bytes data(std::max<size_t>(row.answer, 4), 0);
      EXPECT_EQ(request(set_form, data).error, static_cast<std::uint32_t>(ERROR_NOT_SUPPORTED)) << "query-only, set";
    }
  }
}

// The values the engine and the tabbed window read, in their units and byte places.
TEST_F(DriverModel, AnswersCarryTheUnitsAndLayoutsTheirReadersUse) {
  auto query = [&](std::uint32_t oid, size_t size) {
    Bytes b(size, 0);
    EXPECT_EQ(Query(oid, b).error, 0u) << OidName(oid);
    return b;
  };
  EXPECT_EQ(query(OID_GEN_DRIVER_VERSION, 2), Bytes({0x01, 0x05})) << "0x0501: major in the high byte";
  EXPECT_EQ(query(OID_PRIV_EEPROM_VERSION, 4), Bytes({2, 1, 0, 0})) << "byte 0 major, byte 1 minor";
  EXPECT_EQ(query(OID_802_3_CURRENT_ADDRESS, 6), Bytes({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
  Bytes types = query(OID_802_11_NETWORK_TYPES_SUPPORTED, 20);
  EXPECT_EQ(std::vector<std::uint32_t>({WordAt(types, 0), WordAt(types, 4), WordAt(types, 8), WordAt(types, 12)}),
            std::vector<std::uint32_t>({2, Ndis802_11DS, Ndis802_11OFDM24, 0}));
  state_.identity.abg = true;
  types = query(OID_802_11_NETWORK_TYPES_SUPPORTED, 20);
  EXPECT_EQ(WordAt(types, 0), 3u);
  EXPECT_EQ(WordAt(types, 12), static_cast<std::uint32_t>(Ndis802_11OFDM5)) << "the type that gives Supports11a";
  EXPECT_EQ(QueryWord(OID_PRIV_NOISE), 51u) << "raw = dBm + 143, at -92 dBm";

  // Connected at -75 dBm to an 802.11g access point: 24 Mb/s, the receive rate index of 24 Mb/s.
  radio_.access_points[4].rssi_override = -75;
  Associate(1, 0, 1, "guest");
  Wait(radio_.knobs.assoc_ms);
  ASSERT_TRUE(MediaConnected());
  EXPECT_EQ(static_cast<std::int32_t>(QueryWord(OID_802_11_RSSI)), -75);
  Bytes counters = query(OID_PRIV_COUNTERS, 16);
  EXPECT_EQ(WordAt(counters, 0), 48u) << "TxRate in 500 kb/s";
  EXPECT_EQ(WordAt(counters, 4), 33u) << "(-75 + 95) x 75 / 45";
  EXPECT_EQ(QueryWord(OID_PRIV_RX_RATE), 8u) << "index 8: 24 Mb/s";

  // Statistics: each preset counter at its byte offset, 8 bytes wide; the reset zeroes them.
  for (size_t i = 0; i < state_.presets.statistics.size(); ++i) state_.presets.statistics[i] = 0x100000000ull + i;
  state_.presets.rcv_ok = 7;
  Bytes stats = query(OID_802_11_STATISTICS, 104);
  EXPECT_EQ(WordAt(stats, 0), 104u);
  for (size_t i = 0; i < 12; ++i) {
    std::uint64_t v = 0;
    std::memcpy(&v, stats.data() + 8 + 8 * i, 8);
    EXPECT_EQ(v, 0x100000000ull + i) << "counter " << i;
  }
  EXPECT_EQ(QueryWord(OID_GEN_RCV_OK), 7u);
  ASSERT_EQ(Set(OID_PRIV_RESET_COUNTERS, {}).error, 0u);
  EXPECT_EQ(query(OID_802_11_STATISTICS, 104), [] {
    Bytes zero(104, 0);
    zero[0] = 104;
    return zero;
  }());
  EXPECT_EQ(QueryWord(OID_GEN_RCV_OK), 0u);
}

TEST_F(DriverModel, InjectedFailuresCountDownAndAreCounted) {
  state_.faults.push_back({OID_802_11_BSSID, FaultRule::kSet, 2, ERROR_GEN_FAILURE});
  Bytes bssid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x88};
  Outcome first = Set(OID_802_11_BSSID, bssid);
  EXPECT_EQ(first.error, static_cast<std::uint32_t>(ERROR_GEN_FAILURE));
  EXPECT_TRUE(first.injected);
  Bytes query(6, 0);
  EXPECT_EQ(Query(OID_802_11_BSSID, query).error, static_cast<std::uint32_t>(ERROR_NOT_READY)) << "queries are not hit";
  EXPECT_EQ(Set(OID_802_11_BSSID, bssid).error, static_cast<std::uint32_t>(ERROR_GEN_FAILURE));
  EXPECT_EQ(Set(OID_802_11_BSSID, bssid).error, 0u) << "the third set gets through";
  EXPECT_TRUE(state_.faults.empty());
  EXPECT_EQ(state_.counts[OID_802_11_BSSID].sets, 3u);
  EXPECT_EQ(state_.counts[OID_802_11_BSSID].refused_sets, 2u);
}

TEST_F(DriverModel, RegisterQueriesReadKindAndAddressFromTheBuffer) {
  RegAccessRecord set{ZX_REG_KIND_BBP, 17, 0x14A};
  Bytes b(sizeof set);
  std::memcpy(b.data(), &set, sizeof set);
  ASSERT_EQ(Set(OID_PRIV_REGISTER_ACCESS, b).error, 0u);
  RegAccessRecord query{ZX_REG_KIND_BBP, 17, 0};
  std::memcpy(b.data(), &query, sizeof query);
  ASSERT_EQ(Query(OID_PRIV_REGISTER_ACCESS, b).error, 0u);
  EXPECT_EQ(WordAt(b, 8), 0x4Au) << "BBP registers keep their low byte";
  RegAccessRecord mac{ZX_REG_KIND_MAC, 0x3000, 0};
  std::memcpy(b.data(), &mac, sizeof mac);
  ASSERT_EQ(Query(OID_PRIV_REGISTER_ACCESS, b).error, 0u);
  EXPECT_EQ(WordAt(b, 4), 0x3000u);
  EXPECT_EQ(WordAt(b, 8), 0u);
  RegAccessRecord bad{ZX_REG_KIND_BBP, 256, 0};
  std::memcpy(b.data(), &bad, sizeof bad);
  EXPECT_EQ(Query(OID_PRIV_REGISTER_ACCESS, b).error, static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
}

TEST_F(DriverModel, StartReadsTheDriverKey) {
  Driver(state_, radio_, now_)
      .Start({{"countryregion", "9"}, {"radio", "1"}, {"wirelessmode", "2"}, {"ssid", "home"}, {"authentype", "4"},
              {"encryption", "4"}, {"wpapsk", "correct horse battery"}, {"channel", "6"}});
  EXPECT_EQ(QueryWord(OID_PRIV_COUNTRY_REGION), 9u) << "reported raw";
  EXPECT_EQ(QueryWord(OID_PRIV_RADIO), 0u) << "Radio 1 means off";
  EXPECT_EQ(QueryWord(OID_PRIV_WIRELESS_MODE), 0u) << "802.11a needs a/b/g hardware";
  Bytes phy(32, 0);
  ASSERT_EQ(Query(OID_PRIV_PHY_SETTINGS, phy).error, 0u);
  EXPECT_EQ(WordAt(phy, 20), 0u) << "RF inactive";
  EXPECT_EQ(WordAt(phy, 16), 1u) << "ad hoc OFDM default";
  EXPECT_EQ(QueryWord(OID_PRIV_EXTRA_INFO), 3u);
  ASSERT_EQ(Set(OID_PRIV_RADIO, Word(1)).error, 0u);
  Wait(radio_.knobs.assoc_ms + radio_.knobs.handshake_ms);
  EXPECT_TRUE(MediaConnected()) << "with the radio on it joins the SSID of its driver key";
}

}  // namespace
}  // namespace sim::adapter
