// What a connected link carries (the transfer counters and the 802.11 statistics) and how a link moves
// between the access points of one network.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

#include "rig.h"
#include "sim/adapter/driver.h"

namespace sim::adapter {
namespace {

using namespace sim::adapter::testing;

// Two access points of the open network "street" and one of another security with the same name.
RadioEnvironment StreetRadio() {
  RadioEnvironment radio;
  auto add = [&](const char* id, std::uint8_t last, int channel, Security security) {
    AccessPoint ap;
    ap.id = id;
    ap.ssid = "street";
    ap.bssid = {0x00, 0x11, 0x22, 0x33, 0x44, last};
    ap.channel = channel;
    ap.security = security;
    ap.wep_keys[0] = Raw({1, 2, 3, 4, 5});
    radio.access_points.push_back(ap);
  };
  add("north", 0x01, 1, Security::kOpen);
  add("south", 0x02, 6, Security::kOpen);
  add("locked", 0x03, 11, Security::kWep);
  Location here;
  here.id = "here";
  here.rssi = {{"north", -60}, {"south", -75}, {"locked", -40}};
  here.noise_dbm = -100;
  radio.locations = {here};
  radio.location = "here";
  return radio;
}

class Link : public ::testing::Test {
 protected:
  void SetUp() override {
    now_ = 100000;
    radio_ = StreetRadio();
    state_.identity = CardIdentity();
    Driver(state_, radio_, now_).Start({});
  }
  Outcome Set(std::uint32_t oid, Bytes data) { return Driver(state_, radio_, now_).Request(oid | NDIS_OID_SET_BIT, data); }
  Outcome Query(std::uint32_t oid, Bytes& data) { return Driver(state_, radio_, now_).Request(oid, data); }
  void Wait(std::uint32_t ms) {
    now_ += ms;
    Driver(state_, radio_, now_).Advance();
  }
  // Associates by SSID (or locked to a BSSID) and waits until the link is up.
  void Connect(std::optional<std::uint8_t> locked_bssid = std::nullopt) {
    if (locked_bssid) {
      Bytes bssid = {0x00, 0x11, 0x22, 0x33, 0x44, *locked_bssid};
      ASSERT_EQ(Set(OID_802_11_BSSID, bssid).error, 0u);
    } else {
      ASSERT_EQ(Set(OID_802_11_SSID, SsidBlock("street")).error, 0u);
    }
    Wait(300);
    ASSERT_EQ(state_.link, LinkState::kConnected);
  }
  void SetSignal(const char* ap, int dbm) { radio_.Find(ap)->rssi_override = dbm; }
  std::string Bss() { return state_.link == LinkState::kConnected ? state_.bss_ap : "<no link>"; }

  struct Counters {
    std::uint32_t tx_bytes, rx_bytes, rcv_ok;
    std::uint64_t transmitted, failed, retry, rts_success, rts_failure, duplicate, fcs_error;
    bool operator==(const Counters&) const = default;
  };
  // What the statistics and link pages read.
  Counters Read() {
    Bytes link(sizeof(LinkCounters), 0), stats(sizeof(NDIS_802_11_STATISTICS), 0), ok(4, 0);
    EXPECT_EQ(Query(OID_PRIV_COUNTERS, link).error, 0u);
    EXPECT_EQ(Query(OID_802_11_STATISTICS, stats).error, 0u);
    EXPECT_EQ(Query(OID_GEN_RCV_OK, ok).error, 0u);
    NDIS_802_11_STATISTICS s;
    std::memcpy(&s, stats.data(), sizeof s);
    return {WordAt(link, offsetof(LinkCounters, TxCount)),
            WordAt(link, offsetof(LinkCounters, RxCount)),
            WordAt(ok, 0),
            static_cast<std::uint64_t>(s.TransmittedFragmentCount.QuadPart),
            static_cast<std::uint64_t>(s.FailedCount.QuadPart),
            static_cast<std::uint64_t>(s.RetryCount.QuadPart),
            static_cast<std::uint64_t>(s.RTSSuccessCount.QuadPart),
            static_cast<std::uint64_t>(s.RTSFailureCount.QuadPart),
            static_cast<std::uint64_t>(s.FrameDuplicateCount.QuadPart),
            static_cast<std::uint64_t>(s.FCSErrorCount.QuadPart)};
  }

  RadioEnvironment radio_;
  DriverState state_;
  std::uint32_t now_ = 100000;
};

TEST_F(Link, TrafficGrowsWithConnectedTimeOnly) {
  radio_.knobs.traffic_tx = 2000;
  radio_.knobs.traffic_rx = 8000;
  SetSignal("north", -50);
  Wait(5000);
  EXPECT_EQ(Read(), (Counters{}));  // no link, no traffic
  Connect();
  Wait(10000);
  // 10 s at 2000 / 8000 bytes a second in 500-byte frames, over a perfect quiet link.
  EXPECT_EQ(Read(), (Counters{20000, 80000, 160, 40, 0, 0, 0, 0, 0, 0}));

  ASSERT_EQ(Set(OID_PRIV_RESET_COUNTERS, {}).error, 0u);
  Counters reset = Read();
  EXPECT_EQ(reset, (Counters{20000, 80000, 0, 0, 0, 0, 0, 0, 0, 0})) << "the byte counters keep running";
  Wait(2000);
  EXPECT_EQ(Read(), (Counters{24000, 96000, 32, 8, 0, 0, 0, 0, 0, 0}));

  ASSERT_EQ(Set(OID_802_11_DISASSOCIATE, {}).error, 0u);
  const Counters at_disconnect = Read();
  Wait(5000);
  EXPECT_EQ(Read(), at_disconnect);
}

TEST_F(Link, StatisticsFollowTheLinksConditions) {
  struct Case {
    const char* what;
    int rssi, noise_dbm;
    std::uint32_t rts_threshold;
    std::uint64_t retry, rts_success, rts_failure, fcs_error;  // after 100 s
  } cases[] = {
      {"strong and quiet", -50, -100, 2347, 0, 0, 0, 0},
      {"weak: retries", -80, -100, 2347, 134, 0, 0, 0},
      {"noisy: CRC errors", -50, -60, 2347, 0, 0, 0, 64},
      {"frames behind RTS", -50, -100, 100, 0, 400, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    state_.presets = {};
    SetSignal("north", c.rssi);
    SetSignal("south", -90);
    radio_.locations[0].noise_dbm = c.noise_dbm;
    ASSERT_EQ(Set(OID_802_11_RTS_THRESHOLD, Word(c.rts_threshold)).error, 0u);
    Connect();
    Wait(100000);
    const Counters got = Read();
    EXPECT_EQ(got.transmitted, 400u);
    EXPECT_EQ(got.failed, 4u);  // one frame in a hundred
    EXPECT_EQ(got.retry, c.retry);
    EXPECT_EQ(got.rts_success, c.rts_success);
    EXPECT_EQ(got.rts_failure, c.rts_failure);
    EXPECT_EQ(got.duplicate, 3u);
    EXPECT_EQ(got.fcs_error, c.fcs_error);
  }
}

TEST_F(Link, CountsDoNotDependOnHowOftenTheDriverIsAsked) {
  SetSignal("north", -78);
  radio_.locations[0].noise_dbm = -70;
  ASSERT_EQ(Set(OID_802_11_RTS_THRESHOLD, Word(0)).error, 0u);
  Connect();
  DriverState once = state_;
  for (int i = 0; i < 300; ++i) {
    Wait(37);
    Read();
  }
  Driver(once, radio_, now_).Advance();
  EXPECT_EQ(once.presets.tx_count, state_.presets.tx_count);
  EXPECT_EQ(once.presets.rcv_ok, state_.presets.rcv_ok);
  EXPECT_EQ(once.presets.statistics, state_.presets.statistics);
  EXPECT_GT(state_.presets.statistics[11], 0u);
}

TEST_F(Link, PresetCountersGrowFromTheirValueAndWrap) {
  state_.presets.tx_count = 0xFFFFFF00u;
  state_.presets.statistics[3] = 1000;  // RetryCount above TransmittedFragmentCount
  Connect();
  Wait(1000);
  const Counters got = Read();
  EXPECT_EQ(got.tx_bytes, 0xFFFFFF00u + 2000u);  // wrapped past 2^32
  EXPECT_EQ(got.retry, 1000u);
  EXPECT_EQ(got.transmitted, 4u);
}

TEST_F(Link, RoamsToAStrongerAccessPointOfTheSameNetwork) {
  struct Case {
    const char* what;
    bool roam;
    int hysteresis_db;
    std::optional<std::uint8_t> locked;
    int south_dbm;
    const char* bss;  // after the signal changed
  } cases[] = {
      {"stronger by more than the hysteresis", true, 10, std::nullopt, -49, "south"},
      {"stronger by the hysteresis only", true, 10, std::nullopt, -50, "north"},
      {"a smaller hysteresis", true, 3, std::nullopt, -56, "south"},
      {"roaming off", false, 10, std::nullopt, -40, "north"},
      {"locked to its BSSID", true, 10, 0x01, -40, "north"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    radio_.knobs.roam = c.roam;
    radio_.knobs.roam_hysteresis_db = c.hysteresis_db;
    Connect(c.locked);
    ASSERT_EQ(Bss(), "north");
    SetSignal("south", c.south_dbm);
    Wait(100);
    EXPECT_EQ(Bss(), c.bss);
  }
  // The stronger access point of another security is no part of the network.
  SetUp();
  radio_.knobs.roam = true;
  Connect();
  SetSignal("locked", -20);
  Wait(100);
  EXPECT_EQ(Bss(), "north");
}

TEST_F(Link, ARoamTheWorldForcesMovesEvenALockedLink) {
  Connect(0x01);
  const std::uint32_t before = state_.link_since;
  EXPECT_TRUE(Driver(state_, radio_, now_ + 50).Roam(*radio_.Find("south")));
  EXPECT_EQ(Bss(), "south");
  EXPECT_EQ(state_.target, DriverState::Target::kBssid) << "the lock stays for its owner to re-assert";
  EXPECT_NE(state_.link_since, before);
  Wait(5000);
  EXPECT_EQ(Bss(), "south");

  EXPECT_FALSE(Driver(state_, radio_, now_).Roam(*radio_.Find("locked"))) << "no key for that one";
  radio_.Find("north")->ssid = "avenue";
  EXPECT_FALSE(Driver(state_, radio_, now_).Roam(*radio_.Find("north"))) << "another network";
  radio_.Find("north")->ssid = "street";
  radio_.Find("north")->powered = false;
  EXPECT_FALSE(Driver(state_, radio_, now_).Roam(*radio_.Find("north")));
  EXPECT_EQ(Bss(), "south");
  ASSERT_EQ(Set(OID_802_11_DISASSOCIATE, {}).error, 0u);
  EXPECT_FALSE(Driver(state_, radio_, now_).Roam(*radio_.Find("south"))) << "no link to move";
}

}  // namespace
}  // namespace sim::adapter
