// The signal status window's refresh every 1.5 s: the network, channel and link speed, both bars with
// their moving averages, the IP configuration and its DNS servers, failed queries, and a scan queue
// that stays short however long the window runs.
#include <chrono>
#include <thread>

#include "ApplyRecord.h"
#include "MainFrameEngine.h"
#include "link_info_fixture.h"
#include "sim/adapter/world.h"
#include "zx/ui/screen.h"

namespace frame_testing {
namespace {

namespace world = sim::adapter::world;

class SignalStatusTest : public LinkInfoTest {
 protected:
  // TAVELIX joined to the scenario's network, the signal status window opened and refreshed once.
  void OpenStatus(const std::string& scenario = StreetScenario()) {
    Open({}, "", scenario);
    Ui().ClickControl(Frame(), IDC_LINKINFO_MORE);
    Tick();
  }
  void Tick() { Ui().Advance(SIGNAL_STATUS_TIMER_MS); }
  static HWND Status() { return GlobalLinkInfoDlg.m_SignalStatusDlg.GetSafeHwnd(); }
  std::string Field(int id) { return Ui().Text(Ui().Control(Status(), id)); }
  // A cover's place and width in the window.
  std::pair<int, int> Cover(int id) {
    RECT window = Ui().ScreenRect(Status());
    RECT cover = Ui().ScreenRect(Ui().Control(Status(), id));
    return {cover.left - window.left, cover.right - cover.left};
  }
  // The street access point with its keys replaced or added.
  static std::string Street(const std::string& keys, const std::string& phy = "g") {
    std::string text = Replace(StreetScenario(), "channel = 1\nphy = g\n", "channel = 1\nphy = " + phy + "\n");
    return Replace(text, "[ap.street]\n", "[ap.street]\n" + keys);
  }
  // The interface's two DNS values emptied by the machine's hand, once the program's registry holds them.
  void EmptyDnsValues() {
    const std::string path = "System\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" + AdapterInstanceId;
    zx::registry::Batch()
        .SetText("HKEY_LOCAL_MACHINE\\" + path, "NameServer", "")
        .SetText("HKEY_LOCAL_MACHINE\\" + path, "DhcpNameServer", "")
        .Commit();
    DWORD seen = 1;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Ui().RunOnProgram([&] {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
        RegQueryValueExA(key, "NameServer", nullptr, nullptr, nullptr, &seen);
        RegCloseKey(key);
      });
    } while (seen != 0 && std::chrono::steady_clock::now() < give_up);
    ASSERT_EQ(seen, 0u);
  }
  static sim::network::InterfaceState& Card(sim::network::TcpipState& state) { return *state.Find("card"); }
};

// Associated: the SSID with its BSSID, the channel, the encryption and type of that BSSID's survey row
// (not of the protected network listed first), the speed; lost: "Disabled" and no encryption or type.
TEST_F(SignalStatusTest, TheNetworkAndItsLink) {
  const std::string vault =
      "[ap.vault]\nssid = \"vault\"\nbssid = 00-11-22-33-44-99\nchannel = 6\nphy = g\nsecurity = wep\n"
      "wep_keys = 0A1B2C3D4E, , ,\nwep_tx_key = 1\n\n[ap.street]\n";
  OpenStatus(Replace(Replace(Street("link_quality = 75\n"), "[ap.street]\n", vault), "[location.desk]\n",
                     "[location.desk]\nvault = -40\n"));
  CBssidListWalker walker(BssidListBuffer, BSSID_LIST_BUFFER_SIZE);
  const NDIS_WLAN_BSSID_EX* first = walker.Next();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->Privacy, 0u) << "the protected network is listed first";
  world::SetSignal(World(), "street", -60);
  Tick();
  EXPECT_EQ(Field(IDC_STATUS_NETWORK), "street-free[00:11:22:33:44:11]");
  EXPECT_EQ(Field(IDC_STATUS_CHANNEL), "1\n");
  EXPECT_EQ(Field(IDC_STATUS_ENCRYPTION), "None");
  EXPECT_EQ(Field(IDC_STATUS_TYPE), "Infrastructure");
  EXPECT_EQ(Field(IDC_STATUS_SPEED), "54.0 Mbps");
  EXPECT_EQ(Cover(IDC_STATUS_LINK_COVER), (std::pair<int, int>{191 + 126, 0})) << "quality 100 %";
  const COLORREF colour = GlobalLinkInfoDlg.m_SignalStatusDlg.m_Values[STATUS_NETWORK].GetTextColor();
  EXPECT_EQ(colour, COLORREF(SIGNAL_STATUS_TEXT_COLOUR));

  world::SetPowered(World(), "street", false);
  Ui().Advance(10000);
  EXPECT_EQ(Field(IDC_STATUS_NETWORK), "Disabled");
  EXPECT_EQ(Field(IDC_STATUS_ENCRYPTION), "");
  EXPECT_EQ(Field(IDC_STATUS_TYPE), "");
}

// The signal's average: -60 dBm gives 76 % (a cover at 134, 31 wide), then -90 dBm (0 %) 38 %; the
// link's: raw 0 gives 10 %; an 11 Mbps link shows 5.5 Mbps.
TEST_F(SignalStatusTest, BarsAndTheirAverages) {
  OpenStatus(Street("link_quality = 0\n", "b"));
  GlobalLinkInfoDlg.m_SignalStatusDlg.m_nSignalAverage = 0;
  world::SetSignal(World(), "street", -60);
  Tick();
  EXPECT_EQ(Cover(IDC_STATUS_SIGNAL_COVER), (std::pair<int, int>{134, 31}));
  world::SetSignal(World(), "street", -90);
  Tick();
  EXPECT_EQ(GlobalLinkInfoDlg.m_SignalStatusDlg.m_nSignalAverage, 38u);
  EXPECT_EQ(Cover(IDC_STATUS_SIGNAL_COVER), (std::pair<int, int>{39 + 47, 126 - 47}));
  EXPECT_EQ(Cover(IDC_STATUS_LINK_COVER), (std::pair<int, int>{191 + 12, 126 - 12})) << "quality 10 %";
  world::SetSignal(World(), "street", -75);
  Tick();
  EXPECT_EQ(Field(IDC_STATUS_SPEED), "5.5 Mbps");
}

// Failed configuration, RSSI and counter queries show no value and leave the averages; the IP fields
// keep their texts while IP Helper fails.
TEST_F(SignalStatusTest, FailedQueries) {
  OpenStatus();
  CSignalStatusDlg& status = GlobalLinkInfoDlg.m_SignalStatusDlg;
  const UINT signal = status.m_nSignalAverage;
  const UINT link = status.m_nLinkAverage;
  const std::string address = Field(IDC_STATUS_IP);
  ASSERT_NE(address, "");
  for (std::uint32_t oid : {OID_802_11_CONFIGURATION, OID_802_11_RSSI, OID_PRIV_COUNTERS})
    world::FailNext(World(), "card", oid, sim::adapter::FaultRule::kQuery, -1);
  sim::network::TcpipStore::ForMachine().Change([](sim::network::TcpipState& s) { s.iphlp_fail = true; });
  Tick();
  world::ClearFaults(World(), "card");
  EXPECT_EQ(Field(IDC_STATUS_CHANNEL), "");
  EXPECT_EQ(Field(IDC_STATUS_SPEED), "");
  EXPECT_EQ(Cover(IDC_STATUS_SIGNAL_COVER), (std::pair<int, int>{39, 126}));
  EXPECT_EQ(Cover(IDC_STATUS_LINK_COVER), (std::pair<int, int>{191, 126}));
  EXPECT_EQ(status.m_nSignalAverage, signal);
  EXPECT_EQ(status.m_nLinkAverage, link);
  EXPECT_EQ(Field(IDC_STATUS_IP), address);
}

// The IP configuration of the card from IP Helper, and its DNS servers: DHCP's, then static ones,
// then, with neither, the first servers the window saw.
TEST_F(SignalStatusTest, IpConfigurationAndDns) {
  OpenStatus();
  EXPECT_EQ(Field(IDC_STATUS_DHCP), "Enabled");
  EXPECT_EQ(Field(IDC_STATUS_GATEWAY), "192.168.1.1");
  EXPECT_EQ(Field(IDC_STATUS_MASK), "255.255.255.0");
  EXPECT_EQ(Field(IDC_STATUS_IP).rfind("192.168.1.", 0), 0u) << Field(IDC_STATUS_IP);
  EXPECT_EQ(Field(IDC_STATUS_DNS), "192.168.1.1");
  sim::network::TcpipStore::ForMachine().Change([](sim::network::TcpipState& state) {
    Card(state).configured.dns = {*sim::network::ParseDotted("10.0.0.53"), *sim::network::ParseDotted("10.0.0.54")};
  });
  Tick();
  EXPECT_EQ(Field(IDC_STATUS_DNS), "10.0.0.53,10.0.0.54");
  // With IP Helper failing nothing writes the interface's values again: neither names a server, so
  // the first servers seen show.
  sim::network::TcpipStore::ForMachine().Change([](sim::network::TcpipState& state) { state.iphlp_fail = true; });
  EmptyDnsValues();
  Tick();
  EXPECT_EQ(Field(IDC_STATUS_DNS), "192.168.1.1");
}

// The refreshes repaint the window around the labels, which never change: they stay on the screen.
TEST_F(SignalStatusTest, TheLabelsStayDrawnThroughTheRefreshes) {
  OpenStatus();
  world::SetSignal(World(), "street", -60);
  Tick();
  Ui().Idle();
  const zx::gdi::Pixel text = zx::gdi::PixelFromColor(GetSysColor(COLOR_WINDOWTEXT));
  const zx::gdi::Surface& screen = zx::ui::screen::Compose();
  for (int id : {IDC_STATUS_NETWORK_LABEL, IDC_STATUS_SIGNAL_LABEL, IDC_STATUS_DNS_LABEL}) {
    const RECT r = Ui().ScreenRect(Ui().Control(Status(), id));
    int drawn = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) drawn += screen.At(x, y) == text;
    EXPECT_GT(drawn, 0) << "label " << id << " is not on the screen";
  }
}

// Ten minutes of ticks: a rescan only while none is queued or running, so the queue stays short.
TEST_F(SignalStatusTest, TheScanQueueStaysShort) {
  OpenStatus();
  size_t longest = 0;
  for (int tick = 0; tick < 400; ++tick) {
    Tick();
    longest = std::max(longest, CommandQueue.size());
  }
  EXPECT_LE(longest, 2u);
}

}  // namespace
}  // namespace frame_testing
