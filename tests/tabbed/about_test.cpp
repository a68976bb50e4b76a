// The About page with TAVELIX running: the utility's rows from its own version block, the adapter's
// EEPROM version and MAC address, the driver file for each Windows family, the IP values refreshed each
// time the page comes up, and the web button.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <regex>

#include "AdapterInfoText.h"
#include "sheet_fixture.h"
#include "win32/paths.h"

namespace tabbed_testing {
namespace {

namespace world = sim::adapter::world;
using sim::adapter::FaultRule;

class AboutTest : public SheetTest {
 protected:
  std::string Shown(int id) { return Text(Sheet()->m_AboutPage, id); }
  // The program's own file in the machine's program folder, last changed at `when` (UTC).
  static void PlaceProgramFile(const char* when) {
    CString path = ProgramFilePath();
    auto host = zx::paths::ToHost(std::string(path));
    ASSERT_TRUE(host.has_value()) << path;
    std::filesystem::create_directories(host->parent_path());
    std::ofstream(*host) << "MZ";
    std::tm tm{};
    std::istringstream(when) >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    auto since_epoch = std::chrono::seconds(timegm(&tm));
    std::filesystem::last_write_time(
        *host, std::filesystem::file_time_type::clock::from_sys(std::chrono::sys_time<std::chrono::seconds>(since_epoch)));
  }
  std::string ShellLog() const {
    std::ifstream in(root_ / "log" / "shell.log");
    std::string text, line;
    while (std::getline(in, line)) text += line + "\n";
    return text;
  }
};

TEST_F(AboutTest, UtilityAndAdapterRows) {
  MakeMachine(frame_testing::StreetScenario("eeprom_version = 3.7\n"));
  PlaceProgramFile("2026-03-04 12:00:00");
  StartProgram();
  OpenSheet();
  ShowTab("About");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_UTILITY_VERSION), "2.1.0.3");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_COPYRIGHT), "Copyright (C) Marvono");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_UTILITY_DATE), "03-04-2026");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_EEPROM_VALUE), "3.7");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_MAC), "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_UTILITY_VERSION_LABEL), "ZeConfig Version :");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_GATEWAY_LABEL), "Default Gateway :");
  EXPECT_EQ(Ui().Text(::GetDlgItem(Sheet()->m_AboutPage.GetSafeHwnd(), IDC_ABOUTPAGE_WEB_SITE)),
            "http://www.marvono.example/");
}

TEST_F(AboutTest, FailedQueriesLeaveRowsEmpty) {
  StartConnected();
  world::FailNext(World(), "card", OID_PRIV_EEPROM_VERSION, FaultRule::kQuery, 1);
  world::FailNext(World(), "card", OID_802_3_CURRENT_ADDRESS, FaultRule::kQuery, 1);
  OpenSheet();
  ShowTab("About");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_EEPROM_VALUE), "");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_MAC), "00-00-00-00-00-00");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_IP), "") << "no interface has the zero address";
}

TEST_F(AboutTest, DriverFileByWindowsFamily) {
  struct Case {
    int os_code;
    const char* file;  // after the system directory; nullptr: none
  } cases[] = {{OS_CODE_NT_LATER, "\\drivers\\zx3100.sys"}, {OS_CODE_WINXP, "\\drivers\\zx3100.sys"},
               {OS_CODE_WIN2000, "\\drivers\\zx3100.sys"},  {OS_CODE_NT4, "\\zx31009x.sys"},
               {OS_CODE_WIN98SE, "\\zx31009x.sys"},         {OS_CODE_WIN98, "\\zx31009x.sys"},
               {OS_CODE_WIN95, nullptr},                     {OS_CODE_UNKNOWN, nullptr}};
  MakeMachine(frame_testing::StreetScenario());
  char folder[MAX_PATH + 1] = "";
  ASSERT_GT(GetSystemDirectoryA(folder, sizeof(folder)), 0u);
  for (const Case& c : cases)
    EXPECT_EQ(std::string(DriverFilePath(c.os_code)), c.file ? std::string(folder) + c.file : std::string()) << c.os_code;
}

// Where no driver file is known the driver rows stay empty, not the utility's own.
TEST_F(AboutTest, UnknownWindowsLeavesDriverRowsEmpty) {
  MakeMachine(frame_testing::StreetScenario());
  StartProgram();
  Ui().RunOnProgram([] { OsCode = OS_CODE_WIN95; });
  OpenSheet();
  ShowTab("About");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_DRIVER_VERSION), "");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_DRIVER_DATE), "");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_UTILITY_VERSION), "2.1.0.3");
}

// The IP values of a connected adapter still waiting for its DHCP answer are empty, and filled when the
// page comes up again once the answer has come.
TEST_F(AboutTest, IpFilledAfterLateDhcp) {
  StartConnectedOn(frame_testing::Replace(frame_testing::StreetScenario(), "[network.homenet]\n",
                                          "[network.homenet]\ndelay_ms = 30000\n"));
  OpenSheet();
  ShowTab("About");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_IP), "");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_MASK), "");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_GATEWAY), "");
  Ui().Advance(32000);
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_IP), "") << "refreshed only when the page comes up";
  ShowTab("Link Status");
  ShowTab("About");
  EXPECT_TRUE(std::regex_match(Shown(IDC_ABOUTPAGE_IP), std::regex("192\\.168\\.1\\.[0-9]+"))) << Shown(IDC_ABOUTPAGE_IP);
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_MASK), "255.255.255.0");
  EXPECT_EQ(Shown(IDC_ABOUTPAGE_GATEWAY), "192.168.1.1");
}

TEST_F(AboutTest, WebButtonOpensAddress) {
  StartConnected();
  OpenSheet();
  ShowTab("About");
  Ui().ClickControl(Sheet()->m_AboutPage.GetSafeHwnd(), IDC_ABOUTPAGE_WEB_SITE);
  std::string log = ShellLog();
  EXPECT_NE(log.find("verb=\"open\" file=\"http://www.marvono.example/\" params=(null) dir=(null) show=1"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace tabbed_testing
