// The command queue against a model of the driver: the order of a record's OIDs, the keys, the held scan
// and the re-application from the kept copies.
#include "engine_fixture.h"

namespace engine_testing {
namespace {

// Adds the set bit, so set requests in the driver log can be told apart from queries such as the
// plain BSSID list fetch.
constexpr DWORD S(DWORD oid) { return oid | NDIS_OID_SET_BIT; }

// Replaces the frame's hooks so a test can count scan-list timer starts, decide whether the
// supplicant is ready, and record the order of 802.1X stops and starts.
class TestFrame : public CMainFrameEngine {
 public:
  void StartScanListTimer() override { ++scanTimers; }
  BOOL IsSupplicantReady() override { return supplicantReady; }
  void Stop8021x() override { events.push_back("stop"); }
  void Start8021x(const ProfileApplyRecord& record, BOOL wpa) override {
    events.push_back(std::string(wpa ? "start wpa " : "start ") + record.ID);
  }
  int scanTimers = 0;
  BOOL supplicantReady = FALSE;
  std::vector<std::string> events;
};

class CommandQueueTest : public EngineTest {
 protected:
  // MainFrameEngine is a global the queue code uses, so it must point at frame_ before any test
  // enqueues.
  void SetUp() override {
    EngineTest::SetUp();
    MainFrameEngine = &frame_;
  }
  void TearDown() override {
    // Draining before the global is cleared frees records a test left unsent, so they do not count
    // as leaks in later checks.
    frame_.DrainCommandQueue();
    MainFrameEngine = nullptr;
    EngineTest::TearDown();
  }

  // Copies the SSID without a terminating NUL, with its length taken from strlen. The record comes
  // from AllocApplyRecord, so sending or draining it is what frees it.
  static ProfileApplyRecord* Record(ULONG infrastructure, ULONG mode, ULONG encryption, const char* ssid) {
    ProfileApplyRecord* record = AllocApplyRecord();
    record->InfrastructureMode = infrastructure;
    record->AuthenticationMode = mode;
    record->EncryptionStatus = encryption;
    record->Ssid.SsidLength = static_cast<ULONG>(std::strlen(ssid));
    std::memcpy(record->Ssid.Ssid, ssid, record->Ssid.SsidLength);
    record->RtsThreshold = 2347;
    record->FragThreshold = 2346;
    return record;
  }
  static void AddWep(ProfileApplyRecord* record, int number, BOOL transmit, BYTE fill) {
    BYTE key[5];
    std::memset(key, fill, 5);
    // Key numbers are 1-based and stored at slot number - 1. Each key is 5 bytes of the fill
    // value.
    record->WepKeys[number - 1] = {NewWepKeyBlock(number, transmit, key, 5), WEP_KEY_BLOCK_SIZE(5)};
  }
  void Apply(ProfileApplyRecord* record) {
    // Processes only when EnqueueCommand returns TRUE. On FALSE the command stays queued for a
    // later tick.
    if (frame_.EnqueueCommand(ApplyCommand{APPLY_COMMAND_RECORD, record})) frame_.ProcessCommandQueue();
  }
  // The key requests (ADD_KEY as a key index, REMOVE_KEY as "-index") in order.
  std::vector<std::string> KeyRequests(size_t from = 0) const {
    std::vector<std::string> keys;
    for (size_t i = from; i < driver_.log.size(); ++i) {
      const DriverRequest& request = driver_.log[i];
      if (request.oid == S(OID_802_11_ADD_KEY)) keys.push_back(std::to_string(WordAt(request.data, 4) & 0xFF));
      if (request.oid == S(OID_802_11_REMOVE_KEY)) keys.push_back("-" + std::to_string(WordAt(request.data, 4)));
    }
    return keys;
  }
  static ULONG WordAt(const Bytes& bytes, size_t offset) {
    ULONG value = 0;
    // memcpy reads four bytes in host order without needing the offset to be aligned.
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
  }

  TestFrame frame_;
};

TEST_F(CommandQueueTest, RecordGoesOutInTheDriversOrderAndAssociatesLast) {
  ProfileApplyRecord* record = Record(1, 0, 0, "cafe");
  AddWep(record, 1, TRUE, 0x11);
  AddWep(record, 3, FALSE, 0x33);
  record->TxPowerIndex = 2;
  record->PowerMode = 2;
  record->AcPowerCam = 1;
  record->PhyValid = 1;
  record->DesiredRates[0] = 22;
  record->Phy.TxBurst = 1;
  record->Leap.LeapEnabled = 1;
  PhyMode = 1;
  Apply(record);

  EXPECT_EQ(driver_.Oids(),
            (std::vector<DWORD>{S(OID_802_11_INFRASTRUCTURE_MODE), S(OID_PRIV_PREAMBLE), S(OID_802_11_RTS_THRESHOLD),
                                S(OID_802_11_FRAGMENTATION_THRESHOLD), S(OID_802_11_AUTHENTICATION_MODE),
                                S(OID_802_11_ENCRYPTION_STATUS), S(OID_PRIV_TX_POWER), S(OID_PRIV_LEAP),
                                S(OID_802_11_ADD_KEY), S(OID_802_11_REMOVE_KEY), S(OID_802_11_ADD_KEY),
                                S(OID_802_11_REMOVE_KEY), S(OID_802_11_POWER_MODE), S(OID_PRIV_AC_POWER_CAM),
                                S(OID_PRIV_WIRELESS_MODE), S(OID_PRIV_PHY_SETTINGS), S(OID_802_11_DESIRED_RATES),
                                S(OID_802_11_SSID)}));
  EXPECT_EQ(KeyRequests(), (std::vector<std::string>{"0", "-1", "2", "-3"}));
  // Transmit power index 2 is sent as 75, matching the percentage table tested below.
  EXPECT_EQ(driver_.Requests(S(OID_PRIV_TX_POWER))[0].data, WordBytes(75));
  EXPECT_EQ(driver_.Requests(S(OID_PRIV_LEAP))[0].data.size(), sizeof(LeapBlock));
  EXPECT_EQ(driver_.Requests(S(OID_PRIV_WIRELESS_MODE))[0].data, WordBytes(1));
  Bytes phy = driver_.Requests(S(OID_PRIV_PHY_SETTINGS))[0].data;
  EXPECT_EQ(WordAt(phy, 0), 1u);
  // The word at offset 16 is 1 even though this record is infrastructure.
  EXPECT_EQ(WordAt(phy, 16), 1u) << "ad hoc OFDM is always sent as 1";
  Bytes ssid = driver_.Requests(S(OID_802_11_SSID))[0].data;
  // 36 bytes: a 4-byte length followed by a 32-byte SSID field, here length 4 for "cafe".
  ASSERT_EQ(ssid.size(), 36u);
  EXPECT_EQ(WordAt(ssid, 0), 4u);
  Bytes removal = driver_.Requests(S(OID_802_11_REMOVE_KEY))[0].data;
  // The removal block is a 16-byte length, key index 1 and a broadcast BSSID of six 0xFF bytes.
  EXPECT_EQ(removal, (Bytes{16, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
  // Only the stop event appears, since authentication mode 0 without 802.1X starts no supplicant.
  EXPECT_EQ(frame_.events, (std::vector<std::string>{"stop"}));
  EXPECT_TRUE(CommandQueue.empty());
  EXPECT_EQ(LeakedBlocks(), 0u) << "the record and its keys are freed once sent";
}

// Ad hoc record disassociates first and puts its frequency in the driver's configuration.
TEST_F(CommandQueueTest, AdHocSetsItsFrequency) {
  // NDIS_802_11_CONFIGURATION reports length 32, beacon period 100, ATIM window 5 and 2412000 kHz.
  // The set copies this answer and replaces only the frequency at offset 12.
  NDIS_802_11_CONFIGURATION current{32, 100, 5, 2412000, {16, 0, 0, 0}};
  driver_.answers[OID_802_11_CONFIGURATION] =
      Bytes(reinterpret_cast<BYTE*>(&current), reinterpret_cast<BYTE*>(&current) + 32);
  ProfileApplyRecord* record = Record(0, 0, 1, "lab");
  record->DisassociateFirst = 1;
  record->AdhocFrequency = 5180000;
  record->ByBssid = 1;
  std::memset(record->Bssid, 0x42, 6);
  // With DisassociateFirst the first request is a bare disassociate. With ByBssid the association
  // ends in a BSSID set carrying the six bytes.
  Apply(record);

  std::vector<DWORD> oids = driver_.Oids();
  EXPECT_EQ(oids.front(), S(OID_802_11_DISASSOCIATE));
  EXPECT_TRUE(driver_.log.front().data.empty());
  EXPECT_EQ(oids.back(), S(OID_802_11_BSSID));
  EXPECT_EQ(driver_.log.back().data, Bytes(6, 0x42));
  // This ad hoc record sends no power mode, and encryption 1 under open authentication sends no
  // keys.
  EXPECT_TRUE(driver_.Requests(S(OID_802_11_POWER_MODE)).empty());
  EXPECT_TRUE(KeyRequests().empty()) << "open, WEP disabled: neither ADD_KEY nor REMOVE_KEY";
  ASSERT_EQ(driver_.Requests(S(OID_802_11_CONFIGURATION)).size(), 1u);
  Bytes sent = driver_.Requests(S(OID_802_11_CONFIGURATION))[0].data;
  EXPECT_EQ(WordAt(sent, 4), 100u);
  EXPECT_EQ(WordAt(sent, 12), 5180000u);
  EXPECT_TRUE(driver_.Requests(S(OID_PRIV_WIRELESS_MODE)).empty()) << "PHY valid 0";

  // Once the configuration query fails, the set carries only the length 32 and the frequency, with
  // every other field zero.
  driver_.answers.erase(OID_802_11_CONFIGURATION);
  record = Record(0, 0, 1, "lab");
  record->AdhocFrequency = 2437000;
  Apply(record);
  sent = driver_.Requests(S(OID_802_11_CONFIGURATION))[1].data;
  EXPECT_EQ(WordAt(sent, 0), 32u) << "a failed query sends the length and the frequency alone";
  EXPECT_EQ(WordAt(sent, 4), 0u);
  EXPECT_EQ(WordAt(sent, 12), 2437000u);
}

// WEP keys go out for shared authentication or WEP encryption outside the WPA key modes.
TEST_F(CommandQueueTest, WepKeysOutsideWpaModes) {
  struct Case {
    ULONG mode, encryption;
    bool keys;
  };
  // Keys go out under authentication modes 0 to 3 with encryption 0, and under mode 1 with
  // encryption 1. No keys go out for mode 0 with encryption 1 or 4, mode 3 with 4, or mode 2 with
  // 6.
  const Case cases[] = {{0, 0, true},  {0, 1, false}, {1, 1, true},  {2, 0, true},
                        {3, 0, true},  {3, 4, false}, {0, 4, false}, {2, 6, false}};
  for (const Case& c : cases) {
    size_t from = driver_.log.size();
    ProfileApplyRecord* record = Record(1, c.mode, c.encryption, "net");
    AddWep(record, 1, TRUE, 0x11);
    Apply(record);
    EXPECT_EQ(KeyRequests(from), c.keys ? (std::vector<std::string>{"0", "-1", "-2", "-3"}) : std::vector<std::string>{})
        << "mode " << c.mode << " encryption " << c.encryption;
  }
  EXPECT_EQ(LeakedBlocks(), 0u) << "a record's key blocks are freed whether its modes send them or not";
}

TEST_F(CommandQueueTest, TransmitPowerIndexesAndTheAcPowerCamOfOlderDrivers) {
  // Indexes 1 to 5 map to 100, 75, 50, 25 and 12 percent. Index 0, 6, 7 and the largest ULONG give
  // -1.
  const LONG percent[] = {-1, 100, 75, 50, 25, 12, -1, -1};
  for (ULONG index = 0; index < 8; ++index) EXPECT_EQ(TxPowerPercent(index), percent[index]) << index;
  EXPECT_EQ(TxPowerPercent(0xFFFFFFFF), -1);

  // With driver NDIS version 0x0500 the AC power request is left out while the power mode is still
  // sent. Index 7 is sent as -1, all bits set.
  DriverNdisVersion = 0x0500;
  ProfileApplyRecord* record = Record(1, 0, 1, "x");
  record->TxPowerIndex = 7;
  Apply(record);
  EXPECT_EQ(driver_.Requests(S(OID_PRIV_TX_POWER))[0].data, WordBytes(static_cast<ULONG>(-1)));
  EXPECT_TRUE(driver_.Requests(S(OID_PRIV_AC_POWER_CAM)).empty());
  EXPECT_EQ(driver_.Requests(S(OID_802_11_POWER_MODE)).size(), 1u);
}

TEST_F(CommandQueueTest, WpaKeysGoToTheirOwnOids) {
  BYTE psk[32];
  for (int i = 0; i < 32; ++i) psk[i] = static_cast<BYTE>(i);
  for (ULONG mode : {4u, 5u}) {
    size_t from = driver_.log.size();
    ProfileApplyRecord* record = Record(mode == 4 ? 1 : 0, mode, 4, "home");
    record->WpaKey = NewWpaKeyBlock(psk);
    record->WpaKeySize = WPA_KEY_BLOCK_SIZE;
    Apply(record);
    // Mode 4 on infrastructure uses the PSK OID. Mode 5 in ad hoc uses a private OID given only as
    // a number.
    DWORD oid = mode == 4 ? S(OID_PRIV_WPA_PSK_KEY) : 0x0D81011D;
    std::vector<DWORD> oids = driver_.Oids(from);
    auto at = std::find(oids.begin(), oids.end(), oid);
    ASSERT_NE(at, oids.end()) << mode;
    EXPECT_EQ(*(at - 1), S(OID_PRIV_LEAP)) << "keys follow the LEAP block";
    // Oids(from) starts at log position from, so the found offset is added to from to reach the
    // matching log entry.
    const Bytes& key = driver_.log[from + static_cast<size_t>(at - oids.begin())].data;
    // The 71-byte key block carries the 32-byte PSK at bytes 32 to 63.
    ASSERT_EQ(key.size(), 71u);
    EXPECT_EQ(Bytes(key.begin() + 32, key.begin() + 64), Bytes(psk, psk + 32));
  }
  EXPECT_EQ(LeakedBlocks(), 0u);
}

TEST_F(CommandQueueTest, SupplicantStartsForWpaAnd8021xWhenReady) {
  struct Case {
    BOOL ready;
    ULONG mode, use8021x;
    std::vector<std::string> events;
  };
  // The supplicant is always stopped first. It starts with WPA for mode 3, and without WPA for
  // 802.1X under modes 0 and 1. It does not start for mode 4, even with 802.1X, nor when not
  // ready.
  const Case cases[] = {{TRUE, 3, 0, {"stop", "start wpa user"}},
                        {TRUE, 0, 1, {"stop", "start user"}},
                        {TRUE, 1, 1, {"stop", "start user"}},
                        {TRUE, 0, 0, {"stop"}},
                        {TRUE, 4, 1, {"stop"}},
                        {FALSE, 3, 0, {"stop"}}};
  for (const Case& c : cases) {
    frame_.events.clear();
    frame_.supplicantReady = c.ready;
    ProfileApplyRecord* record = Record(1, c.mode, 1, "corp");
    record->Use8021X = c.use8021x;
    std::strcpy(record->ID, "user");
    Apply(record);
    EXPECT_EQ(frame_.events, c.events) << "mode " << c.mode << " 802.1X " << c.use8021x;
  }
}

TEST_F(CommandQueueTest, ScanHoldsTheQueueUntilTheListIsFetched) {
  ASSERT_TRUE(AllocBssidListBuffer());
  // The answer has a first byte of 3 and a marker at 150, so the test can check the list is copied
  // whole into BssidListBuffer.
  Bytes list(200, 0);
  list[0] = 3;
  list[150] = 0x77;
  driver_.answers[OID_802_11_BSSID_LIST] = list;

  RequestRescan();
  EXPECT_EQ(driver_.Oids(), (std::vector<DWORD>{S(OID_802_11_BSSID_LIST_SCAN)}));
  EXPECT_TRUE(ScanPending);
  EXPECT_EQ(frame_.scanTimers, 1);

  // While a scan is pending, enqueuing returns FALSE and nothing is sent, whatever the command
  // type.
  EXPECT_FALSE(frame_.EnqueueCommand(ApplyCommand{APPLY_COMMAND_RECORD, Record(1, 0, 1, "first")}));
  NDIS_802_11_SSID ssid{6, "second"};
  EXPECT_FALSE(frame_.EnqueueCommand(ApplyCommand{APPLY_COMMAND_SSID, &ssid}));
  EXPECT_FALSE(frame_.EnqueueCommand(ApplyCommand{APPLY_COMMAND_RECORD, Record(1, 0, 1, "third")}));
  EXPECT_EQ(driver_.log.size(), 1u) << "nothing goes out while the scan is pending";

  frame_.ProcessCommandQueue();  // the scan-list timer's tick
  EXPECT_FALSE(ScanPending);
  EXPECT_TRUE(CommandQueue.empty());
  // The tick first fetches the list, a query without the set bit, before sending the held commands
  // in their queued order.
  EXPECT_EQ(driver_.log[1].oid, OID_802_11_BSSID_LIST) << "the list is fetched first";
  EXPECT_EQ(BssidListBuffer[0], 3);
  EXPECT_EQ(BssidListBuffer[150], 0x77);
  std::vector<std::string> associations;
  for (const DriverRequest& request : driver_.Requests(S(OID_802_11_SSID))) {
    associations.emplace_back(reinterpret_cast<const char*>(request.data.data() + 4), WordAt(request.data, 0));
  }
  EXPECT_EQ(associations, (std::vector<std::string>{"first", "second", "third"}));

  // A failing list query keeps the previous list; the scan is over all the same.
  driver_.answers.erase(OID_802_11_BSSID_LIST);
  // A failing fetch leaves the buffer's earlier contents, marker 0x77 included, and still clears
  // ScanPending.
  RequestRescan();
  frame_.ProcessCommandQueue();
  EXPECT_FALSE(ScanPending);
  EXPECT_EQ(BssidListBuffer[150], 0x77);
  EXPECT_TRUE(CommandQueue.empty());
}

TEST_F(CommandQueueTest, QueuedScanRunsInTurnAndBareBssidCommandsAreSent) {
  BYTE bssid[6] = {0, 0x11, 0x22, 0x33, 0x44, 0x55};
  // Only the first command in an empty queue returns TRUE. The later ones return FALSE because the
  // queue is busy.
  EXPECT_TRUE(frame_.EnqueueCommand(ApplyCommand{APPLY_COMMAND_BSSID, bssid}));
  EXPECT_FALSE(frame_.EnqueueCommand(ApplyCommand{APPLY_COMMAND_SCAN, nullptr}));
  EXPECT_FALSE(frame_.EnqueueCommand(ApplyCommand{APPLY_COMMAND_RECORD, nullptr}));
  EXPECT_FALSE(frame_.EnqueueCommand(ApplyCommand{9, nullptr}));
  frame_.ProcessCommandQueue();
  EXPECT_EQ(driver_.Oids(), (std::vector<DWORD>{S(OID_802_11_BSSID), S(OID_802_11_BSSID_LIST_SCAN)}));
  EXPECT_EQ(driver_.log[0].data, Bytes(bssid, bssid + 6));
  // The BSSID entry has gone, but the scan entry stays at the head with the null record and the
  // unknown type until the next tick removes all three.
  ASSERT_EQ(CommandQueue.size(), 3u);
  frame_.ProcessCommandQueue();
  EXPECT_TRUE(CommandQueue.empty()) << "an empty record and an unknown type are removed without effect";
}

TEST_F(CommandQueueTest, ReapplicationSendsTheSameKeysAgain) {
  ProfileApplyRecord* record = Record(1, 0, 0, "cafe");
  AddWep(record, 1, TRUE, 0x11);
  AddWep(record, 3, FALSE, 0x33);
  Apply(record);
  std::vector<DriverRequest> first(driver_.log);

  driver_.log.clear();
  frame_.m_bReapply = 1;
  // Reapplication sends the kept copy with the same OIDs and bytes, in the same order as the first
  // application, and clears m_bReapply.
  frame_.ReapplyKeptSettings();
  EXPECT_EQ(frame_.m_bReapply, 0);
  ASSERT_EQ(driver_.log.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(driver_.log[i].oid, first[i].oid) << i;
    EXPECT_EQ(driver_.log[i].data, first[i].data) << i;
  }

  // Encryption off afterwards: no key requests, and the kept WEP keys stay for a later resume.
  Apply(Record(1, 0, 1, "street"));
  driver_.log.clear();
  ProfileApplyRecord* wep = Record(1, 0, 0, "cafe");
  // The copied record carries no key blocks, yet the keys kept from the first application go out
  // again, so the kept WEP keys are held apart from the record's key fields.
  frame_.m_KeptRecord = *wep;
  FreeApplyRecord(wep);
  frame_.ReapplyKeptSettings();
  EXPECT_EQ(KeyRequests(), (std::vector<std::string>{"0", "-1", "2", "-3"}));
  EXPECT_EQ(LeakedBlocks(), 0u);
}

TEST_F(CommandQueueTest, ReapplicationRebuildsTheWpaKey) {
  BYTE psk[32];
  for (int i = 0; i < 32; ++i) psk[i] = static_cast<BYTE>(0xC0 + i);
  ProfileApplyRecord* record = Record(1, 4, 4, "home");
  record->WpaKey = NewWpaKeyBlock(psk);
  record->WpaKeySize = WPA_KEY_BLOCK_SIZE;
  Apply(record);
  Bytes sent = driver_.Requests(S(OID_PRIV_WPA_PSK_KEY))[0].data;
  // The PSK block is rebuilt from the kept settings, byte for byte equal to the first one sent.
  frame_.ReapplyKeptSettings();
  ASSERT_EQ(driver_.Requests(S(OID_PRIV_WPA_PSK_KEY)).size(), 2u);
  EXPECT_EQ(driver_.Requests(S(OID_PRIV_WPA_PSK_KEY))[1].data, sent);
  EXPECT_EQ(LeakedBlocks(), 0u);
}

// Nothing was kept: an all-zero record (ad hoc, empty SSID, every key removed) would only drop the link
// that was there before the suspend.
TEST_F(CommandQueueTest, ReapplicationBeforeAnyRecordSendsNothing) {
  frame_.m_bReapply = 1;
  // Before any record is kept, nothing is sent, and m_bReapply is still cleared.
  frame_.ReapplyKeptSettings();
  EXPECT_EQ(frame_.m_bReapply, 0);
  EXPECT_TRUE(driver_.log.empty());
  EXPECT_TRUE(CommandQueue.empty());
  EXPECT_EQ(LeakedBlocks(), 0u);
}

TEST_F(CommandQueueTest, DrainFreesUnsentRecordsButNotTheCallersData) {
  NDIS_802_11_SSID ssid{4, "mine"};
  RequestRescan();
  ProfileApplyRecord* record = Record(1, 0, 0, "cafe");
  AddWep(record, 2, TRUE, 0x22);
  frame_.EnqueueCommand(ApplyCommand{APPLY_COMMAND_RECORD, record});
  frame_.EnqueueCommand(ApplyCommand{APPLY_COMMAND_SSID, &ssid});
  // Drain also cancels the pending scan. It frees the queued record and its key block, while the
  // caller's SSID is left untouched.
  frame_.DrainCommandQueue();
  EXPECT_TRUE(CommandQueue.empty());
  EXPECT_FALSE(ScanPending);
  EXPECT_EQ(LeakedBlocks(), 0u);
  EXPECT_EQ(ssid.SsidLength, 4u);
}

}  // namespace
}  // namespace engine_testing
