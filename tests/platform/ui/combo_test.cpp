// A dropped list as a user works it: its scroll bar, the wheel, the keys that move its current row,
// typing, and which row Enter or a click commits.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui_fixture.h"
#include "zx/ui/test_driver.h"

namespace {

using zx::ui::test::Driver;

constexpr int kComboId = 7;
const std::vector<std::string> kCountries = {
    "Albania", "Algeria",    "Argentina", "Armenia", "Australia", "Austria",     "Belgium",
    "Brazil",  "Canada",     "Chile",     "China",   "Denmark",   "France",      "Germany",
    "Greece",  "Hong Kong",  "Iceland",   "India",   "Israel",    "Italy",       "Japan",
    "Jordan",  "Korea",      "Macedonia, The Former Yugoslav Republic of",       "Mexico",
    "Norway",  "Poland",     "Spain",     "Sweden",  "United Kingdom", "United States", "Uruguay"};
const int kUnitedStates = 30;

std::vector<UINT> g_notes;  // the combo's notifications to its parent

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && LOWORD(wp) == kComboId) g_notes.push_back(HIWORD(wp));
  return DefWindowProcA(hwnd, msg, wp, lp);
}

class ComboTest : public zx::ui::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "ComboParent";
    RegisterClassA(&wc);
    parent_ = Track(CreateWindowExA(0, "ComboParent", "Region", WS_POPUP | WS_VISIBLE, 100, 100, 300, 300, nullptr,
                                    nullptr, nullptr, nullptr));
    combo_ = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 10, 10, 150,
                             200, parent_, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(kComboId)), nullptr, nullptr);
    for (const std::string& c : kCountries) SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.c_str()));
    SendMessageA(combo_, CB_SETCURSEL, kUnitedStates, 0);
    SetFocus(combo_);
    driver_.Idle();
    g_notes.clear();
  }
  void OpenList() {
    const RECT field = driver_.ScreenRect(combo_);
    driver_.Click(POINT{field.left + 20, (field.top + field.bottom) / 2});
    ASSERT_TRUE(SendMessageA(combo_, CB_GETDROPPEDSTATE, 0, 0));
  }
  bool Dropped() const { return SendMessageA(combo_, CB_GETDROPPEDSTATE, 0, 0) != 0; }
  int Top() const { return static_cast<int>(SendMessageA(combo_, CB_GETTOPINDEX, 0, 0)); }
  int Selection() const { return static_cast<int>(SendMessageA(combo_, CB_GETCURSEL, 0, 0)); }
  int ItemHeight() const { return static_cast<int>(SendMessageA(combo_, CB_GETITEMHEIGHT, 0, 0)); }
  int Rows() const { return (List().bottom - List().top - 2) / ItemHeight(); }
  // The dropped list's rectangle on the screen, its border included.
  RECT List() const {
    RECT all{}, field{};
    SendMessageA(combo_, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&all));
    GetWindowRect(combo_, &field);
    return RECT{all.left, field.bottom, all.right, all.bottom};
  }
  // Points of the list's scroll bar and rows.
  int BarX() const { return List().right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2; }
  POINT UpArrow() const { return POINT{BarX(), List().top + 1 + 4}; }
  POINT DownArrow() const { return POINT{BarX(), List().bottom - 1 - 4}; }
  POINT Row(int shown) const { return POINT{List().left + 30, List().top + 1 + shown * ItemHeight() + ItemHeight() / 2}; }
  // The thumb's top and bottom on the screen, from the first row shown (its size as the bar draws it).
  std::pair<int, int> ThumbSpan() const {
    const int count = static_cast<int>(kCountries.size()), rows = Rows();
    const int arrow = GetSystemMetrics(SM_CYVSCROLL), track = List().bottom - List().top - 2 - 2 * arrow;
    const int h = std::max(8, track * rows / count);
    const int y = List().top + 1 + arrow + (track - h) * Top() / (count - rows);
    return {y, y + h};
  }
  POINT Thumb() const { return POINT{BarX(), (ThumbSpan().first + ThumbSpan().second) / 2}; }
  bool SelChanged() const { return std::find(g_notes.begin(), g_notes.end(), CBN_SELCHANGE) != g_notes.end(); }

  Driver driver_;
  HWND parent_ = nullptr;
  HWND combo_ = nullptr;
};

TEST_F(ComboTest, KeysMoveTheCurrentRow) {
  const int last = static_cast<int>(kCountries.size()) - 1;
  struct Case {
    const char* what;
    std::vector<unsigned> keys;  // pressed in the open list, before Enter
    int chosen;
  } cases[] = {
      {"Home", {VK_HOME}, 0},
      {"End", {VK_END}, last},
      {"Down then Up", {VK_DOWN, VK_UP}, kUnitedStates},
      {"Down at the end stays", {VK_END, VK_DOWN}, last},
      {"Up at the top stays", {VK_HOME, VK_UP}, 0},
      {"PageUp at the top stays", {VK_HOME, VK_PRIOR}, 0},
      {"PageDown at the end stays", {VK_END, VK_NEXT}, last},
      {"a letter takes the first item after the row", {'J'}, 20},
      {"the same letter again, the next one", {'J', 'J'}, 21},
      {"a letter after moving starts from the moved row", {VK_HOME, 'A'}, 1},
      {"a letter without items keeps the row", {'Z'}, kUnitedStates},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendMessageA(combo_, CB_SETCURSEL, kUnitedStates, 0);
    OpenList();
    for (unsigned k : c.keys) {
      if (k >= 'A' && k <= 'Z') driver_.Type(std::string(1, static_cast<char>(k + 'a' - 'A')));
      else
        driver_.Key(k);
    }
    EXPECT_TRUE(Dropped());
    driver_.Key(VK_RETURN);
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(Selection(), c.chosen);
  }
  // A page is the rows shown less one, either way.
  SendMessageA(combo_, CB_SETCURSEL, 0, 0);
  OpenList();
  const int page = Rows() - 1;
  driver_.Key(VK_NEXT);
  driver_.Key(VK_NEXT);
  EXPECT_EQ(Top() + Rows() - 1, 2 * page);  // the row is in view, at the bottom
  driver_.Key(VK_PRIOR);
  driver_.Key(VK_RETURN);
  EXPECT_EQ(Selection(), page);
  EXPECT_TRUE(SelChanged());
  // Escape keeps the selection the list opened with.
  OpenList();
  driver_.Key(VK_END);
  driver_.Key(VK_ESCAPE);
  EXPECT_EQ(Selection(), page);
}

TEST_F(ComboTest, ScrollBarAndWheelScrollWithoutChoosing) {
  const int count = static_cast<int>(kCountries.size());
  OpenList();
  const int opened_top = Top();
  ASSERT_GT(opened_top, 0);  // United States is in view, near the end
  struct Case {
    const char* what;
    std::function<void()> act;
    int top;  // the first row shown afterwards; the list stays open and the selection as it was
  } cases[] = {
      {"the up arrow", [&] { driver_.Click(UpArrow()); }, opened_top - 1},
      {"the down arrow", [&] { driver_.Click(DownArrow()); }, opened_top},
      {"the wheel up", [&] { driver_.Wheel(Row(2), 1); }, opened_top - 3},
      {"the wheel down", [&] { driver_.Wheel(Row(2), -1); }, opened_top},
      {"the track above the thumb", [&] { driver_.Click(POINT{BarX(), ThumbSpan().first - 3}); },
       opened_top - (Rows() - 1)},
      {"the thumb dragged to the top", [&] { driver_.Drag(Thumb(), POINT{BarX(), List().top - 40}); }, 0},
      {"the thumb dragged to the bottom", [&] { driver_.Drag(Thumb(), POINT{BarX(), List().bottom + 40}); },
       count - Rows()},
      {"the wheel down at the end", [&] { driver_.Wheel(Row(2), -1); }, count - Rows()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    EXPECT_TRUE(Dropped());
    EXPECT_EQ(Top(), c.top);
    EXPECT_EQ(Selection(), kUnitedStates);
    EXPECT_FALSE(SelChanged());
  }
  // Scrolled to the top with the mouse alone, a click on a row chooses it.
  driver_.Drag(Thumb(), POINT{BarX(), List().top - 40});
  driver_.Click(Row(4));
  EXPECT_FALSE(Dropped());
  EXPECT_EQ(Selection(), 4);
  EXPECT_TRUE(SelChanged());
}

TEST_F(ComboTest, TheListOpensInsideTheWorkArea) {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  struct Case {
    POINT parent;  // where the combo's parent sits
    bool above;    // the list opens over the field
  };
  for (const Case& c : {Case{{100, 100}, false}, Case{{100, work.bottom - 60}, true},
                        Case{{work.right - 100, 100}, false}}) {
    SetWindowPos(parent_, nullptr, c.parent.x, c.parent.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    driver_.Idle();
    OpenList();
    RECT field{}, list{};
    GetWindowRect(combo_, &field);
    GetWindowRect(FindWindowA("ComboLBox", nullptr), &list);
    const std::string at = std::to_string(c.parent.x) + "," + std::to_string(c.parent.y);
    EXPECT_EQ(list.bottom <= field.top, c.above) << at;
    EXPECT_EQ(list.top >= field.bottom, !c.above) << at;
    EXPECT_GE(list.left, work.left) << at;
    EXPECT_LE(list.right, work.right) << at;
    EXPECT_GE(list.top, work.top) << at;
    EXPECT_LE(list.bottom, work.bottom) << at;
    driver_.Key(VK_ESCAPE);
    ASSERT_FALSE(Dropped()) << at;
  }
}

}  // namespace
