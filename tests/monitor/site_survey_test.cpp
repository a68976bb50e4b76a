// The site survey frame's list: one row per entry of the scan list, in its order, with the SSID, the
// signal, the hidden columns and the WPA element's suites; its icons, the focused row's details, Rescan,
// the titles in Traditional Chinese; and lists put straight into the engine's buffer, damaged ones too.
#include <cstdio>
#include <cstring>
#include <vector>

#include "ApplyRecord.h"
#include "SkinSiteSurveyDlg.h"
#include "monitor_fixture.h"

namespace frame_testing {
namespace {

namespace world = sim::adapter::world;
using Rows = std::vector<zx::ui::test::ListRowInfo>;
using Texts = std::vector<std::string>;

// Access points with what their rows show; the card's location gives each its signal. The WPA elements
// name TKIP as the group cipher, one TKIP pairwise suite, then key management 2, 1 or none.
const char kSurveyScenario[] = R"([machine]
os = xp
admin = yes

[adapter.card]
bus = pci
location = desk

[location.desk]
strong = -50
long = -85
hidden = -60
psk = -70
psk-cell = -70
eap = -70
no-keys = -70
vendor-first = -70
empty-first = -70
odd-mode = -70

[ap.strong]
ssid = "strong"
bssid = 00-11-22-00-00-01
channel = 1
security = open

[ap.long]
ssid = "abcdefghijklmnopqrstuvwxyz012345"
bssid = 00-11-22-00-00-02
channel = 6
security = wep
wep_keys = 0A1B2C3D4E, , ,
wep_tx_key = 1

[ap.hidden]
ssid = "secret"
bssid = 00-11-22-00-00-03
channel = 11
security = open
hidden = yes

[ap.psk]
ssid = "psk"
bssid = 00-11-22-00-00-04
channel = 2
security = wpa-psk
wpa_group = tkip
wpa_pairwise = tkip
psk = passphrase:"correct horse battery"
wpa_ie = )" "raw:DD160050F20101000050F20201000050F20201000050F202" R"(

[ap.psk-cell]
ssid = "psk-cell"
mode = adhoc
bssid = 02-00-5E-00-00-05
channel = 3
security = wpa-none
psk = passphrase:"correct horse battery"
wpa_ie = )" "raw:DD160050F20101000050F20201000050F20201000050F202" R"(

[ap.eap]
ssid = "eap"
bssid = 00-11-22-00-00-06
channel = 4
security = open
wpa_ie = )" "raw:DD160050F20101000050F20201000050F20201000050F201" R"(

[ap.no-keys]
ssid = "no-keys"
bssid = 00-11-22-00-00-07
channel = 5
security = open
wpa_ie = )" "raw:DD120050F20101000050F20201000050F2020000" R"(

[ap.vendor-first]
ssid = "vendor-first"
bssid = 00-11-22-00-00-08
channel = 7
security = wep
wep_keys = 0A1B2C3D4E, , ,
wep_tx_key = 1
extra_ies = DD100050F202000000000000000000000000
ie_order = extra_first
wpa_ie = )" "raw:DD160050F20101000050F20201000050F20201000050F202" R"(

[ap.empty-first]
ssid = "empty-first"
bssid = 00-11-22-00-00-09
channel = 8
security = open
extra_ies = DD00
ie_order = extra_first
wpa_ie = )" "raw:DD160050F20101000050F20201000050F20201000050F202" R"(

[ap.odd-mode]
ssid = "odd-mode"
mode = raw:3
bssid = 00-11-22-00-00-0A
channel = 9
security = open

[wzc]
state = absent
)";

class SiteSurveyTest : public MonitorTest {
 protected:
  HWND List() { return Ui().Control(GlobalSiteSurveyDlg.GetSafeHwnd(), IDC_SURVEY_LIST); }
  Rows ListRows() { return Ui().ListRows(List()); }
  // The row of an SSID, by its first column.
  std::optional<zx::ui::test::ListRowInfo> Row(const std::string& ssid) {
    for (const auto& row : ListRows())
      if (row.texts[0] == ssid) return row;
    return std::nullopt;
  }
  Texts Details() {
    HWND frame = GlobalSiteSurveyDlg.GetSafeHwnd();
    return {Ui().Text(Ui().Control(frame, IDC_SURVEY_TYPE)), Ui().Text(Ui().Control(frame, IDC_SURVEY_CHANNEL)),
            Ui().Text(Ui().Control(frame, IDC_SURVEY_ENCRYPTION)), Ui().Text(Ui().Control(frame, IDC_SURVEY_BSSID))};
  }
  // The program started and its first survey tick passed: the start's scan list is in the rows.
  void StartSurvey(const std::string& scenario) {
    Start(scenario);
    Ui().Advance(SURVEY_TIMER_MS);
  }
};

TEST_F(SiteSurveyTest, RowsShowEachNetwork) {
  StartSurvey(kSurveyScenario);
  struct Case {
    const char* ssid;
    Texts texts;  // columns 1 to 6 behind the SSID
    int icon;
  };
  const Case cases[] = {
      {"strong", {"100%", "00-11-22-00-00-01", "1", "None", "Unknown", "Infrastructure"}, 8},  // connected
      {"abcdefghijklmnopqrstuvwxyz012345", {"13%", "00-11-22-00-00-02", "6", "WEP", "Unknown", "Infrastructure"}, 7},
      {"", {"76%", "00-11-22-00-00-03", "11", "None", "Unknown", "Infrastructure"}, 6},
      {"psk", {"50%", "00-11-22-00-00-04", "2", "TKIP", "WPA-PSK", "Infrastructure"}, 7},
      {"psk-cell", {"50%", "02-00-5E-00-00-05", "3", "TKIP", "WPA-NONE", "Ad hoc"}, 1},
      {"eap", {"50%", "00-11-22-00-00-06", "4", "TKIP", "WPA", "Infrastructure"}, 7},
      {"no-keys", {"50%", "00-11-22-00-00-07", "5", "TKIP", "Unknown", "Infrastructure"}, 7},
      {"vendor-first", {"50%", "00-11-22-00-00-08", "7", "WEP", "Unknown", "Infrastructure"}, 7},
      {"empty-first", {"50%", "00-11-22-00-00-09", "8", "TKIP", "WPA-PSK", "Infrastructure"}, 7},
      {"odd-mode", {"50%", "00-11-22-00-00-0A", "9", "None", "Unknown", ""}, 6},
  };
  ASSERT_EQ(ListRows().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ssid);
    auto row = Row(c.ssid);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(Texts(row->texts.begin() + 1, row->texts.end()), c.texts);
    EXPECT_EQ(row->image, c.icon);
  }
}

// Rows in the order of the entries; the first is focused and its details shown; a click and the
// arrow keys move the details with the focus. The connected row takes its pair's connected icon.
TEST_F(SiteSurveyTest, DetailsFollowTheFocusedRow) {
  StartSurvey(kSurveyScenario);
  std::vector<std::string> bssids;
  CBssidListWalker walker(BssidListBuffer, BSSID_LIST_BUFFER_SIZE);
  while (const NDIS_WLAN_BSSID_EX* entry = walker.Next()) {
    char text[18];
    const UCHAR* m = entry->MacAddress;
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    bssids.push_back(text);
  }
  Rows rows = ListRows();
  ASSERT_EQ(rows.size(), bssids.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].texts[2], bssids[i]) << i;
  ASSERT_TRUE(rows[0].focused && rows[0].selected);
  const auto detailsOf = [&](int i) {
    const std::vector<std::string> t = ListRows()[static_cast<size_t>(i)].texts;
    return Texts{t[6], t[3], t[4], t[2]};
  };
  EXPECT_EQ(Details(), detailsOf(0));
  Ui().ChooseListRow(List(), 3);
  EXPECT_TRUE(ListRows()[3].focused);
  EXPECT_EQ(Details(), detailsOf(3));
  Ui().Key(VK_DOWN);
  EXPECT_TRUE(ListRows()[4].focused);
  EXPECT_EQ(Details(), detailsOf(4));
  Ui().Key(VK_UP);
  Ui().Key(VK_UP);
  EXPECT_EQ(Details(), detailsOf(2));
  // The dialog keys do nothing to the frame.
  Ui().Key(VK_RETURN);
  Ui().Key(VK_ESCAPE);
  EXPECT_TRUE(Shown(GlobalSiteSurveyDlg));
  EXPECT_TRUE(Ui().Visible(Monitor()));

  const int strong = [&] {
    Rows now = ListRows();
    for (size_t i = 0; i < now.size(); ++i)
      if (now[i].texts[0] == "strong") return static_cast<int>(i);
    return -1;
  }();
  ASSERT_GE(strong, 0);
  Ui().RunOnProgram([strong] { GlobalSiteSurveyDlg.UpdateIcons(strong); });
  EXPECT_EQ(Row("strong")->image, 8);
  EXPECT_EQ(Row("psk-cell")->image, 1);
}

// Rescan asks for a scan; the list is rebuilt on the first tick after the scan list came in, not before.
TEST_F(SiteSurveyTest, RescanChangesTheListOnTheTickAfterTheFetch) {
  StartSurvey(kSurveyScenario);
  ASSERT_TRUE(Row("strong").has_value());
  world::SetPowered(World(), "strong", false);
  Ui().Advance(SURVEY_TIMER_MS);
  EXPECT_TRUE(Row("strong").has_value()) << "no rescan asked for: the list stays";
  Ui().Advance(SURVEY_TIMER_MS - 1000);  // a second before the next tick
  const size_t from = LogSize();
  Ui().ClickControl(GlobalSiteSurveyDlg.GetSafeHwnd(), IDC_SURVEY_RESCAN);
  EXPECT_EQ(Only(Requests(from), "S", "OID_802_11_BSSID_LIST_SCAN").size(), 1u);
  EXPECT_TRUE(ScanPending);
  Ui().Advance(1000);  // the tick comes while the scan is pending
  EXPECT_TRUE(Row("strong").has_value());
  Ui().Advance(SCAN_LIST_DELAY_MS);
  EXPECT_FALSE(ScanPending);
  EXPECT_TRUE(Row("strong").has_value()) << "fetched, and no tick yet";
  Ui().Advance(SURVEY_TIMER_MS - SCAN_LIST_DELAY_MS);
  EXPECT_FALSE(Row("strong").has_value());
  EXPECT_TRUE(Row("psk").has_value());
}

// A rebuild keeps the focus and the selection on the network the user chose while it is listed (its
// place in the list moving); a network gone leaves row 0 chosen; a list emptied leaves no details.
TEST_F(SiteSurveyTest, RebuildKeepsTheChosenNetwork) {
  StartSurvey(kSurveyScenario);
  const auto chosen = [this] {
    std::vector<std::string> ssids;
    for (const auto& row : ListRows())
      if (row.focused || row.selected) ssids.push_back(row.texts[0] + (row.focused && row.selected ? "" : " (half)"));
    return ssids;
  };
  const auto rebuildWithout = [this](const char* ap) {
    world::SetPowered(World(), ap, false);
    Ui().ClickControl(GlobalSiteSurveyDlg.GetSafeHwnd(), IDC_SURVEY_RESCAN);
    Ui().Advance(SURVEY_TIMER_MS + SCAN_LIST_DELAY_MS);
    ASSERT_FALSE(Row(ap).has_value()) << "not rebuilt";
  };
  const auto rowOf = [this](const char* ssid) {
    const Rows rows = ListRows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].texts[0] == ssid) return static_cast<int>(i);
    return -1;
  };
  ASSERT_GT(rowOf("eap"), 0);
  Ui().ChooseListRow(List(), rowOf("eap"));
  const Texts eapDetails = Details();
  rebuildWithout("strong");  // a row before the chosen one
  EXPECT_EQ(chosen(), std::vector<std::string>{"eap"});
  EXPECT_EQ(Details(), eapDetails);
  rebuildWithout("eap");
  EXPECT_EQ(chosen(), std::vector<std::string>{ListRows().front().texts[0]});

  Ui().RunOnProgram([] {
    std::memset(BssidListBuffer, 0, BSSID_LIST_BUFFER_SIZE);
    GlobalSiteSurveyDlg.FillList();
  });
  EXPECT_TRUE(ListRows().empty());
  EXPECT_EQ(Details(), (Texts{"", "", "", ""}));
}

// A tick that is to rebuild the list but finds the engine's scan list byte for byte the one the rows
// were made from leaves the rows as they are (a text put into a row stays); a new scan makes them again.
TEST_F(SiteSurveyTest, TheSameListLeavesTheRowsAsTheyAre) {
  StartSurvey(kSurveyScenario);
  Ui().RunOnProgram([] {
    GlobalSiteSurveyDlg.m_SurveyList.SetItemText(0, SURVEY_COLUMN_SIGNAL, "mark");
    GlobalSiteSurveyDlg.m_bRefresh = 1;
  });
  Ui().Advance(SURVEY_TIMER_MS);
  ASSERT_FALSE(ListRows().empty());
  EXPECT_EQ(ListRows()[0].texts[SURVEY_COLUMN_SIGNAL], "mark") << "the same list was made into rows again";
  world::SetPowered(World(), "long", false);
  Ui().ClickControl(GlobalSiteSurveyDlg.GetSafeHwnd(), IDC_SURVEY_RESCAN);
  Ui().Advance(SURVEY_TIMER_MS + SCAN_LIST_DELAY_MS);
  EXPECT_FALSE(Row("long").has_value());
  EXPECT_NE(ListRows()[0].texts[SURVEY_COLUMN_SIGNAL], "mark");
}

TEST_F(SiteSurveyTest, ColumnsInEachLanguage) {
  struct Case {
    const char* lcid;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"1033", {"SSID", "Signal", "BSSID", "Channel", "Encryption", "Authentication", "Network Type"}},
      {"1028", {"SSID", "訊號", "BSSID", "頻道", "加密", "驗證", "網路類型"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lcid);
    StartSurvey(Replace(kSurveyScenario, "admin = yes\n", std::string("admin = yes\nuser_lcid = ") + c.lcid + "\n"));
    std::vector<zx::ui::test::ListColumnInfo> expected;
    const int widths[] = {144, 54, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < c.titles.size(); ++i) expected.push_back({c.titles[i], widths[i]});
    EXPECT_EQ(Ui().ListColumns(List()), expected);
    const std::string rescan = c.lcid == std::string("1028") ? "重新掃描" : "Rescan";
    EXPECT_EQ(Ui().Text(Ui().Control(GlobalSiteSurveyDlg.GetSafeHwnd(), IDC_SURVEY_RESCAN)), rescan);
    driver_.reset();
  }
}

// ----- lists put into the engine's buffer -----

// One entry of a list, in the driver's layout.
struct Entry {
  std::string ssid;
  ULONG length = ~0u;       // ~0: its natural size
  ULONG ieLength = 12;
  std::vector<BYTE> ies = {};  // after the 12 fixed bytes
  ULONG ssidLength = ~0u;   // ~0: the SSID's size
  ULONG frequency = 2412000;
  ULONG privacy = 0;
  ULONG mode = Ndis802_11Infrastructure;
  size_t bytes = 0;         // bytes the entry takes in the list (0: its length)
};

std::vector<BYTE> ListBytes(const std::vector<Entry>& entries, ULONG count) {
  std::vector<BYTE> out(4);
  std::memcpy(out.data(), &count, 4);
  for (const Entry& e : entries) {
    const size_t fixed = offsetof(NDIS_WLAN_BSSID_EX, IEs);
    const size_t natural = (fixed + 12 + e.ies.size() + 3) / 4 * 4;
    const ULONG length = e.length != ~0u ? e.length : static_cast<ULONG>(natural);
    const size_t bytes = e.bytes ? e.bytes : std::max<size_t>(length, natural);
    std::vector<BYTE> entry(std::max(bytes, natural), 0);
    NDIS_WLAN_BSSID_EX head{};
    head.Length = length;
    head.MacAddress[5] = static_cast<UCHAR>(out.size());
    head.Ssid.SsidLength = e.ssidLength == ~0u ? static_cast<ULONG>(e.ssid.size()) : e.ssidLength;
    std::memcpy(head.Ssid.Ssid, e.ssid.data(), std::min<size_t>(e.ssid.size(), 32));
    head.Privacy = e.privacy;
    head.Rssi = -60;
    head.Configuration.DSConfig = e.frequency;
    head.InfrastructureMode = e.mode;
    head.IELength = e.ieLength ? e.ieLength : static_cast<ULONG>(12 + e.ies.size());
    std::memcpy(entry.data(), &head, fixed);
    std::copy(e.ies.begin(), e.ies.end(), entry.begin() + static_cast<long>(fixed + 12));
    entry.resize(bytes);
    out.insert(out.end(), entry.begin(), entry.end());
  }
  return out;
}

const std::vector<BYTE> kWpaElement = {0xDD, 0x16, 0x00, 0x50, 0xF2, 0x01, 0x01, 0x00, 0x00, 0x50, 0xF2, 0x02,
                                       0x01, 0x00, 0x00, 0x50, 0xF2, 0x02, 0x01, 0x00, 0x00, 0x50, 0xF2, 0x02};

// The rows before an entry that does not hold together stay; nothing outside the copy is read.
TEST_F(SiteSurveyTest, DamagedListsKeepTheRowsBeforeTheFault) {
  const Entry a{.ssid = "a"};
  const Entry wpa{.ssid = "wpa", .ieLength = 0, .ies = kWpaElement, .privacy = 1};
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    ULONG count;  // 0: the entries'
    std::vector<Texts> rows;  // SSID, channel, encryption, authentication
  };
  const Case cases[] = {
      {"whole", {a, wpa}, 0, {{"a", "1", "None", "Unknown"}, {"wpa", "1", "TKIP", "WPA-PSK"}}},
      {"length 0", {a, Entry{.ssid = "z", .length = 0, .bytes = 120}, a}, 3, {{"a", "1", "None", "Unknown"}}},
      {"older 104-byte entry, not decoded",
       {Entry{.ssid = "old", .length = 104, .ies = kWpaElement, .privacy = 1, .bytes = 104}, a}, 0,
       {{"old", "1", "WEP", "Unknown"}, {"a", "1", "None", "Unknown"}}},
      {"IE length 12, not decoded", {Entry{.ssid = "fixed", .ieLength = 12, .ies = kWpaElement, .privacy = 1}}, 0,
       {{"fixed", "1", "WEP", "Unknown"}}},
      {"length not a multiple of 4", {a, Entry{.ssid = "m", .length = 130}}, 0, {{"a", "1", "None", "Unknown"}}},
      {"length past the buffer", {a, Entry{.ssid = "p", .length = 0x20000}}, 0, {{"a", "1", "None", "Unknown"}}},
      {"count too large", {a}, 50, {{"a", "1", "None", "Unknown"}}},
      {"IE length past the entry", {a, Entry{.ssid = "i", .ieLength = 400}}, 0, {{"a", "1", "None", "Unknown"}}},
      // An SSID length past its field is cut to the field: the entry keeps its row, the list goes on.
      {"SsidLength 255", {a, Entry{.ssid = "s", .ssidLength = 255}, a}, 0,
       {{"a", "1", "None", "Unknown"}, {"s", "1", "None", "Unknown"}, {"a", "1", "None", "Unknown"}}},
      {"frequency outside the table", {Entry{.ssid = "f", .frequency = 2400000}, a}, 0,
       {{"f", "", "None", "Unknown"}, {"a", "1", "None", "Unknown"}}},
  };
  StartSurvey(StreetScenario());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> list = ListBytes(c.entries, c.count ? c.count : static_cast<ULONG>(c.entries.size()));
    Ui().RunOnProgram([&list] {
      std::memset(BssidListBuffer, 0, BSSID_LIST_BUFFER_SIZE);
      std::memcpy(BssidListBuffer, list.data(), std::min<size_t>(list.size(), BSSID_LIST_BUFFER_SIZE));
      GlobalSiteSurveyDlg.FillList();
    });
    std::vector<Texts> rows;
    for (const auto& row : ListRows()) rows.push_back({row.texts[0], row.texts[3], row.texts[4], row.texts[5]});
    EXPECT_EQ(rows, c.rows);
  }
}

// The WPA element's group cipher and key management as the row shows them, an element not understood
// leaving what the privacy bit gave.
TEST_F(SiteSurveyTest, WpaElementCases) {
  // dd len | 00 50 f2 01 | version 1 | group | pairwise count, suites | key count, suites
  const auto element = [](std::vector<BYTE> body) {
    std::vector<BYTE> ie = {0xDD, static_cast<BYTE>(body.size())};
    ie.reserve(ie.size() + body.size());  // GCC 12 at -O3 otherwise sees the copy into the two bytes
    ie.insert(ie.end(), body.begin(), body.end());
    return ie;
  };
  const auto wpa = [&](BYTE group, BYTE keyCount, BYTE keyType, std::vector<BYTE> oui = {0x00, 0x50, 0xF2}) {
    std::vector<BYTE> body = {0x00, 0x50, 0xF2, 0x01, 0x01, 0x00, 0x00, 0x50, 0xF2, group, 0x01, 0x00,
                              0x00, 0x50, 0xF2, 0x02, keyCount, 0x00};
    body.insert(body.end(), oui.begin(), oui.end());
    body.push_back(keyType);
    return element(body);
  };
  struct Case {
    const char* what;
    std::vector<BYTE> ies;
    ULONG mode;
    Texts shown;  // encryption, authentication
  };
  const ULONG bss = Ndis802_11Infrastructure, ibss = Ndis802_11IBSS;
  const Case cases[] = {
      {"TKIP, PSK", wpa(2, 1, 2), bss, {"TKIP", "WPA-PSK"}},
      {"AES-WRAP group, 802.1X", wpa(3, 1, 1), bss, {"AES-WRAP", "WPA"}},
      {"AES-CCMP group, PSK in a cell", wpa(4, 1, 2), ibss, {"AES-CCMP", "WPA-NONE"}},
      {"key management 0", wpa(2, 1, 0), bss, {"TKIP", "WPA-PSK"}},
      {"unknown key management suite", wpa(2, 1, 7), bss, {"TKIP", "Unknown"}},
      {"unknown group suite", wpa(9, 1, 2), bss, {"WEP", "WPA-PSK"}},
      {"no key management suite", wpa(2, 0, 2), bss, {"TKIP", "Unknown"}},
      {"key suite of another OUI", wpa(2, 1, 2, {0x00, 0x0F, 0xAC}), bss, {"TKIP", "Unknown"}},
      {"another vendor's element", element({0x00, 0x0F, 0xAC, 0x01, 0x01, 0x00, 0x00, 0x50, 0xF2, 0x02, 0x01, 0x00,
                                            0x00, 0x50, 0xF2, 0x02, 0x01, 0x00, 0x00, 0x50, 0xF2, 0x02}),
       bss, {"WEP", "Unknown"}},
      {"pairwise count past the element",
       element({0x00, 0x50, 0xF2, 0x01, 0x01, 0x00, 0x00, 0x50, 0xF2, 0x02, 0x09, 0x00, 0x00, 0x50, 0xF2, 0x02}), bss,
       {"TKIP", "Unknown"}},
      {"key count past the element", wpa(2, 5, 2), bss, {"TKIP", "WPA-PSK"}},
  };
  StartSurvey(StreetScenario());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> list =
        ListBytes({Entry{.ssid = "w", .ieLength = 0, .ies = c.ies, .privacy = 1, .mode = c.mode}}, 1);
    Ui().RunOnProgram([&list] {
      std::memset(BssidListBuffer, 0, BSSID_LIST_BUFFER_SIZE);
      std::memcpy(BssidListBuffer, list.data(), std::min<size_t>(list.size(), BSSID_LIST_BUFFER_SIZE));
      GlobalSiteSurveyDlg.FillList();
    });
    const Rows rows = ListRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ((Texts{rows[0].texts[SURVEY_COLUMN_ENCRYPTION], rows[0].texts[SURVEY_COLUMN_AUTHENTICATION]}), c.shown);
  }
}

// Entries that end exactly at the end of the copy: a whole one is a row; one of 104 bytes is a row
// whose IE length, which would lie past the copy, is not read.
TEST_F(SiteSurveyTest, EntriesEndingTheCopyAreReadWithinIt) {
  StartSurvey(StreetScenario());
  for (ULONG lastLength : {120u, 104u}) {
    SCOPED_TRACE(lastLength);
    const size_t fillerLength = BSSID_LIST_BUFFER_SIZE - 4 - lastLength;
    const std::vector<BYTE> list =
        ListBytes({Entry{.ssid = "filler", .length = static_cast<ULONG>(fillerLength), .bytes = fillerLength},
                   Entry{.ssid = "last", .length = lastLength, .ieLength = lastLength - 116, .privacy = 1,
                         .bytes = lastLength}},
                  2);
    ASSERT_EQ(list.size(), static_cast<size_t>(BSSID_LIST_BUFFER_SIZE));
    Ui().RunOnProgram([&list] {
      std::memcpy(BssidListBuffer, list.data(), BSSID_LIST_BUFFER_SIZE);
      GlobalSiteSurveyDlg.FillList();
    });
    Rows rows = ListRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].texts[0], "last");
    EXPECT_EQ(rows[1].texts[4], "WEP");
  }
}

}  // namespace
}  // namespace frame_testing
