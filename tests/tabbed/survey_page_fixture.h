// The Site Survey tab opened on TAVELIX running whole: the page and its list, its rows found by a
// column's text, and how a Connect went out to the adapter as the driver log shows it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "SiteSurvPage.h"
#include "SkinSiteSurveyDlg.h"
#include "sheet_fixture.h"

namespace tabbed_testing {

class SurveyPageFixture : public SheetTest {
 protected:
  // Connected to street-free on the scenario, the sheet open (the skinned survey's watch stopped when
  // asked), and the page's list showing that BSSID.
  void OpenShowing(const std::string& scenario, const std::string& bssid, bool stopSkinnedWatch = false) {
    StartConnectedOn(scenario);
    OpenSheet();
    if (stopSkinnedWatch) StopSkinnedWatch();
    for (int i = 0; i < 10 && Row(bssid, SURVEY_PAGE_COLUMN_BSSID) < 0; ++i) Ui().Advance(2000);
    ASSERT_GE(Row(bssid, SURVEY_PAGE_COLUMN_BSSID), 0) << "the page's list was not filled";
  }
  // The skinned site survey's watch stopped, so that only this page asks for scans and associations.
  void StopSkinnedWatch() {
    Ui().RunOnProgram([] { GlobalSiteSurveyDlg.KillTimer(SURVEY_TIMER_ID); });
  }

  CSiteSurvPage& Page() const { return Sheet()->m_SiteSurvPage; }
  HWND PageWindow() const { return Page().GetSafeHwnd(); }
  HWND List() { return Ui().Control(PageWindow(), IDC_SURVEYPAGE_LIST); }
  // The row showing a text in a column (the SSID unless told), -1 for none.
  int Row(const std::string& text, int column = SURVEY_PAGE_COLUMN_SSID) {
    auto rows = Ui().ListRows(List());
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].texts[static_cast<size_t>(column)] == text) return static_cast<int>(i);
    return -1;
  }

  // How the adapter was told to join from log line `from` on: the association after the record's
  // disassociation, "nothing" without one.
  static std::string Joined(size_t from) {
    std::vector<std::string> sets;
    for (const auto& r : Requests(from))
      if (r.kind == "S") sets.push_back(r.name);
    auto it = std::find(sets.begin(), sets.end(), "OID_802_11_DISASSOCIATE");
    if (it == sets.end()) return "nothing";
    for (; it != sets.end(); ++it)
      if (*it == "OID_802_11_BSSID" || *it == "OID_802_11_SSID") return *it;
    return "no association";
  }
  static std::string Hex(const void* data, size_t size) {
    std::string out;
    char digits[3];
    for (size_t i = 0; i < size; ++i) {
      std::snprintf(digits, sizeof digits, "%02x", static_cast<const BYTE*>(data)[i]);
      out += digits;
    }
    return out;
  }
};

}  // namespace tabbed_testing
