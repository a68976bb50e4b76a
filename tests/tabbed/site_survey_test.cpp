// The Site Survey tab with TAVELIX running on a simulated machine: its rows by network kind, the buttons
// by state, Connect to open networks and to an access point hiding its SSID, the watch after a loss,
// under keep-SSID and after a roam, and what happens when the window or the list changes under it.
#include <algorithm>
#include <cstring>
#include <regex>

#include "MainFrameEngine.h"
#include "ProfileSheet.h"
#include "SkinSiteSurveyDlg.h"
#include "profile_fixture.h"
#include "survey_page_fixture.h"

namespace tabbed_testing {
namespace {

namespace world = sim::adapter::world;
using frame_testing::Replace;

const char kStreet[] = "00-11-22-33-44-11";
const char kBackroom[] = "00-11-22-33-44-99";

// The street machine with an access point of WPA-PSK with AES, an open one hiding its SSID, and a second
// access point of "street-free" further away.
std::string SurveyScenario(const std::string& tail = "") {
  std::string text = Replace(frame_testing::StreetScenario(), "noise_dbm = -92",
                             "vault = -60\nbackroom = -58\nstreet-2 = -84\nnoise_dbm = -92");
  return text + tail +
         "\n[ap.vault]\nssid = \"vault\"\nbssid = 00-11-22-33-44-AA\nchannel = 6\nphy = g\nsecurity = wpa-psk\n"
         "wpa_group = ccmp\nwpa_pairwise = ccmp\npsk = passphrase:\"vault phrase 2026\"\nnetwork = homenet\n"
         "\n[ap.backroom]\nssid = \"backroom\"\nbssid = 00-11-22-33-44-99\nchannel = 9\nphy = g\nsecurity = open\n"
         "hidden = yes\nnetwork = homenet\n"
         "\n[ap.street-2]\nssid = \"street-free\"\nbssid = 00-11-22-33-44-12\nchannel = 6\nphy = g\n"
         "security = open\nnetwork = homenet\n";
}

sim::adapter::Mac MacOf(const char* text) {
  sim::adapter::Mac mac{};
  unsigned b[6] = {};
  std::sscanf(text, "%x-%x-%x-%x-%x-%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  for (int i = 0; i < 6; ++i) mac[static_cast<size_t>(i)] = static_cast<std::uint8_t>(b[i]);
  return mac;
}

class SurveyPageTest : public SurveyPageFixture {
 protected:
  // Connected to street-free, the sheet open on this page, its list filled.
  void Open(const std::string& scenario = SurveyScenario()) { OpenShowing(scenario, kStreet); }
  HWND Button(int id) { return Ui().Control(PageWindow(), id); }
  std::string Status() { return Text(Page(), IDC_SURVEYPAGE_STATUS); }
  // Chooses the row and presses Connect; returns where the driver log stood before.
  size_t Connect(const std::string& text, int column = SURVEY_PAGE_COLUMN_SSID) {
    const int row = Row(text, column);
    EXPECT_GE(row, 0) << text;
    Ui().ChooseListRow(List(), row);
    const size_t from = LogSize();
    Ui().ClickControl(PageWindow(), IDC_SURVEYPAGE_CONNECT);
    return from;
  }
  std::string DesiredBssid() const { return Hex(Page().m_Watch.m_DesiredBssid, 6); }
  std::string DesiredSsid() const {
    const NDIS_802_11_SSID& ssid = Page().m_Watch.m_DesiredSsid;
    return std::string(reinterpret_cast<const char*>(ssid.Ssid), ssid.SsidLength);
  }
  HWND Prompt() { return Ui().FindWindow(" "); }
  void TypeInPrompt(const std::string& ssid) {
    Ui().Click(Ui().Control(Prompt(), IDC_HIDDEN_SSID));
    Ui().Type(ssid);
  }
};

TEST_F(SurveyPageTest, RowsByNetworkKind) {
  Open();
  auto columns = Ui().ListColumns(List());
  const RECT list = Ui().ScreenRect(List());
  const int tenth = (list.right - list.left) / 10;
  const std::vector<std::pair<std::string, int>> expected = {
      {"SSID", tenth * 23 / 10},          {"BSSID", tenth * 22 / 10},   {"Signal", tenth * 8 / 10},
      {"Channel", tenth * 7 / 10},        {"Encryption", tenth * 11 / 10}, {"Authentication", tenth * 13 / 10},
      {"Network Type", tenth * 16 / 10},
  };
  ASSERT_EQ(columns.size(), expected.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(columns[i].title, expected[i].first);
    EXPECT_EQ(columns[i].width, expected[i].second) << columns[i].title;
  }

  struct Case {
    const char* bssid;
    const char* ssid;
    const char* channel;
    const char* encryption;
    const char* authentication;
    const char* type;
  } cases[] = {
      {kStreet, "street-free", "1", "None", "Unknown", "Infrastructure"},
      {"00-11-22-33-44-77", "cafe", "6", "WEP", "Unknown", "Infrastructure"},
      {"00-11-22-33-44-55", "home", "11", "TKIP", "WPA-PSK", "Infrastructure"},
      {"00-11-22-33-44-AA", "vault", "6", "AES-CCMP", "WPA-PSK", "Infrastructure"},
      {"00-11-22-33-44-66", "corp", "11", "TKIP", "WPA", "Infrastructure"},
      {"00-11-22-33-44-88", "", "3", "WEP", "Unknown", "Infrastructure"},
      {"02-00-5E-10-00-01", "lab", "3", "None", "Unknown", "Ad hoc"},
  };
  auto rows = Ui().ListRows(List());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bssid);
    const int row = Row(c.bssid, SURVEY_PAGE_COLUMN_BSSID);
    ASSERT_GE(row, 0);
    const auto& texts = rows[static_cast<size_t>(row)].texts;
    EXPECT_EQ(texts[SURVEY_PAGE_COLUMN_SSID], c.ssid);
    EXPECT_TRUE(std::regex_match(texts[SURVEY_PAGE_COLUMN_SIGNAL], std::regex("[0-9]+%"))) << texts[2];
    EXPECT_EQ(texts[SURVEY_PAGE_COLUMN_CHANNEL], c.channel);
    EXPECT_EQ(texts[SURVEY_PAGE_COLUMN_ENCRYPTION], c.encryption);
    EXPECT_EQ(texts[SURVEY_PAGE_COLUMN_AUTHENTICATION], c.authentication);
    EXPECT_EQ(texts[SURVEY_PAGE_COLUMN_NETWORK_TYPE], c.type);
  }

  // The connected row alone carries the handshake.
  Ui().Advance(2000);
  rows = Ui().ListRows(List());
  for (size_t i = 0; i < rows.size(); ++i) {
    const bool connected = rows[i].texts[SURVEY_PAGE_COLUMN_BSSID] == kStreet;
    EXPECT_EQ(std::max(rows[i].image, -1), connected ? 0 : -1) << rows[i].texts[SURVEY_PAGE_COLUMN_BSSID];
  }
  EXPECT_EQ(Status(), "Connected <--> street-free");
  EXPECT_EQ(Page().m_SmallImages.GetImageCount(), 1);
  EXPECT_EQ(Page().m_LargeImages.GetImageCount(), 1);
}

// A rebuild of the list keeps the chosen network chosen, wherever its row now stands.
TEST_F(SurveyPageTest, RebuildKeepsTheChosenNetwork) {
  Open();
  const int lab = Row("lab");
  ASSERT_GT(lab, 0);
  Ui().ChooseListRow(List(), lab);
  Ui().RunOnProgram([this] { Page().FillList(); });
  std::vector<std::string> chosen;
  for (const auto& row : Ui().ListRows(List()))
    if (row.selected || row.focused) chosen.push_back(row.texts[SURVEY_PAGE_COLUMN_SSID]);
  EXPECT_EQ(chosen, std::vector<std::string>{"lab"});
}

// An access point goes by BSSID and is kept by BSSID, an ad hoc cell by SSID and kept by SSID; both
// join.
TEST_F(SurveyPageTest, ConnectOpenNetworks) {
  struct Case {
    const char* ssid;
    const char* joined;
    BYTE keep_ssid, keep_bssid;
    const char* desired_bssid;
  } cases[] = {
      {"street-free", "OID_802_11_BSSID", 0, 1, "001122334411"},
      {"lab", "OID_802_11_SSID", 1, 0, "02005e100001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ssid);
    Open();
    const size_t from = Connect(c.ssid);
    EXPECT_FALSE(Ui().MessageBox().has_value());
    EXPECT_EQ(Status(), "Connecting");
    EXPECT_EQ(Joined(from), c.joined);
    EXPECT_EQ(Page().m_Watch.m_bKeepSsid, c.keep_ssid);
    EXPECT_EQ(Page().m_Watch.m_bKeepBssid, c.keep_bssid);
    EXPECT_EQ(DesiredSsid(), c.ssid);
    EXPECT_EQ(DesiredBssid(), c.desired_bssid);
    Ui().Advance(10000);
    EXPECT_EQ(World().Snapshot("card").bss_ssid, c.ssid);
    EXPECT_EQ(Status(), std::string("Connected <--> ") + c.ssid);
    driver_.reset();
  }
}

// The access point hiding its SSID: Cancel queues nothing; a typed SSID goes out by SSID and is kept,
// the BSSID desired is the entry's even when the list was emptied behind the prompt, and the typed
// mark is gone for the next Connect.
TEST_F(SurveyPageTest, HiddenAccessPoint) {
  Open();
  StopSkinnedWatch();
  size_t from = Connect(kBackroom, SURVEY_PAGE_COLUMN_BSSID);
  ASSERT_NE(Prompt(), nullptr);
  EXPECT_EQ(::GetWindow(Prompt(), GW_OWNER), SheetWindow()) << "owned by the active window";
  EXPECT_FALSE(Ui().Enabled(SheetWindow()));
  Ui().ClickControl(Prompt(), IDCANCEL);
  EXPECT_EQ(Prompt(), nullptr);
  EXPECT_TRUE(Ui().Enabled(SheetWindow()));
  EXPECT_EQ(Joined(from), "nothing");
  EXPECT_EQ(DesiredSsid(), "street-free") << "the driver key's SSID stays desired";

  from = Connect(kBackroom, SURVEY_PAGE_COLUMN_BSSID);
  ASSERT_NE(Prompt(), nullptr);
  Ui().RunOnProgram([this] {
    std::memset(BssidListBuffer, 0, BSSID_LIST_BUFFER_SIZE);
    Page().FillList();
  });
  EXPECT_TRUE(Ui().ListRows(List()).empty());
  TypeInPrompt("backroom");
  Ui().ClickControl(Prompt(), IDOK);
  EXPECT_EQ(Joined(from), "OID_802_11_SSID");
  EXPECT_EQ(SetData("OID_802_11_SSID", from).back().substr(0, 24), "08000000" + Hex("backroom", 8));
  EXPECT_EQ(Page().m_Watch.m_bKeepSsid, 1);
  EXPECT_EQ(DesiredSsid(), "backroom");
  EXPECT_EQ(DesiredBssid(), "001122334499");
  EXPECT_FALSE(Page().m_Watch.m_bTypedSsid);
  Ui().Advance(10000);
  EXPECT_EQ(World().Snapshot("card").bss_ssid, "backroom");

  for (int i = 0; i < 10 && Row(kStreet, SURVEY_PAGE_COLUMN_BSSID) < 0; ++i) Ui().Advance(2000);
  from = Connect(kStreet, SURVEY_PAGE_COLUMN_BSSID);
  EXPECT_EQ(Joined(from), "OID_802_11_BSSID");
  EXPECT_EQ(DesiredSsid(), "street-free");
}

// Where Connect does nothing: Zero Configuration in charge, a WPA row while the 802.1X library is not
// ready; without a selected row it says so.
TEST_F(SurveyPageTest, ConnectRefused) {
  Open(Replace(SurveyScenario(), "[supplicant]\navailable = yes", "[supplicant]\navailable = no"));
  StopSkinnedWatch();
  Ui().ChooseListRow(List(), Row("corp"));
  size_t from = LogSize();
  Ui().RunOnProgram([this] { Page().OnConnect(); });
  EXPECT_FALSE(Ui().MessageBox().has_value());
  EXPECT_EQ(Joined(from), "nothing");

  Ui().RunOnProgram([this] {
    for (int row = 0; row < Page().m_SurveyList.GetItemCount(); ++row)
      Page().m_SurveyList.SetItemState(row, 0, LVIS_FOCUSED | LVIS_SELECTED);
  });
  Ui().RunOnProgram([this] { Page().OnConnect(); });
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "No selected item");
  Ui().AnswerBox(IDOK);
  EXPECT_EQ(Joined(from), "nothing");
}

// Add to Profile starts the Profile page's edit sheet from the row: its SSID, network type, the ad hoc
// cell's channel and the security the row shows. Cancel leaves the page where it is; a saved profile
// makes the Profile tab the active one, with the new row.
TEST_F(SurveyPageTest, AddToProfile) {
  struct Case {
    const char* bssid;
    const char* ssid;
    int network_type;
    int authen_type;
    int encryption_index;  // of the security page: 1 for WEP or AES
    const char* channel;   // an ad hoc cell's; "-1" (none chosen) for an access point
  } cases[] = {
      {kStreet, "street-free", 1, PROFILE_AUTH_OPEN, 0, "-1"},
      {"00-11-22-33-44-AA", "vault", 1, PROFILE_AUTH_WPA_PSK, 1, "-1"},
      {"02-00-5E-10-00-01", "lab", 0, PROFILE_AUTH_OPEN, 0, "3"},
  };
  Open();
  StopSkinnedWatch();
  ShowTab("Site Survey");
  CProfilePage& profiles = Sheet()->m_ProfilePage;
  ASSERT_NE(profiles.GetSafeHwnd(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ssid);
    Ui().ChooseListRow(List(), Row(c.bssid, SURVEY_PAGE_COLUMN_BSSID));
    Ui().ClickControl(PageWindow(), IDC_SURVEYPAGE_ADD_PROFILE);
    CProfileSheet* edit = profiles.m_pProfileSheet;
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Ui().FindWindow("Add Profile"), edit->GetSafeHwnd());
    Ui().RunOnProgram([&] {
      EXPECT_EQ(std::string(edit->m_SysConfigPage.m_strSsid), c.ssid);
      EXPECT_EQ(edit->m_SysConfigPage.m_nNetworkType, c.network_type);
      EXPECT_EQ(std::string(edit->m_SysConfigPage.m_strChannel), c.channel);
      EXPECT_EQ(edit->m_AuthSecuPage.m_nAuthenType, c.authen_type);
      EXPECT_EQ(edit->m_AuthSecuPage.m_nEncryption, c.encryption_index);
    });
    Ui().ClickControl(edit->GetSafeHwnd(), IDCANCEL);
    EXPECT_EQ(profiles.m_pProfileSheet, nullptr);
    EXPECT_EQ(ActiveTab(), "Site Survey");
  }
  EXPECT_EQ(profiles.m_ProfileList.GetItemCount(), 0);

  Ui().ChooseListRow(List(), Row(kStreet, SURVEY_PAGE_COLUMN_BSSID));
  Ui().ClickControl(PageWindow(), IDC_SURVEYPAGE_ADD_PROFILE);
  ASSERT_NE(profiles.m_pProfileSheet, nullptr);
  Ui().ClickControl(profiles.m_pProfileSheet->GetSafeHwnd(), IDOK);
  EXPECT_EQ(profiles.m_pProfileSheet, nullptr);
  EXPECT_EQ(ActiveTab(), "Profile");
  auto rows = Ui().ListRows(Ui().Control(profiles.GetSafeHwnd(), IDC_PROFILEPAGE_LIST));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].texts[0], "PROF1");
  EXPECT_EQ(rows[0].texts[1], "street-free");
  EXPECT_EQ(ProfileValue("PROF1", "SSID"), "street-free");
  EXPECT_EQ(ProfileValue("PROF1", "NetworkType"), "1");
}

// Rescan, Connect and Add to Profile by the radio, the Zero Configuration mode, the user's rights, the
// selected row's needs and a refill that is pending.
TEST_F(SurveyPageTest, Buttons) {
  struct Case {
    const char* name;
    std::string scenario;
    const char* row;
    bool rescan, connect, add;
  } cases[] = {
      {"administrator", SurveyScenario(), "street-free", true, true, true},
      {"user", Replace(Replace(SurveyScenario(), "admin = yes\n", "admin = no\n"), "[wzc]\nstate = running\n",
                       "[wzc]\nstate = stopped\n"),
       "street-free", true, true, false},
      {"WPA row without 802.1X", Replace(SurveyScenario(), "[supplicant]\navailable = yes", "[supplicant]\navailable = no"),
       "corp", true, false, false},
      {"open row without 802.1X", Replace(SurveyScenario(), "[supplicant]\navailable = yes", "[supplicant]\navailable = no"),
       "street-free", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.scenario);
    Ui().ChooseListRow(List(), Row(c.row));
    EXPECT_EQ(Ui().Enabled(Button(IDC_SURVEYPAGE_RESCAN)), c.rescan);
    EXPECT_EQ(Ui().Enabled(Button(IDC_SURVEYPAGE_CONNECT)), c.connect);
    EXPECT_EQ(Ui().Enabled(Button(IDC_SURVEYPAGE_ADD_PROFILE)), c.add);
    driver_.reset();
  }
}

TEST_F(SurveyPageTest, ButtonsByState) {
  Open();
  auto enabled = [this] {
    return std::vector<bool>{Ui().Enabled(Button(IDC_SURVEYPAGE_RESCAN)), Ui().Enabled(Button(IDC_SURVEYPAGE_CONNECT)),
                             Ui().Enabled(Button(IDC_SURVEYPAGE_ADD_PROFILE))};
  };
  // A rescan asked for: nothing until the list is back.
  Ui().ClickControl(PageWindow(), IDC_SURVEYPAGE_RESCAN);
  EXPECT_EQ(Status(), "Rescanning");
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(Page().m_bRefillList);
  for (int i = 0; i < 5 && Page().m_bRefillList; ++i) Ui().Advance(2000);
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true}));

  // The radio off.
  Ui().RunOnProgram([] { RadioState = 0; });
  Ui().Advance(2000);
  EXPECT_EQ(Status(), "RF OFF");
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
  Ui().RunOnProgram([] { RadioState = 1; });
  Ui().Advance(2000);

  // Zero Configuration manages the adapter: only Rescan, and nothing is kept.
  Ui().TrayRightClick(TRAY_ICON_ID);
  ASSERT_TRUE(Ui().MenuOpen());
  Ui().ChooseMenuItem(ID_USE_ZERO_CONFIG);
  Ui().Advance(2000);
  EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Page().m_Watch.m_bKeepSsid, 0);
}

// A lost connection kept by BSSID: a rescan at the first disconnected tick and when the counter reaches
// 30, the BSSID once more when it reaches 5, the SSID kept from then on.
TEST_F(SurveyPageTest, WatchAfterLoss) {
  Open();
  StopSkinnedWatch();
  Connect("street-free");
  Ui().Advance(6000);
  ASSERT_EQ(Status(), "Connected <--> street-free");
  ASSERT_EQ(Page().m_Watch.m_bKeepBssid, 1);
  world::SetPowered(World(), "street", false);
  world::SetPowered(World(), "street-2", false);
  std::vector<int> scans, bssids;
  std::vector<std::string> bssidData;
  for (int tick = 1; tick <= 36; ++tick) {
    const size_t from = LogSize();
    const int counter = Page().m_Watch.m_nTick;
    Ui().Advance(2000);
    if (Count("S", "OID_802_11_BSSID_LIST_SCAN", from) > 0) scans.push_back(counter);
    for (const std::string& data : SetData("OID_802_11_BSSID", from)) {
      bssids.push_back(counter);
      bssidData.push_back(data);
    }
    if (tick == 2) {
      EXPECT_EQ(Status(), "Disconnected");
    }
  }
  EXPECT_EQ(scans, (std::vector<int>{-1, 30}));
  EXPECT_EQ(bssids, std::vector<int>{5});
  EXPECT_EQ(bssidData, std::vector<std::string>{"001122334411"});
  EXPECT_EQ(Page().m_Watch.m_bKeepBssid, 0);
  EXPECT_EQ(Page().m_Watch.m_bKeepSsid, 1);
}

// Connected while keeping: another SSID under keep-SSID gets the desired one set on the tick; the desired
// one itself nothing. Under keep-BSSID a roam to another access point gets the desired BSSID set.
TEST_F(SurveyPageTest, WatchWhileConnected) {
  Open();
  StopSkinnedWatch();
  size_t from = LogSize();
  Ui().Advance(4000);
  EXPECT_EQ(Count("S", "OID_802_11_SSID", from), 0u) << "street-free is the desired SSID";
  Ui().RunOnProgram([this] { Page().m_Watch.KeepSsid("lab", 3); });
  from = LogSize();
  Ui().Advance(2000);
  EXPECT_EQ(SetData("OID_802_11_SSID", from), std::vector<std::string>{"03000000" + Hex("lab", 3) + std::string(58, '0')});

  Open();
  StopSkinnedWatch();
  Connect("street-free");
  Ui().Advance(6000);
  ASSERT_EQ(World().Snapshot("card").bss_bssid, MacOf(kStreet));
  ASSERT_TRUE(world::Roam(World(), "card", MacOf("00-11-22-33-44-12")));
  from = LogSize();
  Ui().Advance(2000);
  EXPECT_EQ(SetData("OID_802_11_BSSID", from), std::vector<std::string>{"001122334411"});
  Ui().Advance(6000);
  EXPECT_EQ(World().Snapshot("card").bss_bssid, MacOf(kStreet));
}

// A media state the driver does not give counts as no connection: "Disconnected", and nothing is asked of
// the driver or queued although another SSID is kept.
TEST_F(SurveyPageTest, UnreadableMediaState) {
  Open();
  StopSkinnedWatch();
  Ui().RunOnProgram([this] { Page().m_Watch.KeepSsid("lab", 3); });
  const size_t from = LogSize();
  world::FailNext(World(), "card", OID_GEN_MEDIA_CONNECT_STATUS, sim::adapter::FaultRule::kQuery, 1);
  Ui().RunOnProgram([this] {
    Page().m_bRefillList = 0;
    Page().WatchConnection();
  });
  EXPECT_EQ(Status(), "Disconnected");
  EXPECT_EQ(Count("S", "OID_802_11_SSID", from), 0u);
  EXPECT_EQ(Count("S", "OID_802_11_BSSID_LIST_SCAN", from), 0u);
  EXPECT_TRUE(CommandQueue.empty());
}

// Lists the engine got from a driver that does not hold together end at the first bad entry; the rows
// before it stay, and a channel the table lacks shows no number.
TEST_F(SurveyPageTest, MalformedLists) {
  Open();
  StopSkinnedWatch();
  struct Case {
    const char* name;
    void (*spoil)(NDIS_WLAN_BSSID_EX* second);
    int rows;
  } cases[] = {
      {"whole", [](NDIS_WLAN_BSSID_EX*) {}, 3},
      {"SSID over 32 bytes, cut to 32", [](NDIS_WLAN_BSSID_EX* e) { e->Ssid.SsidLength = 33; }, 3},
      {"length below the fixed fields", [](NDIS_WLAN_BSSID_EX* e) { e->Length = 100; }, 1},
      {"elements past the entry", [](NDIS_WLAN_BSSID_EX* e) { e->IELength = 200; }, 1},
      {"count beyond the entries", [](NDIS_WLAN_BSSID_EX*) {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool countTooHigh = std::strcmp(c.name, "count beyond the entries") == 0;
    Ui().RunOnProgram([this, &c, countTooHigh] {
      std::memset(BssidListBuffer, 0, BSSID_LIST_BUFFER_SIZE);
      const ULONG entrySize = 128;
      *reinterpret_cast<ULONG*>(BssidListBuffer) = countTooHigh ? 40 : 3;
      for (int i = 0; i < 3; ++i) {
        auto* entry = reinterpret_cast<NDIS_WLAN_BSSID_EX*>(BssidListBuffer + 4 + i * entrySize);
        entry->Length = entrySize;
        entry->MacAddress[5] = static_cast<UCHAR>(i + 1);
        entry->Ssid.SsidLength = 4;
        std::memcpy(entry->Ssid.Ssid, "net", 3);
        entry->Ssid.Ssid[3] = static_cast<UCHAR>('0' + i);
        entry->Configuration.DSConfig = i == 2 ? 2413000 : 2412000;  // no channel has 2413 MHz
        entry->InfrastructureMode = Ndis802_11Infrastructure;
        entry->IELength = 12;
        if (i == 1) c.spoil(entry);
      }
      Page().FillList();
    });
    auto rows = Ui().ListRows(List());
    ASSERT_EQ(rows.size(), static_cast<size_t>(c.rows));
    EXPECT_EQ(rows[0].texts[SURVEY_PAGE_COLUMN_SSID], "net0");
    EXPECT_EQ(rows[0].texts[SURVEY_PAGE_COLUMN_CHANNEL], "1");
    if (c.rows == 3) {
      EXPECT_EQ(rows[2].texts[SURVEY_PAGE_COLUMN_CHANNEL], "");
    }
  }
}

// The last entry of a full 64 KB list is one of 104 bytes (no IE fields): Connect copies its fixed fields
// and no byte past the list, and the network goes out by its BSSID.
TEST_F(SurveyPageTest, ShortLastEntryOfAFullList) {
  Open();
  StopSkinnedWatch();
  Ui().RunOnProgram([this] {
    std::memset(BssidListBuffer, 0, BSSID_LIST_BUFFER_SIZE);
    const ULONG lastLength = 104, firstLength = BSSID_LIST_BUFFER_SIZE - 4 - lastLength;
    *reinterpret_cast<ULONG*>(BssidListBuffer) = 2;
    auto* first = reinterpret_cast<NDIS_WLAN_BSSID_EX*>(BssidListBuffer + 4);
    first->Length = firstLength;
    first->IELength = firstLength - BSSID_ENTRY_FIXED_LENGTH;
    first->Ssid.SsidLength = 5;
    std::memcpy(first->Ssid.Ssid, "first", 5);
    auto* last = reinterpret_cast<NDIS_WLAN_BSSID_EX*>(BssidListBuffer + 4 + firstLength);
    last->Length = lastLength;
    const sim::adapter::Mac street = MacOf(kStreet);
    std::memcpy(last->MacAddress, street.data(), 6);
    last->Ssid.SsidLength = 11;
    std::memcpy(last->Ssid.Ssid, "street-free", 11);
    last->Configuration.DSConfig = 2412000;
    last->InfrastructureMode = Ndis802_11Infrastructure;
    Page().FillList();
  });
  ASSERT_EQ(Ui().ListRows(List()).size(), 2u);
  const size_t from = Connect(kStreet, SURVEY_PAGE_COLUMN_BSSID);
  EXPECT_FALSE(Ui().MessageBox().has_value());
  EXPECT_EQ(Joined(from), "OID_802_11_BSSID");
  EXPECT_EQ(DesiredBssid(), "001122334411");
}

// A double click on a row connects as Connect does.
TEST_F(SurveyPageTest, DoubleClickConnects) {
  Open();
  const size_t from = LogSize();
  Ui().DoubleClickListRow(List(), Row("street-free"));
  EXPECT_FALSE(Ui().MessageBox().has_value());
  EXPECT_EQ(Joined(from), "OID_802_11_BSSID");
  EXPECT_EQ(DesiredBssid(), "001122334411");
}

// The SSID command the page left waiting behind a scan is taken off the queue when the engine deletes the
// page with its window as the adapter goes; nothing is sent from the freed page.
TEST_F(SurveyPageTest, WaitingCommandLeavesWithThePage) {
  Open();
  StopSkinnedWatch();
  Ui().RunOnProgram([this] {
    RequestRescan();
    Page().m_bRefillList = 0;
    Page().m_Watch.KeepSsid("lab", 3);
    Page().WatchConnection();
  });
  auto waitingSsids = [] {
    size_t count = 0;
    for (const ApplyCommand& command : CommandQueue) count += command.type == APPLY_COMMAND_SSID;
    return count;
  };
  ASSERT_EQ(waitingSsids(), 1u) << "queued behind the scan";
  const size_t from = LogSize();
  world::Unplug(World(), "card");
  for (int i = 0; i < 3 && Sheet() != nullptr; ++i) Ui().Advance(1000);
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_EQ(waitingSsids(), 0u);
  Ui().Advance(4000);
  EXPECT_EQ(Count("S", "OID_802_11_SSID", from), 0u);
}

// The adapter lost while Add to Profile's edit sheet is up: the sheet ends as cancelled with the window,
// nothing is saved, and the page goes once its Add to Profile has returned.
TEST_F(SurveyPageTest, AddToProfileEndedWithTheWindow) {
  Open();
  StopSkinnedWatch();
  ShowTab("Site Survey");
  Ui().ChooseListRow(List(), Row(kStreet, SURVEY_PAGE_COLUMN_BSSID));
  Ui().ClickControl(PageWindow(), IDC_SURVEYPAGE_ADD_PROFILE);
  ASSERT_NE(Ui().FindWindow("Add Profile"), nullptr);
  world::Unplug(World(), "card");
  for (int i = 0; i < 3 && Sheet() != nullptr; ++i) Ui().Advance(2000);
  EXPECT_EQ(Ui().FindWindow("Add Profile"), nullptr);
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_EQ(ProfileValue("PROF1", "SSID"), "<none>");
}

// With an active profile on the Profile page the page desires nothing; its Connect stops the Profile
// page's mark (the active profile is no longer what the adapter was told), and an activation there ends
// the holds of both survey views.
TEST_F(SurveyPageTest, ActiveProfile) {
  MakeMachine(SurveyScenario());
  WriteProfiles({{"home", OpenProfile("street-free")}}, "home");
  StartProgram();
  Ui().Advance(4000);
  OpenSheet();
  ShowTab("Site Survey");
  for (int i = 0; i < 10 && Row(kStreet, SURVEY_PAGE_COLUMN_BSSID) < 0; ++i) Ui().Advance(2000);
  EXPECT_EQ(DesiredSsid(), "");
  EXPECT_EQ(Page().m_Watch.m_bKeepSsid, 0);
  EXPECT_EQ(Page().m_Watch.m_bKeepBssid, 0);
  CProfilePage& profiles = Sheet()->m_ProfilePage;
  HWND profileList = Ui().Control(profiles.GetSafeHwnd(), IDC_PROFILEPAGE_LIST);
  EXPECT_EQ(Ui().ListRows(profileList).at(0).image, PROFILE_IMAGE_CONNECTED);

  Connect(kStreet, SURVEY_PAGE_COLUMN_BSSID);
  Ui().Advance(6000);
  EXPECT_EQ(World().Snapshot("card").bss_ssid, "street-free");
  EXPECT_EQ(Ui().ListRows(profileList).at(0).image, PROFILE_IMAGE_NOT_CONNECTED) << "the mark stays stopped";

  Ui().RunOnProgram([] { GlobalSiteSurveyDlg.m_Watch.KeepSsid("lab", 3); });
  ShowTab("Profile");
  Ui().ChooseListRow(profileList, 0);
  Ui().ClickControl(profiles.GetSafeHwnd(), IDC_PROFILEPAGE_ACTIVATE);
  EXPECT_EQ(GlobalSiteSurveyDlg.m_Watch.m_bKeepSsid, 0);
  EXPECT_EQ(Page().m_Watch.m_bKeepBssid, 0);
  Ui().Advance(4000);
  EXPECT_EQ(Ui().ListRows(profileList).at(0).image, PROFILE_IMAGE_CONNECTED);
}

// A connect in either front end ends the other's hold: the skinned survey keeping one network and the
// page joining another never set their networks in turn.
TEST_F(SurveyPageTest, OneHoldAtATime) {
  Open();
  Ui().RunOnProgram([] { GlobalSiteSurveyDlg.m_Watch.KeepSsid("lab", 3); });
  size_t from = Connect("street-free");
  EXPECT_EQ(GlobalSiteSurveyDlg.m_Watch.m_bKeepSsid, 0);
  EXPECT_EQ(Page().m_Watch.m_bKeepBssid, 1);
  Ui().Advance(30000);
  EXPECT_EQ(Count("S", "OID_802_11_SSID", from), 0u);
  EXPECT_EQ(SetData("OID_802_11_BSSID", from), std::vector<std::string>{"001122334411"}) << "the join alone";

  // The skinned survey joins the ad hoc cell: the page lets go of street-free.
  Ui().RunOnProgram([] {
    CListCtrl& list = GlobalSiteSurveyDlg.m_SurveyList;
    for (int row = 0; row < list.GetItemCount(); ++row)
      if (list.GetItemText(row, SURVEY_COLUMN_SSID) == "lab")
        list.SetItemState(row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  });
  from = LogSize();
  Ui().RunOnProgram([] { GlobalSiteSurveyDlg.OnConnect(); });
  if (Ui().MessageBox().has_value()) Ui().AnswerBox(IDNO);  // not added as a profile
  EXPECT_EQ(Page().m_Watch.m_bKeepBssid, 0);
  EXPECT_EQ(Page().m_Watch.m_bKeepSsid, 0);
  Ui().Advance(30000);
  EXPECT_EQ(World().Snapshot("card").bss_ssid, "lab");
  EXPECT_EQ(Count("S", "OID_802_11_BSSID", from), 0u);
}

// Exit or adapter loss while the hidden-SSID prompt is up: the prompt ends as cancelled with the window,
// nothing is queued, and the page is deleted once its Connect has returned.
TEST_F(SurveyPageTest, WindowClosedOverPrompt) {
  for (Outside how : {Outside::kExit, Outside::kAdapterLost}) {
    SCOPED_TRACE(NameOf(how));
    Open();
    StopSkinnedWatch();
    const size_t from = Connect(kBackroom, SURVEY_PAGE_COLUMN_BSSID);
    ASSERT_NE(Prompt(), nullptr);
    TypeInPrompt("backroom");
    EndFromOutside(how);
    if (Ui().Running()) {
      EXPECT_EQ(Prompt(), nullptr);
    }
    EXPECT_EQ(Joined(from), "nothing");
    driver_.reset();
  }
}

}  // namespace
}  // namespace tabbed_testing
