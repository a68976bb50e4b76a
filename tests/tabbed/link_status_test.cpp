// The Link Status page with TAVELIX running: the levels at and beyond their scales on the controls, the
// moving average, the wrapped counters, the states without a link, and no requests while another tab
// shows.
#include "sheet_fixture.h"

namespace tabbed_testing {
namespace {

namespace world = sim::adapter::world;
using sim::adapter::FaultRule;

class LinkStatusTest : public SheetTest {
 protected:
  CLinkStatusPage& Page() { return Sheet()->m_LinkStatusPage; }
  std::string Shown(int id) { return Text(Page(), id); }
  void ShowLinkStatus() {
    OpenSheet();
    ShowTab("Link Status");
  }
  void SetDbmFormat() {
    Ui().ClickControl(Page().GetSafeHwnd(), IDC_LINKSTATUS_DBM_FORMAT);
  }
};

TEST_F(LinkStatusTest, ConnectedLink) {
  StartConnected();
  StopTraffic();
  world::Preset(World(), "card", "rx_rate_index", 3);
  ShowLinkStatus();
  EXPECT_EQ(Shown(IDC_LINKSTATUS_QUALITY_WORD), "Good") << "before the first tick";
  Ui().Advance(2000);
  EXPECT_EQ(Shown(IDC_LINKSTATUS_STATUS), "street-free <--> 00-11-22-33-44-11");
  EXPECT_EQ(Shown(IDC_LINKSTATUS_CHANNEL), "1 <--> 2412000 KHz");
  EXPECT_EQ(Shown(IDC_LINKSTATUS_RX_RATE), "11.0");
  EXPECT_EQ(Shown(IDC_LINKSTATUS_TX_THROUGHPUT), "0.0");
  // street-free at -72 dBm: 44 %, "Normal".
  EXPECT_EQ(Shown(IDC_LINKSTATUS_SIGNAL_VALUE), "44%");
  EXPECT_EQ(Shown(IDC_LINKSTATUS_SIGNAL_WORD), "Normal");
  EXPECT_EQ(Bar(Page(), IDC_LINKSTATUS_SIGNAL_BAR), 44);
  SetDbmFormat();
  Ui().Advance(2000);
  EXPECT_EQ(Shown(IDC_LINKSTATUS_SIGNAL_VALUE), "-72 dBm");
  EXPECT_EQ(Shown(IDC_LINKSTATUS_NOISE_TEXT), "Low         -92 dBm");
}

// The driver's raw link quality and noise at and beyond their scales.
TEST_F(LinkStatusTest, LevelsAtAndBeyondScales) {
  struct Case {
    const char* link_quality;
    long long noise_raw;
    const char* quality;
    const char* quality_word;
    int quality_bar;
    const char* noise;
    int noise_bar;
  } cases[] = {
      {"75", 143, "100%", "Good", 100, "Strong         333%", 100},
      {"76", 43, "100%", "Good", 100, "Low         0%", 0},
      {"0", 0, "10%", "Weak", 10, "Low         -143%", 0},
      {"30", 60, "46%", "Normal", 46, "Normal         56%", 56},
      {"100", 4294967295LL, "100%", "Good", 100, "Strong         14316557506%", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link_quality);
    StartConnectedOn(frame_testing::Replace(frame_testing::StreetScenario(), "[ap.street]\n",
                                            std::string("[ap.street]\nlink_quality = ") + c.link_quality + "\n"));
    world::Preset(World(), "card", "noise_raw", c.noise_raw);
    ShowLinkStatus();
    Ui().Advance(2000);
    EXPECT_EQ(Shown(IDC_LINKSTATUS_QUALITY_VALUE), c.quality);
    EXPECT_EQ(Shown(IDC_LINKSTATUS_QUALITY_WORD), c.quality_word);
    EXPECT_EQ(Bar(Page(), IDC_LINKSTATUS_QUALITY_BAR), c.quality_bar);
    EXPECT_EQ(Shown(IDC_LINKSTATUS_NOISE_TEXT), c.noise);
    EXPECT_EQ(Bar(Page(), IDC_LINKSTATUS_NOISE_BAR), c.noise_bar);
    driver_.reset();
  }
}

// The signal's moving average: 76 % then 37 % shows 57 % ("Normal"), and it goes on across a page switch.
TEST_F(LinkStatusTest, SignalAverages) {
  StartConnected();
  world::SetSignal(World(), "street", -60);
  ShowLinkStatus();
  Ui().Advance(2000);
  EXPECT_EQ(Shown(IDC_LINKSTATUS_SIGNAL_VALUE), "76%");
  world::SetSignal(World(), "street", -75);
  Ui().Advance(2000);
  EXPECT_EQ(Shown(IDC_LINKSTATUS_SIGNAL_VALUE), "57%");
  EXPECT_EQ(Shown(IDC_LINKSTATUS_SIGNAL_WORD), "Normal");
  ShowTab("About");
  ShowTab("Link Status");
  Ui().Advance(2000);
  EXPECT_EQ(Shown(IDC_LINKSTATUS_SIGNAL_VALUE), "47%");  // (57 + 37) / 2, rounded
}

TEST_F(LinkStatusTest, CountersWrap) {
  StartConnected();
  StopTraffic();
  world::Preset(World(), "card", "tx_count", 0xFFFFFF00LL);
  world::Preset(World(), "card", "rx_count", 1000);
  ShowLinkStatus();  // the baselines
  world::Preset(World(), "card", "tx_count", 0x00000100LL);
  world::Preset(World(), "card", "rx_count", 251000);
  Ui().Advance(2000);
  EXPECT_EQ(Shown(IDC_LINKSTATUS_TX_THROUGHPUT), "2.0");
  EXPECT_EQ(Shown(IDC_LINKSTATUS_RX_THROUGHPUT), "1000.0");
  Ui().Advance(2000);
  EXPECT_EQ(Shown(IDC_LINKSTATUS_TX_THROUGHPUT), "0.0") << "the baseline moved on";
}

TEST_F(LinkStatusTest, WithoutLink) {
  enum How { kApOff, kHardwareRadioOff, kRadioStateOff, kNotReady };
  struct Case {
    How how;
    const char* status;
    bool phy_query;
  } cases[] = {
      {kApOff, "Disconnected", true},
      {kHardwareRadioOff, "RF OFF", true},
      {kRadioStateOff, "RF OFF", false},
      {kNotReady, "NIC or driver not ready", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    StartConnected();
    ShowLinkStatus();
    Ui().Advance(2000);
    ASSERT_FALSE(Shown(IDC_LINKSTATUS_CHANNEL).empty());
    const std::string word = Shown(IDC_LINKSTATUS_QUALITY_WORD);
    if (c.how == kApOff || c.how == kRadioStateOff) world::SetPowered(World(), "street", false);
    if (c.how == kHardwareRadioOff) world::SetHardwareRadio(World(), "card", false);
    if (c.how == kRadioStateOff) Ui().RunOnProgram([] { RadioState = 0; });
    // The link goes when the driver notices (a few ticks at most).
    for (int tick = 0; tick < 10 && c.how != kNotReady && Shown(IDC_LINKSTATUS_STATUS) != c.status; ++tick)
      Ui().Advance(2000);
    const size_t from = LogSize();
    if (c.how == kNotReady) {
      // One refresh of the page meets the refused status query (the main frame's own ticks would treat
      // a refusal as a lost adapter).
      world::FailNext(World(), "card", OID_GEN_MEDIA_CONNECT_STATUS, FaultRule::kQuery, 1);
      Ui().RunOnProgram([] { MainFrame->m_pPropSheet->m_LinkStatusPage.Refresh(); });
    } else {
      Ui().Advance(2000);
    }
    EXPECT_EQ(Shown(IDC_LINKSTATUS_STATUS), c.status);
    for (int id : {IDC_LINKSTATUS_CHANNEL, IDC_LINKSTATUS_TX_RATE, IDC_LINKSTATUS_RX_RATE, IDC_LINKSTATUS_TX_THROUGHPUT,
                   IDC_LINKSTATUS_RX_THROUGHPUT, IDC_LINKSTATUS_QUALITY_VALUE, IDC_LINKSTATUS_SIGNAL_VALUE})
      EXPECT_EQ(Shown(id), "") << id;
    EXPECT_EQ(Bar(Page(), IDC_LINKSTATUS_QUALITY_BAR), 0);
    EXPECT_EQ(Bar(Page(), IDC_LINKSTATUS_SIGNAL_BAR), 0);
    EXPECT_EQ(Shown(IDC_LINKSTATUS_QUALITY_WORD), word) << "the words keep their last text";
    EXPECT_FALSE(Shown(IDC_LINKSTATUS_NOISE_TEXT).empty());
    EXPECT_EQ(Count("Q", "OID_PRIV_PHY_SETTINGS", from) > 0, c.phy_query);
    driver_.reset();
  }
}

TEST_F(LinkStatusTest, ExtraInfoByCode) {
  struct Case {
    long long code;
    const char* text;
  } cases[] = {{0, "Link is Up"}, {3, "Software radio off"}, {10, "EAP succeed"}, {11, ""}, {4294967295LL, ""}};
  StartConnected();
  ShowLinkStatus();
  for (const Case& c : cases) {
    world::Preset(World(), "card", "extra_info", c.code);
    Ui().Advance(2000);
    EXPECT_EQ(Shown(IDC_LINKSTATUS_EXTRA_INFO), c.text) << c.code;
  }
  EXPECT_FALSE(Ui().Visible(::GetDlgItem(Page().GetSafeHwnd(), IDC_LINKSTATUS_EXTRA_INFO)));
}

TEST_F(LinkStatusTest, PollsOnlyWhileShown) {
  StartConnected();
  world::Preset(World(), "card", "rx_rate_index", 12);
  ShowLinkStatus();
  Ui().Advance(2000);
  EXPECT_EQ(Shown(IDC_LINKSTATUS_RX_RATE), "1.0");
  ShowTab("Statistics");
  size_t from = LogSize();
  Ui().Advance(6000);
  EXPECT_EQ(Count("Q", "OID_PRIV_NOISE", from), 0u);
  from = LogSize();
  ShowTab("Link Status");
  EXPECT_EQ(Count("Q", "OID_PRIV_COUNTERS", from), 1u) << "the baselines, before the first tick";
  EXPECT_EQ(Count("Q", "OID_PRIV_NOISE", from), 0u);
}

}  // namespace
}  // namespace tabbed_testing
