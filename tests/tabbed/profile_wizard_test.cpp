// The edit sheet and the profile wizard on one store, with TAVELIX and its skin running: a profile made
// in the edit sheet opens in the wizard from the skinned profile frame's Edit with its values, and a
// profile the wizard made keeps, when edited and saved in the edit sheet, the values only the wizard
// writes.
#include <filesystem>
#include <map>

#include "MonitorDlg.h"
#include "ProfileDlg.h"
#include "ProfileWizardDlg.h"
#include "WizardState.h"
#include "edit_sheet_fixture.h"
#include "win32/paths.h"

namespace tabbed_testing {
namespace {

// What the edit sheet neither reads nor writes.
const char* const kWizardOnly[] = {"TransRate", "PassPhraseKeyUse", "PassPhraseKey", "KeyLength", "InputKey1",
                                   "InputKey2", "InputKey3", "InputKey4", "IPSetting", "DHCPStatus",
                                   "IPAddress", "SubMask", "DefaultGateway", "DNS1", "DNS2"};

class ProfileWizardTest : public ProfileSheetTest {
 protected:
  // The street machine with the generated skin beside the program, which is started and on street-free.
  void StartWithSkin() {
    MakeMachine(frame_testing::StreetScenario());
    const std::filesystem::path skin = *zx::paths::ToHost(zx::paths::ProgramFolder()) / "res" / "English";
    std::filesystem::create_directories(skin);
    std::filesystem::copy(ZX_SKIN_FOLDER, skin,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    StartProgram();
    Ui().Advance(6000);
    Ui().RunOnProgram([] { ProfileWizardMode = 0; });
  }
  void ShowProfileFrame() {
    Ui().RunOnProgram([] { GlobalMonitorDlg.SwitchFrame(MONITOR_FRAME_PROFILE); });
  }

  // The skinned profile frame.
  static HWND Frame() { return GlobalProfileDlg.GetSafeHwnd(); }
  HWND FrameList() { return Ui().Control(Frame(), IDC_PROFILE_LIST); }
  int FrameRow(const std::string& name) {
    const auto rows = Ui().ListRows(FrameList());
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].texts[0] == name) return static_cast<int>(i);
    return -1;
  }
  void PressFrame(int id) { Ui().ClickControl(Frame(), id); }

  // The wizard's steps 1 to 7 (there is no step 4 of its own).
  static CWizardStepDlg* Steps(int n) {
    CProfileWizardDlg& w = GlobalProfileWizardDlg;
    switch (n) {
      case 1: return &w.m_Step1;
      case 2: return &w.m_Step2;
      case 3: return &w.m_Step3;
      case 5: return &w.m_Step5;
      case 6: return &w.m_Step6;
      default: return &w.m_Step7;
    }
  }
  HWND StepItem(int step, int id) { return Ui().Control(Steps(step)->GetSafeHwnd(), id); }
  void Press(int step, int id) { Ui().ClickControl(Steps(step)->GetSafeHwnd(), id); }
  void TypeInto(int step, int id, const std::string& text) {
    Ui().Click(StepItem(step, id));
    Ui().Key(VK_END);
    for (int i = 0; i < 64; ++i) Ui().Key(VK_BACK);
    Ui().Type(text);
  }
  void Choose(int step, int id, int index) { Ui().ChooseComboItem(StepItem(step, id), index); }
  int ChosenIn(int step, int id) { return Ui().ComboSelection(StepItem(step, id)); }
  void TypeAddress(int id, const std::string& address) {
    const RECT r = Ui().ScreenRect(StepItem(6, id));
    Ui().Click(POINT{r.left + 4, (r.top + r.bottom) / 2});
    for (int i = 0; i < 16; ++i) Ui().Key(VK_BACK);
    Ui().Type(address);
  }

  static std::map<std::string, std::string> WizardOnlyValues(const std::string& profile) {
    std::map<std::string, std::string> values;
    for (const char* name : kWizardOnly) values[name] = ProfileValue(profile, name);
    return values;
  }
};

// New in the frame: a WEP profile with a 64-bit hex key 1 and static addresses with a name server.
TEST_F(ProfileWizardTest, WizardProfileEditedHereKeepsTheWizardsValues) {
  StartWithSkin();
  ShowProfileFrame();
  PressFrame(IDC_PROFILE_NEW);
  TypeInto(1, IDC_PROFILE_NAME, "desk");
  Press(1, IDC_STEP_NEXT);
  TypeInto(2, IDC_SSID, "cafe");
  Press(2, IDC_STEP_NEXT);
  Press(3, IDC_SECURITY);
  Choose(3, IDC_AUTH_MODE, AUTH_LIST_OPEN);
  Choose(3, IDC_KEY_FORMAT, KEY_FORMAT_HEX);
  Choose(3, IDC_KEY_INDEX, 0);
  Choose(3, IDC_KEY_LENGTH, KEY_LENGTH_64);
  TypeInto(3, IDC_NETWORK_KEY, "0a1b2c3d4e");
  Press(3, IDC_STEP_NEXT);
  Choose(5, IDC_IP_SETTING, 1);
  Press(5, IDC_STEP_NEXT);
  Choose(6, IDC_DHCP_STATUS, 0);
  TypeAddress(IDC_IP_ADDRESS, "192.168.1.20");
  TypeAddress(IDC_SUB_MASK, "255.255.255.0");
  TypeAddress(IDC_DEFAULT_GATEWAY, "192.168.1.1");
  TypeAddress(IDC_DNS1, "192.168.1.53");
  Press(6, IDC_STEP_NEXT);
  Press(7, IDC_STEP_FINISH);
  ASSERT_GE(FrameRow("desk"), 0);
  const std::map<std::string, std::string> wizardOnly = WizardOnlyValues("desk");
  for (const auto& [name, text] : std::map<std::string, std::string>{
           {"KeyLength", "64 bits"}, {"InputKey1", "0a1b2c3d4e"}, {"IPSetting", "1"}, {"IPAddress", "192.168.1.20"},
           {"DNS1", "192.168.1.53"}})
    ASSERT_EQ(wizardOnly.at(name), text) << name;
  const size_t valueCount = AllValues("desk").size();
  const std::string psMode = ProfileValue("desk", "PSMode");

  // Edited in the tabbed window: the power mode changed, both pages shown, saved under its name.
  OpenSheet();
  ShowTab("Profile");
  ASSERT_EQ(Names(), std::vector<std::string>{"desk"});
  StartEdit(0);
  Ui().Click(ConfigControl(IDC_SYSCONFIG_PSM));
  ShowSecurity();
  PressOk();
  EXPECT_FALSE(Ui().MessageBox().has_value());
  ASSERT_EQ(EditWindow(), nullptr);
  EXPECT_NE(ProfileValue("desk", "PSMode"), psMode) << "the edit was saved";
  EXPECT_EQ(ProfileValue("desk", "WEPKey1"), "0a1b2c3d4e");
  EXPECT_EQ(WizardOnlyValues("desk"), wizardOnly);
  EXPECT_EQ(AllValues("desk").size(), valueCount);
}

// Add in the tabbed window: shared WEP with key 2 the default; then the frame's Edit shows it.
TEST_F(ProfileWizardTest, ProfileMadeHereOpensInTheWizard) {
  StartWithSkin();
  OpenSheet();
  ShowTab("Profile");
  StartAdd();
  SetText(IDC_SYSCONFIG_NAME, "made here");
  SetText(IDC_SYSCONFIG_SSID, "cafe");
  ShowSecurity();
  PickSecurity(IDC_AUTHSECU_AUTH_TYPE, AUTH_INDEX_SHARED);
  PickSecurity(IDC_AUTHSECU_ENCRYPTION, ENCRYPTION_INDEX_ON);
  Ui().Click(Ui().Control(Security().GetSafeHwnd(), IDC_AUTHSECU_KEY2));
  SetSecurityText(IDC_AUTHSECU_HEX_KEY2, "0a1b2c3d4e");
  PressOk();
  ASSERT_FALSE(Ui().MessageBox().has_value());
  ASSERT_EQ(EditWindow(), nullptr);
  ASSERT_EQ(ProfileValue("made here", "WEPKeyUse"), "2");
  const std::vector<std::string> stored = AllValues("made here");
  // The tabbed window closed by its OK, so that nothing lies over the monitor window.
  Ui().ClickControl(SheetWindow(), IDOK);
  ASSERT_EQ(Ui().FindWindow(kSheetCaption), nullptr);

  // The monitor window opened from the icon reads the profiles anew.
  Ui().TrayDoubleClick(TRAY_ICON_ID);
  ShowProfileFrame();
  const int row = FrameRow("made here");
  ASSERT_GE(row, 0);
  Ui().ChooseListRow(FrameList(), row);
  PressFrame(IDC_PROFILE_EDIT);
  EXPECT_EQ(Ui().Text(StepItem(1, IDC_PROFILE_NAME)), "made here");
  Press(1, IDC_STEP_NEXT);
  EXPECT_EQ(Ui().Text(StepItem(2, IDC_SSID)), "cafe");
  EXPECT_EQ(ChosenIn(2, IDC_NETWORK_TYPE), 1) << "infrastructure";
  Press(2, IDC_STEP_NEXT);
  EXPECT_EQ(Ui().Checked(StepItem(3, IDC_SECURITY)), BST_CHECKED);
  EXPECT_EQ(ChosenIn(3, IDC_AUTH_MODE), AUTH_LIST_SHARED);
  EXPECT_EQ(ChosenIn(3, IDC_KEY_FORMAT), KEY_FORMAT_HEX);
  EXPECT_EQ(ChosenIn(3, IDC_KEY_INDEX), 1) << "key 2";
  Press(3, IDC_STEP_CANCEL);
  EXPECT_EQ(AllValues("made here"), stored) << "Cancel writes nothing";
}

}  // namespace
}  // namespace tabbed_testing
