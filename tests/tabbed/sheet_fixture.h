// The tabbed window opened as its creator would: on the program thread of TAVELIX running whole on a
// simulated machine, a CZePropSheet with a caption of the test's own, made modeless, owned by the main
// frame and kept in the main frame's sheet pointer. Nothing in the program opens the window itself.
#pragma once

#include <string>
#include <vector>

#include "ZePropSheet.h"
#include "main_frame_fixture.h"

namespace tabbed_testing {

using frame_testing::LoggedRequest;

// Never the caption the region tool closes.
inline constexpr char kSheetCaption[] = "Tabbed window under test";

class SheetTest : public frame_testing::MainFrameTest {
 protected:
  // The machine's connected start: the program joins street-free, and two ticks later it is connected.
  void StartConnected(const std::string& card_keys = "") { StartConnectedOn(frame_testing::StreetScenario(card_keys)); }
  void StartConnectedOn(const std::string& scenario) {
    MakeMachine(scenario);
    StartProgram();
    Ui().Advance(4000);
  }

  // The link carries no traffic from now on: the counters stay as the test presets them.
  void StopTraffic() { sim::adapter::world::SetTraffic(World(), 0, 0); }

  void OpenSheet(UINT startPage = 0) {
    Ui().RunOnProgram([startPage] {
      auto* sheet = new CZePropSheet(kSheetCaption, MainFrame, startPage);
      sheet->Create(MainFrame);
      MainFrame->m_pPropSheet = sheet;
    });
  }

  // The main frame's sheet (none before one is opened and after the engine deleted it).
  CZePropSheet* Sheet() const { return MainFrame->m_pPropSheet; }
  HWND SheetWindow() const {
    CZePropSheet* sheet = Sheet();
    return sheet != nullptr ? sheet->m_hWnd : nullptr;
  }
  HWND Tabs() const { return ::GetDlgItem(SheetWindow(), AFX_IDC_TAB_CONTROL); }
  std::vector<std::string> TabLabels() { return Ui().TabLabels(Tabs()); }
  std::string ActiveTab() {
    std::vector<std::string> labels = TabLabels();
    int active = Ui().TabSelection(Tabs());
    return active >= 0 && active < static_cast<int>(labels.size()) ? labels[active] : std::string();
  }
  // Clicks the tab with that label.
  void ShowTab(const std::string& label) {
    std::vector<std::string> labels = TabLabels();
    for (size_t i = 0; i < labels.size(); ++i)
      if (labels[i] == label) {
        Ui().ClickTab(Tabs(), static_cast<int>(i));
        return;
      }
    ADD_FAILURE() << "no tab " << label;
  }
  // A choice in a page's drop-down list as the list reports it: the row selected, then CBN_SELCHANGE to
  // the page (the page may then be in a message box the choice opened).
  void PickComboRow(CWnd& page, int id, int row) {
    HWND pageWindow = page.GetSafeHwnd();
    Ui().RunOnProgram([pageWindow, id, row] {
      HWND combo = ::GetDlgItem(pageWindow, id);
      ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
      ::SendMessageA(pageWindow, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    });
  }
  // The ways the engine ends the window, and whatever runs over it, from outside.
  enum class Outside { kExit, kAdapterLost, kZeroConfiguration };
  static const char* NameOf(Outside how) {
    return how == Outside::kExit ? "exit" : how == Outside::kAdapterLost ? "adapter lost" : "Zero Configuration";
  }
  // Exit from the icon's menu (the program ends); the adapter unplugged (the engine deletes the sheet
  // within a few ticks); Zero Configuration chosen from the menu (the Profile tab goes).
  void EndFromOutside(Outside how) {
    if (how == Outside::kAdapterLost) {
      sim::adapter::world::Unplug(World(), "card");
      for (int i = 0; i < 3 && Sheet() != nullptr; ++i) Ui().Advance(2000);
      EXPECT_EQ(Sheet(), nullptr);
      return;
    }
    Ui().TrayRightClick(TRAY_ICON_ID);
    ASSERT_TRUE(Ui().MenuOpen());
    Ui().ChooseMenuItem(how == Outside::kExit ? ID_EXIT : ID_USE_ZERO_CONFIG);
    if (how == Outside::kExit) {
      EXPECT_FALSE(Ui().Running());
      return;
    }
    Ui().Advance(4000);
    EXPECT_EQ(TabLabels().front(), "Link Status") << "the Profile tab is gone";
  }

  std::string Text(CWnd& page, int id) { return Ui().Text(::GetDlgItem(page.GetSafeHwnd(), id)); }
  int Bar(CWnd& page, int id) {
    return static_cast<int>(::SendMessageA(::GetDlgItem(page.GetSafeHwnd(), id), PBM_GETPOS, 0, 0));
  }

  // The data of every set of the OID (by name) from log line `from` on, as lower-case hex.
  static std::vector<std::string> SetData(const std::string& name, size_t from) { return Data("S", name, from); }
  static std::vector<std::string> Data(const std::string& kind, const std::string& name, size_t from) {
    std::vector<std::string> out;
    std::vector<std::string> log = Store().ReadLog("card");
    for (size_t i = from; i < log.size(); ++i) {
      const std::string& line = log[i];
      if (line.find(" " + kind + " 0x") == std::string::npos || line.find(" " + name + " ") == std::string::npos)
        continue;
      size_t at = line.find("data=");
      size_t end = line.find(" ->", at);
      if (at != std::string::npos && end != std::string::npos) out.push_back(line.substr(at + 5, end - at - 5));
    }
    return out;
  }
  static size_t Count(const std::string& kind, const std::string& name, size_t from) {
    return frame_testing::MainFrameTest::Only(Requests(from), kind, name).size();
  }
};

}  // namespace tabbed_testing
