// The Advance page with TAVELIX running: the lists of each wireless mode, the values written to the
// driver key and the requests sent on Apply, stored values the lists lack, and the radio switch.
#include "sheet_fixture.h"

namespace tabbed_testing {
namespace {

namespace world = sim::adapter::world;
using sim::adapter::FaultRule;

const std::vector<std::string> kModes = {"802.11 B/G mix", "802.11 B only"};
const std::vector<std::string> kModesWithA = {"802.11 B/G mix", "802.11 B only", "802.11 A only", "802.11 A/B/G mix"};
const std::vector<std::string> kAllRates = {"Auto",    "1 Mbps",  "2 Mbps",  "5.5 Mbps", "11 Mbps", "6 Mbps", "9 Mbps",
                                            "12 Mbps", "18 Mbps", "24 Mbps", "36 Mbps",  "48 Mbps", "54 Mbps"};
const char kNotice[] = "Automatically set channel according to wireless mode.";

class AdvanceTest : public SheetTest {
 protected:
  // Starts on the street with these driver key values (lines "Name = value") on a card of those bands.
  void StartWith(const std::string& values, const char* bands = "bg") {
    std::string scenario = frame_testing::StreetScenario() + values;
    scenario = frame_testing::Replace(scenario, "bands = bg\n", std::string("bands = ") + bands + "\n");
    StartConnectedOn(scenario);
    OpenSheet();
    ShowTab("Advance");
  }
  CAdvancePage& Page() { return Sheet()->m_AdvancePage; }
  HWND Control(int id) { return ::GetDlgItem(Page().GetSafeHwnd(), id); }
  std::vector<std::string> Items(int id) { return Ui().ComboItems(Control(id)); }
  std::string Selected(int id) {
    int at = Ui().ComboSelection(Control(id));
    std::vector<std::string> items = Items(id);
    return at >= 0 && at < static_cast<int>(items.size()) ? items[at] : std::string();
  }
  // Picks a wireless mode and answers the notice.
  void ChooseMode(int index) {
    PickComboRow(Page(), IDC_ADVANCE_WIRELESS_MODE, index);
    auto box = Ui().MessageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, kNotice);
    Ui().AnswerBox(IDOK);
  }
  void Apply() { Ui().ClickControl(Page().GetSafeHwnd(), IDC_ADVANCE_APPLY); }
  static std::string Value(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DriverKeyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "?";
    char text[129] = "";
    DWORD type = 0, size = 128;
    LONG read = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? std::string(text) : std::string("(none)");
  }
  static std::string Values() {
    std::string out;
    for (const char* name : {"WirelessMode", "TXBurst", "TurboRate", "BGProtection", "ShortSlot", "AdhocOfdm", "TransRate"})
      out += std::string(out.empty() ? "" : " ") + Value(name);
    return out;
  }
};

TEST_F(AdvanceTest, ListsByMode) {
  StartWith("WirelessMode = 1\nTransRate = 3\nTXBurst = 1\n");
  EXPECT_FALSE(Ui().MessageBox().has_value()) << "no notice when the page opens";
  EXPECT_EQ(Items(IDC_ADVANCE_WIRELESS_MODE), kModes);
  EXPECT_EQ(Selected(IDC_ADVANCE_WIRELESS_MODE), "802.11 B only");
  EXPECT_EQ(Items(IDC_ADVANCE_TX_RATE), (std::vector<std::string>{"Auto", "1 Mbps", "2 Mbps", "5.5 Mbps", "11 Mbps"}));
  EXPECT_EQ(Selected(IDC_ADVANCE_TX_RATE), "5.5 Mbps");
  EXPECT_EQ(Items(IDC_ADVANCE_ADHOC_MODE), std::vector<std::string>{"802.11 B only"});
  EXPECT_EQ(Items(IDC_ADVANCE_BG_PROTECTION), (std::vector<std::string>{"Auto", "On", "Off"}));
  EXPECT_FALSE(Ui().Enabled(Control(IDC_ADVANCE_BG_PROTECTION)));
  EXPECT_EQ(Ui().Checked(Control(IDC_ADVANCE_TX_BURST)), BST_CHECKED);
  EXPECT_FALSE(Ui().Enabled(Control(IDC_ADVANCE_TURBO_RATE)));
  EXPECT_FALSE(Ui().Enabled(Control(IDC_ADVANCE_SHORT_SLOT)));
  EXPECT_EQ(Ui().Text(Control(IDC_ADVANCE_RADIO_BUTTON)), "Turn off RF ");
  ChooseMode(0);
  EXPECT_EQ(Items(IDC_ADVANCE_TX_RATE), kAllRates);
  EXPECT_EQ(Selected(IDC_ADVANCE_TX_RATE), "5.5 Mbps");
  EXPECT_EQ(Items(IDC_ADVANCE_ADHOC_MODE), (std::vector<std::string>{"802.11 B only", "802.11 B/G mix", "802.11 G only"}));
  EXPECT_TRUE(Ui().Enabled(Control(IDC_ADVANCE_BG_PROTECTION)));
  ChooseMode(1);  // the notice each time
}

// Apply: the driver key's values and the requests, case by case; the radio block when one is sent (its
// first five words: burst, turbo rate, B/G protection, short slot, ad hoc OFDM).
TEST_F(AdvanceTest, ApplyCases) {
  const char* const kPhyZero = "0000000000000000000000000000000000000000";
  struct Case {
    const char* name;
    std::string stored;
    const char* bands;
    int mode;        // chosen in the list, -1: none
    int rate;        // chosen in the list, -1: none
    int protection;  // chosen in the list, -1: none
    const char* values;
    const char* rates;  // OID_802_11_DESIRED_RATES sent
    const char* phy;    // OID_PRIV_PHY_SETTINGS sent, "" for none
  } cases[] = {
      {"A/B/G stored on a B/G card", "WirelessMode = 3\n", "bg", -1, -1, -1, "0 0 0 0 0 1 0", "6c604830160b0402", ""},
      {"B only resets 24 Mbps", "TransRate = 9\n", "bg", 1, -1, -1, "1 0 0 0 0 0 0", "160b040200000000", kPhyZero},
      {"A only at 54 Mbps", "BGProtection = 1\nAdhocOfdm = 2\n", "abg", 2, 8, -1, "2 0 0 0 0 0 8", "6c00000000000000", kPhyZero},
      {"B/G mix with Auto", "", "bg", -1, -1, -1, "0 0 0 0 0 1 0", "6c604830160b0402", ""},
      {"no rate selected", "TransRate = 20\n", "bg", -1, -1, -1, "0 0 0 0 0 1 -1", "6c604830160b0402", ""},
      {"modes the lists lack", "WirelessMode = 7\nAdhocOfdm = 9\nBGProtection = 5\n", "abg", -1, -1, -1,
       "0 0 0 0 0 0 0", "6c604830160b0402", kPhyZero},
      {"B/G protection on", "", "bg", -1, -1, 1, "0 0 0 1 0 1 0", "6c604830160b0402", "0000000000000000010000000000000001000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith(c.stored, c.bands);
    if (c.mode >= 0) ChooseMode(c.mode);
    if (c.rate >= 0) PickComboRow(Page(), IDC_ADVANCE_TX_RATE, c.rate);
    if (c.protection >= 0) PickComboRow(Page(), IDC_ADVANCE_BG_PROTECTION, c.protection);
    if (c.name == std::string("A/B/G stored on a B/G card")) {
      EXPECT_EQ(Selected(IDC_ADVANCE_WIRELESS_MODE), "802.11 B/G mix");
    }
    if (c.name == std::string("B only resets 24 Mbps")) {
      EXPECT_EQ(Selected(IDC_ADVANCE_TX_RATE), "Auto");
    }
    const size_t from = LogSize();
    Apply();
    EXPECT_EQ(Values(), c.values);
    EXPECT_EQ(SetData("OID_802_11_DESIRED_RATES", from), std::vector<std::string>{c.rates});
    std::vector<std::string> phy;
    for (const std::string& block : SetData("OID_PRIV_PHY_SETTINGS", from)) phy.push_back(block.substr(0, 40));
    EXPECT_EQ(phy, *c.phy ? std::vector<std::string>{c.phy} : std::vector<std::string>{});
    driver_.reset();
  }
}

// Settings equal to the driver's send the rates alone; changed ones the mode and the block as well.
TEST_F(AdvanceTest, ApplySendsWhatChanged) {
  StartWith("AdhocOfdm = 1\n", "abg");  // as the start-up left the driver
  size_t from = LogSize();
  Apply();
  EXPECT_EQ(Count("S", "OID_PRIV_WIRELESS_MODE", from), 0u);
  EXPECT_EQ(Count("S", "OID_PRIV_PHY_SETTINGS", from), 0u);
  EXPECT_EQ(Count("S", "OID_802_11_DESIRED_RATES", from), 1u);
  ChooseMode(3);
  Ui().ClickControl(Page().GetSafeHwnd(), IDC_ADVANCE_TX_BURST);
  from = LogSize();
  Apply();
  EXPECT_EQ(SetData("OID_PRIV_WIRELESS_MODE", from), std::vector<std::string>{"03000000"});
  auto phy = SetData("OID_PRIV_PHY_SETTINGS", from);
  ASSERT_EQ(phy.size(), 1u);
  EXPECT_EQ(phy[0].substr(0, 40), "0100000000000000000000000000000001000000");
  EXPECT_EQ(PhyMode, 3);
  // Without the driver's block nothing of it is sent back.
  Ui().ClickControl(Page().GetSafeHwnd(), IDC_ADVANCE_TX_BURST);
  world::FailNext(World(), "card", OID_PRIV_PHY_SETTINGS, FaultRule::kQuery, 1);
  from = LogSize();
  Apply();
  EXPECT_EQ(Count("S", "OID_PRIV_PHY_SETTINGS", from), 0u);
  EXPECT_EQ(Value("TXBurst"), "0");
}

TEST_F(AdvanceTest, RadioSwitch) {
  struct Case {
    const char* name;
    bool admin;
  } cases[] = {{"administrator", true}, {"user on XP", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string scenario = frame_testing::StreetScenario();
    if (!c.admin) scenario = frame_testing::Replace(scenario, "admin = yes\n", "admin = no\n");
    StartConnectedOn(scenario);
    OpenSheet();
    ShowTab("Advance");
    const std::string before = Value("Radio");
    size_t from = LogSize();
    Ui().ClickControl(Page().GetSafeHwnd(), IDC_ADVANCE_RADIO_BUTTON);
    EXPECT_EQ(RadioState, 0);
    EXPECT_EQ(Ui().Text(Control(IDC_ADVANCE_RADIO_BUTTON)), "Turn on RF");
    EXPECT_EQ(Page().m_RadioPicture.GetBitmap(),
              LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_RADIO_OFF), IMAGE_BITMAP, 0, 0, LR_SHARED));
    EXPECT_EQ(SetData("OID_PRIV_RADIO", from), std::vector<std::string>{"00000000"});
    EXPECT_EQ(Count("S", "OID_802_11_BSSID_LIST_SCAN", from), 1u);
    EXPECT_TRUE(Sheet()->m_SiteSurvPage.m_bRefillList);
    EXPECT_EQ(Value("Radio"), c.admin ? "1" : before);
    // A window opened while the radio is off shows it off.
    Ui().Click(::GetDlgItem(SheetWindow(), IDOK));
    Ui().RunOnProgram([] { MainFrame->OpenTabbedWindow(); });
    ShowTab("Advance");
    EXPECT_EQ(Ui().Text(Control(IDC_ADVANCE_RADIO_BUTTON)), "Turn on RF");
    EXPECT_EQ(Page().m_RadioPicture.GetBitmap(),
              LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_RADIO_OFF), IMAGE_BITMAP, 0, 0, LR_SHARED));
    driver_.reset();
  }
}

// A radio set the driver keeps refusing: once its repeats are over, the page shows the driver's radio.
TEST_F(AdvanceTest, RefusedRadioFollowsDriver) {
  StartConnected();
  OpenSheet();
  ShowTab("Advance");
  world::FailNext(World(), "card", OID_PRIV_RADIO, FaultRule::kSet, 3);
  Ui().ClickControl(Page().GetSafeHwnd(), IDC_ADVANCE_RADIO_BUTTON);
  EXPECT_EQ(RadioState, 0);
  Ui().Advance(2000);
  EXPECT_EQ(RadioState, 1);
  EXPECT_EQ(Ui().Text(Control(IDC_ADVANCE_RADIO_BUTTON)), "Turn off RF ");
  EXPECT_EQ(Page().m_RadioPicture.GetBitmap(),
            LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_RADIO_ON), IMAGE_BITMAP, 0, 0, LR_SHARED));
  EXPECT_EQ(Value("Radio"), "0");
  // A set refused once and then taken stays as the user switched it.
  world::FailNext(World(), "card", OID_PRIV_RADIO, FaultRule::kSet, 1);
  Ui().ClickControl(Page().GetSafeHwnd(), IDC_ADVANCE_RADIO_BUTTON);
  Ui().Advance(2000);
  EXPECT_EQ(RadioState, 0);
  EXPECT_EQ(Value("Radio"), "1");
}

// The page's drop lists as a person works them: a click opens one, a click on an item chooses it (the
// page hears the choice as from a real list), Escape closes an open one without a choice (the window
// stays), the wheel and the arrow keys move a focused list's choice, F4 and Enter open and choose.
TEST_F(AdvanceTest, ListsByMouseAndKeys) {
  StartWith("WirelessMode = 0\nTransRate = 0\n");
  HWND mode = Control(IDC_ADVANCE_WIRELESS_MODE);
  Ui().Click(mode);
  ASSERT_TRUE(::SendMessageA(mode, CB_GETDROPPEDSTATE, 0, 0)) << "a click opens the list";
  Ui().ChooseComboItem(mode, 1);  // the list is open: a click on the row
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value()) << "the choice reached the page";
  EXPECT_EQ(box->text, kNotice);
  Ui().AnswerBox(IDOK);
  EXPECT_FALSE(::SendMessageA(mode, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(Selected(IDC_ADVANCE_WIRELESS_MODE), "802.11 B only");

  HWND rate = Control(IDC_ADVANCE_TX_RATE);
  Ui().Click(rate);
  ASSERT_TRUE(::SendMessageA(rate, CB_GETDROPPEDSTATE, 0, 0));
  Ui().Key(VK_DOWN);
  Ui().Key(VK_ESCAPE);
  EXPECT_FALSE(::SendMessageA(rate, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(Selected(IDC_ADVANCE_TX_RATE), "Auto");
  EXPECT_TRUE(::IsWindow(SheetWindow())) << "Escape in an open list does not close the window";
  const RECT field = Ui().ScreenRect(rate);
  Ui().Wheel(POINT{(field.left + field.right) / 2, (field.top + field.bottom) / 2}, -1);
  EXPECT_EQ(Selected(IDC_ADVANCE_TX_RATE), "1 Mbps");
  Ui().Key(VK_DOWN);
  EXPECT_EQ(Selected(IDC_ADVANCE_TX_RATE), "2 Mbps");
  Ui().Key(VK_F4);
  ASSERT_TRUE(::SendMessageA(rate, CB_GETDROPPEDSTATE, 0, 0));
  Ui().Key(VK_DOWN);
  Ui().Key(VK_RETURN);
  EXPECT_FALSE(::SendMessageA(rate, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(Selected(IDC_ADVANCE_TX_RATE), "5.5 Mbps");
  EXPECT_TRUE(::IsWindow(SheetWindow())) << "Enter in an open list does not close the window";
}

}  // namespace
}  // namespace tabbed_testing
