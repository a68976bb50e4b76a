// QueryOid, SetOid and the repeats of refused sets on the virtual clock, and RssiToPercent.
#include "engine_fixture.h"

namespace engine_testing {
namespace {

// The set forms of the OIDs as the fake driver logs them; driver_.refuse and driver_.Requests are
// keyed by these values.
constexpr DWORD kTxPowerSet = OID_PRIV_TX_POWER | NDIS_OID_SET_BIT;
constexpr DWORD kRtsSet = OID_802_11_RTS_THRESHOLD | NDIS_OID_SET_BIT;
constexpr DWORD kScanSet = OID_802_11_BSSID_LIST_SCAN | NDIS_OID_SET_BIT;

class DriverAccess : public EngineTest {
 protected:
  // Gives the send time of each logged request for oid, measured in milliseconds from start, in
  // the order they were sent.
  std::vector<DWORD> TimesOf(DWORD oid, DWORD start) const {
    std::vector<DWORD> times;
    for (const DriverRequest& request : driver_.Requests(oid)) times.push_back(request.time - start);
    return times;
  }
};

// Values of -50 and above give 100, and -90 and below give 0. In between the percentage falls with
// truncation: -60 gives 76 and -70 gives 50. The most negative LONG must also give 0.
TEST(RssiToPercent, FollowsTheBandsAndTruncates) {
  const std::pair<LONG, int> cases[] = {{0, 100},   {-50, 100}, {-51, 99}, {-60, 76}, {-70, 50}, {-80, 24},
                                        {-81, 23},  {-85, 13},  {-89, 2},  {-90, 0},  {-91, 0},  {-200, 0},
                                        {100, 100}, {-2147483647 - 1, 0}};
  for (auto [rssi, percent] : cases) EXPECT_EQ(RssiToPercent(rssi), percent) << rssi;
}

TEST_F(DriverAccess, QueryAnswersAndKeepsTheBufferOnFailure) {
  driver_.AnswerWord(OID_GEN_MEDIA_CONNECT_STATUS, 0);
  ULONG value = 7;
  DWORD returned = 99;
  // The driver answers with 0, so QueryOid succeeds, writes the value and reports 4 bytes
  // returned.
  EXPECT_TRUE(QueryOid(OID_GEN_MEDIA_CONNECT_STATUS, &value, 4, &returned));
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(returned, 4u);
  EXPECT_EQ(driver_.lastPath, "\\\\.\\{TEST}");

  value = 7;
  // The fake driver gives no answer for the RSSI. QueryOid then fails, leaves the caller's buffer
  // at 7 and sets the returned count to 0.
  EXPECT_FALSE(QueryOid(OID_802_11_RSSI, &value, 4, &returned));
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(returned, 0u);

  // With the device absent, opening fails before any request, so the returned count keeps its old
  // value. Every open must still be matched by a close.
  driver_.present = false;
  returned = 99;
  EXPECT_FALSE(QueryOid(OID_GEN_MEDIA_CONNECT_STATUS, &value, 4, &returned));
  EXPECT_EQ(returned, 99u) << "not touched when the device does not open";
  EXPECT_EQ(driver_.opens, driver_.closes);
}

TEST_F(DriverAccess, SetSendsTheSetFormWithTheDataInTheOutputBuffer) {
  ULONG value = 2347;
  DWORD returned = 0;
  // The first call passes the OID without the set bit and the second passes it with the bit; the
  // log shows both sent in set form. The data is written into the output buffer.
  EXPECT_TRUE(SetOid(OID_802_11_RTS_THRESHOLD, &value, 4, &returned, SET_OID_ATTEMPTS));
  EXPECT_TRUE(SetOid(OID_802_11_ADD_KEY | NDIS_OID_SET_BIT, &value, 4, &returned, SET_OID_ATTEMPTS));
  EXPECT_EQ(driver_.Oids(), (std::vector<DWORD>{0x0D81020A, 0x0D81011D}));
  EXPECT_EQ(driver_.log[0].data, WordBytes(2347));
  EXPECT_TRUE(SetRetryQueue.empty());
}

// Refused set is repeated every 500 ms up to three attempts and leaves nothing behind.
TEST_F(DriverAccess, RefusedSetRepeatsThreeTimes) {
  struct Case {
    int refusals;
    std::vector<DWORD> attempts;
  };
  // Each case gives the refusals before success (-1 means refuse every time) and the expected
  // attempt times. There are never more than three attempts, 500 ms apart.
  const Case cases[] = {{0, {0}}, {1, {0, 500}}, {2, {0, 500, 1000}}, {-1, {0, 500, 1000}}};
  for (const Case& c : cases) {
    driver_.log.clear();
    driver_.refuse[kTxPowerSet] = c.refusals;
    DWORD start = GetTickCount();
    LONG percent = 75;
    DWORD returned = 0;
    EXPECT_EQ(SetOid(OID_PRIV_TX_POWER, &percent, 4, &returned, SET_OID_ATTEMPTS), c.refusals == 0);
    percent = 12;  // the repeats send the copy taken at the first attempt
    // 3000 ms is longer than the last repeat at 1000 ms, so every pending repeat has run before
    // the check.
    RunFor(3000);
    EXPECT_EQ(TimesOf(kTxPowerSet, start), c.attempts) << "refusals " << c.refusals;
    for (const DriverRequest& request : driver_.log) EXPECT_EQ(request.data, WordBytes(75));
    EXPECT_TRUE(SetRetryQueue.empty()) << "refusals " << c.refusals;
  }
  // Every copy queued for a repeat has been freed, whether its set finally succeeded or its
  // attempts ran out.
  EXPECT_EQ(LeakedBlocks(), 0u);
  EXPECT_EQ(driver_.opens, driver_.closes);
}

// The power set is refused once, so it goes out at 0 and 500. The RTS set is always refused and
// goes out at 200, 700 and 1200. Each queued entry keeps its own 500 ms timing and its own copied
// data.
TEST_F(DriverAccess, EachTimerRepeatsOnlyItsOwnEntry) {
  driver_.refuse[kTxPowerSet] = 1;
  driver_.refuse[kRtsSet] = -1;
  DWORD start = GetTickCount();
  LONG percent = 50;
  ULONG threshold = 500;
  DWORD returned = 0;
  SetOid(OID_PRIV_TX_POWER, &percent, 4, &returned, SET_OID_ATTEMPTS);
  RunFor(200);
  SetOid(OID_802_11_RTS_THRESHOLD, &threshold, 4, &returned, SET_OID_ATTEMPTS);
  EXPECT_EQ(SetRetryQueue.size(), 2u);
  RunFor(2000);
  EXPECT_EQ(TimesOf(kTxPowerSet, start), (std::vector<DWORD>{0, 500}));
  EXPECT_EQ(TimesOf(kRtsSet, start), (std::vector<DWORD>{200, 700, 1200}));
  for (const DriverRequest& request : driver_.Requests(kRtsSet)) EXPECT_EQ(request.data, WordBytes(500));
  EXPECT_TRUE(SetRetryQueue.empty());
}

TEST_F(DriverAccess, SetWithoutDataIsRepeatedWithoutData) {
  driver_.refuse[kScanSet] = 1;
  DWORD returned = 0;
  // A set with no data is refused once and then repeated with an empty payload.
  EXPECT_FALSE(SetOid(OID_802_11_BSSID_LIST_SCAN, NULL, 0, &returned, SET_OID_ATTEMPTS));
  RunFor(600);
  ASSERT_EQ(driver_.Requests(kScanSet).size(), 2u);
  EXPECT_TRUE(driver_.Requests(kScanSet)[1].data.empty());
  EXPECT_TRUE(SetRetryQueue.empty());
}

// Device that cannot be opened is not repeated and drops waiting repeats.
TEST_F(DriverAccess, UnopenableDeviceIsNotRepeated) {
  driver_.present = false;
  LONG percent = 25;
  DWORD returned = 0;
  EXPECT_FALSE(SetOid(OID_PRIV_TX_POWER, &percent, 4, &returned, SET_OID_ATTEMPTS));
  EXPECT_TRUE(SetRetryQueue.empty());

  driver_.present = true;
  driver_.refuse[kTxPowerSet] = -1;
  driver_.refuse[kRtsSet] = -1;
  SetOid(OID_PRIV_TX_POWER, &percent, 4, &returned, SET_OID_ATTEMPTS);
  SetOid(OID_802_11_RTS_THRESHOLD, &percent, 4, &returned, SET_OID_ATTEMPTS);
  EXPECT_EQ(SetRetryQueue.size(), 2u);
  driver_.present = false;
  // 510 ms reaches the first repeat tick, which fails to open the device and empties the whole
  // queue.
  RunFor(510);
  EXPECT_TRUE(SetRetryQueue.empty()) << "the first tick that cannot open the device drops them all";
  driver_.present = true;
  size_t before = driver_.log.size();
  RunFor(2000);
  EXPECT_EQ(driver_.log.size(), before);
  EXPECT_EQ(LeakedBlocks(), 0u);
}

// Three sets that are always refused leave three waiting copies. DrainRetryQueue frees all of them
// and stops their timers, so no further attempts reach the driver.
TEST_F(DriverAccess, DrainFreesEveryWaitingCopy) {
  driver_.refuse[kTxPowerSet] = -1;
  LONG percent = 100;
  DWORD returned = 0;
  for (int i = 0; i < 3; ++i) SetOid(OID_PRIV_TX_POWER, &percent, 4, &returned, SET_OID_ATTEMPTS);
  EXPECT_EQ(LeakedBlocks(), 3u);
  DrainRetryQueue();
  EXPECT_EQ(LeakedBlocks(), 0u);
  size_t before = driver_.log.size();
  RunFor(1500);
  EXPECT_EQ(driver_.log.size(), before) << "no timer is left";
}

}  // namespace
}  // namespace engine_testing
