// The tabbed window's sheet with TAVELIX running: the tabs for the user's rights and the Zero
// Configuration mode, the Profile tab following the mode on the poll ticks, OK and the close box, the
// engine closing the window on Exit and adapter loss (also while a page's message box is up), and the
// small icon that follows the notification icon.
#include <memory>

#include "Wzc.h"
#include "sheet_fixture.h"
#include "zx/present/presenter.h"

namespace tabbed_testing {
namespace {

namespace world = sim::adapter::world;

const std::vector<std::string> kAdminTabs = {"Profile", "Link Status", "Site Survey", "Statistics", "Advance", "About"};
const std::vector<std::string> kUserTabs = {"Link Status", "Site Survey", "Statistics", "Advance", "About"};

// A sheet that says when it is deleted.
class WatchedSheet : public CZePropSheet {
 public:
  WatchedSheet(std::shared_ptr<bool> deleted) : CZePropSheet(kSheetCaption, MainFrame), m_deleted(std::move(deleted)) {}
  ~WatchedSheet() override { *m_deleted = true; }

 private:
  std::shared_ptr<bool> m_deleted;
};

class TabbedSheetTest : public SheetTest {
 protected:
  // Opens a WatchedSheet; the flag turns true when the engine deletes it.
  std::shared_ptr<bool> OpenWatchedSheet() {
    auto deleted = std::make_shared<bool>(false);
    Ui().RunOnProgram([deleted] {
      auto* sheet = new WatchedSheet(deleted);
      sheet->Create(MainFrame);
      MainFrame->m_pPropSheet = sheet;
    });
    return deleted;
  }
  void ChooseTrayItem(UINT id) {
    Ui().TrayRightClick(TRAY_ICON_ID);
    ASSERT_TRUE(Ui().MenuOpen());
    Ui().ChooseMenuItem(id);
  }
  // A user without administrator rights; the Zero Configuration service is stopped, so the program
  // manages the adapter.
  static std::string UserScenario() {
    return frame_testing::Replace(ManagedUserScenario(), "[wzc]\nstate = running\n", "[wzc]\nstate = stopped\n");
  }
  // A user without administrator rights while Zero Configuration runs: the user may not stop it, so it
  // keeps managing the adapter.
  static std::string ManagedUserScenario() {
    return frame_testing::Replace(frame_testing::StreetScenario(), "admin = yes\n", "admin = no\n");
  }
};

TEST_F(TabbedSheetTest, TabsByUserRights) {
  struct Case {
    const char* name;
    bool admin;
    UINT start_page;
    std::vector<std::string> tabs;
  } cases[] = {
      {"administrator", true, 0, kAdminTabs},
      {"administrator asking for Advance", true, 4, kAdminTabs},
      {"user", false, 0, kUserTabs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeMachine(c.admin ? frame_testing::StreetScenario() : UserScenario());
    StartProgram();
    OpenSheet(c.start_page);
    ASSERT_NE(SheetWindow(), nullptr);
    EXPECT_EQ(Ui().Text(SheetWindow()), kSheetCaption);
    EXPECT_EQ(::GetWindow(SheetWindow(), GW_OWNER), MainFrame->GetSafeHwnd());
    EXPECT_EQ(TabLabels(), c.tabs);
    EXPECT_EQ(ActiveTab(), "Site Survey");
    // OK stands where Apply does, Help is shown; Cancel and Apply are not.
    HWND ok = ::GetDlgItem(SheetWindow(), IDOK);
    EXPECT_TRUE(Ui().Visible(ok) && Ui().Enabled(ok));
    EXPECT_TRUE(Ui().Visible(::GetDlgItem(SheetWindow(), IDHELP)));
    EXPECT_FALSE(Ui().Visible(::GetDlgItem(SheetWindow(), IDCANCEL)));
    EXPECT_FALSE(Ui().Visible(::GetDlgItem(SheetWindow(), ID_APPLY_NOW)));
    RECT okRect = Ui().ScreenRect(ok), applyRect = Ui().ScreenRect(::GetDlgItem(SheetWindow(), ID_APPLY_NOW));
    EXPECT_EQ(okRect.left, applyRect.left);
    EXPECT_EQ(okRect.top, applyRect.top);
    EXPECT_EQ(okRect.right, applyRect.right);
    driver_.reset();
  }
}

// A user who is not an administrator loses the site survey's hold on every tick while the program
// manages the adapter (not while Zero Configuration does, nor ever an administrator), and never sees the
// Profile tab.
TEST_F(TabbedSheetTest, HoldsClearedForUsersOnly) {
  const struct {
    const char* name;
    std::string scenario;
    int wzcMode;
    bool kept;
    const std::vector<std::string>& tabs;
  } cases[] = {{"user", UserScenario(), WZC_MODE_OWN, false, kUserTabs},
               {"user while Zero Configuration manages", ManagedUserScenario(), WZC_MODE_MANAGED, true, kUserTabs},
               {"administrator", frame_testing::StreetScenario(), WZC_MODE_OWN, true, kAdminTabs}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeMachine(c.scenario);
    StartProgram();
    while (Ui().MessageBox().has_value()) Ui().AnswerBox(IDOK);  // "You are in Zero Configuration mode!"
    ASSERT_EQ(WzcMode, c.wzcMode);
    OpenSheet();
    EXPECT_EQ(TabLabels(), c.tabs);
    Ui().RunOnProgram([] {
      MainFrame->m_pPropSheet->m_SiteSurvPage.m_bKeepSsid = TRUE;
      MainFrame->m_pPropSheet->m_SiteSurvPage.m_bKeepBssid = TRUE;
    });
    Ui().Advance(2000);
    EXPECT_EQ(Sheet()->m_SiteSurvPage.m_bKeepSsid, c.kept ? TRUE : FALSE);
    EXPECT_EQ(Sheet()->m_SiteSurvPage.m_bKeepBssid, c.kept ? TRUE : FALSE);
    EXPECT_EQ(TabLabels(), c.tabs);
    driver_.reset();
  }
}

// Zero Configuration takes the adapter while Statistics shows: the Profile tab goes on the next tick;
// given back, the Profile tab comes back last and Statistics stays the tab shown.
TEST_F(TabbedSheetTest, ProfileTabFollowsZeroConfiguration) {
  MakeMachine(frame_testing::StreetScenario());
  StartProgram();
  OpenSheet();
  ShowTab("Statistics");
  ChooseTrayItem(ID_USE_ZERO_CONFIG);
  Ui().Advance(2000);
  EXPECT_EQ(TabLabels(), kUserTabs);
  EXPECT_EQ(ActiveTab(), "Statistics");
  ChooseTrayItem(ID_USE_OWN_UTILITY);
  Ui().Advance(2000);
  EXPECT_EQ(TabLabels(),
            (std::vector<std::string>{"Link Status", "Site Survey", "Statistics", "Advance", "About", "Profile"}));
  EXPECT_EQ(ActiveTab(), "Statistics");
  EXPECT_NE(Sheet()->m_ProfilePage.GetSafeHwnd(), nullptr) << "the Profile page was made on its way back";
  Ui().Advance(2000);
  EXPECT_EQ(TabLabels().back(), "Profile") << "added once";
}

// With the register page added as a seventh tab, the Profile tab is still judged by whether it is there.
TEST_F(TabbedSheetTest, RegisterTabKeepsProfileUpkeep) {
  MakeMachine(frame_testing::StreetScenario());
  StartProgram();
  OpenSheet();
  Ui().RunOnProgram([] { MainFrame->m_pPropSheet->AddPage(&MainFrame->m_pPropSheet->m_RegSetPage); });
  std::vector<std::string> withRegister = kAdminTabs;
  withRegister.push_back("Setting Register");
  EXPECT_EQ(TabLabels(), withRegister);
  Ui().Advance(2000);
  EXPECT_EQ(TabLabels(), withRegister);
  EXPECT_EQ(ActiveTab(), "Site Survey");
  ChooseTrayItem(ID_USE_ZERO_CONFIG);
  Ui().Advance(2000);
  withRegister.erase(withRegister.begin());
  EXPECT_EQ(TabLabels(), withRegister);
}

TEST_F(TabbedSheetTest, ClosedWindowStaysUntilExit) {
  enum How { kOkClick, kOkKey, kEscape, kAltF4, kCloseBox };
  for (How how : {kOkClick, kOkKey, kEscape, kAltF4, kCloseBox}) {
    SCOPED_TRACE(how);
    MakeMachine(frame_testing::StreetScenario());
    StartProgram();
    auto deleted = OpenWatchedSheet();
    HWND sheet = SheetWindow();
    if (how == kOkClick) {
      Ui().Click(::GetDlgItem(sheet, IDOK));
    } else if (how == kOkKey) {
      Ui().Key(VK_RETURN);
    } else if (how == kEscape) {
      Ui().Key(VK_ESCAPE);
    } else if (how == kAltF4) {
      Ui().Key(VK_F4, zx::present::kAlt);
    } else {
      Ui().RunOnProgram([sheet] { ::SendMessageA(sheet, WM_CLOSE, 0, 0); });
    }
    EXPECT_FALSE(::IsWindow(sheet));
    EXPECT_EQ(Sheet()->Result(), IDCANCEL);
    Ui().Advance(6000);  // ticks leave the closed sheet alone
    EXPECT_FALSE(*deleted);
    ChooseTrayItem(ID_EXIT);
    EXPECT_FALSE(Ui().Running());
    EXPECT_TRUE(*deleted);
    driver_.reset();
  }
}

// A window closed with OK is deleted when the adapter goes, and the ticks after leave the engine alone.
TEST_F(TabbedSheetTest, ClosedWindowDeletedOnAdapterLoss) {
  MakeMachine(frame_testing::StreetScenario());
  StartProgram();
  auto deleted = OpenWatchedSheet();
  Ui().Click(::GetDlgItem(SheetWindow(), IDOK));
  ASSERT_EQ(SheetWindow(), nullptr);
  world::Unplug(World(), "card");
  for (int i = 0; i < 3 && !*deleted; ++i) Ui().Advance(2000);
  EXPECT_TRUE(*deleted);
  EXPECT_EQ(Sheet(), nullptr);
  world::Replug(World(), "card");
  Ui().Advance(6000);
  EXPECT_TRUE(Ui().Running());
  EXPECT_EQ(Sheet(), nullptr);
}

// The engine closes the window while the Advance page's channel notice is up: the notice ends, the page
// returns from it, and the sheet is deleted once it has (at the next tick, or as the program ends).
TEST_F(TabbedSheetTest, EngineClosesOverOpenNotice) {
  enum How { kAdapterLost, kExit };
  for (How how : {kAdapterLost, kExit}) {
    SCOPED_TRACE(how == kExit ? "exit" : "adapter lost");
    MakeMachine(frame_testing::StreetScenario());
    StartProgram();
    auto deleted = OpenWatchedSheet();
    ShowTab("Advance");
    PickComboRow(Sheet()->m_AdvancePage, IDC_ADVANCE_WIRELESS_MODE, 1);
    auto notice = Ui().MessageBox();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->text, "Automatically set channel according to wireless mode.");
    if (how == kExit) {
      ChooseTrayItem(ID_EXIT);
      EXPECT_FALSE(Ui().Running());
    } else {
      world::Unplug(World(), "card");
      Ui().Advance(2000);
      EXPECT_FALSE(Ui().MessageBox().has_value());
      EXPECT_EQ(SheetWindow(), nullptr);
      Ui().Advance(2000);
      EXPECT_EQ(Sheet(), nullptr);
    }
    EXPECT_TRUE(*deleted);
    driver_.reset();
  }
}

TEST_F(TabbedSheetTest, SmallIconFollowsTray) {
  MakeMachine(frame_testing::StreetScenario());
  StartProgram();
  OpenSheet();
  EXPECT_EQ(Sheet()->GetIcon(FALSE), AfxGetApp()->LoadIcon(IDI_PROP_SHEET));
  Ui().Advance(2000);
  auto tray = Tray();
  ASSERT_TRUE(tray.has_value());
  EXPECT_EQ(Sheet()->GetIcon(FALSE), tray->icon);
  EXPECT_EQ(Sheet()->GetIcon(TRUE), AfxGetApp()->LoadIcon(IDI_PROP_SHEET));
  world::SetPowered(World(), "street", false);
  Ui().Advance(4000);
  tray = Tray();
  EXPECT_EQ(tray->icon_id, IDI_SIGNAL_NONE);
  EXPECT_EQ(Sheet()->GetIcon(FALSE), tray->icon);
}

// The disconnected rescan of every 30th tick is left out while both the monitor window (opened at the
// start) and the sheet are open, and comes back once the sheet is closed.
TEST_F(TabbedSheetTest, RescanSkippedWhileBothOpen) {
  MakeMachine(frame_testing::StreetScenario());
  world::SetPowered(World(), "street", false);
  StartProgram();
  ASSERT_NE(MainFrame->m_pMonitorDlg, nullptr);
  ASSERT_TRUE(::IsWindow(MainFrame->m_pMonitorDlg->GetSafeHwnd()));
  OpenSheet();
  // The site survey views' watches ask for scans of their own; stopped, only the poll's are counted.
  Ui().RunOnProgram([] {
    GlobalSiteSurveyDlg.KillTimer(SURVEY_TIMER_ID);
    MainFrame->m_pPropSheet->m_SiteSurvPage.KillTimer(SURVEY_PAGE_TIMER_ID);
  });
  size_t from = LogSize();
  Ui().Advance(35 * 2000);
  EXPECT_EQ(Count("S", "OID_802_11_BSSID_LIST_SCAN", from), 0u);
  Ui().Click(::GetDlgItem(SheetWindow(), IDOK));
  from = LogSize();
  Ui().Advance(35 * 2000);
  EXPECT_GE(Count("S", "OID_802_11_BSSID_LIST_SCAN", from), 1u);
}

}  // namespace
}  // namespace tabbed_testing
