// The wizard run from the monitor window's profile frame as a user runs it: New through every step to
// Finish and Connect on the new row (the adapter joins the WEP network only with the right key), Cancel
// back into the frame, Edit and Finish without changes, Edit under a new name. The wizard lies over the
// frame area while the frame is hidden and the tabs are disabled.
#include <string>
#include <vector>

#include "MonitorDlg.h"
#include "ProfileDlg.h"
#include "sim/adapter/world.h"
#include "wizard_fixture.h"

namespace wizard_testing {
namespace {

using sim::adapter::LinkState;

class FrameWizardTest : public WizardTest {
 protected:
  // TAVELIX with its skin on the street machine (the WEP network "cafe" beside the open one), the
  // monitor window on the Profile tab.
  void OpenFrame() {
    MakeMachine(frame_testing::StreetScenario());
    InstallSkin();
    StartProgram();
    Ui().Advance(6000);  // the start's own settings out, the card on street-free
    Ui().RunOnProgram([] {
      ProfileWizardMode = 0;
      GlobalMonitorDlg.SwitchFrame(MONITOR_FRAME_PROFILE);
    });
    wizard_ = &GlobalProfileWizardDlg;
  }

  static HWND Frame() { return GlobalProfileDlg.GetSafeHwnd(); }
  HWND List() { return Ui().Control(Frame(), IDC_PROFILE_LIST); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& row : Ui().ListRows(List())) names.push_back(row.texts[0]);
    return names;
  }
  int RowOf(const std::string& name) {
    const std::vector<std::string> names = Names();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    return -1;
  }
  void PressFrame(int id) { Ui().ClickControl(Frame(), id); }
  void EditRow(const std::string& name) {
    ASSERT_GE(RowOf(name), 0) << name;
    Ui().ChooseListRow(List(), RowOf(name));
    PressFrame(IDC_PROFILE_EDIT);
  }
  static bool TabsDisabled() {
    for (int tab = MONITOR_BUTTON_PROFILE; tab < MONITOR_BUTTON_COUNT; ++tab)
      if (!GlobalMonitorDlg.m_Buttons[tab].disabled) return false;
    return true;
  }
  static bool TabsEnabled() {
    for (int tab = MONITOR_BUTTON_PROFILE; tab < MONITOR_BUTTON_COUNT; ++tab)
      if (GlobalMonitorDlg.m_Buttons[tab].disabled) return false;
    return true;
  }
  bool FrameShown() { return Ui().Visible(Frame()); }

  // A new profile of the WEP network: open authentication, a 64-bit hex key 1, static addresses.
  void NewWepProfile(const std::string& name, const std::string& key) {
    PressFrame(IDC_PROFILE_NEW);
    NameAndNetwork(name, "cafe");
    Press(3, IDC_SECURITY);
    Choose(3, IDC_AUTH_MODE, AUTH_LIST_OPEN);
    Choose(3, IDC_KEY_FORMAT, KEY_FORMAT_HEX);
    Choose(3, IDC_KEY_INDEX, 0);
    Choose(3, IDC_KEY_LENGTH, KEY_LENGTH_64);
    TypeInto(3, IDC_NETWORK_KEY, key);
    Press(3, IDC_STEP_NEXT);
    Choose(5, IDC_IP_SETTING, 1);
    Press(5, IDC_STEP_NEXT);
    Choose(6, IDC_DHCP_STATUS, 0);
    TypeAddress(IDC_IP_ADDRESS, "192.168.1.20");
    TypeAddress(IDC_SUB_MASK, "255.255.255.0");
    TypeAddress(IDC_DEFAULT_GATEWAY, "192.168.1.1");
    Press(6, IDC_STEP_NEXT);
    ASSERT_EQ(Shown(), std::vector<int>{7});
    Finish();
  }
  void ConnectRow(const std::string& name) {
    ASSERT_GE(RowOf(name), 0) << name;
    Ui().ChooseListRow(List(), RowOf(name));
    PressFrame(IDC_PROFILE_CONNECT);
    // The profiles carry static addresses and this machine has no network tools: the activation
    // joins the network, then says the address could not be set.
    if (auto box = Ui().MessageBox()) {
      EXPECT_EQ(box->text, "call add IPSetting fail");
      Ui().AnswerBox(IDOK);
    }
  }
  static std::string CurrentProfile() {
    auto value = engine_testing::ReadValue(kDriverKey, "CurProfile");
    return value ? value->Text().c_str() : "<none>";
  }
  static bool OnCafe() {
    const sim::adapter::DriverState driver = Store().Snapshot("card");
    return driver.link == LinkState::kConnected && driver.bss_ap == "cafe";
  }
};

// New hides the frame under the wizard and disables the tabs; Finish brings the frame back with the new
// profile listed, and Connect joins the network with the key typed, never with a wrong one.
TEST_F(FrameWizardTest, NewThroughEveryStepThenConnect) {
  OpenFrame();
  ASSERT_TRUE(FrameShown());
  PressFrame(IDC_PROFILE_NEW);
  EXPECT_EQ(Shown(), std::vector<int>{1});
  EXPECT_FALSE(FrameShown());
  EXPECT_TRUE(TabsDisabled());
  Press(1, IDC_STEP_CANCEL);

  NewWepProfile("wrong", "1111111111");
  EXPECT_EQ(Shown(), std::vector<int>{});
  EXPECT_TRUE(FrameShown());
  EXPECT_TRUE(TabsEnabled());
  EXPECT_EQ(Names(), std::vector<std::string>{"wrong"}) << "the list read anew";
  NewWepProfile("office", "0a1b2c3d4e");
  EXPECT_GE(RowOf("office"), 0);
  EXPECT_GE(RowOf("wrong"), 0);
  EXPECT_EQ(Value("office", "WEPKey1"), "0a1b2c3d4e");
  EXPECT_EQ(Value("office", "IPAddress"), "192.168.1.20");
  EXPECT_EQ(Value("office", "IPSetting"), "1");

  ConnectRow("wrong");
  Ui().Advance(10000);
  EXPECT_FALSE(OnCafe()) << "joined with a wrong key";
  ConnectRow("office");
  EXPECT_EQ(CurrentProfile(), "office");
  for (int i = 0; i < 30 && !OnCafe(); ++i) Ui().Advance(1000);
  EXPECT_TRUE(OnCafe()) << sim::adapter::LinkStateName(Store().Snapshot("card").link);
  EXPECT_EQ(Names().front(), "office") << "the active profile first";
}

// The adapter lost while the wizard is up takes the monitor window with it; the window made again from the
// icon gives every tab and a wizard whose steps replaced, not kept beside them, the picture lists of the
// steps made before.
TEST_F(FrameWizardTest, WindowMadeAgainAfterTheAdapterCameBack) {
  OpenFrame();
  PressFrame(IDC_PROFILE_NEW);
  const std::vector<std::pair<int, int>> lists = {{2, IDC_NETWORK_TYPE}, {2, IDC_TRANSFER_RATE}, {2, IDC_CHANNEL},
                                                  {5, IDC_IP_SETTING},   {6, IDC_DHCP_STATUS}};
  const auto pictureLists = [&] {
    std::vector<HIMAGELIST> handles;
    for (const auto& [step, id] : lists)
      handles.push_back(reinterpret_cast<HIMAGELIST>(::SendMessageA(Item(step, id), CBEM_GETIMAGELIST, 0, 0)));
    return handles;
  };
  const std::vector<HIMAGELIST> before = pictureLists();
  for (HIMAGELIST list : before) ASSERT_GT(ImageList_GetImageCount(list), 0);
  sim::adapter::world::Unplug(World(), "card");
  Ui().Advance(2000);
  ASSERT_EQ(GlobalMonitorDlg.GetSafeHwnd(), nullptr);
  sim::adapter::world::Replug(World(), "card");
  Ui().Advance(2000);
  Ui().TrayDoubleClick(TRAY_ICON_ID);
  ASSERT_NE(GlobalMonitorDlg.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(TabsEnabled());
  Ui().RunOnProgram([] { GlobalMonitorDlg.SwitchFrame(MONITOR_FRAME_PROFILE); });
  PressFrame(IDC_PROFILE_NEW);
  ASSERT_EQ(Shown(), std::vector<int>{1});
  for (HIMAGELIST list : pictureLists()) EXPECT_GT(ImageList_GetImageCount(list), 0);
  for (HIMAGELIST list : before) EXPECT_EQ(ImageList_GetImageCount(list), 0) << "an earlier list still held";
  NameAndNetwork("again", "street-free");
  ToSummary();
  Finish();
  EXPECT_TRUE(KeyExists("again"));
  EXPECT_TRUE(TabsEnabled());
}

// Cancel, early or on the summary, writes nothing and gives the frame and the tabs back; the next New
// starts at step 1 with empty fields.
TEST_F(FrameWizardTest, CancelGoesBackIntoTheFrame) {
  OpenFrame();
  for (int step : {1, 7}) {
    SCOPED_TRACE(step);
    PressFrame(IDC_PROFILE_NEW);
    ASSERT_EQ(Text(1, IDC_PROFILE_NAME), "");
    if (step == 7) WalkTo(7, "dropped");
    ASSERT_EQ(Shown(), std::vector<int>{step});
    Press(step, IDC_STEP_CANCEL);
    EXPECT_EQ(Shown(), std::vector<int>{});
    EXPECT_TRUE(FrameShown());
    EXPECT_TRUE(TabsEnabled());
    EXPECT_TRUE(Names().empty());
    EXPECT_FALSE(KeyExists("dropped"));
  }
}

// Edit opens the focused profile by its name as stored (blanks at its ends included) and Finish without
// changes leaves every value as it was; a new name in step 1 writes a second key and keeps the first.
TEST_F(FrameWizardTest, EditKeepsTheValuesAndANewNameKeepsTheOldKey) {
  OpenFrame();
  NewWepProfile(" desk ", "0a1b2c3d4e");
  const std::vector<std::string> before = AllValues(" desk ");
  ASSERT_EQ(before.size(), 55u) << "every value of a profile";

  EditRow(" desk ");
  EXPECT_EQ(Shown(), std::vector<int>{1});
  EXPECT_TRUE(TabsDisabled());
  EXPECT_EQ(Text(1, IDC_PROFILE_NAME), " desk ");
  Press(1, IDC_STEP_NEXT);
  Press(2, IDC_STEP_NEXT);
  Press(3, IDC_STEP_NEXT);
  Press(5, IDC_STEP_NEXT);
  Press(6, IDC_STEP_NEXT);
  Finish();
  EXPECT_EQ(Ui().MessageBox(), std::nullopt);
  EXPECT_EQ(AllValues(" desk "), before);
  EXPECT_FALSE(KeyExists("desk"));
  EXPECT_EQ(Names(), std::vector<std::string>{" desk "});

  EditRow(" desk ");
  TypeInto(1, IDC_PROFILE_NAME, "moved");
  Press(1, IDC_STEP_NEXT);
  Press(2, IDC_STEP_NEXT);
  Press(3, IDC_STEP_NEXT);
  Press(5, IDC_STEP_NEXT);
  Press(6, IDC_STEP_NEXT);
  Finish();
  EXPECT_EQ(AllValues(" desk "), before);
  EXPECT_EQ(Value("moved", "WEPKey1"), "0a1b2c3d4e");
  EXPECT_EQ(Value("moved", "IPAddress"), "192.168.1.20");
  EXPECT_GE(RowOf("moved"), 0);
  EXPECT_GE(RowOf(" desk "), 0);
  EXPECT_TRUE(FrameShown());
  EXPECT_TRUE(TabsEnabled());
}

}  // namespace
}  // namespace wizard_testing
