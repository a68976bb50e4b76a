// The tabbed window as a person meets it: TAVELIX.exe /config as a real process on a private X server with
// a tray manager and real X input (xdotool), the screenshots taken from the server. The sheet is its own
// X window on the Site Survey tab; every tab is chosen by a click; the Advance page's drop list opens by
// a click and the item clicked reaches the driver; a second /config opens nothing new and ends; a second
// start without the switch refuses; regionpick leaves the window open.
#include <algorithm>
#include <string>
#include <vector>

#include "desktop_fixture.h"

namespace desktop_testing {
namespace {

constexpr char kCaption[] = "Marvono Wireless LAN Configuration";

std::optional<WindowRecord> SheetOf(pid_t pid) {
  for (const auto& r : zx::ui::machine::Windows())
    if (r.pid == static_cast<std::uint32_t>(pid) && r.visible && r.title == kCaption) return r;
  return std::nullopt;
}

std::vector<pid_t> WindowOwners() {
  std::vector<pid_t> pids;
  for (const auto& r : zx::ui::machine::Windows())
    if (std::find(pids.begin(), pids.end(), static_cast<pid_t>(r.pid)) == pids.end())
      pids.push_back(static_cast<pid_t>(r.pid));
  return pids;
}

// The tabs' left edges on the screen, from a screenshot of the sheet at `sheet`: the first row below the
// caption with a long run of white (the tabs' top edges), and in a row a little lower the single white
// pixels of each tab's left edge. Their y is that lower row.
std::vector<POINT> TabEdges(const zx::gdi::Surface& shot, const RECT& sheet) {
  auto white = [&](int x, int y) { return (shot.At(x, y) & 0xFFFFFF) == 0xFFFFFF; };
  for (int y = sheet.top + 24; y < sheet.top + 90; ++y) {
    int run = 0;
    for (int x = sheet.left; x < sheet.right; ++x) run += white(x, y);
    if (run < 100) continue;
    std::vector<POINT> edges;
    const int row = y + 6;
    for (int x = sheet.left + 2; x < sheet.right - 2; ++x)
      if (white(x, row) && !white(x - 1, row) && !white(x + 1, row)) edges.push_back(POINT{x, row});
    return edges;
  }
  return {};
}

class TabbedDesktopTest : public DesktopTest {
 protected:
  // TAVELIX /config started, its sheet up and its tabs found on the screen.
  bool StartSheet() {
    std::optional<WindowRecord> sheet;
    if (!Within(20, [&] { return (sheet = SheetOf(program_->pid)).has_value(); })) return false;
    sheet_ = sheet->rect;
    if (!Within(10, [&] { return x_->Screenshot(0, &shot_) && TabEdges(shot_, sheet_).size() == 6; })) return false;
    tabs_ = TabEdges(shot_, sheet_);
    return true;
  }
  void ClickTab(size_t index) { EXPECT_TRUE(x_->Click(0, tabs_[index].x + 12, tabs_[index].y + 2)); }
  std::vector<POINT> tabs_;
  void Shot(const std::string& name) {
    std::filesystem::create_directories(ZX_TABBED_SHOTS);
    ASSERT_TRUE(x_->Screenshot(0, &shot_));
    zx::gdi::WritePng(shot_, std::filesystem::path(ZX_TABBED_SHOTS) / name);
  }
  // A point of the sheet, in its window's coordinates.
  void ClickSheet(int x, int y) { EXPECT_TRUE(x_->Click(0, sheet_.left + x, sheet_.top + y)); }
  RECT sheet_{};
};

TEST_F(TabbedDesktopTest, OpenedWorkedAndLeftOpen) {
  arguments_ = {"/config"};
  START_OR_SKIP(frame_testing::StreetScenario());
  // Asked again while it runs: the running program keeps its one window, and the second start ends.
  process_testing::Program second(TAVELIX_EXE, false, "", {"-CONFIG"});
  ASSERT_TRUE(second.Ends(20)) << "a second /config did not end";
  EXPECT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == 0);
  ASSERT_TRUE(StartSheet()) << Zxsim("show");
  EXPECT_TRUE(sheet_.left >= 0 && sheet_.top >= 0 && sheet_.right <= 1024 && sheet_.bottom <= 768);
  EXPECT_EQ(WindowOwners(), std::vector<pid_t>{program_->pid});
  Shot("desktop_site_survey.png");

  // Every tab by a click; each shows something else.
  const std::vector<POINT> tabs = tabs_;
  const char* const names[] = {"profile", "link_status", "site_survey", "statistics", "advance", "about"};
  for (size_t i = 0; i < tabs.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const zx::gdi::Surface before = shot_;
    ASSERT_TRUE(x_->Click(0, tabs[i].x + 12, tabs[i].y + 2));
    EXPECT_TRUE(Within(10, [&] {
      if (!x_->Screenshot(0, &shot_)) return false;
      for (int y = sheet_.top + 60; y < sheet_.bottom - 60; y += 3)
        for (int x = sheet_.left + 20; x < sheet_.right - 20; x += 3)
          if (shot_.At(x, y) != before.At(x, y)) return true;
      return false;
    })) << "the tab's page never showed";
    Shot(std::string("desktop_") + std::to_string(i + 1) + "_" + names[i] + ".png");
  }

  // Advance: the rate list opened by a click (its chosen row lit under the field), "11 Mbps" clicked, Apply.
  ClickTab(4);
  ClickSheet(263, 189);
  ASSERT_TRUE(Within(10, [&] {
    return x_->Screenshot(0, &shot_) && (shot_.At(sheet_.left + 223, sheet_.top + 208) & 0xFFFFFF) == 0x0A246A;
  })) << "the list did not open";
  Shot("desktop_advance_list_open.png");
  ClickSheet(223, 272);
  ASSERT_TRUE(Within(10, [&] {
    return x_->Screenshot(0, &shot_) && (shot_.At(sheet_.left + 223, sheet_.top + 208) & 0xFFFFFF) == 0xD4D0C8;
  })) << "the list did not close";
  ClickSheet(434, 352);  // Apply
  if (!Within(30, [&] { return Zxsim("show").find("rates 22 0 0 0 0 0 0 0") != std::string::npos; })) {
    Shot("desktop_advance_applied_failed.png");
    ADD_FAILURE() << "the rate did not reach the driver: " << Zxsim("show");
  }

  // Without the switch a second start refuses as before.
  process_testing::Program third(TAVELIX_EXE, false);
  std::optional<WindowRecord> box;
  ASSERT_TRUE(Within(20, [&] { return (box = ModalOf(third.pid)).has_value(); }));
  EXPECT_EQ(box->text, "Marvono Configuration is already running");
  Zxsim("answer " + std::to_string(third.pid) + " 1");
  ASSERT_TRUE(third.Ends(20));

  // regionpick beside it closes no window of TAVELIX.
  process_testing::Program regionpick(REGIONPICK_EXE, false);
  ASSERT_TRUE(Within(20, [&] {
    for (const auto& r : zx::ui::machine::Windows())
      if (r.pid == static_cast<std::uint32_t>(regionpick.pid) && r.visible) return true;
    return false;
  }));
  EXPECT_TRUE(SheetOf(program_->pid).has_value());
}

// From the Site Survey tab a WPA-PSK network is added with "Add to Profile", its pass phrase typed into
// the security page (masked on the screen), OK; the Profile tab's Activate joins it with the key the
// access point derives.
TEST_F(TabbedDesktopTest, ProfileAddedFromTheSurveyJoins) {
  arguments_ = {"/config"};
  START_OR_SKIP(frame_testing::StreetScenario());
  ASSERT_TRUE(StartSheet()) << Zxsim("show");
  // The third row, "home", once the list is filled.
  ASSERT_TRUE(Within(20, [&] {
    if (!x_->Screenshot(0, &shot_)) return false;
    for (int y = 128; y < 137; ++y)  // the row's text, wherever its font puts the letters in the row
      for (int x = 60; x < 100; ++x)
        if ((shot_.At(sheet_.left + x, sheet_.top + y) & 0xFFFFFF) == 0) return true;
    return false;
  })) << "the survey list was not filled";
  ClickSheet(73, 132);
  ClickSheet(309, 360);
  std::optional<WindowRecord> edit;
  ASSERT_TRUE(Within(20, [&] {
    for (const auto& r : zx::ui::machine::Windows())
      if (r.pid == static_cast<std::uint32_t>(program_->pid) && r.visible && r.title == "Add Profile") edit = r;
    return edit.has_value();
  })) << Zxsim("show");
  const RECT e = edit->rect;
  ASSERT_TRUE(x_->Click(0, e.left + 161, e.top + 43));  // its security tab
  ASSERT_TRUE(x_->Click(0, e.left + 329, e.top + 149));
  x_->Keys(KeyNames("correct horse battery"));
  // The phrase is in (its 21 marks reach this far); the picture shows them for a person.
  ASSERT_TRUE(Within(10, [&] {
    if (!x_->Screenshot(0, &shot_)) return false;
    for (int y = e.top + 140; y < e.top + 158; ++y)
      for (int x = e.left + 232; x < e.left + 240; ++x)
        if (((shot_.At(x, y) >> 16) & 0xFF) < 0x90) return true;
    return false;
  })) << "the phrase did not show";
  Shot("desktop_pass_phrase_masked.png");
  ASSERT_TRUE(x_->Click(0, e.left + 319, e.top + 406));  // OK
  ASSERT_TRUE(Within(20, [&] {
    for (const auto& r : zx::ui::machine::Windows())
      if (r.title == "Add Profile") return false;
    return true;
  }));
  Shot("desktop_profile_added.png");
  ClickSheet(424, 344);  // Activate, the new row chosen
  EXPECT_TRUE(Within(30, [&] {
    const std::string shown = Zxsim("show");
    return shown.find("link: connected \"home\"") != std::string::npos &&
           shown.find("(matches home-ap)") != std::string::npos;
  })) << Zxsim("show");
}

}  // namespace
}  // namespace desktop_testing
