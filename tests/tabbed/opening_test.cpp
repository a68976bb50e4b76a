// The tabbed window as a person opens it: the command-line switch of a first start, and the request a
// second start passes to the running program (here posted as it arrives), which opens the window or
// brings it to the front.
#include "ConfigApp.h"
#include "sheet_fixture.h"

namespace tabbed_testing {
namespace {

class OpeningTest : public SheetTest {
 protected:
  void StartWith(const std::string& arguments) {
    command_line_ = arguments;
    MakeMachine(frame_testing::StreetScenario());
  }
  // The request as the running program's main frame receives it.
  void Request() {
    Ui().RunOnProgram([] { MainFrame->PostMessage(WM_COMMAND, MAKEWPARAM(ID_OPEN_TABBED_WINDOW, 0), 0); });
  }
  bool SheetShown() { return SheetWindow() != nullptr && ::IsWindowVisible(SheetWindow()); }
};

TEST(TabbedSwitchTest, WordsOfTheCommandLine) {
  const struct {
    const char* line;
    BOOL asks;
  } cases[] = {{"/config", TRUE},   {"-config", TRUE},   {"/CONFIG", TRUE},       {"-Config", TRUE},
               {"x  /config", TRUE}, {"\t-config\t", TRUE}, {"\"/config\"", TRUE},  {"", FALSE},
               {"/configure", FALSE}, {"config", FALSE},  {"/conf ig", FALSE},     {"x/config", FALSE}};
  for (const auto& c : cases) EXPECT_EQ(AsksForTabbedWindow(c.line), c.asks) << '"' << c.line << '"';
  EXPECT_FALSE(AsksForTabbedWindow(nullptr));
}

// A first start with the switch runs the whole start (the monitor window is up) and then opens the
// sheet: its own caption, owned by the main frame, on the Site Survey tab.
TEST_F(OpeningTest, SwitchOpensTheSheetAfterTheStart) {
  StartWith("-CONFIG");
  StartProgram();
  ASSERT_TRUE(SheetShown());
  EXPECT_EQ(Ui().Text(SheetWindow()), "Marvono Wireless LAN Configuration");
  EXPECT_EQ(::GetWindow(SheetWindow(), GW_OWNER), MainFrame->m_hWnd);
  EXPECT_EQ(ActiveTab(), "Site Survey");
  EXPECT_TRUE(::IsWindowVisible(MainFrame->m_pMonitorDlg->GetSafeHwnd()));
  EXPECT_EQ(Ui().FindWindow("Configuration Utility - Zx3100"), nullptr);
}

// Without the switch nothing opens it; the request opens it, a second one brings the same window to
// the front, and after OK the next request opens a new one.
TEST_F(OpeningTest, RequestOpensOrRaisesTheSheet) {
  StartWith("");
  StartProgram();
  Ui().Advance(2000);
  EXPECT_EQ(Sheet(), nullptr);
  Request();
  ASSERT_TRUE(SheetShown());
  CZePropSheet* first = Sheet();
  ShowTab("Statistics");
  Request();
  EXPECT_EQ(Sheet(), first);
  EXPECT_EQ(ActiveTab(), "Statistics") << "the open window stays as it is";
  EXPECT_EQ(::GetForegroundWindow(), SheetWindow());

  Ui().ClickControl(SheetWindow(), IDOK);
  EXPECT_EQ(SheetWindow(), nullptr);
  Request();
  ASSERT_TRUE(SheetShown());
  EXPECT_EQ(ActiveTab(), "Site Survey");
  Ui().Advance(4000);  // the poll reaches the new window
  EXPECT_TRUE(SheetShown());
}

// Without an adapter the switch gets the program's usual notice and no window.
TEST_F(OpeningTest, NoAdapterNoSheet) {
  StartWith("/config");
  sim::adapter::world::Unplug(World(), "card");
  StartProgram();
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "NIC or driver not ready");
  Ui().AnswerBox(IDOK);
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_TRUE(Ui().Running());
}

}  // namespace
}  // namespace tabbed_testing
