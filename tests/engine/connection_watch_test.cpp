// The connection watch against the simulated adapter: joining a scanned network by BSSID or by SSID,
// the re-assertions and rescans of each cadence once the link is lost, what a connected tick sets
// again, and the ticks that do nothing (radio off, an unanswered media query).
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ConnectionWatch.h"
#include "MainFrame.h"
#include "Wzc.h"
#include "engine_machine_rig.h"
#include "sim/adapter/world.h"

namespace engine_testing {
namespace {

namespace world = sim::adapter::world;
using sim::adapter::FaultRule;

const ConnectionWatchCadence kFrameCadence = {12, 2, 5};
const ConnectionWatchCadence kPageCadence = {30, 5, 5};
const BYTE kStreet[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x11};

class ConnectionWatchTest : public EngineMachine {
 protected:
  void SetUp() override {
    EngineMachine::SetUp();
    AllocBssidListBuffer();
    store_.emplace(sim::adapter::Store::ForMachine());
    RadioState = 1;
    WzcMode = WZC_MODE_OWN;
  }
  void TearDown() override {
    FreeBssidListBuffer();
    EngineMachine::TearDown();
  }

  // The scan entry of an SSID from a fresh scan list (the engine's buffer, fetched as its timer does).
  NDIS_WLAN_BSSID_EX Entry(const std::string& ssid) {
    RequestRescan();
    zx::clock::Advance(SCAN_LIST_DELAY_MS);
    frame_.ProcessCommandQueue();
    CBssidListWalker walker(BssidListBuffer, BSSID_LIST_BUFFER_SIZE);
    while (const NDIS_WLAN_BSSID_EX* entry = walker.Next()) {
      if (std::string(reinterpret_cast<const char*>(entry->Ssid.Ssid), entry->Ssid.SsidLength) == ssid) return *entry;
    }
    ADD_FAILURE() << "no entry for " << ssid;
    return NDIS_WLAN_BSSID_EX{};
  }

  // Joins an entry as a site survey does, and waits for the association.
  void Join(CConnectionWatch& watch, const NDIS_WLAN_BSSID_EX& entry) {
    ProfileApplyRecord* record = AllocApplyRecord();
    FillOpenJoinRecord(record, entry.InfrastructureMode);
    watch.Join(record, entry);
    zx::clock::Advance(10000);
  }

  // One tick 5 s after the last, with the scan-list timer's work done first; what it sent, one letter a
  // request: "B" the BSSID set, "S" the SSID set, "R" a scan request.
  std::string Tick(CConnectionWatch& watch, ConnectionWatchTick* result = nullptr) {
    zx::clock::Advance(5000);
    if (ScanPending) frame_.ProcessCommandQueue();
    const size_t from = Log().size();
    const ConnectionWatchTick tick = watch.Tick(refresh_, [this](const BYTE* bssid) { return FindRow(bssid); });
    if (result) *result = tick;
    std::string sent;
    std::vector<std::string> log = Log();
    for (size_t i = from; i < log.size(); ++i) {
      if (log[i].find(" S ") == std::string::npos) continue;
      if (log[i].find("OID_802_11_BSSID_LIST_SCAN") != std::string::npos) sent += "R";
      else if (log[i].find("OID_802_11_BSSID ") != std::string::npos) sent += "B";
      else if (log[i].find("OID_802_11_SSID ") != std::string::npos) sent += "S";
    }
    return sent;
  }

  sim::adapter::Store& Store() { return *store_; }
  std::optional<sim::adapter::Store> store_;

  int FindRow(const BYTE* bssid) const {
    for (size_t i = 0; i < rows_.size(); ++i)
      if (BssidTextMatches(rows_[i].c_str(), bssid)) return static_cast<int>(i);
    return -1;
  }

  // Ticks until the link is lost; the tick that first finds it lost is tick 1.
  void LoseLink(CConnectionWatch& watch, std::vector<std::string>& sent) {
    world::SetPowered(Store(), "street", false);
    ConnectionWatchTick tick{};
    for (int i = 0; i < 10; ++i) {
      std::string s = Tick(watch, &tick);
      if (tick.link == WATCH_LINK_DISCONNECTED) {
        sent.push_back(s);
        return;
      }
    }
    FAIL() << "the link stayed";
  }

  BYTE refresh_ = 0;
  std::vector<std::string> rows_ = {"00-11-22-33-44-77", "00-11-22-33-44-11"};
};

TEST_F(ConnectionWatchTest, AuthClassByText) {
  struct Case {
    const char* text;
    int auth_class;
  } cases[] = {{"Unknown", AUTH_CLASS_NONE}, {"WPA", AUTH_CLASS_WPA},           {"WPA-PSK", AUTH_CLASS_WPA_PSK},
               {"WPA-NONE", AUTH_CLASS_WPA_NONE}, {"wpa", AUTH_CLASS_NONE},     {"WPA2", AUTH_CLASS_NONE},
               {"", AUTH_CLASS_NONE},          {nullptr, AUTH_CLASS_NONE}};
  for (const Case& c : cases) EXPECT_EQ(AuthClassOfText(c.text), c.auth_class) << (c.text ? c.text : "NULL");
}

TEST_F(ConnectionWatchTest, BssidTexts) {
  EXPECT_TRUE(BssidTextMatches("00-11-22-33-44-11", kStreet));
  EXPECT_TRUE(BssidTextMatches("001122334411", kStreet));
  EXPECT_FALSE(BssidTextMatches("00-11-22-33-44-12", kStreet));
  EXPECT_FALSE(BssidTextMatches("00-11-22-33-44", kStreet));
  EXPECT_FALSE(BssidTextMatches("00-11-22-33-44-1G", kStreet));
}

// An infrastructure entry goes out by BSSID and is kept by BSSID; an ad hoc entry and a typed SSID go
// out by SSID and are kept by SSID. The adapter joins each.
TEST_F(ConnectionWatchTest, JoinByBssidOrSsid) {
  struct Case {
    const char* scanned;
    const char* typed;  // nullptr: none
    const char* association;
    BYTE keep_ssid, keep_bssid;
    const char* joined;
  } cases[] = {
      {"street-free", nullptr, "S OID_802_11_BSSID", 0, 1, "street-free"},
      {"lab", nullptr, "S OID_802_11_SSID", 1, 0, "lab"},
      {"street-free", "street-free", "S OID_802_11_SSID", 1, 0, "street-free"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scanned);
    CConnectionWatch watch(kFrameCadence);
    if (c.typed) watch.TypeSsid(c.typed, std::strlen(c.typed));
    const NDIS_WLAN_BSSID_EX entry = Entry(c.scanned);
    const size_t from = Requests().size();
    Join(watch, entry);
    const std::vector<std::string> all = Requests();
    std::vector<std::string> sent(all.begin() + static_cast<long>(from), all.end());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "S OID_802_11_DISASSOCIATE");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), c.association), 1);
    EXPECT_EQ(watch.m_bKeepSsid, c.keep_ssid);
    EXPECT_EQ(watch.m_bKeepBssid, c.keep_bssid);
    EXPECT_EQ(std::memcmp(watch.m_DesiredBssid, entry.MacAddress, 6), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(watch.m_DesiredSsid.Ssid), watch.m_DesiredSsid.SsidLength),
              c.joined);
    const auto link = Driver();
    EXPECT_EQ(link.link, sim::adapter::LinkState::kConnected);
    EXPECT_EQ(link.bss_ssid, c.joined);
  }
}

// After the loss: the frame's cadence sets the BSSID again on the 4th, 6th and 8th lost tick and then
// keeps the SSID; it rescans on the 1st, 14th, 26th and 38th. The page's cadence sets the BSSID once,
// on the 7th, and rescans on the 1st and the 32nd.
TEST_F(ConnectionWatchTest, LostLinkCadence) {
  struct Case {
    ConnectionWatchCadence cadence;
    std::vector<int> bssid_ticks, rescan_ticks;
    int ticks;
  } cases[] = {
      {kFrameCadence, {4, 6, 8}, {1, 14, 26, 38}, 40},
      {kPageCadence, {7}, {1, 32}, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cadence.rescanEvery);
    world::SetPowered(Store(), "street", true);
    CConnectionWatch watch(c.cadence);
    Join(watch, Entry("street-free"));
    ASSERT_EQ(Tick(watch), "") << "on the desired BSSID nothing is set";
    EXPECT_EQ(watch.m_nTick, -1);
    std::vector<std::string> sent;
    LoseLink(watch, sent);
    while (static_cast<int>(sent.size()) < c.ticks) sent.push_back(Tick(watch));
    std::vector<int> bssid, rescans;
    for (int n = 1; n <= c.ticks; ++n) {
      const std::string& s = sent[static_cast<size_t>(n - 1)];
      if (s.find('B') != std::string::npos) bssid.push_back(n);
      if (s.find('R') != std::string::npos) rescans.push_back(n);
      EXPECT_EQ(s.find('S'), std::string::npos) << "tick " << n << ": keep-SSID sets nothing while lost";
    }
    EXPECT_EQ(bssid, c.bssid_ticks);
    EXPECT_EQ(rescans, c.rescan_ticks);
    EXPECT_EQ(watch.m_bKeepBssid, 0);
    EXPECT_EQ(watch.m_bKeepSsid, 1);
  }
}

// A watch that starts without a link begins at 0: its first rescan is on the 13th tick.
TEST_F(ConnectionWatchTest, StartsDisconnected) {
  CConnectionWatch watch(kFrameCadence);
  watch.KeepSsid("nowhere", 7);
  std::string rescans;
  for (int n = 1; n <= 26; ++n) rescans += Tick(watch).find('R') != std::string::npos ? "R" : ".";
  EXPECT_EQ(rescans, "............R...........R.");
}

// Connected: what each keep mode sets again on every tick, and the row found for the current BSSID.
TEST_F(ConnectionWatchTest, ConnectedTicks) {
  enum Keep { kBssid, kSsid };
  struct Case {
    const char* name;
    Keep keep;
    const char* desired_ssid;  // keep-SSID's SSID, with tail bytes after it in its record
    BYTE other_bssid;          // keep-BSSID: the desired BSSID's last byte
    const char* sent;          // per tick, two ticks
  } cases[] = {
      {"on the desired BSSID", kBssid, nullptr, 0x11, ".."},
      {"on another BSSID", kBssid, nullptr, 0x99, "BB"},
      {"on the desired SSID", kSsid, "street-free", 0, ".."},
      {"on another SSID", kSsid, "street", 0, "SS"},
  };
  rows_ = {"00-11-22-33-44-77", "00-11-22-33-44-11"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CConnectionWatch watch(kFrameCadence);
    Join(watch, Entry("street-free"));
    // The adapter stays where it is, whatever is set.
    world::FailNext(Store(), "card", OID_802_11_BSSID, FaultRule::kSet, -1);
    world::FailNext(Store(), "card", OID_802_11_SSID, FaultRule::kSet, -1);
    if (c.keep == kSsid) {
      watch.KeepSsid(c.desired_ssid, std::strlen(c.desired_ssid));
      std::memset(watch.m_DesiredSsid.Ssid + watch.m_DesiredSsid.SsidLength, 'x',
                  sizeof(watch.m_DesiredSsid.Ssid) - watch.m_DesiredSsid.SsidLength);
    } else {
      watch.m_DesiredBssid[5] = c.other_bssid;
    }
    std::string sent;
    for (int i = 0; i < 2; ++i) {
      ConnectionWatchTick tick{};
      std::string s = Tick(watch, &tick);
      sent += s.empty() ? "." : s;
      EXPECT_EQ(tick.link, WATCH_LINK_CONNECTED);
      EXPECT_EQ(tick.connectedRow, 1);
      EXPECT_EQ(refresh_, 0) << "the row was found";
    }
    EXPECT_EQ(sent, c.sent);
    world::ClearFaults(Store(), "card");
  }
}

// A connected BSSID that no row shows asks for a rescan and keeps the list to be rebuilt.
TEST_F(ConnectionWatchTest, ConnectedRowMissing) {
  CConnectionWatch watch(kFrameCadence);
  Join(watch, Entry("street-free"));
  rows_ = {"00-11-22-33-44-77"};
  ConnectionWatchTick tick{};
  EXPECT_EQ(Tick(watch, &tick), "R");
  EXPECT_EQ(tick.connectedRow, -1);
  EXPECT_EQ(refresh_, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tick.currentSsid.Ssid), tick.currentSsid.SsidLength),
            "street-free");
}

// Ticks that do nothing: the radio off, and a media state the driver does not answer (not taken for a
// connection). Zero Configuration in charge ends keeping.
TEST_F(ConnectionWatchTest, TicksThatHoldStill) {
  enum Hold { kRadioOff, kNoAnswer, kZeroConfig };
  struct Case {
    Hold hold;
    ConnectionWatchLink link;
    BYTE keep_bssid;
  } cases[] = {{kRadioOff, WATCH_LINK_RADIO_OFF, 1},
               {kNoAnswer, WATCH_LINK_UNKNOWN, 1},
               {kZeroConfig, WATCH_LINK_DISCONNECTED, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.hold));
    world::SetPowered(Store(), "street", true);
    CConnectionWatch watch(kFrameCadence);
    Join(watch, Entry("street-free"));
    ASSERT_EQ(Tick(watch), "");
    std::vector<std::string> sent;
    LoseLink(watch, sent);
    ASSERT_EQ(watch.m_nTick, 0);
    RadioState = c.hold == kRadioOff ? 0 : 1;
    WzcMode = c.hold == kZeroConfig ? WZC_MODE_MANAGED : WZC_MODE_OWN;
    if (c.hold == kNoAnswer) world::FailNext(Store(), "card", OID_GEN_MEDIA_CONNECT_STATUS, FaultRule::kQuery, -1);
    std::string all;
    ConnectionWatchTick tick{};
    for (int i = 0; i < 8; ++i) all += Tick(watch, &tick);
    EXPECT_EQ(tick.link, c.link);
    EXPECT_EQ(tick.connectedRow, -1);
    EXPECT_EQ(all.find('B'), std::string::npos);
    EXPECT_EQ(watch.m_bKeepBssid, c.keep_bssid);
    if (c.hold != kZeroConfig) {
      EXPECT_EQ(all, "");
      EXPECT_EQ(watch.m_nTick, 0) << "the counter stands still";
    }
    world::ClearFaults(Store(), "card");
    RadioState = 1;
    WzcMode = WZC_MODE_OWN;
  }
}

TEST_F(ConnectionWatchTest, SsidRecordsCompareWithinTheirLength) {
  NDIS_802_11_SSID a{}, b{};
  a.SsidLength = b.SsidLength = 4;
  std::memcpy(a.Ssid, "homeXXXX", 8);
  std::memcpy(b.Ssid, "homeYYYY", 8);
  EXPECT_TRUE(SameSsid(a, b));
  b.SsidLength = 5;
  EXPECT_FALSE(SameSsid(a, b));
  a.SsidLength = 40;  // a driver's length beyond the field counts as 32
  b.SsidLength = 32;
  std::memcpy(a.Ssid, b.Ssid, sizeof(a.Ssid));
  EXPECT_TRUE(SameSsid(a, b));
}

}  // namespace
}  // namespace engine_testing
