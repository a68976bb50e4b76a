// The Link Info frame: its combo box in step with the profile list, a profile chosen there activated
// (and one selected by code not), More... and Back, and the frame without its movie.
#include "link_info_fixture.h"

namespace frame_testing {
namespace {

const Profiles kThree = {{"home", IpProfile("street-free")}, {"lab", IpProfile("lab")}, {"cafe", IpProfile("cafe")}};

// The box holds the list's rows in the list's order, each with its row's icon, the active one first
// and selected; the tab shows the frame.
TEST_F(LinkInfoTest, TheBoxMirrorsTheProfileList) {
  Open(kThree, "lab");
  const auto items = Ui().ComboExItems(Combo());
  const auto rows = Ui().ListRows(ProfileList());
  ASSERT_EQ(items.size(), 3u);
  ASSERT_EQ(rows.size(), 3u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(items[i].text, rows[i].texts[0]) << i;
    EXPECT_EQ(items[i].image, 6) << "an open access point, not connected";
    EXPECT_EQ(items[i].selected_image, items[i].image);
    EXPECT_EQ(items[i].overlay, items[i].image);
  }
  EXPECT_EQ(items[0].text, "lab");
  EXPECT_EQ(Ui().ComboSelection(Combo()), 0);
  EXPECT_TRUE(Shown(GlobalLinkInfoDlg));
  RECT frame = Ui().ScreenRect(Frame());
  RECT monitor = Ui().ScreenRect(Monitor());
  EXPECT_EQ(frame.left - monitor.left, 179);
  EXPECT_EQ(frame.top - monitor.top, 82);

  Ui().RunOnProgram([] { GlobalMonitorDlg.SwitchFrame(MONITOR_FRAME_PROFILE); });
  EXPECT_FALSE(Shown(GlobalLinkInfoDlg));
  MoveMouseAway();
  Press(Centre(IDC_MONITOR_LINK_INFO));
  Release(Centre(IDC_MONITOR_LINK_INFO));
  EXPECT_TRUE(Shown(GlobalLinkInfoDlg));
  EXPECT_FALSE(Shown(GlobalProfileDlg));
}

// Chosen in the box, a profile is activated although the list has another row focused, and list and
// box come back with it first; a selection made by code activates nothing.
TEST_F(LinkInfoTest, ChoosingAProfileActivatesIt) {
  Open(kThree, "home");
  ASSERT_EQ(ListNames()[0], "home");
  Ui().RunOnProgram([] { GlobalProfileDlg.m_ProfileList.SetItemState(2, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED); });
  const std::string focused = ListNames()[2];
  const std::string chosen = focused == "lab" ? "cafe" : "lab";
  Choose(chosen);
  EXPECT_EQ(Active(), chosen);
  EXPECT_EQ(Text(DriverKeyPath, "SSID"), chosen);
  EXPECT_EQ(ListNames()[0], chosen);
  EXPECT_EQ(Ui().ComboItems(Combo())[0], chosen);
  EXPECT_EQ(Ui().ComboSelection(Combo()), 0);

  Ui().RunOnProgram([] { GlobalLinkInfoDlg.m_ProfileCombo.SetCurSel(2); });
  EXPECT_EQ(Active(), chosen);
  EXPECT_EQ(Ui().ComboSelection(Combo()), 2);
}

// More... makes the window once: Back hides it and the next More... shows the same one again.
TEST_F(LinkInfoTest, MoreAndBack) {
  Open(kThree, "home");
  Ui().ClickControl(Frame(), IDC_LINKINFO_MORE);
  CSignalStatusDlg& status = GlobalLinkInfoDlg.m_SignalStatusDlg;
  const HWND window = status.GetSafeHwnd();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(Ui().Visible(window));
  EXPECT_EQ(::GetWindow(window, GW_OWNER), Monitor());
  RECT r = Ui().ScreenRect(window);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right - r.left, r.bottom - r.top}),
            (std::vector<LONG>{177, 276, 400, 500}));
  Ui().ClickControl(window, IDC_STATUS_BACK);
  EXPECT_FALSE(Ui().Visible(window));
  Ui().ClickControl(Frame(), IDC_LINKINFO_MORE);
  EXPECT_EQ(status.GetSafeHwnd(), window);
  EXPECT_TRUE(Ui().Visible(window));
}

// Without the movie the start says so once, and the frame works on.
TEST_F(LinkInfoTest, WithoutTheMovie) {
  MakeMachine(StreetScenario());
  RemoveSkin();
  StartProgram();
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "Create Animation Error");
  EXPECT_EQ(box->caption, "TAVELIX");
  EXPECT_EQ(box->flags & MB_TYPEMASK, UINT(MB_OK));
  Ui().AnswerBox(IDOK);
  EXPECT_FALSE(Ui().MessageBox().has_value());
  EXPECT_EQ(GlobalLinkInfoDlg.m_hAnimation, nullptr);
  Ui().RunOnProgram([] { GlobalMonitorDlg.SwitchFrame(MONITOR_FRAME_LINK_INFO); });
  EXPECT_TRUE(Shown(GlobalLinkInfoDlg));
  Ui().ClickControl(Frame(), IDC_LINKINFO_MORE);
  EXPECT_TRUE(Shown(GlobalLinkInfoDlg.m_SignalStatusDlg));
}

}  // namespace
}  // namespace frame_testing
