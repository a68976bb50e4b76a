// The monitor window opened from the icon: its first show, the frame tabs, Leave and Min, hover and
// dragging, the keep-BSSID reset of the poll, Zero Configuration mode, with and without the skin.
#include "LinkInfoDlg.h"
#include "ProfileDlg.h"
#include "SkinAboutDlg.h"
#include "SkinSiteSurveyDlg.h"
#include "Wzc.h"
#include "monitor_fixture.h"

namespace frame_testing {
namespace {

namespace world = sim::adapter::world;

const int kTabs[] = {IDC_MONITOR_PROFILE, IDC_MONITOR_SITE_SURVEY, IDC_MONITOR_LINK_INFO, IDC_MONITOR_ABOUT};

// The skin images of a tab: normal, hover, selected, disabled.
struct TabImages {
  int id;
  int out, in, clicked, disabled;
};
const TabImages kTabImages[] = {
    {IDC_MONITOR_PROFILE, SKIN_PROFILE_OUT, SKIN_PROFILE_IN, SKIN_PROFILE_CLICKED, SKIN_PROFILE_DISABLED},
    {IDC_MONITOR_SITE_SURVEY, SKIN_SITESURV_OUT, SKIN_SITESURV_IN, SKIN_SITESURV_CLICKED, SKIN_SITESURV_DISABLED},
    {IDC_MONITOR_LINK_INFO, SKIN_LINKINFO_OUT, SKIN_LINKINFO_IN, SKIN_LINKINFO_CLICKED, SKIN_LINKINFO_DISABLED},
    {IDC_MONITOR_ABOUT, SKIN_ABOUT_OUT, SKIN_ABOUT_IN, SKIN_ABOUT_CLICKED, SKIN_ABOUT_DISABLED},
};

class MonitorWindowTest : public MonitorTest {
 protected:
  // Each tab's image is its normal one but for `selected`'s (0 for none).
  void ExpectSelectedTab(int selected) {
    for (const TabImages& tab : kTabImages)
      EXPECT_EQ(Image(tab.id), Skin(tab.id == selected ? tab.clicked : tab.out)) << tab.id;
  }
  void ClickOn(int id) {
    Press(Centre(id));
    Release(Centre(id));
  }
};

TEST_F(MonitorWindowTest, FirstShowIsTheSiteSurvey) {
  GlobalMonitorDlg.RefreshProfileFrame();  // before any window: nothing to do
  GlobalMonitorDlg.SwitchFrame(MONITOR_FRAME_SITE_SURVEY);
  EXPECT_EQ(GlobalMonitorDlg.m_pCurrentFrame, nullptr);
  for (bool skin : {true, false}) {
    SCOPED_TRACE(skin ? "skin" : "no skin");
    Start(StreetScenario(), skin);
    ASSERT_NE(Monitor(), nullptr);
    EXPECT_TRUE(Ui().Visible(Monitor()));
    EXPECT_FALSE(::IsIconic(Monitor()));
    EXPECT_EQ(::GetWindow(Monitor(), GW_OWNER), MainFrame->GetSafeHwnd());
    RECT r = Ui().ScreenRect(Monitor());
    EXPECT_EQ(r.right - r.left, 612);
    EXPECT_EQ(r.bottom - r.top, 384);
    EXPECT_TRUE(Shown(GlobalSiteSurveyDlg));
    EXPECT_FALSE(Shown(GlobalAboutDlg));
    EXPECT_EQ(GlobalMonitorDlg.m_pCurrentFrame, &GlobalSiteSurveyDlg);
    RECT frame = Ui().ScreenRect(GlobalSiteSurveyDlg.GetSafeHwnd());
    EXPECT_EQ(frame.left - r.left, 179);
    EXPECT_EQ(frame.top - r.top, 82);
    EXPECT_EQ(frame.right - frame.left, 396);
    EXPECT_EQ(frame.bottom - frame.top, 272);
    if (skin) {
      ExpectSelectedTab(IDC_MONITOR_SITE_SURVEY);
      EXPECT_EQ(Image(IDC_MONITOR_LEAVE), Skin(SKIN_LEAVE_OUT));
      EXPECT_EQ(Image(IDC_MONITOR_MIN), Skin(SKIN_MIN_OUT));
    } else {
      for (int id : {IDC_MONITOR_LEAVE, IDC_MONITOR_MIN, IDC_MONITOR_PROFILE, IDC_MONITOR_SITE_SURVEY,
                     IDC_MONITOR_LINK_INFO, IDC_MONITOR_ABOUT})
        EXPECT_NE(Image(id), nullptr) << id;
      EXPECT_NE(Image(IDC_MONITOR_SITE_SURVEY), Image(IDC_MONITOR_ABOUT)) << "the selected tab looks different";
    }
    driver_.reset();
  }
}

// Lost, the adapter takes the window with it; found again, the window comes back only from the icon,
// made anew with the site survey selected and every tab working, also when the window went while the
// survey's security steps had the tabs disabled.
TEST_F(MonitorWindowTest, AdapterLostAndFound) {
  Start(StreetScenario());
  ClickOn(IDC_MONITOR_ABOUT);
  ASSERT_TRUE(Shown(GlobalAboutDlg));
  ClickOn(IDC_MONITOR_SITE_SURVEY);
  HWND list = Ui().Control(GlobalSiteSurveyDlg.GetSafeHwnd(), IDC_SURVEY_LIST);
  const auto wepRow = [&] {
    const auto rows = Ui().ListRows(list);
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].texts[SURVEY_COLUMN_ENCRYPTION] == "WEP") return static_cast<int>(i);
    return -1;
  };
  for (int i = 0; i < 4 && wepRow() < 0; ++i) Ui().Advance(5000);
  ASSERT_GE(wepRow(), 0);
  Ui().ChooseListRow(list, wepRow());
  Ui().ClickControl(GlobalSiteSurveyDlg.GetSafeHwnd(), IDC_SURVEY_CONNECT);
  ASSERT_FALSE(Shown(GlobalSiteSurveyDlg)) << "the security step in its place";
  world::Unplug(World(), "card");
  Ui().Advance(2000);
  EXPECT_EQ(Monitor(), nullptr);
  EXPECT_EQ(GlobalSiteSurveyDlg.GetSafeHwnd(), nullptr);
  EXPECT_EQ(MainFrame->m_pMonitorDlg, nullptr);
  world::Replug(World(), "card");
  Ui().Advance(2000);
  EXPECT_FALSE(MainFrame->m_bAdapterMissing);
  EXPECT_EQ(Monitor(), nullptr) << "not opened by the poll";
  Ui().TrayDoubleClick(TRAY_ICON_ID);
  ASSERT_NE(Monitor(), nullptr);
  EXPECT_TRUE(Ui().Visible(Monitor()));
  EXPECT_TRUE(Shown(GlobalSiteSurveyDlg));
  EXPECT_FALSE(Shown(GlobalAboutDlg));
  MoveMouseAway();
  ExpectSelectedTab(IDC_MONITOR_SITE_SURVEY);
  ClickOn(IDC_MONITOR_ABOUT);
  EXPECT_TRUE(Shown(GlobalAboutDlg));
  MoveMouseAway();
  ExpectSelectedTab(IDC_MONITOR_ABOUT);
}

// A press and a release on one enabled tab switch to its frame; on two tabs nothing.
TEST_F(MonitorWindowTest, TabsSwitchOnPressAndReleaseOnOne) {
  struct Case {
    const char* what;
    int press, release;
    int selected;     // the tab selected afterwards
    CDialog* shown;   // the frame shown afterwards
  };
  const Case cases[] = {
      {"about", IDC_MONITOR_ABOUT, IDC_MONITOR_ABOUT, IDC_MONITOR_ABOUT, &GlobalAboutDlg},
      {"about to link info", IDC_MONITOR_ABOUT, IDC_MONITOR_LINK_INFO, IDC_MONITOR_SITE_SURVEY, &GlobalSiteSurveyDlg},
      {"link info to about", IDC_MONITOR_LINK_INFO, IDC_MONITOR_ABOUT, IDC_MONITOR_SITE_SURVEY, &GlobalSiteSurveyDlg},
      {"profile", IDC_MONITOR_PROFILE, IDC_MONITOR_PROFILE, IDC_MONITOR_PROFILE, &GlobalProfileDlg},
      {"link info", IDC_MONITOR_LINK_INFO, IDC_MONITOR_LINK_INFO, IDC_MONITOR_LINK_INFO, &GlobalLinkInfoDlg},
      {"site survey again", IDC_MONITOR_SITE_SURVEY, IDC_MONITOR_SITE_SURVEY, IDC_MONITOR_SITE_SURVEY,
       &GlobalSiteSurveyDlg},
  };
  for (bool skin : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (skin ? "" : ", no skin"));
      Start(StreetScenario(), skin);
      Press(Centre(c.press));
      Release(Centre(c.release));
      MoveMouseAway();
      EXPECT_TRUE(Shown(*c.shown));
      EXPECT_EQ(Shown(GlobalAboutDlg), c.shown == &GlobalAboutDlg);
      EXPECT_EQ(Shown(GlobalSiteSurveyDlg), c.shown == &GlobalSiteSurveyDlg);
      EXPECT_EQ(Shown(GlobalProfileDlg), c.shown == &GlobalProfileDlg);
      EXPECT_EQ(Shown(GlobalLinkInfoDlg), c.shown == &GlobalLinkInfoDlg);
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GlobalMonitorDlg.m_Buttons[MONITOR_BUTTON_PROFILE + i].selected, kTabs[i] == c.selected) << kTabs[i];
      if (skin) ExpectSelectedTab(c.selected);
      driver_.reset();
    }
  }
}

// Disabled, a tab shows its disabled image whatever the mouse does, and never switches.
TEST_F(MonitorWindowTest, DisabledTabsNeverSwitch) {
  Start(StreetScenario());
  Ui().RunOnProgram([] { GlobalMonitorDlg.EnableFrameButtons(FALSE); });
  const auto expectDisabled = [this](const char* when) {
    for (const TabImages& tab : kTabImages) EXPECT_EQ(Image(tab.id), Skin(tab.disabled)) << when << " " << tab.id;
  };
  expectDisabled("disabled");
  Ui().MoveMouse(Centre(IDC_MONITOR_ABOUT));
  expectDisabled("hover");
  ClickOn(IDC_MONITOR_ABOUT);
  expectDisabled("clicked");
  EXPECT_TRUE(Shown(GlobalSiteSurveyDlg));
  EXPECT_FALSE(Shown(GlobalAboutDlg));
  // A byte of 0 is FALSE whatever the higher bits say.
  Ui().RunOnProgram([] { GlobalMonitorDlg.EnableFrameButtons(0x100); });
  expectDisabled("0x100");
  Ui().RunOnProgram([] { GlobalMonitorDlg.EnableFrameButtons(TRUE); });
  MoveMouseAway();
  ExpectSelectedTab(IDC_MONITOR_SITE_SURVEY);
}

// Leave hides when released on it, also after the pointer left it and came back; released elsewhere
// it does nothing. Min minimises. The icon's next open shows the window again as it was.
TEST_F(MonitorWindowTest, LeaveHidesMinMinimisesTheIconRestores) {
  for (bool skin : {true, false}) {
    SCOPED_TRACE(skin ? "skin" : "no skin");
    Start(StreetScenario(), skin);
    const POINT leave = Centre(IDC_MONITOR_LEAVE);
    Press(leave);
    Release(Outside(leave));
    EXPECT_TRUE(Ui().Visible(Monitor())) << "released outside";
    EXPECT_FALSE(::IsIconic(Monitor()));

    ClickOn(IDC_MONITOR_ABOUT);
    Press(leave);
    Ui().MoveMouse(Outside(leave));
    Release(leave);
    EXPECT_FALSE(Ui().Visible(Monitor())) << "released on Leave";
    EXPECT_NE(Monitor(), nullptr) << "hidden, not destroyed";
    Ui().TrayDoubleClick(TRAY_ICON_ID);
    EXPECT_TRUE(Ui().Visible(Monitor()));
    EXPECT_FALSE(::IsIconic(Monitor()));
    EXPECT_TRUE(Shown(GlobalAboutDlg)) << "the frame it had";

    ClickOn(IDC_MONITOR_MIN);
    EXPECT_TRUE(::IsIconic(Monitor()));
    Ui().Advance(1000);
    Ui().TrayDoubleClick(TRAY_ICON_ID);
    EXPECT_FALSE(::IsIconic(Monitor()));
    EXPECT_TRUE(Ui().Visible(Monitor()));
    driver_.reset();
  }
}

// Hovering shows a button's hover image, the background takes it away again; pressing on the
// background drags the window.
TEST_F(MonitorWindowTest, HoverAndDrag) {
  Start(StreetScenario());
  Ui().MoveMouse(Centre(IDC_MONITOR_ABOUT));
  EXPECT_EQ(Image(IDC_MONITOR_ABOUT), Skin(SKIN_ABOUT_IN));
  Ui().MoveMouse(Centre(IDC_MONITOR_LEAVE));
  EXPECT_EQ(Image(IDC_MONITOR_ABOUT), Skin(SKIN_ABOUT_OUT));
  EXPECT_EQ(Image(IDC_MONITOR_LEAVE), Skin(SKIN_LEAVE_IN));
  // The picture's edge is outside the button.
  RECT leave = Ui().ScreenRect(Ui().Control(Monitor(), IDC_MONITOR_LEAVE));
  Ui().MoveMouse(POINT{leave.left, leave.top + 5});
  EXPECT_EQ(Image(IDC_MONITOR_LEAVE), Skin(SKIN_LEAVE_OUT));
  Ui().MoveMouse(Centre(IDC_MONITOR_SITE_SURVEY));
  EXPECT_EQ(Image(IDC_MONITOR_SITE_SURVEY), Skin(SKIN_SITESURV_CLICKED)) << "selected wins over hover";
  Ui().MoveMouse(At(300, 40));
  EXPECT_FALSE(GlobalMonitorDlg.m_bHoverSeen);
  ExpectSelectedTab(IDC_MONITOR_SITE_SURVEY);

  const RECT before = Ui().ScreenRect(Monitor());
  Ui().Drag(At(300, 40), At(340, 70));
  const RECT after = Ui().ScreenRect(Monitor());
  EXPECT_EQ(after.left - before.left, 40);
  EXPECT_EQ(after.top - before.top, 30);
  EXPECT_TRUE(Shown(GlobalSiteSurveyDlg));
}

// Every poll tick clears the survey's keep-BSSID for a non-administrator on 2000 and XP while Zero
// Configuration does not manage the adapter; never for an administrator or on 98 SE and ME.
TEST_F(MonitorWindowTest, PollResetsKeepBssidForUsers) {
  struct Case {
    const char* what;
    std::string os, admin, wzc;
    int mode;
    bool cleared;
  };
  const std::string clear = "[wzc]\nstate = running\ncontrol_flags = 0x00000003\n";
  const std::string set = "[wzc]\nstate = running\ncontrol_flags = 0x00008003\n";
  const Case cases[] = {
      {"user, XP, mode 1", "xp", "no", clear, WZC_MODE_RUNNING, true},
      {"user, 2000, mode 0", "2000", "no", set, WZC_MODE_OWN, true},
      {"user, XP, mode 2", "xp", "no", set, WZC_MODE_MANAGED, false},
      {"administrator, XP", "xp", "yes", clear, WZC_MODE_OWN, false},
      {"98 SE", "98se", "no", clear, WZC_MODE_OWN, false},
      {"ME", "me", "no", clear, WZC_MODE_OWN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = Replace(StreetScenario(), "[wzc]\nstate = running\ncontrol_flags = 0x00008003\n", c.wzc);
    text = Replace(text, "os = xp\n", "os = " + c.os + "\n");
    Start(Replace(text, "admin = yes\n", "admin = " + c.admin + "\n"));
    if (Ui().MessageBox()) Ui().AnswerBox(IDOK);  // Zero Configuration mode
    ASSERT_NE(Monitor(), nullptr);
    Ui().RunOnProgram([] { GlobalSiteSurveyDlg.m_Watch.m_bKeepBssid = 1; });
    Ui().Advance(2000);
    EXPECT_EQ(WzcMode, c.mode);
    EXPECT_EQ(GlobalSiteSurveyDlg.m_Watch.m_bKeepBssid, c.cleared ? 0 : 1);
    driver_.reset();
  }
}

// Handed to Zero Configuration, the window hides and the icon opens nothing but the notice.
TEST_F(MonitorWindowTest, ZeroConfigurationHidesIt) {
  Start(Replace(StreetScenario(), "control_flags = 0x00008003", "control_flags = 0x00000003"));
  ASSERT_TRUE(Ui().Visible(Monitor()));
  Ui().TrayRightClick(TRAY_ICON_ID);
  Ui().ChooseMenuItem(ID_USE_ZERO_CONFIG);
  ASSERT_EQ(WzcMode, WZC_MODE_MANAGED);
  EXPECT_FALSE(Ui().Visible(Monitor()));
  EXPECT_NE(Monitor(), nullptr);
  Ui().Advance(1000);
  Ui().TrayDoubleClick(TRAY_ICON_ID);
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "You are in Zero Configuration mode!");
  Ui().AnswerBox(IDOK);
  EXPECT_FALSE(Ui().Visible(Monitor()));
}

}  // namespace
}  // namespace frame_testing
