// The report list view: rows, hidden columns and images; selection by code, mouse and keys with its
// notifications; scrolling; what it draws; the tip of a cut cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"
#include "zx/ui/screen.h"
#include "zx/ui/test_driver.h"

namespace {

using zx::ui::test::Driver;
using zx::ui::test::ListColumnInfo;
using zx::ui::test::ListRowInfo;
using zx::ui::testing::UiTest;

constexpr int kListId = 1241;

struct Recorder {
  std::vector<std::string> events;
  int refuse_losing_selection = -1;  // a row that may not lose its selection
  std::string info_suffix;           // appended to info tips
} g;

std::string StateText(UINT state) {
  std::string s;
  if (state & LVIS_SELECTED) s += "S";
  if (state & LVIS_FOCUSED) s += "F";
  return s.empty() ? "-" : s;
}

LRESULT CALLBACK Host(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_NOTIFY) return DefWindowProcA(h, m, w, l);
  auto* hdr = reinterpret_cast<NMHDR*>(l);
  if (hdr->idFrom != kListId) return 0;
  auto* lv = reinterpret_cast<NMLISTVIEW*>(l);
  switch (hdr->code) {
    case LVN_ITEMCHANGING:
      if (lv->iItem == g.refuse_losing_selection && (lv->uOldState & LVIS_SELECTED) && !(lv->uNewState & LVIS_SELECTED)) {
        g.events.push_back("refused " + std::to_string(lv->iItem));
        return TRUE;
      }
      g.events.push_back("changing " + std::to_string(lv->iItem) + " " + StateText(lv->uOldState) + ">" +
                         StateText(lv->uNewState));
      return 0;
    case LVN_ITEMCHANGED:
      g.events.push_back("changed " + std::to_string(lv->iItem));
      return 0;
    case NM_CLICK: g.events.push_back("click " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(l)->iItem)); return 0;
    case NM_DBLCLK: g.events.push_back("dblclk " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(l)->iItem)); return 0;
    case LVN_GETINFOTIPA: {
      auto* tip = reinterpret_cast<NMLVGETINFOTIPA*>(l);
      std::string text = tip->pszText + g.info_suffix;
      std::snprintf(tip->pszText, static_cast<size_t>(tip->cchTextMax), "%s", text.c_str());
      return 0;
    }
    default: return 0;
  }
}

class ListViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g = Recorder{};
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = Host;
      wc.lpszClassName = "LvHost";
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
    host_ = Track(CreateWindowExA(0, "LvHost", "", WS_POPUP | WS_VISIBLE, 100, 100, 500, 400, nullptr, nullptr, nullptr, nullptr));
    other_ = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 300, 10, 100, 20, host_, nullptr, nullptr, nullptr);
  }

  // A survey-like list: two visible columns and hidden ones, single selection shown always.
  HWND MakeList(int height, int rows, DWORD ex = LVS_EX_FULLROWSELECT | LVS_EX_FLATSB | LVS_EX_INFOTIP) {
    HWND list = CreateWindowExA(0, WC_LISTVIEWA, "",
                                WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                                8, 27, 189, height, host_, reinterpret_cast<HMENU>(kListId), nullptr, nullptr);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(ex));
    const struct {
      const char* title;
      int width;
    } columns[] = {{"SSID", 144}, {"Signal", 54}, {"BSSID", 0}, {"Channel", 0}};
    for (int i = 0; i < 4; ++i) {
      LVCOLUMNA col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      col.pszText = const_cast<LPSTR>(columns[i].title);
      col.cx = columns[i].width;
      SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }
    for (int i = 0; i < rows; ++i) {
      std::string name = "net" + std::to_string(i);
      Insert(list, i, name.c_str(), I_IMAGENONE, false);
      SetText(list, i, 1, (std::to_string(i) + "%").c_str());
    }
    Pump();
    return list;
  }
  static int Insert(HWND list, int index, const char* text, int image, bool with_image = true) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | (with_image ? LVIF_IMAGE : 0u);
    item.iItem = index;
    item.pszText = const_cast<LPSTR>(text);
    item.iImage = image;
    return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  }
  static BOOL SetText(HWND list, int row, int subitem, const char* text) {
    LVITEMA item{};
    item.iSubItem = subitem;
    item.pszText = const_cast<LPSTR>(text);
    return static_cast<BOOL>(SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
  }
  static void SetState(HWND list, int row, UINT state, UINT mask) {
    LVITEMA item{};
    item.state = state;
    item.stateMask = mask;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  static int Next(HWND list, int start, UINT flags) {
    return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(start), static_cast<LPARAM>(flags)));
  }
  static int Top(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETTOPINDEX, 0, 0)); }
  static int PerPage(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0)); }
  static RECT ItemRect(HWND list, int row, int code) {
    RECT r{};
    r.left = code;
    SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  static zx::gdi::Pixel ScreenAt(POINT p) { return zx::ui::screen::Compose().At(p.x, p.y); }
  static zx::gdi::Pixel Sys(int index) { return zx::gdi::PixelFromColor(GetSysColor(index)); }


  Driver driver_;
  HWND host_ = nullptr;
  HWND other_ = nullptr;
};

TEST_F(ListViewTest, RowsAtAnyIndexWithHiddenColumnsAndImages) {
  HWND list = MakeList(179, 0);
  SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(RedAndBlueImages()));
  const struct {
    int index;
    const char* text;
    int image;
    bool with_image;
    int at;  // where it lands
  } inserts[] = {{0, "b", 1, true, 0}, {0, "a", 0, false, 0}, {7, "d", 0, true, 2}, {2, "c", I_IMAGENONE, true, 2}};
  for (const auto& in : inserts) EXPECT_EQ(Insert(list, in.index, in.text, in.image, in.with_image), in.at) << in.text;
  for (int row = 0; row < 4; ++row) {
    EXPECT_TRUE(SetText(list, row, 2, ("00-0" + std::to_string(row)).c_str()));
    EXPECT_TRUE(SetText(list, row, 3, std::to_string(row + 1).c_str()));
  }
  EXPECT_FALSE(SetText(list, 0, 9, "no such column"));
  EXPECT_EQ(driver_.ListColumns(list), (std::vector<ListColumnInfo>{{"SSID", 144}, {"Signal", 54}, {"BSSID", 0}, {"Channel", 0}}));
  EXPECT_EQ(driver_.ListRows(list), (std::vector<ListRowInfo>{{{"a", "", "00-00", "1"}, -1, false, false},
                                                              {{"b", "", "00-01", "2"}, 1, false, false},
                                                              {{"c", "", "00-02", "3"}, -1, false, false},
                                                              {{"d", "", "00-03", "4"}, 0, false, false}}));
  // The image shows in the first cell; a row without one keeps the room empty.
  Pump();
  auto centre = [](RECT r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  EXPECT_EQ(ScreenAt(centre(ItemRect(list, 1, LVIR_ICON))), zx::gdi::PixelFromColor(RGB(0, 0, 255)));
  EXPECT_EQ(ScreenAt(centre(ItemRect(list, 3, LVIR_ICON))), zx::gdi::PixelFromColor(RGB(255, 0, 0)));
  EXPECT_EQ(ScreenAt(centre(ItemRect(list, 0, LVIR_ICON))), Sys(COLOR_WINDOW));
  EXPECT_GE(ItemRect(list, 0, LVIR_LABEL).left, ItemRect(list, 0, LVIR_ICON).right);
  // Deleting keeps the order of the rest.
  EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 1, 0));
  ASSERT_EQ(driver_.ListRows(list).size(), 3u);
  EXPECT_EQ(driver_.ListRows(list)[1].texts[0], "c");
}

// Either image size makes rows tall enough for it; a row's image changed and redrawn shows at once.
TEST_F(ListViewTest, ImagesOfEitherSizeAndTheirChanges) {
  for (int size : {16, 32}) {
    HWND list = MakeList(179, 3);
    HIMAGELIST images = RedAndBlueImages(size);
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    for (int row = 0; row < 3; ++row) {
      LVITEMA item{};
      item.mask = LVIF_IMAGE;
      item.iItem = row;
      item.iImage = 0;
      ASSERT_TRUE(SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item))) << size;
    }
    Pump();
    const RECT icon = ItemRect(list, 1, LVIR_ICON);
    EXPECT_GE(icon.right - icon.left, size) << size;
    EXPECT_GE(ItemRect(list, 1, LVIR_BOUNDS).bottom - ItemRect(list, 1, LVIR_BOUNDS).top, size) << size;
    const POINT corner{icon.left + size - 2, icon.top + size - 2};  // inside this size only
    EXPECT_EQ(ScreenAt(corner), zx::gdi::PixelFromColor(RGB(255, 0, 0))) << size;
    LVITEMA change{};
    change.mask = LVIF_IMAGE;
    change.iItem = 1;
    change.iImage = 1;
    SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change));
    SendMessageA(list, LVM_REDRAWITEMS, 1, 1);
    Pump();
    EXPECT_EQ(ScreenAt(corner), zx::gdi::PixelFromColor(RGB(0, 0, 255))) << size;
    EXPECT_EQ(driver_.ListRows(list)[1].image, 1) << size;
    EXPECT_EQ(driver_.ListRows(list)[2].image, 0) << size;
    DestroyWindow(list);
    ImageList_Destroy(images);
  }
}

TEST_F(ListViewTest, CodeSelectionReportsTheLoserFirst) {
  HWND list = MakeList(179, 4);
  SetState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SetState(list, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(g.events, (std::vector<std::string>{"changing 0 ->SF", "changed 0", "changing 0 SF>-", "changed 0",
                                                "changing 2 ->SF", "changed 2"}));
  const struct {
    int start;
    UINT flags;
    int expected;
  } next[] = {{-1, LVNI_FOCUSED, 2}, {-1, LVNI_SELECTED, 2}, {2, LVNI_SELECTED, -1}, {-1, LVNI_ALL, 0},
              {1, LVNI_ALL, 2},      {3, LVNI_ABOVE, 2},     {0, LVNI_BELOW, 1}};
  for (const auto& n : next) EXPECT_EQ(Next(list, n.start, n.flags), n.expected) << n.start << " " << n.flags;
  EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);

  // A row that refuses to lose its selection keeps it, and the other row does not take it.
  g.events.clear();
  g.refuse_losing_selection = 2;
  driver_.ChooseListRow(list, 3);
  EXPECT_EQ(g.events, (std::vector<std::string>{"refused 2", "click 3"}));
  EXPECT_EQ(Next(list, -1, LVNI_SELECTED), 2);
  EXPECT_EQ(Next(list, -1, LVNI_FOCUSED), 2);
}

TEST_F(ListViewTest, MouseChoosesAndDoubleClicks) {
  HWND list = MakeList(179, 3);
  driver_.ChooseListRow(list, 1);
  EXPECT_EQ(GetFocus(), list);
  EXPECT_EQ(g.events, (std::vector<std::string>{"changing 1 ->SF", "changed 1", "click 1"}));
  g.events.clear();
  driver_.Advance(1000);
  driver_.DoubleClickListRow(list, 2);
  EXPECT_EQ(g.events, (std::vector<std::string>{"changing 1 SF>-", "changed 1", "changing 2 ->SF", "changed 2",
                                                "click 2", "dblclk 2"}));
  // Below the last row: the selection goes, the focus stays.
  g.events.clear();
  driver_.Advance(1000);
  RECT r = driver_.ScreenRect(list);
  driver_.Click(POINT{r.left + 40, r.bottom - 30});  // above the sideways scroll bar
  EXPECT_EQ(g.events, (std::vector<std::string>{"changing 2 SF>F", "changed 2", "click -1"}));
  EXPECT_EQ(Next(list, -1, LVNI_FOCUSED), 2);
  EXPECT_EQ(Next(list, -1, LVNI_SELECTED), -1);
}

TEST_F(ListViewTest, KeysMoveFocusAndSelectionIntoView) {
  HWND list = MakeList(179, 50);
  const int per = PerPage(list);
  ASSERT_GT(per, 3);
  SetFocus(list);
  const struct {
    unsigned vk;
    int focus;
  } keys[] = {{VK_DOWN, 0},          {VK_DOWN, 1},   {VK_NEXT, per - 1}, {VK_NEXT, 2 * per - 2}, {VK_UP, 2 * per - 3},
              {VK_PRIOR, per - 1},   {VK_END, 49},   {VK_PRIOR, 50 - per}, {VK_HOME, 0}};
  for (const auto& k : keys) {
    Key(k.vk);
    const int focus = Next(list, -1, LVNI_FOCUSED);
    EXPECT_EQ(focus, k.focus) << k.vk;
    EXPECT_EQ(Next(list, -1, LVNI_SELECTED), k.focus) << k.vk;
    EXPECT_TRUE(focus >= Top(list) && focus < Top(list) + per) << k.vk << " top " << Top(list);
  }
}

TEST_F(ListViewTest, ScrollingByWheelBarAndCode) {
  HWND list = MakeList(179, 50);
  const int per = PerPage(list);
  SetFocus(list);
  const RECT r = driver_.ScreenRect(list);
  const POINT over{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  driver_.Wheel(over, -1);
  EXPECT_EQ(Top(list), 3);
  driver_.Wheel(over, 5);
  EXPECT_EQ(Top(list), 0);
  driver_.ScrollList(list, 2);
  EXPECT_EQ(Top(list), 2);
  SendMessageA(list, LVM_ENSUREVISIBLE, 40, FALSE);
  EXPECT_EQ(Top(list), 40 - per + 1);
  SendMessageA(list, LVM_ENSUREVISIBLE, 5, FALSE);
  EXPECT_EQ(Top(list), 5);
  driver_.ChooseListRow(list, 45);
  EXPECT_EQ(Next(list, -1, LVNI_SELECTED), 45);
  EXPECT_TRUE(45 >= Top(list) && 45 < Top(list) + per);
  driver_.ChooseListRow(list, 1);
  EXPECT_EQ(Next(list, -1, LVNI_SELECTED), 1);
  EXPECT_LE(Top(list), 1);
}

TEST_F(ListViewTest, DrawsSelectionFocusAndGridLines) {
  HWND list = MakeList(179, 4, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  SetState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SetFocus(list);
  Pump();
  const RECT row1 = ItemRect(list, 1, LVIR_BOUNDS);
  const RECT row2 = ItemRect(list, 2, LVIR_BOUNDS);
  const POINT in_selection{row1.left + 180, (row1.top + row1.bottom) / 2};  // past the texts, in the second column
  const POINT plain{row2.left + 180, (row2.top + row2.bottom) / 2};
  EXPECT_EQ(ScreenAt(in_selection), Sys(COLOR_HIGHLIGHT));
  EXPECT_EQ(ScreenAt(plain), Sys(COLOR_WINDOW));
  EXPECT_EQ(ScreenAt(POINT{plain.x, row2.bottom - 1}), Sys(COLOR_BTNFACE));  // a grid line under the row
  SetFocus(other_);
  Pump();
  EXPECT_EQ(ScreenAt(in_selection), Sys(COLOR_BTNFACE));  // kept, grey, while the list has no focus
  EnableWindow(list, FALSE);
  Pump();
  EXPECT_EQ(ScreenAt(plain), Sys(COLOR_BTNFACE));
}

TEST_F(ListViewTest, CutCellShowsItsWholeTextOnHover) {
  HWND list = MakeList(179, 2);
  const std::string name = "A rather long network name that does not fit";
  SetText(list, 0, 0, name.c_str());
  g.info_suffix = " (info)";
  Pump();
  auto shown_tip = [this] {
    for (HWND h : driver_.TopLevelWindows()) {
      char cls[64] = {};
      GetClassNameA(h, cls, sizeof cls);
      if (std::string(cls) == TOOLTIPS_CLASSA && IsWindowVisible(h)) return h;
    }
    return static_cast<HWND>(nullptr);
  };
  const RECT cut = ItemRect(list, 0, LVIR_LABEL);
  driver_.MoveMouse(POINT{cut.left + 20, (cut.top + cut.bottom) / 2});
  Advance(600);
  HWND tip = shown_tip();
  ASSERT_NE(tip, nullptr);
  char text[256] = {};
  GetWindowTextA(tip, text, sizeof text);
  EXPECT_EQ(std::string(text), name + " (info)");
  // A cell that fits has no tip.
  const RECT fits = ItemRect(list, 1, LVIR_LABEL);
  driver_.MoveMouse(POINT{fits.left + 5, (fits.top + fits.bottom) / 2});
  Advance(600);
  EXPECT_EQ(shown_tip(), nullptr);
}

}  // namespace
