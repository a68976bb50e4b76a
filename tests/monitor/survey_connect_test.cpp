// Connecting from the site survey as a user does: an open access point (added as a profile or not), an
// open ad hoc cell, an open access point hiding its SSID, and the rows and states where Connect does
// nothing; what goes to the driver, how the survey keeps the network, and the profile frame's row.
#include <algorithm>
#include <string>
#include <vector>

#include "MonitorDlg.h"
#include "ProfileDlg.h"
#include "SkinSiteSurveyDlg.h"
#include "Wzc.h"
#include "engine_machine_rig.h"
#include "main_frame_fixture.h"
#include "sim/adapter/world.h"

namespace frame_testing {
namespace {

namespace world = sim::adapter::world;
using sim::adapter::FaultRule;

const sim::adapter::Mac kStreet = {0x00, 0x11, 0x22, 0x33, 0x44, 0x11};
const sim::adapter::Mac kStreetTwo = {0x00, 0x11, 0x22, 0x33, 0x44, 0x12};

const char kDriverKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001";
const std::string kStation = std::string(kDriverKey) + "\\Profile\\Station";

// The street machine with an open access point that hides its SSID beside the others.
std::string SurveyScenario(const std::string& tail = "") {
  std::string text = Replace(StreetScenario(), "noise_dbm = -92", "backroom = -58\nnoise_dbm = -92");
  return text + tail +
         "\n[ap.backroom]\nssid = \"backroom\"\nbssid = 00-11-22-33-44-99\nchannel = 9\nphy = g\nsecurity = open\n"
         "hidden = yes\n";
}

// A second access point of "street-free", weaker at the desk, on a machine whose driver roams by SSID.
std::string RoamScenario() {
  return Replace(Replace(SurveyScenario(), "[driver]\n", "[driver]\nroam = yes\n"), "backroom = -58\n",
                 "backroom = -58\nstreet-two = -85\n") +
         "\n[ap.street-two]\nssid = \"street-free\"\nbssid = 00-11-22-33-44-12\nchannel = 6\nphy = g\n"
         "security = open\nnetwork = homenet\n";
}

// A text value ("<none>" when missing) below HKEY_LOCAL_MACHINE.
std::string Text(const std::string& key, const char* name) { return engine_testing::StoredText(key, name); }

class SurveyConnectTest : public MainFrameTest {
 protected:
  // TAVELIX started, its survey list filled from the first scans.
  void Open(const std::string& scenario = SurveyScenario()) {
    MakeMachine(scenario);
    StartProgram();
    for (int i = 0; i < 10 && Row("street-free") < 0; ++i) Ui().Advance(5000);
    ASSERT_GE(Row("street-free"), 0) << "the survey list was not filled";
  }
  HWND List() { return Ui().Control(GlobalSiteSurveyDlg.GetSafeHwnd(), IDC_SURVEY_LIST); }
  // The row showing a text in a column (the SSID unless told), -1 for none.
  int Row(const std::string& text, int column = SURVEY_COLUMN_SSID) {
    auto rows = Ui().ListRows(List());
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].texts[static_cast<size_t>(column)] == text) return static_cast<int>(i);
    return -1;
  }
  // Chooses the row and presses Connect; returns where the driver log stood before.
  size_t Connect(const std::string& text, int column = SURVEY_COLUMN_SSID) {
    const int row = Row(text, column);
    EXPECT_GE(row, 0) << text;
    Ui().ChooseListRow(List(), row);
    const size_t from = LogSize();
    Ui().ClickControl(GlobalSiteSurveyDlg.GetSafeHwnd(), IDC_SURVEY_CONNECT);
    return from;
  }
  // The box up is the store's question; answered.
  void AnswerAddProfile(int answer) {
    auto box = Ui().MessageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "Do you wnat to add pfofile?");
    Ui().AnswerBox(answer);
  }
  static std::vector<std::string> Sets(size_t from) {
    std::vector<std::string> sets;
    for (const auto& r : Requests(from))
      if (r.kind == "S") sets.push_back(r.name);
    return sets;
  }
  static std::string Joined(size_t from) {
    auto sets = Sets(from);
    auto it = std::find(sets.begin(), sets.end(), "OID_802_11_DISASSOCIATE");
    if (it == sets.end()) return "nothing";
    for (; it != sets.end(); ++it)
      if (*it == "OID_802_11_BSSID" || *it == "OID_802_11_SSID") return *it;
    return "no association";
  }
};

// An open network: the user is asked about the profile, and joined either way; an access point goes by
// BSSID (kept by BSSID), an ad hoc cell by SSID (kept by SSID).
TEST_F(SurveyConnectTest, OpenNetworks) {
  struct Case {
    const char* ssid;
    int answer;
    const char* joined;
    BYTE keep_ssid, keep_bssid;
    bool profile_saved;
  } cases[] = {
      {"street-free", IDYES, "OID_802_11_BSSID", 0, 1, true},
      {"street-free", IDNO, "OID_802_11_BSSID", 0, 1, false},
      {"lab", IDYES, "OID_802_11_SSID", 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ssid) + (c.answer == IDYES ? " yes" : " no"));
    Open();
    const size_t from = Connect(c.ssid);
    AnswerAddProfile(c.answer);
    EXPECT_FALSE(Ui().MessageBox().has_value());
    EXPECT_EQ(Joined(from), c.joined);
    EXPECT_EQ(GlobalSiteSurveyDlg.m_Watch.m_bKeepSsid, c.keep_ssid);
    EXPECT_EQ(GlobalSiteSurveyDlg.m_Watch.m_bKeepBssid, c.keep_bssid);
    EXPECT_EQ(Text(kDriverKey, "CurProfile"), c.ssid);
    EXPECT_EQ(Text(kStation + "\\" + c.ssid, "SSID"), c.profile_saved ? c.ssid : "<none>");
    Ui().Advance(10000);
    EXPECT_EQ(World().Snapshot("card").bss_ssid, c.ssid);
    driver_.reset();
  }
}

// Joining from the survey leaves the profile frame's active profile not connected, and its watch stopped.
TEST_F(SurveyConnectTest, ProfileFrameMarkedNotConnected) {
  Open();
  const size_t from = Connect("lab");
  AnswerAddProfile(IDYES);
  ASSERT_EQ(Joined(from), "OID_802_11_SSID");
  HWND profiles = Ui().Control(GlobalProfileDlg.GetSafeHwnd(), IDC_PROFILE_LIST);
  auto rows = Ui().ListRows(profiles);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].texts[0], "lab");
  Ui().Advance(20000);
  rows = Ui().ListRows(profiles);
  EXPECT_EQ(rows[0].image, 0) << "the ad hoc profile's row stays not connected";
}

// The access point hiding its SSID: the prompt refuses an empty SSID, Cancel does nothing, and a typed
// SSID goes out by SSID, is kept by SSID and names the profile.
TEST_F(SurveyConnectTest, HiddenAccessPoint) {
  Open();
  const char kBackroom[] = "00-11-22-33-44-99";
  size_t from = Connect(kBackroom, SURVEY_COLUMN_BSSID);
  HWND prompt = Ui().FindWindow(" ");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(::GetWindow(prompt, GW_OWNER), GlobalMonitorDlg.GetSafeHwnd()) << "owned by the active window";
  EXPECT_FALSE(Ui().Enabled(GlobalMonitorDlg.GetSafeHwnd()));
  Ui().ClickControl(prompt, IDOK);
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "Please enter SSID");
  Ui().AnswerBox(IDOK);
  Ui().ClickControl(prompt, IDCANCEL);
  EXPECT_FALSE(Ui().MessageBox().has_value());
  EXPECT_EQ(Joined(from), "nothing");
  EXPECT_TRUE(Ui().Enabled(GlobalMonitorDlg.GetSafeHwnd()));

  from = Connect(kBackroom, SURVEY_COLUMN_BSSID);
  prompt = Ui().FindWindow(" ");
  ASSERT_NE(prompt, nullptr);
  Ui().Click(Ui().Control(prompt, IDC_HIDDEN_SSID));
  Ui().Type("backroom");
  EXPECT_EQ(Ui().Text(Ui().Control(prompt, IDC_HIDDEN_SSID)), "backroom");
  Ui().ClickControl(prompt, IDOK);
  AnswerAddProfile(IDYES);
  EXPECT_EQ(Joined(from), "OID_802_11_SSID");
  EXPECT_EQ(GlobalSiteSurveyDlg.m_Watch.m_bKeepSsid, 1);
  EXPECT_EQ(GlobalSiteSurveyDlg.m_Watch.m_bTypedSsid, TRUE);
  EXPECT_EQ(Text(kStation + "\\backroom", "SSID"), "backroom");
  EXPECT_EQ(Text(kDriverKey, "CurProfile"), "backroom");
  Ui().Advance(10000);
  EXPECT_EQ(World().Snapshot("card").bss_ssid, "backroom");
}

// Where Connect does nothing at all: a WPA-PSK row while the 802.1X library is not ready, and Zero
// Configuration in charge; without a focused row it says so.
TEST_F(SurveyConnectTest, NothingHappens) {
  Open(Replace(SurveyScenario(), "[supplicant]\navailable = yes", "[supplicant]\navailable = no"));
  size_t from = Connect("home");
  EXPECT_FALSE(Ui().MessageBox().has_value());
  EXPECT_EQ(Joined(from), "nothing");

  Ui().RunOnProgram([] { WzcMode = WZC_MODE_MANAGED; });
  from = Connect("street-free");
  EXPECT_FALSE(Ui().MessageBox().has_value());
  EXPECT_EQ(Joined(from), "nothing");
  Ui().RunOnProgram([] { WzcMode = WZC_MODE_OWN; });

  Ui().RunOnProgram([] {
    for (int row = 0; row < GlobalSiteSurveyDlg.m_SurveyList.GetItemCount(); ++row)
      GlobalSiteSurveyDlg.m_SurveyList.SetItemState(row, 0, LVIS_FOCUSED | LVIS_SELECTED);
  });
  Ui().ClickControl(GlobalSiteSurveyDlg.GetSafeHwnd(), IDC_SURVEY_CONNECT);
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "No selected item");
  Ui().AnswerBox(IDOK);
}

// The watch after a roam between the two access points of "street-free": joined by BSSID it sets that
// BSSID again on every tick until the adapter is back; joined by SSID it lets the roam stand.
TEST_F(SurveyConnectTest, RoamKeepBssidSetsItAgain) {
  Open(RoamScenario());
  const size_t from = Connect("00-11-22-33-44-11", SURVEY_COLUMN_BSSID);
  AnswerAddProfile(IDNO);
  ASSERT_EQ(Joined(from), "OID_802_11_BSSID");
  ASSERT_EQ(GlobalSiteSurveyDlg.m_Watch.m_bKeepBssid, 1);
  Ui().Advance(10000);
  ASSERT_EQ(World().Snapshot("card").bss_bssid, kStreet);

  ASSERT_TRUE(world::Roam(World(), "card", kStreetTwo));
  world::FailNext(World(), "card", OID_802_11_BSSID, FaultRule::kSet, -1);  // the adapter stays roamed
  for (int tick = 1; tick <= 3; ++tick) {
    const size_t before = LogSize();
    Ui().Advance(SURVEY_TIMER_MS);
    const auto sets = Sets(before);
    EXPECT_NE(std::find(sets.begin(), sets.end(), "OID_802_11_BSSID"), sets.end()) << "tick " << tick;
    EXPECT_EQ(std::find(sets.begin(), sets.end(), "OID_802_11_SSID"), sets.end()) << "tick " << tick;
    EXPECT_EQ(World().Snapshot("card").bss_bssid, kStreetTwo);
  }
  EXPECT_EQ(GlobalSiteSurveyDlg.m_Watch.m_bKeepBssid, 1) << "connected, it never turns to keep-SSID";

  world::ClearFaults(World(), "card");
  Ui().Advance(SURVEY_TIMER_MS + 10000);
  EXPECT_EQ(World().Snapshot("card").bss_bssid, kStreet);
  const size_t back = LogSize();
  Ui().Advance(2 * SURVEY_TIMER_MS);
  for (const std::string& set : Sets(back))
    EXPECT_TRUE(set != "OID_802_11_SSID" && set != "OID_802_11_BSSID") << "on the desired BSSID: " << set;
}

TEST_F(SurveyConnectTest, RoamKeepSsidLetsItStand) {
  Open(RoamScenario());  // the start joins "street-free" by SSID and keeps it
  ASSERT_EQ(GlobalSiteSurveyDlg.m_Watch.m_bKeepSsid, 1);
  ASSERT_EQ(World().Snapshot("card").bss_bssid, kStreet);
  const size_t from = LogSize();
  world::SetSignal(World(), "street-two", -55);  // beyond the hysteresis
  for (int i = 0; i < 4; ++i) Ui().Advance(SURVEY_TIMER_MS);
  EXPECT_EQ(World().Snapshot("card").bss_bssid, kStreetTwo);
  for (const std::string& set : Sets(from))
    EXPECT_TRUE(set != "OID_802_11_SSID" && set != "OID_802_11_BSSID") << set;
  // The connected icon moved to the access point now in use.
  const auto rows = Ui().ListRows(List());
  const int two = Row("00-11-22-33-44-12", SURVEY_COLUMN_BSSID), one = Row("00-11-22-33-44-11", SURVEY_COLUMN_BSSID);
  ASSERT_TRUE(two >= 0 && one >= 0);
  EXPECT_EQ(rows[static_cast<size_t>(two)].image, 8);
  EXPECT_EQ(rows[static_cast<size_t>(one)].image, 6);
}

// A media-state query the driver does not answer is no connection: that tick the watch asks and sets
// nothing more and no row shows the connected icon; the next answered tick acts again.
TEST_F(SurveyConnectTest, UnansweredMediaQueryIsNoConnection) {
  Open();
  for (int i = 0; i < 10 && ScanPending; ++i) Ui().Advance(1000);
  ASSERT_FALSE(ScanPending) << "a tick waiting for a scan list asks nothing";
  Ui().RunOnProgram([] { GlobalSiteSurveyDlg.m_Watch.KeepSsid("cafe", 4); });  // a tick would set the SSID
  auto connectedRows = [&] {
    int rows = 0;
    for (const auto& row : Ui().ListRows(List())) rows += row.image == 8 || row.image == 9;
    return rows;
  };
  const size_t from = LogSize();
  Ui().RunOnProgram([this] {
    world::FailNext(World(), "card", OID_GEN_MEDIA_CONNECT_STATUS, FaultRule::kQuery, 1);
    GlobalSiteSurveyDlg.SendMessage(WM_TIMER, SURVEY_TIMER_ID);
  });
  const auto sent = Requests(from);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "OID_GEN_MEDIA_CONNECT_STATUS");
  EXPECT_TRUE(sent[0].refused);
  EXPECT_EQ(connectedRows(), 0);
  EXPECT_EQ(World().Snapshot("card").bss_ssid, "street-free");

  Ui().RunOnProgram([] { GlobalSiteSurveyDlg.SendMessage(WM_TIMER, SURVEY_TIMER_ID); });
  const auto sets = Sets(from);
  EXPECT_NE(std::find(sets.begin(), sets.end(), "OID_802_11_SSID"), sets.end()) << "answered, the tick acts";
}

}  // namespace
}  // namespace frame_testing
