// TAVELIX started on a driver key with security settings: the record built from the key reaches the
// driver once the start's scan list is in, a WPA network with 802.1X connects only with the user's right
// password, and the supplicant library's contexts are held exactly while the program runs.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Supplicant.h"
#include "main_frame_fixture.h"
#include "sim/adapter/driver.h"
#include "sim/supplicant/supplicant.h"
#include "win32/aegis.h"

namespace frame_testing {
namespace {

namespace world = sim::adapter::world;

// The default machine with the card's driver key holding `values` ("Name = text" lines).
std::string DriverKeyScenario(const std::string& values) {
  return std::string(zx::sim::kDefaultScenarioText) + "\n[adapter.card.registry]\n" + values;
}

const char kHomeWpaPsk[] =
    "SSID = home\nNetworkType = 1\nAuthenType = 4\nEncryption = 4\nWPAPSK = correct horse battery\n";

// The corp network's user alice, with PEAP and MS-CHAP v2 inside, and the inner password given.
std::string CorpPeap(const std::string& password) {
  return "SSID = corp\nNetworkType = 1\nAuthenType = 3\nEncryption = 4\nAuthenProtocol = 0\nTunnelProtocol = 3\n"
         "ID = alice\nTunnelID = alice\nTunnelPassword = " +
         password + "\n";
}

class DriverKeyFrameTest : public MainFrameTest {
 protected:
  sim::adapter::DriverState Card() const { return Store().Snapshot("card"); }
  bool ConnectedTo(const std::string& ssid) const {
    sim::adapter::DriverState d = Card();
    return d.link == sim::adapter::LinkState::kConnected && d.bss_ssid == ssid;
  }
  // The names of the statuses the library's sessions gave the card, in order.
  static std::vector<std::string> CardStatuses() {
    std::ifstream in(zx::supplicant::LogFile());
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
      if (line.find(" status adapter=adapter:card ") == std::string::npos) continue;
      names.push_back(line.substr(line.find_last_of(' ') + 1));
    }
    return names;
  }
};

TEST_F(DriverKeyFrameTest, TheDriverKeysRecordFollowsTheStartsScanListInOrder) {
  MakeMachine(DriverKeyScenario(kHomeWpaPsk));
  const size_t from = LogSize();
  StartProgram();
  Ui().Advance(SCAN_LIST_DELAY_MS);
  const std::vector<LoggedRequest> requests = Requests(from);
  size_t list = requests.size();
  for (size_t i = 0; i < requests.size() && list == requests.size(); ++i)
    if (requests[i].kind == "Q" && requests[i].name == "OID_802_11_BSSID_LIST") list = i;
  ASSERT_LT(list, requests.size());
  for (size_t i = 0; i < list; ++i) {
    if (requests[i].kind != "S") continue;
    EXPECT_NE(requests[i].name, "OID_802_11_AUTHENTICATION_MODE") << "nothing of the record before the list";
    EXPECT_NE(requests[i].name, "OID_PRIV_WPA_PSK_KEY");
    EXPECT_NE(requests[i].name, "OID_802_11_SSID");
  }
  std::vector<std::string> sets;
  for (size_t i = list + 1; i < requests.size(); ++i)
    if (requests[i].kind == "S") sets.push_back(requests[i].name);
  const std::vector<std::string> expected = {
      "OID_802_11_INFRASTRUCTURE_MODE", "OID_PRIV_PREAMBLE",     "OID_802_11_RTS_THRESHOLD",
      "OID_802_11_FRAGMENTATION_THRESHOLD", "OID_802_11_AUTHENTICATION_MODE", "OID_802_11_ENCRYPTION_STATUS",
      "OID_PRIV_TX_POWER",              "OID_PRIV_LEAP",         "OID_PRIV_WPA_PSK_KEY",
      "OID_802_11_POWER_MODE",          "OID_PRIV_AC_POWER_CAM", "OID_PRIV_WIRELESS_MODE",
      "OID_PRIV_PHY_SETTINGS",          "OID_802_11_DESIRED_RATES", "OID_802_11_SSID"};
  EXPECT_EQ(sets, expected);
  Ui().Advance(8000);
  EXPECT_TRUE(ConnectedTo("home"));
  EXPECT_EQ(Card().pmk, sim::adapter::DerivePmk("correct horse battery", "home"));
}

TEST_F(DriverKeyFrameTest, WpaWith8021xConnectsWithTheUsersPasswordOnly) {
  struct Case {
    const char* password;
    bool connects;
    const char* verdict;
  } cases[] = {{"s3cret", true, "AcStatus8021xAuthenticated"}, {"wrong", false, "AcStatus8021xClientPasswordRejected"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    MakeMachine(DriverKeyScenario(CorpPeap(c.password)));
    StartProgram();
    ASSERT_TRUE(SupplicantReady);
    Ui().Advance(12000);
    EXPECT_EQ(ConnectedTo("corp"), c.connects);
    EXPECT_EQ(Tray()->tip, c.connects ? "Marvono Wireless LAN Card\nstatus : Normal (corp)"
                                      : "Marvono Wireless LAN Card\nDisconnected");
    std::vector<std::string> statuses = CardStatuses();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), c.verdict), statuses.end()) << ::testing::PrintToString(statuses);
    driver_.reset();
  }
}

// The supplicant holds two contexts while TAVELIX runs and none after it ends.
TEST_F(DriverKeyFrameTest, SupplicantContexts) {
  MakeMachine(DriverKeyScenario(CorpPeap("s3cret")));
  ASSERT_EQ(zx::supplicant::LiveContexts(), 0u);
  StartProgram();
  EXPECT_EQ(zx::supplicant::LiveContexts(AcContextTypeGlobal), 1u);
  EXPECT_EQ(zx::supplicant::LiveContexts(AcContextTypeAdapter), 1u);
  EXPECT_EQ(zx::supplicant::LiveContexts(), 2u);
  Ui().Advance(12000);
  ASSERT_TRUE(ConnectedTo("corp"));
  EXPECT_EQ(zx::supplicant::LiveContexts(), 2u) << "authenticating gives back every status it is given";

  // Lost, the adapter's contexts go; found again, the start-up opens a fresh pair.
  world::Unplug(World(), "card");
  Ui().Advance(2000);
  ASSERT_EQ(Tray()->icon_id, IDI_NO_ADAPTER);
  EXPECT_EQ(zx::supplicant::LiveContexts(), 0u);
  world::Replug(World(), "card");
  Ui().Advance(2000);
  EXPECT_EQ(zx::supplicant::LiveContexts(), 2u);
  Ui().Advance(12000);
  EXPECT_TRUE(ConnectedTo("corp"));

  Ui().Advance(1000);
  Ui().TrayRightClick(TRAY_ICON_ID);
  ASSERT_TRUE(Ui().MenuOpen());
  Ui().ChooseMenuItem(ID_EXIT);
  ASSERT_FALSE(Ui().Running());
  EXPECT_EQ(zx::supplicant::LiveContexts(), 0u);
}

}  // namespace
}  // namespace frame_testing
