// The Statistics page with TAVELIX running: 64-bit counters shown in full, the signed difference of the
// no-retry row, the two 32-bit NDIS counters, Reset Counter, and no requests while another tab shows.
#include "sheet_fixture.h"

namespace tabbed_testing {
namespace {

namespace world = sim::adapter::world;
using sim::adapter::FaultRule;

const int kValueIds[STATISTIC_ROWS] = {IDC_STATISTIC_TX_OK,  IDC_STATISTIC_TX_NO_RETRY, IDC_STATISTIC_TX_RETRY,
                                       IDC_STATISTIC_TX_FAIL, IDC_STATISTIC_RTS_OK,     IDC_STATISTIC_RTS_FAIL,
                                       IDC_STATISTIC_RX_OK,  IDC_STATISTIC_RX_CRC,      IDC_STATISTIC_RX_NO_BUFFER,
                                       IDC_STATISTIC_RX_DUPLICATE};

class StatisticTest : public SheetTest {
 protected:
  std::vector<std::string> Values() {
    std::vector<std::string> out;
    for (int id : kValueIds) out.push_back(Text(Sheet()->m_StatisticPage, id));
    return out;
  }
  void Preset(const char* field, long long value) { world::Preset(World(), "card", field, value); }
  static std::vector<std::string> Zeros() { return std::vector<std::string>(STATISTIC_ROWS, "0"); }
};

TEST_F(StatisticTest, CountersShownInFull) {
  StartConnected();
  StopTraffic();
  Preset("TransmittedFragmentCount", 6000000000LL);
  Preset("RetryCount", 4294967296LL);
  Preset("FailedCount", 7);
  Preset("RTSSuccessCount", 9000000000000000000LL);
  Preset("RTSFailureCount", 2);
  Preset("FCSErrorCount", 4294967297LL);
  Preset("FrameDuplicateCount", 3);
  Preset("rcv_ok", 4294967295LL);
  Preset("rcv_no_buffer", 5);
  OpenSheet();
  ShowTab("Statistics");
  EXPECT_EQ(Values(), std::vector<std::string>(STATISTIC_ROWS, "")) << "nothing before the first tick";
  Ui().Advance(2000);
  EXPECT_EQ(Values(), (std::vector<std::string>{"6000000000", "1705032704", "4294967296", "7", "9000000000000000000",
                                                "2", "4294967295", "4294967297", "5", "3"}));
  // More retries than frames: the row without retries goes negative.
  Preset("TransmittedFragmentCount", 10);
  Preset("RetryCount", 25);
  Ui().Advance(2000);
  EXPECT_EQ(Values()[1], "-15");
}

TEST_F(StatisticTest, ResetShowsZerosUntilNextTick) {
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "done");
    StartConnected();
    StopTraffic();
    Preset("TransmittedFragmentCount", 50);
    Preset("rcv_ok", 40);
    OpenSheet();
    ShowTab("Statistics");
    Ui().Advance(2000);
    ASSERT_EQ(Values()[0], "50");
    if (refused) world::FailNext(World(), "card", OID_PRIV_RESET_COUNTERS, FaultRule::kSet, 3);
    const size_t from = LogSize();
    Ui().ClickControl(Sheet()->m_StatisticPage.GetSafeHwnd(), IDC_STATISTIC_RESET);
    EXPECT_EQ(Values(), Zeros());
    EXPECT_EQ(SetData("OID_PRIV_RESET_COUNTERS", from), std::vector<std::string>{""});
    Ui().Advance(2000);
    EXPECT_EQ(Values()[0], refused ? "50" : "0");
    EXPECT_EQ(Values()[6], refused ? "40" : "0");
    driver_.reset();
  }
}

TEST_F(StatisticTest, NoAdapterShowsZeros) {
  StartConnected();
  Preset("TransmittedFragmentCount", 50);
  OpenSheet();
  ShowTab("Statistics");
  for (DWORD oid : {OID_802_11_STATISTICS, OID_GEN_RCV_OK, OID_GEN_RCV_NO_BUFFER})
    world::FailNext(World(), "card", oid, FaultRule::kQuery, 1);
  Ui().RunOnProgram([] { MainFrame->m_pPropSheet->m_StatisticPage.Refresh(); });
  EXPECT_EQ(Values(), Zeros());
}

TEST_F(StatisticTest, PollsOnlyWhileShown) {
  StartConnected();
  OpenSheet();
  ShowTab("Statistics");
  ShowTab("Advance");
  const size_t from = LogSize();
  Ui().Advance(6000);
  EXPECT_EQ(Count("Q", "OID_802_11_STATISTICS", from), 0u);
}

}  // namespace
}  // namespace tabbed_testing
