// TAVELIX's main frame driven as a user and the world would: the start-up sequence, the poll with its
// icon and tips, the adapter lost and found, the refused set repeated, the scan holding the queue, the
// re-application after a resume, the selection of one of two adapters and the icon menus.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Wzc.h"
#include "main_frame_fixture.h"
#include "win32/memory.h"

namespace frame_testing {
namespace {

using sim::adapter::FaultRule;
namespace world = sim::adapter::world;

// ----- the start-up sequence -----

TEST_F(MainFrameTest, InternalCodeWarningByCode) {
  struct Case {
    unsigned code;
    const char* text;  // nullptr: no box
  } cases[] = {
      {0, nullptr},
      {1, "     Warming  : Internal Code  0x00000001 .\n Information : EEPROM version doesn't match.\n "},
      {2, "     Warming  : Internal Code  0x00000002 .\n "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    MakeMachine(StreetScenario("internal_code = " + std::to_string(c.code) + "\n"));
    StartProgram();
    auto box = Ui().MessageBox();
    if (c.text == nullptr) {
      EXPECT_FALSE(box.has_value());
    } else {
      ASSERT_TRUE(box.has_value());
      EXPECT_EQ(box->text, c.text);
      EXPECT_EQ(box->flags & MB_TYPEMASK, MB_OK);
      Ui().AnswerBox(IDOK);
      EXPECT_FALSE(Ui().MessageBox().has_value()) << "one box only";
    }
    EXPECT_TRUE(Ui().Running());
    driver_.reset();
  }
}

TEST_F(MainFrameTest, StartAddsTheIconThenTheFirstTickShowsTheLink) {
  MakeMachine(StreetScenario());
  StartProgram();
  auto tray = Tray();
  ASSERT_TRUE(tray.has_value());
  EXPECT_EQ(tray->icon_id, IDI_SIGNAL_VERY_GOOD);
  EXPECT_EQ(tray->tip, "Marvono Wireless LAN Card\nDisconnected");
  EXPECT_EQ(tray->callback, static_cast<UINT>(WM_USER + 100));
  Ui().Advance(2000);
  tray = Tray();
  EXPECT_EQ(tray->icon_id, IDI_SIGNAL_MEDIUM);  // street-free at -72 dBm: 45 %
  EXPECT_EQ(tray->tip, "Marvono Wireless LAN Card\nstatus : Normal (street-free)");
}

// ----- the scan and the queue -----

// The start scan holds the driver key settings until the list is fetched.
TEST_F(MainFrameTest, StartScanHoldsTheSettings) {
  MakeMachine(StreetScenario() + "TXBurst = 1\nTurboRate = 1\nBGProtection = 1\nShortSlot = 1\n");
  const size_t from = LogSize();
  StartProgram();
  auto requests = Requests(from);
  auto scans = Only(requests, "S", "OID_802_11_BSSID_LIST_SCAN");
  ASSERT_EQ(scans.size(), 1u);
  const std::uint64_t scan_time = scans[0].time;
  EXPECT_TRUE(Only(requests, "S", "OID_802_11_INFRASTRUCTURE_MODE").empty());
  EXPECT_EQ(Only(requests, "S", "OID_PRIV_PHY_SETTINGS").size(), 1u);  // the reset, after the scan request

  Ui().Advance(2099);
  requests = Requests(from);
  EXPECT_TRUE(Only(requests, "Q", "OID_802_11_BSSID_LIST").empty());
  EXPECT_TRUE(Only(requests, "S", "OID_802_11_SSID").empty());

  Ui().Advance(1);
  requests = Requests(from);
  auto lists = Only(requests, "Q", "OID_802_11_BSSID_LIST");
  auto infrastructure = Only(requests, "S", "OID_802_11_INFRASTRUCTURE_MODE");
  auto ssids = Only(requests, "S", "OID_802_11_SSID");
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(infrastructure.size(), 1u);
  ASSERT_EQ(ssids.size(), 1u);
  EXPECT_EQ(lists[0].time, scan_time + SCAN_LIST_DELAY_MS);
  EXPECT_EQ(ssids[0].time, scan_time + SCAN_LIST_DELAY_MS);
  EXPECT_GT(CountBssidListEntries(BssidListBuffer, BSSID_LIST_BUFFER_SIZE), 0u);
  // The record's PHY block (the driver key's) follows the reset, so it is what the driver keeps.
  EXPECT_EQ(Only(requests, "S", "OID_PRIV_PHY_SETTINGS").size(), 2u);
  PhySettingsBlock held{};
  DWORD returned = 0;
  ASSERT_TRUE(QueryOid(OID_PRIV_PHY_SETTINGS, &held, sizeof held, &returned));
  EXPECT_EQ(held.TxBurst, 1u);
  EXPECT_EQ(held.TurboRate, 1u);
  EXPECT_EQ(held.BGProtection, 1u);
  EXPECT_EQ(held.ShortSlot, 1u);
  EXPECT_EQ(held.AdhocOfdm, 1u);
}

// A refused set is repeated at 500 and 1000 ms and leaves nothing behind.
TEST_F(MainFrameTest, RefusedSetIsRepeated) {
  MakeMachine(StreetScenario());
  world::FailNext(World(), "card", OID_PRIV_PHY_SETTINGS, FaultRule::kSet, 3);
  const size_t from = LogSize();
  StartProgram();
  EXPECT_EQ(SetRetryQueue.size(), 1u);
  Ui().Advance(1000);
  EXPECT_TRUE(SetRetryQueue.empty());
  Ui().Advance(3000);  // the record's own PHY set comes with the settings after the scan
  auto sets = Only(Requests(from), "S", "OID_PRIV_PHY_SETTINGS");
  ASSERT_EQ(sets.size(), 4u);
  EXPECT_TRUE(sets[0].refused && sets[1].refused && sets[2].refused);
  EXPECT_FALSE(sets[3].refused);
  EXPECT_EQ(sets[1].time - sets[0].time, 500u);
  EXPECT_EQ(sets[2].time - sets[0].time, 1000u);
  EXPECT_EQ(sets[3].time - sets[0].time, SCAN_LIST_DELAY_MS);  // no fourth repeat in between
  EXPECT_TRUE(SetRetryQueue.empty());
}

TEST_F(MainFrameTest, ExitWithARepeatAndARecordWaitingLeavesNothingBehind) {
  MakeMachine(StreetScenario());
  world::FailNext(World(), "card", OID_PRIV_PHY_SETTINGS, FaultRule::kSet, 3);
  const size_t blocks = zx::memory::LiveBlocks();
  StartProgram();
  ASSERT_EQ(SetRetryQueue.size(), 1u);
  ASSERT_FALSE(CommandQueue.empty()) << "the driver key's record waits behind the scan";
  Ui().TrayRightClick(TRAY_ICON_ID);
  Ui().ChooseMenuItem(ID_EXIT);
  EXPECT_FALSE(Ui().Running());
  EXPECT_TRUE(SetRetryQueue.empty());
  EXPECT_TRUE(CommandQueue.empty());
  EXPECT_EQ(zx::memory::LiveBlocks(), blocks) << "global memory blocks leaked";
  const size_t from = LogSize();
  Ui().Advance(2000);
  EXPECT_TRUE(Requests(from).empty()) << "no repeat after the end";
}

// ----- the icon through the link's states -----

TEST_F(MainFrameTest, IconAndTipFollowTheSignalTheLinkAndTheAdapter) {
  MakeMachine(StreetScenario());
  StartProgram();
  Ui().Advance(6000);
  ASSERT_EQ(Tray()->icon_id, IDI_SIGNAL_MEDIUM) << Tray()->tip;
  struct Band {
    int dbm;
    int icon;
    const char* tip;
  } bands[] = {
      {-45, IDI_SIGNAL_VERY_GOOD, "Marvono Wireless LAN Card\nStatus : Very Good (street-free)"},
      {-60, IDI_SIGNAL_GOOD, "Marvono Wireless LAN Card\nStatus : Good (street-free)"},
      {-70, IDI_SIGNAL_MEDIUM, "Marvono Wireless LAN Card\nstatus : Normal (street-free)"},
      {-75, IDI_SIGNAL_LOW, "Marvono Wireless LAN Card\nstatus : Normal (street-free)"},
      {-85, IDI_SIGNAL_WEAK, "Marvono Wireless LAN Card\nStatus : Weak (street-free)"},
      {-90, IDI_SIGNAL_NONE, "Marvono Wireless LAN Card\nDisconnected"},  // associated, but 0 %
  };
  for (const Band& b : bands) {
    SCOPED_TRACE(b.dbm);
    world::SetSignal(World(), "street", b.dbm);
    Ui().Advance(2000);
    EXPECT_EQ(Tray()->icon_id, b.icon);
    EXPECT_EQ(Tray()->tip, b.tip);
  }
  world::SetSignal(World(), "street", -60);
  Ui().Advance(2000);
  world::SetPowered(World(), "street", false);
  Ui().Advance(4000);
  EXPECT_EQ(Tray()->icon_id, IDI_SIGNAL_NONE);
  EXPECT_EQ(Tray()->tip, "Marvono Wireless LAN Card\nDisconnected");
  world::Unplug(World(), "card");
  Ui().Advance(2000);
  EXPECT_EQ(Tray()->icon_id, IDI_NO_ADAPTER);
  EXPECT_EQ(Tray()->tip, "Marvono Wireless LAN Card\nNot exist");
  EXPECT_TRUE(MainFrame->m_bAdapterMissing);
}

// While disconnected, the poll asks for a scan when its counter reads 30, 60... (never at 0), and the
// site survey's watch at its 1st, 14th and 26th lost tick (5 s apart), hidden or not, also with the
// adapter handed to Zero Configuration (where the poll's counter stands still); with the radio off
// nobody asks.
TEST_F(MainFrameTest, RescansWhileDisconnected) {
  enum class Hold { kNothing, kRadioOff, kZeroConfig };
  for (Hold hold : {Hold::kNothing, Hold::kRadioOff, Hold::kZeroConfig}) {
    SCOPED_TRACE(static_cast<int>(hold));
    // The radio switched off in the driver's parameters: the start reads it from the driver.
    MakeMachine(StreetScenario() + (hold == Hold::kRadioOff ? "Radio = 1\n" : ""));
    StartProgram();
    Ui().Advance(6000);
    EXPECT_EQ(RadioState, hold == Hold::kRadioOff ? 0 : 1);
    if (hold != Hold::kRadioOff) {
      ASSERT_EQ(Tray()->icon_id, IDI_SIGNAL_MEDIUM) << Tray()->tip;
    }
    if (hold == Hold::kZeroConfig) {
      Ui().TrayRightClick(TRAY_ICON_ID);
      Ui().ChooseMenuItem(ID_USE_ZERO_CONFIG);
    }
    const size_t from = LogSize();
    world::SetPowered(World(), "street", false);
    // Second by second for 140 s: when the poll's counter passes 30 and 60, and every scan asked for.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> poll_windows;  // (after, up to) a step
    int counter = MainFrame->m_nDisconnectedTicks;
    for (int second = 0; second < 140; ++second) {
      const std::uint64_t before = GetTickCount();
      Ui().Advance(1000);
      const int now = MainFrame->m_nDisconnectedTicks;
      for (int passed : {30, 60})
        if (counter <= passed && now > passed) poll_windows.push_back({before, GetTickCount()});
      counter = now;
    }
    std::vector<std::uint64_t> scans;
    for (const auto& r : Only(Requests(from), "S", "OID_802_11_BSSID_LIST_SCAN")) scans.push_back(r.time);
    if (hold == Hold::kRadioOff) {
      EXPECT_TRUE(scans.empty());
      EXPECT_EQ(MainFrame->m_nDisconnectedTicks, 0);
      driver_.reset();
      continue;
    }
    ASSERT_FALSE(scans.empty());
    // The watch's: its first lost tick, then 65 s and 125 s later.
    const std::uint64_t first = scans.front();
    std::vector<std::uint64_t> watch = {first, first + 65000, first + 125000};
    std::vector<std::uint64_t> rest;
    for (std::uint64_t t : scans)
      if (std::find(watch.begin(), watch.end(), t) == watch.end()) rest.push_back(t);
    EXPECT_EQ(scans.size() - rest.size(), watch.size()) << "the watch's scans";
    if (hold == Hold::kZeroConfig) {
      EXPECT_TRUE(rest.empty());
      EXPECT_EQ(MainFrame->m_nDisconnectedTicks, 0);
      driver_.reset();
      continue;
    }
    // The poll's: one each time its counter passed 30 and 60.
    ASSERT_EQ(poll_windows.size(), 2u);
    ASSERT_EQ(rest.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_GT(rest[i], poll_windows[i].first);
      EXPECT_LE(rest[i], poll_windows[i].second);
    }
    driver_.reset();
  }
}

TEST_F(MainFrameTest, AnSsidWithFormatCharactersIsShownAsTyped) {
  std::string text = Replace(StreetScenario(), "ssid = \"street-free\"", "ssid = \"100%s %d\"");
  text = Replace(text, "SSID = street-free", "SSID = 100%s %d");
  MakeMachine(text);
  StartProgram();
  Ui().Advance(6000);
  EXPECT_EQ(Tray()->tip, "Marvono Wireless LAN Card\nstatus : Normal (100%s %d)");
}

// ----- the adapter lost and found -----

TEST_F(MainFrameTest, NoAdapterAtStartThenPluggedInAndFoundByThePoll) {
  MakeMachine(Replace(StreetScenario(), "[adapter.card]\n", "[adapter.card]\npresent = no\n"));
  StartProgram();
  EXPECT_EQ(Tray()->icon_id, IDI_SIGNAL_VERY_GOOD);  // as added, until the first tick
  EXPECT_FALSE(Ui().MessageBox().has_value());
  Ui().Advance(2000);
  EXPECT_EQ(Tray()->icon_id, IDI_NO_ADAPTER);
  EXPECT_EQ(Tray()->tip, "Marvono Wireless LAN Card\nNot exist");
  Ui().Advance(4000);  // every tick keeps looking
  EXPECT_EQ(Tray()->icon_id, IDI_NO_ADAPTER);

  // Double-click while there is no adapter: "NIC or driver not ready", and the icon ignores clicks then.
  Ui().TrayDoubleClick(TRAY_ICON_ID);
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "NIC or driver not ready");
  EXPECT_EQ(box->flags & MB_ICONMASK, MB_ICONSTOP);
  Ui().TrayRightClick(TRAY_ICON_ID);
  EXPECT_FALSE(Ui().MenuOpen());
  Ui().AnswerBox(IDOK);

  const size_t from = LogSize();
  world::Replug(World(), "card");
  Ui().Advance(2000);
  EXPECT_EQ(Tray()->icon_id, IDI_SIGNAL_NONE);
  EXPECT_FALSE(MainFrame->m_bAdapterMissing);
  EXPECT_EQ(DevicePath, "\\\\.\\{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}");
  // The start-up sequence ran again, without a window: a scan, and the settings after the list.
  EXPECT_EQ(Only(Requests(from), "S", "OID_802_11_BSSID_LIST_SCAN").size(), 1u);
  EXPECT_FALSE(Ui().MessageBox().has_value());
  Ui().Advance(4000);
  EXPECT_EQ(Tray()->icon_id, IDI_SIGNAL_MEDIUM);
}

// ----- resume from suspend -----

// The last settings go out again after a resume as each family reports it.
TEST_F(MainFrameTest, SettingsGoOutAfterResume) {
  struct Case {
    const char* os;
    bool admin;
    std::vector<WPARAM> events;
    bool reapplies;
  } cases[] = {
      {"xp", true, {PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND}, true},
      {"xp", true, {PBT_APMRESUMESUSPEND}, false},
      {"2000", true, {PBT_APMRESUMEAUTOMATIC}, true},
      {"2000", true, {PBT_APMRESUMESUSPEND}, false},
      {"98se", true, {PBT_APMRESUMESUSPEND}, true},
      // A user who may not change the driver key: its settings are read, sent and kept all the same.
      {"xp", false, {PBT_APMRESUMEAUTOMATIC}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.os) + " " + std::to_string(c.events.size()) + (c.admin ? "" : " user"));
    std::string scenario = Replace(StreetScenario(), "os = xp", std::string("os = ") + c.os);
    if (!c.admin) scenario = Replace(scenario, "admin = yes", "admin = no");
    MakeMachine(scenario);
    StartProgram();
    if (!c.admin) {
      // He cannot stop the running Zero Configuration service either, which keeps its mode.
      auto box = Ui().MessageBox();
      ASSERT_TRUE(box.has_value());
      EXPECT_EQ(box->text, "You are in Zero Configuration mode!");
      Ui().AnswerBox(IDOK);
      EXPECT_EQ(WzcMode, WZC_MODE_MANAGED);
    }
    Ui().Advance(6000);
    ASSERT_EQ(Tray()->icon_id, IDI_SIGNAL_MEDIUM) << Tray()->tip;
    world::Suspend(World());
    world::Resume(World());  // the driver comes back blank
    const size_t from = LogSize();
    for (WPARAM event : c.events) EXPECT_GE(zx::ui::machine::BroadcastPower(event), 1);
    Ui().Idle();
    Ui().Advance(2000);
    auto ssids = Only(Requests(from), "S", "OID_802_11_SSID");
    EXPECT_EQ(ssids.size(), c.reapplies ? 1u : 0u);
    Ui().Advance(4000);
    EXPECT_EQ(Tray()->icon_id, c.reapplies ? IDI_SIGNAL_MEDIUM : IDI_SIGNAL_NONE);
    driver_.reset();
  }
}

// ----- two adapters -----

const char kTwoSticks[] = R"(
[machine]
os = xp
admin = yes
[adapter.one]
bus = usb
[adapter.two]
bus = usb
location = "Port_#0004.Hub_#0002"
)";

TEST_F(MainFrameTest, TwoAdaptersStartOnTheFirstAndTheSelectionDialogSwitches) {
  MakeMachine(kTwoSticks);
  const size_t first_log = LogSize("one");
  StartProgram();
  // The start-up sequence ran on the first adapter, chosen silently; opening the monitor window at its
  // end looks for the adapters again and lets the user choose.
  EXPECT_FALSE(Only(Requests(first_log, "one"), "S", "OID_802_11_BSSID_LIST_SCAN").empty());
  EXPECT_TRUE(Requests(0, "two").empty());
  const std::string first = AdapterInstanceId;
  HWND dialog = Ui().FindWindow("Select wireless lan card");
  ASSERT_NE(dialog, nullptr);
  HWND list = Ui().Control(dialog, IDC_CARD_LIST);
  std::vector<std::string> names = Ui().ComboItems(list);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1], names[0] + " #2");  // by friendly name, in device order
  EXPECT_EQ(Ui().ComboSelection(list), 0);
  EXPECT_EQ(Ui().Text(Ui().Control(dialog, IDC_CARD_HARDWARE_ID)).rfind("USB\\VID_04B4&PID_3170", 0), 0u);
  EXPECT_EQ(Ui().Text(Ui().Control(dialog, IDC_CARD_MANUFACTURER)), "Zenoba");
  EXPECT_EQ(Ui().Control(dialog, IDCANCEL), nullptr);
  EXPECT_TRUE(MainFrame->m_bBusy);
  EXPECT_FALSE(Tray().has_value());  // the icon is added once the start-up sequence is through
  const size_t during = LogSize("one");
  Ui().Advance(2000);  // the poll stands still while the dialog is up
  EXPECT_TRUE(Only(Requests(during, "one"), "Q", "OID_GEN_MEDIA_CONNECT_STATUS").empty());

  Ui().ChooseComboItem(list, 1);
  EXPECT_EQ(Ui().Text(Ui().Control(dialog, IDC_CARD_LOCATION)), "Port_#0004.Hub_#0002");
  Ui().ClickControl(dialog, IDOK);
  EXPECT_EQ(Ui().FindWindow("Select wireless lan card"), nullptr);
  EXPECT_FALSE(MainFrame->m_bBusy);
  EXPECT_NE(AdapterInstanceId, first);
  EXPECT_EQ(DevicePath, "\\\\.\\" + AdapterInstanceId);
  ASSERT_TRUE(Tray().has_value());

  // Asked again from the icon, and closed with Escape: the first adapter.
  Ui().Advance(1000);
  Ui().TrayDoubleClick(TRAY_ICON_ID);
  dialog = Ui().FindWindow("Select wireless lan card");
  ASSERT_NE(dialog, nullptr);
  Ui().Key(VK_ESCAPE);
  EXPECT_EQ(Ui().FindWindow("Select wireless lan card"), nullptr);
  EXPECT_EQ(AdapterInstanceId, first);
  EXPECT_TRUE(Ui().Running());
}

// The start's PHY reset is refused by the first adapter while the selection dialog that ends the start
// is open: its repeats go to the first adapter, not to the second that the dialog's search looked at.
// The scan list's timer tick that comes while the dialog is up is dropped and comes again 2100 ms later.
TEST_F(MainFrameTest, RepeatsDuringTheSelectionDialogReachTheAdapterTheyWereMadeFor) {
  MakeMachine(std::string(kTwoSticks) + "friendly_name = none\ndescription = \"Second stick\"\n");
  world::FailNext(World(), "one", OID_PRIV_PHY_SETTINGS, FaultRule::kSet, 2);
  const size_t from = LogSize("one");
  StartProgram();
  HWND dialog = Ui().FindWindow("Select wireless lan card");
  ASSERT_NE(dialog, nullptr);
  HWND list = Ui().Control(dialog, IDC_CARD_LIST);
  std::vector<std::string> names = Ui().ComboItems(list);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1], "Second stick") << "no friendly name: the device description";
  const auto scans = Only(Requests(from, "one"), "S", "OID_802_11_BSSID_LIST_SCAN");
  ASSERT_EQ(scans.size(), 1u);
  const std::uint64_t t0 = scans[0].time;

  Ui().Advance(2200);
  auto sets = Only(Requests(from, "one"), "S", "OID_PRIV_PHY_SETTINGS");
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_TRUE(sets[0].refused && sets[1].refused);
  EXPECT_FALSE(sets[2].refused);
  EXPECT_EQ(sets[1].time - sets[0].time, 500u);
  EXPECT_EQ(sets[2].time - sets[0].time, 1000u);
  EXPECT_TRUE(Requests(0, "two").empty()) << "the second adapter got nothing";
  EXPECT_TRUE(Only(Requests(from, "one"), "Q", "OID_802_11_BSSID_LIST").empty()) << "dropped while busy";

  Ui().ClickControl(dialog, IDOK);  // the first adapter stays
  ASSERT_EQ(Ui().FindWindow("Select wireless lan card"), nullptr);
  Ui().Advance(2000);
  const auto lists = Only(Requests(from, "one"), "Q", "OID_802_11_BSSID_LIST");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].time, t0 + 2 * SCAN_LIST_DELAY_MS);
  EXPECT_EQ(Only(Requests(from, "one"), "S", "OID_802_11_SSID").size(), 1u) << "the start's settings followed";
  EXPECT_TRUE(Requests(0, "two").empty());
}

// ----- the icon menus -----

TEST_F(MainFrameTest, MenuChoiceFollowsRightsZeroConfigurationOsAndTheApTool) {
  struct Case {
    BOOL admin;
    int wzc;
    int os;
    BOOL tool;
    UINT menu;
  } cases[] = {
      {FALSE, 2, OS_CODE_WINXP, TRUE, IDR_MENU_BASIC},
      {TRUE, 2, OS_CODE_WINXP, TRUE, IDR_MENU_OWN_UTILITY_AP},
      {TRUE, 2, OS_CODE_WIN2000, FALSE, IDR_MENU_OWN_UTILITY},
      {TRUE, 0, OS_CODE_WINXP, TRUE, IDR_MENU_ZEROCONF_AP},
      {TRUE, 1, OS_CODE_WINXP, FALSE, IDR_MENU_ZEROCONF},
      {TRUE, 0, OS_CODE_WIN2000, TRUE, IDR_MENU_AP},
      {TRUE, 0, OS_CODE_WINME, FALSE, IDR_MENU_BASIC},
  };
  for (const Case& c : cases) EXPECT_EQ(TrayMenuId(c.admin, c.wzc, c.os, c.tool), c.menu) << c.os << " " << c.wzc;
}

std::vector<std::pair<UINT, std::string>> Items(const std::vector<zx::ui::test::MenuItemInfo>& items) {
  std::vector<std::pair<UINT, std::string>> out;
  for (const auto& item : items) out.emplace_back(item.id, item.text);
  return out;
}

TEST_F(MainFrameTest, TheIconMenuOffersItsItemsAndExitEndsTheProgram) {
  MakeMachine(StreetScenario());
  // The access-point tool beside the program.
  char program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string tool = program;
  tool = tool.substr(0, tool.find_last_of('\\')) + "\\ApConfig3100.exe";
  HANDLE file = CreateFileA(tool.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);

  StartProgram();
  Ui().TrayRightClick(TRAY_ICON_ID);
  ASSERT_TRUE(Ui().MenuOpen());
  const std::vector<std::pair<UINT, std::string>> expected = {
      {ID_LAUNCH_CONFIG_UTILITIES, "  Lanuch Config Utilities "},
      {ID_USE_ZERO_CONFIG, "  Use Zero Configuration as Configuration utility"},
      {ID_SWITCH_TO_AP_MODE, "  Switch to AP Mode"},
      {ID_EXIT, "  Exit"},
  };
  EXPECT_EQ(Items(Ui().MenuItems()), expected);  // Windows XP, an administrator, the tool there
  Ui().DismissMenu();

  DeleteFileA(tool.c_str());
  Ui().Advance(1000);  // not a double click
  Ui().TrayRightClick(TRAY_ICON_ID);
  ASSERT_TRUE(Ui().MenuOpen());
  EXPECT_EQ(Ui().MenuItems().size(), 3u);
  Ui().ChooseMenuItem(ID_EXIT);
  EXPECT_FALSE(Ui().Running());
  EXPECT_EQ(Ui().ExitCode(), 0);
  EXPECT_TRUE(Ui().TrayIcons().empty());
  EXPECT_TRUE(CommandQueue.empty());
  EXPECT_EQ(BssidListBuffer, nullptr);
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, INSTANCE_MUTEX_NAME), nullptr);  // released at the end
}

TEST_F(MainFrameTest, AUserWhoIsNoAdministratorGetsLaunchAndExit) {
  MakeMachine(Replace(StreetScenario(), "admin = yes", "admin = no"));
  ASSERT_FALSE(zx::machine::Current().GetFlag("admin", true));
  StartProgram();
  EXPECT_FALSE(UserIsAdmin);
  // The running Zero Configuration service, which he may not stop, keeps the adapter.
  EXPECT_EQ(WzcMode, WZC_MODE_MANAGED);
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "You are in Zero Configuration mode!");
  Ui().AnswerBox(IDOK);
  Ui().TrayRightClick(TRAY_ICON_ID);
  const std::vector<std::pair<UINT, std::string>> expected = {
      {ID_LAUNCH_CONFIG_UTILITIES, "  Lanuch Config Utilities "}, {ID_EXIT, "  Exit"}};
  EXPECT_EQ(Items(Ui().MenuItems()), expected);
  Ui().DismissMenu();
}

TEST_F(MainFrameTest, HandingTheAdapterToZeroConfigurationAndBack) {
  MakeMachine(StreetScenario());
  StartProgram();
  EXPECT_EQ(WzcMode, WZC_MODE_OWN);  // the start stopped the running service
  Ui().TrayRightClick(TRAY_ICON_ID);
  Ui().ChooseMenuItem(ID_USE_ZERO_CONFIG);
  EXPECT_EQ(WzcMode, WZC_MODE_MANAGED);
  Ui().Advance(2000);
  EXPECT_EQ(WzcMode, WZC_MODE_MANAGED);  // the poll follows the service, which runs again
  Ui().TrayRightClick(TRAY_ICON_ID);
  const std::vector<std::pair<UINT, std::string>> expected = {
      {ID_LAUNCH_CONFIG_UTILITIES, "  Lanuch Config Utilities "},
      {ID_USE_OWN_UTILITY, "  Use ZeConfig as Configuration utility"},
      {ID_EXIT, "  Exit"}};
  EXPECT_EQ(Items(Ui().MenuItems()), expected);
  Ui().DismissMenu();
  Ui().Advance(1000);
  Ui().TrayDoubleClick(TRAY_ICON_ID);
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "You are in Zero Configuration mode!");
  EXPECT_EQ(box->flags & MB_ICONMASK, MB_ICONEXCLAMATION);
  Ui().AnswerBox(IDOK);
  Ui().Advance(1000);
  Ui().TrayRightClick(TRAY_ICON_ID);
  Ui().ChooseMenuItem(ID_USE_OWN_UTILITY);
  EXPECT_EQ(WzcMode, WZC_MODE_OWN);
  EXPECT_TRUE(Ui().Running());
}

// ----- the help file -----

TEST_F(MainFrameTest, TheHelpFileIsTheProgramsWithTheLanguageOfTheSystemLocale) {
  const std::pair<const char*, const char*> cases[] = {{"1028", "CHN.HLP"}, {"1033", "ENG.HLP"}, {"1041", "ENG.HLP"}};
  for (const auto& [lcid, ending] : cases) {
    SCOPED_TRACE(lcid);
    MakeMachine(Replace(StreetScenario(), "system_lcid = 1033", std::string("system_lcid = ") + lcid));
    std::free(const_cast<char*>(app_.m_pszHelpFilePath));  // the class library's default is made again
    app_.m_pszHelpFilePath = nullptr;
    StartProgram();
    char program[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string expected = program;
    expected = expected.substr(0, expected.rfind('.')) + ending;
    ASSERT_NE(app_.m_pszHelpFilePath, nullptr);
    EXPECT_EQ(std::string(app_.m_pszHelpFilePath), expected);
    driver_.reset();
  }
}

TEST(ConfigAppHelp, HelpFileByTheSystemLocale) {
  EXPECT_EQ(std::string(LocalizedHelpPath("C:\\Program Files\\TAVELIX.HLP", 1028)), "C:\\Program Files\\TAVELIXCHN.HLP");
  EXPECT_EQ(std::string(LocalizedHelpPath("C:\\Program Files\\TAVELIX.HLP", 1033)), "C:\\Program Files\\TAVELIXENG.HLP");
}

}  // namespace
}  // namespace frame_testing
