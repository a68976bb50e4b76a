// Taking a caller's SSID and BSSID commands off the queue before its data goes away: exactly those whose
// data lie in the block, whatever waits around them, and nothing is sent from the block afterwards.
#include "engine_fixture.h"

namespace engine_testing {
namespace {

constexpr DWORD S(DWORD oid) { return oid | NDIS_OID_SET_BIT; }

class QueueFrame : public CMainFrameEngine {
 public:
  void StartScanListTimer() override {}
};

class QueueRemovalTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MainFrameEngine = &frame_;
  }
  void TearDown() override {
    frame_.DrainCommandQueue();
    MainFrameEngine = nullptr;
    EngineTest::TearDown();
  }
  QueueFrame frame_;
};

TEST_F(QueueRemovalTest, OnlyTheBlocksSsidAndBssidCommandsGo) {
  // The block is bytes 8 to 43 of the area; the bytes just outside it belong to somebody else.
  alignas(8) BYTE area[64] = {};
  BYTE* block = area + 8;
  const size_t size = 36;
  NDIS_802_11_SSID other{5, "other"};
  ProfileApplyRecord* record = AllocApplyRecord();
  record->InfrastructureMode = 1;
  record->Ssid = NDIS_802_11_SSID{6, "record"};

  RequestRescan();  // holds the queue
  ASSERT_TRUE(ScanPending);
  const ApplyCommand waiting[] = {
      {APPLY_COMMAND_SSID, block},             // first byte: in
      {APPLY_COMMAND_BSSID, block + 30},       // its last six bytes: in
      {APPLY_COMMAND_RECORD, record},          // a record is the queue's own
      {APPLY_COMMAND_BSSID, block + size},     // just past the end: out
      {APPLY_COMMAND_SSID, &other},
      {APPLY_COMMAND_BSSID, block - 1},        // just before: out
  };
  for (const ApplyCommand& command : waiting) frame_.EnqueueCommand(command);

  frame_.RemoveCommandsWithData(block, size);
  std::vector<std::pair<LONG, void*>> left;
  for (const ApplyCommand& command : CommandQueue) left.emplace_back(command.type, command.data);
  EXPECT_EQ(left, (std::vector<std::pair<LONG, void*>>{{APPLY_COMMAND_SCAN, nullptr},
                                                         {APPLY_COMMAND_RECORD, record},
                                                         {APPLY_COMMAND_BSSID, block + size},
                                                         {APPLY_COMMAND_SSID, &other},
                                                         {APPLY_COMMAND_BSSID, block - 1}}));
  EXPECT_TRUE(ScanPending) << "the held scan stays at the head";

  driver_.log.clear();
  frame_.ProcessCommandQueue();  // the scan-list timer's tick
  EXPECT_TRUE(CommandQueue.empty());
  EXPECT_EQ(driver_.Requests(S(OID_802_11_BSSID)).size(), 2u);
  ASSERT_EQ(driver_.Requests(S(OID_802_11_SSID)).size(), 2u);
  EXPECT_EQ(driver_.Requests(S(OID_802_11_SSID))[1].data,
            Bytes(reinterpret_cast<BYTE*>(&other), reinterpret_cast<BYTE*>(&other) + sizeof other));
  EXPECT_EQ(LeakedBlocks(), 0u);
}

TEST_F(QueueRemovalTest, EmptyQueueAndEmptyBlock) {
  BYTE data[6] = {};
  frame_.RemoveCommandsWithData(data, sizeof data);
  EXPECT_TRUE(CommandQueue.empty());
  RequestRescan();
  frame_.EnqueueCommand(ApplyCommand{APPLY_COMMAND_BSSID, data});
  frame_.RemoveCommandsWithData(data, 0);
  EXPECT_EQ(CommandQueue.size(), 2u) << "a block of no bytes holds no command's data";
}

}  // namespace
}  // namespace engine_testing
