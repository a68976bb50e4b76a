// A crowded radio environment: a machine with 1000 access points around it, whose scan list is far larger
// than the engine's first buffer. Both survey views list every network, and Connect on a row deep in
// the list joins that access point.
#include <string>

#include "survey_page_fixture.h"

namespace tabbed_testing {
namespace {

constexpr int kAccessPoints = 1000;

std::string Bssid(int i) {
  char text[18];
  std::snprintf(text, sizeof text, "00-11-22-33-%02X-%02X", (i >> 8) & 0xFF, i & 0xFF);
  return text;
}
std::string Ssid(int i) { return "crowd-" + std::to_string(i); }

// Open access points on every channel, all in range (no location: each at -60 dBm).
std::string CrowdedScenario() {
  std::string text = "[machine]\nos = xp\nadmin = yes\n\n[adapter.card]\nbus = pci\n\n[wzc]\nstate = absent\n";
  for (int i = 0; i < kAccessPoints; ++i) {
    text += "\n[ap.crowd" + std::to_string(i) + "]\nssid = \"" + Ssid(i) + "\"\nbssid = " + Bssid(i) +
            "\nchannel = " + std::to_string(1 + i % 11) + "\nsecurity = open\n";
  }
  return text;
}

using CrowdedSurveyTest = SurveyPageFixture;

TEST_F(CrowdedSurveyTest, EveryNetworkListedAndJoinable) {
  StartConnectedOn(CrowdedScenario());
  HWND frameList = Ui().Control(GlobalSiteSurveyDlg.GetSafeHwnd(), IDC_SURVEY_LIST);
  for (int i = 0; i < 10 && Ui().ListRows(frameList).size() < kAccessPoints; ++i) Ui().Advance(SURVEY_TIMER_MS);
  ASSERT_GT(BssidListBufferSize, static_cast<DWORD>(BSSID_LIST_BUFFER_SIZE)) << "the list outgrew the first buffer";
  auto frameRows = Ui().ListRows(frameList);
  ASSERT_EQ(frameRows.size(), static_cast<size_t>(kAccessPoints));
  EXPECT_EQ(frameRows[899].texts[SURVEY_COLUMN_SSID], Ssid(899));

  // The survey frame's Connect on the 900th row (an open network: the profile question answered No).
  Ui().ChooseListRow(frameList, 899);
  size_t from = LogSize();
  Ui().ClickControl(GlobalSiteSurveyDlg.GetSafeHwnd(), IDC_SURVEY_CONNECT);
  ASSERT_TRUE(Ui().MessageBox().has_value());
  Ui().AnswerBox(IDNO);
  EXPECT_EQ(Joined(from), "OID_802_11_BSSID");
  Ui().Advance(10000);
  EXPECT_EQ(World().Snapshot("card").bss_ssid, Ssid(899));

  // The tabbed window's page lists them all too; its Connect on another row far past the first buffer.
  OpenSheet();
  StopSkinnedWatch();
  for (int i = 0; i < 10 && Row(Bssid(kAccessPoints - 1), SURVEY_PAGE_COLUMN_BSSID) < 0; ++i) Ui().Advance(2000);
  auto pageRows = Ui().ListRows(List());
  ASSERT_EQ(pageRows.size(), static_cast<size_t>(kAccessPoints));
  EXPECT_EQ(pageRows[899].texts[SURVEY_PAGE_COLUMN_BSSID], Bssid(899));
  const int row = Row(Bssid(950), SURVEY_PAGE_COLUMN_BSSID);
  ASSERT_GE(row, 0);
  Ui().ChooseListRow(List(), row);
  from = LogSize();
  Ui().ClickControl(PageWindow(), IDC_SURVEYPAGE_CONNECT);
  EXPECT_EQ(Joined(from), "OID_802_11_BSSID");
  Ui().Advance(10000);
  EXPECT_EQ(World().Snapshot("card").bss_ssid, Ssid(950));
}

}  // namespace
}  // namespace tabbed_testing
