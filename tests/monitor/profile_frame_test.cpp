// The profile frame of TAVELIX's monitor window: the list with its active profile first, the watch's icons, Delete with and without the active profile, Connect (the
// focused profile, or the one the site survey saved) and the hidden-SSID prompt.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ConnectionWatch.h"
#include "HiddenSsidDlg.h"
#include "MonitorDlg.h"
#include "ProfileDlg.h"
#include "ProfileWizardDlg.h"
#include "SkinSiteSurveyDlg.h"
#include "WizardState.h"
#include "engine_machine_rig.h"
#include "main_frame_fixture.h"
#include "sim/adapter/world.h"
#include "win32/registry.h"

namespace frame_testing {
namespace {

namespace world = sim::adapter::world;

const char kDriverKey[] =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001";
const std::string kStation = std::string(kDriverKey) + "\\Profile\\Station";

using Values = std::vector<std::pair<std::string, std::string>>;

Values OpenProfile(const std::string& ssid, const std::string& type = "1") {
  return {{"SSID", ssid}, {"Channel", "1"},  {"NetworkType", type}, {"AuthenType", "0"},
          {"Encryption", "1"}, {"IPSetting", "0"}, {"DHCPStatus", "1"}};
}

// A text value as stored ("<none>" when missing), below HKEY_LOCAL_MACHINE.
std::string Text(const std::string& key, const std::string& name) { return engine_testing::StoredText(key, name); }

class ProfileFrameTest : public MainFrameTest {
 protected:
  void TearDown() override {
    ProfileWizardMode = 0;
    MainFrameTest::TearDown();
  }

  // TAVELIX on the street machine with these profiles (and "CurProfile"), connected, with the profile
  // frame shown.
  void Open(const std::vector<std::pair<std::string, Values>>& profiles, const std::string& current,
            const std::string& scenario_tail = "") {
    MakeMachine(StreetScenario() + scenario_tail);
    zx::registry::Batch batch;
    for (const auto& [name, values] : profiles)
      for (const auto& [value, text] : values) batch.SetText(kStation + "\\" + name, value, text);
    if (!current.empty()) batch.SetText(kDriverKey, "CurProfile", current);
    batch.Commit();
    StartProgram();
    Ui().Advance(6000);
    Ui().RunOnProgram([] { GlobalMonitorDlg.SwitchFrame(MONITOR_FRAME_PROFILE); });
  }
  // Connect on a row, as a user double-clicks it.
  void Activate(int row) { Ui().DoubleClickListRow(List(), row); }

  HWND Frame() const { return GlobalProfileDlg.GetSafeHwnd(); }
  HWND List() { return Ui().Control(Frame(), IDC_PROFILE_LIST); }
  std::vector<zx::ui::test::ListRowInfo> Rows() { return Ui().ListRows(List()); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& row : Rows()) names.push_back(row.texts[0]);
    return names;
  }
  int Image(size_t row) {
    auto rows = Rows();
    return row < rows.size() ? rows[row].image : -2;
  }
};

// The active profile first whatever its place, every other in the registry's order (a 40-character name
// among them), a key lacking values with empty texts, and the focused profile's details.
TEST_F(ProfileFrameTest, ListsProfiles) {
  const std::string longName(40, 'p');
  Open({{"home", OpenProfile("street-free")},
        {longName, OpenProfile("far")},
        {"bare", {{"NetworkType", "0"}}},
        {"lab", {{"SSID", "lab"}, {"Channel", "3"}, {"NetworkType", "0"}, {"AuthenType", "1"}, {"Encryption", "0"},
                 {"IPSetting", "1"}, {"DHCPStatus", "0"}, {"IPAddress", "10.0.0.2"}, {"DNS1", "10.0.0.53"}}}},
       "lab");
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].texts, (std::vector<std::string>{"lab", "lab", "3", "Shared ", "WEP", "Ad hoc", "Off", "On",
                                                     "10.0.0.2", "", "", "10.0.0.53", ""}));
  EXPECT_TRUE(rows[0].focused && rows[0].selected);
  std::vector<std::string> rest = {rows[1].texts[0], rows[2].texts[0], rows[3].texts[0]};
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"bare", "home", longName}));
  for (const auto& row : rows) {
    if (row.texts[0] != "bare") continue;
    EXPECT_EQ(row.image, 1) << "an ad hoc station, locked for an encryption that is not \"None\"";
    EXPECT_EQ(row.texts, (std::vector<std::string>{"bare", "", "1", "", "", "Ad hoc", "Off", "Off", "", "", "", "", ""}));
  }
  auto columns = Ui().ListColumns(List());
  ASSERT_EQ(columns.size(), 13u);
  EXPECT_EQ(columns[0], (zx::ui::test::ListColumnInfo{"Profile Name", 94}));
  EXPECT_EQ(columns[1], (zx::ui::test::ListColumnInfo{"SSID", 94}));
  EXPECT_EQ(columns[12], (zx::ui::test::ListColumnInfo{"DNS2", 0}));
  // Details of the focused row, then of another one.
  const int fields[] = {IDC_PROFILE_TYPE, IDC_PROFILE_CHANNEL, IDC_PROFILE_ENCRYPTION, IDC_PROFILE_IP_SETTING,
                        IDC_PROFILE_IP_ADDRESS, IDC_PROFILE_SUBNET_MASK, IDC_PROFILE_GATEWAY, IDC_PROFILE_DNS};
  auto details = [&] {
    std::vector<std::string> texts;
    for (int id : fields) texts.push_back(Ui().Text(Ui().Control(Frame(), id)));
    return texts;
  };
  EXPECT_EQ(details(), (std::vector<std::string>{"Ad hoc", "3", "WEP", "On", "10.0.0.2", "", "", "10.0.0.53"}));
  const auto names = Names();
  const int home = static_cast<int>(std::find(names.begin(), names.end(), "home") - names.begin());
  Ui().ChooseListRow(List(), home);
  EXPECT_EQ(details(), (std::vector<std::string>{"Infrastructure", "Auto", "None", "Off", "", "", "", ""}));
  // The dialog keys leave the frame up.
  Ui().Key(VK_RETURN);
  Ui().Key(VK_ESCAPE);
  EXPECT_TRUE(Ui().Visible(Frame()));
}

TEST_F(ProfileFrameTest, NoProfilesDisablesTheButtons) {
  Open({}, "");
  EXPECT_TRUE(Rows().empty());
  for (int id : {IDC_PROFILE_DELETE, IDC_PROFILE_EDIT, IDC_PROFILE_CONNECT})
    EXPECT_FALSE(Ui().Enabled(Ui().Control(Frame(), id))) << id;
  EXPECT_TRUE(Ui().Enabled(Ui().Control(Frame(), IDC_PROFILE_NEW)));
}

// Once a profile is activated, the watch's icon on its row within 2000 ms: connected (8) only while the
// adapter is on the profile's network (an unanswered media query, which the poll takes for a lost
// adapter, is the engine tests' case). Showing the frame again looks first.
TEST_F(ProfileFrameTest, WatchIcons) {
  enum Link { kOnIt, kLost };
  struct Case {
    const char* name;
    const char* ssid;
    Link link;
    int icon;
  } cases[] = {
      {"on its SSID", "street-free", kOnIt, 8},
      {"on another SSID", "cafe", kOnIt, 6},
      {"any SSID", "", kOnIt, 8},
      {"link lost", "street-free", kLost, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open({{"mine", OpenProfile("street-free")}, {"other", OpenProfile("x")}}, "mine");
    zx::registry::Batch().SetText(kStation + "\\mine", "SSID", c.ssid).Commit();
    ASSERT_EQ(Names(), (std::vector<std::string>{"mine", "other"}));
    Activate(0);
    Ui().Advance(6000);
    ASSERT_EQ(Names(), (std::vector<std::string>{"mine", "other"}));
    EXPECT_EQ(Image(1), 6);
    if (c.link == kLost) world::SetPowered(World(), "street", false);
    Ui().Advance(c.link == kLost ? 10000 : 2000);
    EXPECT_EQ(Image(0), c.icon);
    EXPECT_EQ(Image(1), 6);
    // Hidden and shown again, the icon stays what the link is.
    Ui().RunOnProgram([] { GlobalMonitorDlg.SwitchFrame(MONITOR_FRAME_SITE_SURVEY); });
    Ui().RunOnProgram([] { GlobalMonitorDlg.SwitchFrame(MONITOR_FRAME_PROFILE); });
    EXPECT_EQ(Image(0), c.icon);
    driver_.reset();
  }
}

// A media-state query the driver does not answer counts as not connected for that tick of the watch.
TEST_F(ProfileFrameTest, UnansweredMediaQueryShowsNotConnected) {
  Open({{"mine", OpenProfile("street-free")}}, "mine");
  Activate(0);
  Ui().Advance(6000);
  ASSERT_EQ(Image(0), 8);
  Ui().RunOnProgram([this] {
    world::FailNext(World(), "card", OID_GEN_MEDIA_CONNECT_STATUS, sim::adapter::FaultRule::kQuery, 1);
    GlobalProfileDlg.SendMessage(WM_TIMER, PROFILE_WATCH_TIMER_ID);
  });
  EXPECT_EQ(Image(0), 6);
  Ui().RunOnProgram([] { GlobalProfileDlg.SendMessage(WM_TIMER, PROFILE_WATCH_TIMER_ID); });
  EXPECT_EQ(Image(0), 8) << "answered again, connected again";
}

TEST_F(ProfileFrameTest, MarkDisconnectedStopsTheWatch) {
  Open({{"mine", OpenProfile("street-free")}}, "mine");
  Activate(0);
  Ui().Advance(6000);
  ASSERT_EQ(Image(0), 8);
  Ui().RunOnProgram([] { GlobalProfileDlg.MarkDisconnected(); });
  EXPECT_EQ(Image(0), 6);
  Ui().Advance(6000);
  EXPECT_EQ(Image(0), 6) << "the watch stopped";
}

// Delete: another row goes without a question; the active one asks, Cancel keeps it, OK restores the
// defaults (values "Default" lacks stay), stops the watch and leaves no "CurProfile" naming it.
TEST_F(ProfileFrameTest, Delete) {
  Open({{"mine", OpenProfile("street-free")}, {"other", OpenProfile("x")}}, "mine");
  zx::registry::Batch()
      .SetText(std::string(kDriverKey) + "\\Default", "SSID", "default-net")
      .SetText(kDriverKey, "WPAPSK", "kept-secret")
      .Commit();
  ASSERT_EQ(Names(), (std::vector<std::string>{"mine", "other"}));
  Activate(0);

  Ui().ChooseListRow(List(), 1);
  Ui().ClickControl(Frame(), IDC_PROFILE_DELETE);
  EXPECT_FALSE(Ui().MessageBox().has_value());
  EXPECT_EQ(Names(), (std::vector<std::string>{"mine"}));
  EXPECT_EQ(Text(kStation + "\\other", "SSID"), "<none>");

  Ui().ChooseListRow(List(), 0);
  Ui().ClickControl(Frame(), IDC_PROFILE_DELETE);
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "The profile to delete is currently in use.");
  EXPECT_EQ(box->flags & (MB_TYPEMASK | MB_ICONMASK), UINT(MB_OKCANCEL | MB_ICONQUESTION));
  Ui().AnswerBox(IDCANCEL);
  EXPECT_EQ(Names(), (std::vector<std::string>{"mine"}));
  EXPECT_EQ(Text(kDriverKey, "SSID"), "street-free");

  Ui().ClickControl(Frame(), IDC_PROFILE_DELETE);
  Ui().AnswerBox(IDOK);
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(Text(kStation + "\\mine", "SSID"), "<none>");
  EXPECT_EQ(Text(kDriverKey, "SSID"), "default-net");
  EXPECT_EQ(Text(kDriverKey, "WPAPSK"), "kept-secret");
  EXPECT_EQ(Text(kDriverKey, "CurProfile"), "<none>");
  EXPECT_TRUE(GlobalProfileDlg.m_strCurProfile.IsEmpty());
  for (int id : {IDC_PROFILE_DELETE, IDC_PROFILE_EDIT, IDC_PROFILE_CONNECT})
    EXPECT_FALSE(Ui().Enabled(Ui().Control(Frame(), id))) << id;

  // A new profile of the deleted one's name is not taken for the active one, even with the watch running
  // (as it does while the site survey keeps an SSID) and the adapter still on its network.
  zx::registry::Batch again;
  for (const auto& [value, text] : OpenProfile("street-free")) again.SetText(kStation + "\\mine", value, text);
  again.Commit();
  Ui().RunOnProgram([] { GlobalProfileDlg.LoadProfiles(); });
  for (int i = 0; i < 20 && World().Snapshot("card").bss_ssid != "street-free"; ++i) Ui().Advance(1000);
  ASSERT_EQ(World().Snapshot("card").bss_ssid, "street-free");
  Ui().RunOnProgram([] { GlobalProfileDlg.SetTimer(PROFILE_WATCH_TIMER_ID, PROFILE_WATCH_TIMER_MS, nullptr); });
  Ui().Advance(4000);
  EXPECT_EQ(Image(0), 6);
}

TEST_F(ProfileFrameTest, NoFocusedRow) {
  Open({{"mine", OpenProfile("street-free")}}, "mine");
  Ui().RunOnProgram([] { GlobalProfileDlg.m_ProfileList.SetItemState(0, 0, LVIS_FOCUSED | LVIS_SELECTED); });
  for (int id : {IDC_PROFILE_DELETE, IDC_PROFILE_CONNECT}) {
    Ui().ClickControl(Frame(), id);
    auto box = Ui().MessageBox();
    ASSERT_TRUE(box.has_value()) << id;
    EXPECT_EQ(box->text, "No selected item");
    Ui().AnswerBox(IDOK);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"mine"}));
}

// Connect copies the focused profile into the driver key (a value of 300 bytes whole), names it, ends
// the site survey's keeping, starts the watch, and the adapter joins the profile's network.
TEST_F(ProfileFrameTest, ConnectActivatesTheFocusedProfile) {
  const std::string longValue(300, 'q');
  Values lab = OpenProfile("lab", "0");
  lab.push_back({"LeapUserName", longValue});
  Open({{"mine", OpenProfile("street-free")}, {"lab", lab}}, "mine");
  CConnectionWatch& surveyWatch = GlobalSiteSurveyDlg.m_Watch;
  Ui().RunOnProgram([&] { surveyWatch.KeepSsid("street-free", 11); });
  ASSERT_EQ(Names(), (std::vector<std::string>{"mine", "lab"}));
  Ui().DoubleClickListRow(List(), 1);
  EXPECT_EQ(Text(kDriverKey, "CurProfile"), "lab");
  EXPECT_EQ(Text(kDriverKey, "SSID"), "lab");
  EXPECT_EQ(Text(kDriverKey, "NetworkType"), "0");
  EXPECT_EQ(Text(kDriverKey, "LeapUserName"), longValue);
  EXPECT_EQ(surveyWatch.m_bKeepSsid, 0);
  EXPECT_EQ(surveyWatch.m_bKeepBssid, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"lab", "mine"}));
  Ui().Advance(6000);
  auto link = World().Snapshot("card");
  EXPECT_EQ(link.bss_ssid, "lab");
  EXPECT_EQ(Image(0), 2) << "ad hoc, open, connected";
}

// At the end of the site survey's Security path the profile saved under the survey's SSID (typed for
// a hidden network) is activated, with no row focused.
TEST_F(ProfileFrameTest, ConnectInSurveyMode) {
  Open({{"mine", OpenProfile("street-free")}, {"hidden-net", OpenProfile("hidden-net")}}, "mine");
  SurveyRowTexts row;
  row.SSID = "hidden-net";
  GlobalProfileWizardDlg.SetSurveyRow(row);
  ProfileWizardMode = 1;
  Ui().RunOnProgram([] {
    GlobalProfileDlg.m_ProfileList.SetItemState(0, 0, LVIS_FOCUSED | LVIS_SELECTED);
    GlobalProfileDlg.OnConnect();
  });
  EXPECT_FALSE(Ui().MessageBox().has_value());
  EXPECT_EQ(Text(kDriverKey, "CurProfile"), "hidden-net");
  EXPECT_EQ(Text(kDriverKey, "SSID"), "hidden-net");
  EXPECT_EQ(Names()[0], "hidden-net");
}

// ----- the hidden-SSID prompt -----

class HiddenSsidTest : public MainFrameTest {
 protected:
  void SetUp() override {
    MainFrameTest::SetUp();
    MakeMachine(StreetScenario());
    StartProgram();
    Ui().RunOnProgram([this] {
      CHiddenSsidDlg dialog;
      result_ = static_cast<int>(dialog.DoModal());
      ssid_ = static_cast<LPCSTR>(dialog.m_strSsid);
    });
    dialog_ = Ui().FindWindow(" ");
    ASSERT_NE(dialog_, nullptr);
  }
  HWND dialog_ = nullptr;
  std::optional<int> result_;
  std::string ssid_;
};

TEST_F(HiddenSsidTest, Texts) {
  EXPECT_EQ(Ui().Text(Ui().Control(dialog_, IDC_HIDDEN_SSID_PROMPT)), "Please enter SSID");
  EXPECT_EQ(Ui().Text(Ui().Control(dialog_, IDOK)), "OK");
  EXPECT_EQ(Ui().Text(Ui().Control(dialog_, IDCANCEL)), "Cancel");
  Ui().ClickControl(dialog_, IDCANCEL);
  EXPECT_EQ(result_, IDCANCEL);
}

// Empty is refused with the prompt's text, more than 32 bytes by the length check, and the prompt stays
// open for both; typing stops at 32 bytes, and OK gives what was typed.
TEST_F(HiddenSsidTest, RefusesEmptyAndTooLong) {
  const HWND edit = Ui().Control(dialog_, IDC_HIDDEN_SSID);
  struct Case {
    const char* text;
    const char* box;
  } refused[] = {{"", "Please enter SSID"}, {"123456789012345678901234567890123", "no more than 32"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.text);
    Ui().RunOnProgram([&] { ::SetWindowTextA(edit, c.text); });
    Ui().ClickControl(dialog_, IDOK);
    auto box = Ui().MessageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_NE(box->text.find(c.box), std::string::npos) << box->text;
    Ui().AnswerBox(IDOK);
    EXPECT_FALSE(result_.has_value());
  }
  Ui().RunOnProgram([&] { ::SetWindowTextA(edit, ""); });
  Ui().Click(edit);
  // Chinese is typed on a machine whose code page holds it (a 1252 one receives '?' for each).
  zx::machine::Settings::Update(zx::machine::Root() / zx::machine::kSettingsFile,
                                [](zx::machine::Settings& s) { s.Set("acp", "950"); });
  zx::machine::Reload();
  Ui().Type("網網網網網網網網網網abc");  // 33 bytes
  Ui().ClickControl(dialog_, IDOK);
  EXPECT_FALSE(Ui().MessageBox().has_value());
  EXPECT_EQ(result_, IDOK);
  EXPECT_EQ(ssid_, "網網網網網網網網網網ab");
}

}  // namespace
}  // namespace frame_testing
