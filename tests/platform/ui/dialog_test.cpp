// Dialogs built from templates and their controls: geometry, keyboard handling, focus order and the
// notifications programs rely on.
#include <string>
#include <vector>

#include "ui_fixture.h"
#include "zx/ui/dialogs.h"

namespace {

using zx::ui::testing::UiTest;

constexpr int kEdit = 100;
constexpr int kPush = 200;
constexpr int kList = 300;
constexpr int kSorted = 301;
constexpr int kCheck = 400;
constexpr int kLabel = 500;

const char* const kCountries[] = {"Argentina", "Brazil", "Canada", "Denmark", "Egypt",
                                  "France",    "Greece", "Hungary", "India",  "Japan"};

const zx::rc::DialogControl kControls[] = {
    {-1, "Button", "Group", 0, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, 5, 5, 150, 90, 0, nullptr, 0},
    {kLabel, "Static", "Name:", 0, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 10, 20, 40, 14, 0, nullptr, 0},
    {kEdit, "Edit", "", 0, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 50, 20, 80, 14, 0,
     nullptr, 0},
    {kList, "ComboBox", "", 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 10, 40, 100,
     60, ZX_CB_ADDSTRING, kCountries, 10},
    {kSorted, "ComboBox", "", 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_SORT, 0, 0, 10, 60, 100, 60,
     0, nullptr, 0},
    {kCheck, "Button", "Secure", 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 0, 10, 80, 60, 10, 0,
     nullptr, 0},
    {kPush, "Button", "&Apply", 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 160, 10, 50, 14, 0,
     nullptr, 0},
    {IDCANCEL, "Button", "Close", 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 160, 30, 50, 14, 0,
     nullptr, 0},
    {IDOK, "Button", "OK", 0, WS_CHILD | BS_DEFPUSHBUTTON, 0, 0, 160, 50, 50, 14, 0, nullptr, 0},  // hidden
};

const zx::rc::DialogTemplate kDialog = {
    {900, nullptr}, 1033, false, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 0, 0, 10, 10, 220, 100,
    "Test dialog",  {0, nullptr}, "", 8, "MS Sans Serif", 0, false, 0, kControls, std::size(kControls)};

std::vector<std::string> g_events;
HWND g_init_saw_edit = nullptr;

INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: g_init_saw_edit = GetDlgItem(dlg, kEdit); return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp), code = HIWORD(wp);
      std::string name;
      if (id == kEdit && code == EN_KILLFOCUS) name = "edit killfocus";
      else if (id == kEdit && code == EN_CHANGE)
        name = "edit change";
      else if (id == kEdit && code == EN_MAXTEXT)
        name = "edit maxtext";
      else if (code == BN_CLICKED && (id == kPush || id == IDOK || id == IDCANCEL || id == kCheck))
        name = "clicked " + std::to_string(id);
      else if (code == CBN_SELCHANGE)
        name = "selchange " + std::to_string(id);
      else if (code == CBN_EDITCHANGE)
        name = "editchange " + std::to_string(id);
      if (!name.empty()) g_events.push_back(name);
      if (code == BN_CLICKED && id == IDCANCEL) EndDialog(dlg, IDCANCEL);
      return TRUE;
    }
    case WM_SHOWWINDOW: g_events.push_back(wp ? "shown" : "hidden"); return FALSE;
    default: return FALSE;
  }
}

class DialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_events.clear();
    dlg_ = Track(zx::ui::CreateDialogFromTemplate(nullptr, kDialog, nullptr, Proc, 0));
    ASSERT_NE(dlg_, nullptr);
    ShowWindow(dlg_, SW_SHOWNORMAL);
    Pump();
    g_events.clear();
  }
  HWND Item(int id) { return GetDlgItem(dlg_, id); }
  void Type(const std::string& text) {
    for (char c : text) {
      unsigned vk = (c >= 'a' && c <= 'z') ? static_cast<unsigned>(c - 'a' + 'A') : static_cast<unsigned>(c);
      Key(vk, (c >= 'A' && c <= 'Z') ? zx::present::kShift : 0);
    }
  }
  std::string Text(HWND h) {
    char buf[256] = {};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
  }
  HWND dlg_ = nullptr;
};

TEST_F(DialogTest, TemplateUnitsBecomePixelsFromTheFontsBaseUnits) {
  // MS Sans Serif 8: 6 x 13 pixels per 4 x 8 dialog units.
  RECT client{};
  GetClientRect(dlg_, &client);
  EXPECT_EQ(client.right, 330);   // 220 * 6 / 4
  EXPECT_EQ(client.bottom, 163);  // 100 * 13 / 8 = 162.5
  RECT r{};
  GetWindowRect(Item(kPush), &r);
  POINT p{r.left, r.top};
  ScreenToClient(dlg_, &p);
  EXPECT_EQ(p.x, 240);  // 160 * 6 / 4
  EXPECT_EQ(p.y, 16);   // 10 * 13 / 8 = 16.25
  EXPECT_EQ(r.right - r.left, 75);
  EXPECT_EQ(r.bottom - r.top, 23);  // 14 * 13 / 8 = 22.75
  EXPECT_EQ(g_init_saw_edit, Item(kEdit));  // WM_INITDIALOG comes after the controls exist
  EXPECT_EQ(GetFocus(), Item(kEdit));       // TRUE from WM_INITDIALOG: the first tab stop
}

TEST_F(DialogTest, AButtonTakesTheFocusOnPressSoTheEditReportsFirst) {
  Type("abc");
  g_events.clear();
  Click(Center(Item(kPush)));
  EXPECT_EQ(g_events, (std::vector<std::string>{"edit killfocus", "clicked 200"}));
  EXPECT_EQ(GetFocus(), Item(kPush));
  EXPECT_EQ(Text(Item(kEdit)), "abc");
}

// A press and its release with no time between them, however they reach the input queue, click once
// and leave the button drawn up; a second quick click on the same spot (a double click to the class)
// is a press again.
TEST_F(DialogTest, InstantPressAndReleaseClickOnceAndLeaveTheButtonUp) {
  using Kind = zx::present::InputEvent::Kind;
  struct Case {
    const char* name;
    bool pump_between;  // the UI thread runs between the two events, or both wait in one batch
    int clicks;
  };
  const Case cases[] = {{"one batch", false, 1}, {"pumped between", true, 1}, {"two in one batch", false, 2},
                        {"two pumped between", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFocus(Item(kEdit));
    Pump();
    g_events.clear();
    const POINT p = Center(Item(kPush));
    for (int i = 0; i < c.clicks; ++i)
      for (Kind kind : {Kind::kButtonDown, Kind::kButtonUp}) {
        zx::present::InputEvent e;
        e.kind = kind;
        e.x = p.x;
        e.y = p.y;
        e.button = 1;
        zx::ui::screen::InjectInput(e);
        if (c.pump_between) Pump();
      }
    Pump();
    std::vector<std::string> expected{"edit killfocus"};
    expected.insert(expected.end(), static_cast<size_t>(c.clicks), "clicked 200");
    EXPECT_EQ(g_events, expected);
    EXPECT_EQ(SendMessageA(Item(kPush), BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    zx::clock::Advance(GetDoubleClickTime() + 1);  // the next case starts a click of its own
  }
}

TEST_F(DialogTest, EnterSendsTheHiddenDefaultAndEscapeSendsCancel) {
  EXPECT_FALSE(IsWindowVisible(Item(IDOK)));
  Key(VK_RETURN);
  EXPECT_EQ(g_events, std::vector<std::string>{"clicked 1"});
  g_events.clear();
  EnableWindow(Item(IDCANCEL), FALSE);
  Key(VK_ESCAPE);  // a disabled cancel button takes Escape with it
  EXPECT_TRUE(g_events.empty());
  EnableWindow(Item(IDCANCEL), TRUE);
  Key(VK_ESCAPE);
  EXPECT_EQ(g_events, (std::vector<std::string>{"clicked 2", "hidden", "edit killfocus"}));
}

TEST_F(DialogTest, EndDialogHidesAModelessDialogAndKeepsIt) {
  SetWindowTextA(Item(kEdit), "kept");
  SetFocus(Item(kPush));
  g_events.clear();
  EndDialog(dlg_, 7);
  EXPECT_TRUE(IsWindow(dlg_));
  EXPECT_FALSE(IsWindowVisible(dlg_));
  EXPECT_EQ(g_events, std::vector<std::string>{"hidden"});
  ShowWindow(dlg_, SW_SHOW);
  EXPECT_EQ(Text(Item(kEdit)), "kept");
}

TEST_F(DialogTest, TabWalksTheTabStopsInTemplateOrder) {
  std::vector<HWND> seen;
  for (int i = 0; i < 7; ++i) {
    Key(VK_TAB);
    HWND f = GetFocus();
    // The drop-down's focus is in its edit part.
    if (GetParent(f) != dlg_) f = GetParent(f);
    seen.push_back(f);
  }
  EXPECT_EQ(seen, (std::vector<HWND>{Item(kList), Item(kSorted), Item(kCheck), Item(kPush), Item(IDCANCEL),
                                     Item(kEdit), Item(kList)}));
  Key(VK_TAB, zx::present::kShift);
  EXPECT_EQ(GetFocus(), Item(kEdit));
}

TEST_F(DialogTest, OnlyTheUsersChoiceOfAComboItemSendsSelChange) {
  HWND combo = Item(kList);
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 10);  // the template's items
  SetFocus(combo);
  g_events.clear();
  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 3, 0), 3);
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(Text(combo), "Denmark");
  Click(Center(combo));  // opens the list
  ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  RECT list{};
  SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
  RECT field{};
  GetWindowRect(combo, &field);
  const int item_height = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
  Click(POINT{field.left + 20, field.bottom + 1 + item_height * 5 + item_height / 2});  // row 5
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 5);
  EXPECT_EQ(g_events, std::vector<std::string>{"selchange 300"});
  g_events.clear();
  Key(VK_DOWN);  // the keyboard is the user too
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 6);
  EXPECT_EQ(g_events, std::vector<std::string>{"selchange 300"});
}

TEST_F(DialogTest, SortedCombosInsertCaseInsensitivelyAndKeepItemData) {
  HWND combo = Item(kSorted);
  for (const char* s : {"delta", "Alpha", "charlie", "bravo", "alpha"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  std::vector<std::string> items;
  for (int i = 0; i < 5; ++i) {
    char buf[32] = {};
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    items.push_back(buf);
  }
  EXPECT_EQ(items, (std::vector<std::string>{"Alpha", "alpha", "bravo", "charlie", "delta"}));
  SendMessageA(combo, CB_SETITEMDATA, 2, 77);
  EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 2, 0), 77);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  // Typing into the edit part is an edit change; choosing from code is not.
  SetFocus(combo);
  g_events.clear();
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  EXPECT_TRUE(g_events.empty());
  Click(Center(combo));
  if (SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) Key(VK_ESCAPE);
  Type("x");
  EXPECT_EQ(g_events, std::vector<std::string>{"editchange 301"});
}

TEST_F(DialogTest, EditLimitReadOnlyAndPassword) {
  HWND edit = Item(kEdit);
  SendMessageA(edit, EM_LIMITTEXT, 3, 0);
  g_events.clear();
  Type("abcd");
  EXPECT_EQ(Text(edit), "abc");
  EXPECT_EQ(g_events, (std::vector<std::string>{"edit change", "edit change", "edit change", "edit maxtext"}));
  Key(VK_BACK);
  EXPECT_EQ(Text(edit), "ab");
  SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
  Type("z");
  EXPECT_EQ(Text(edit), "ab");
  HWND pw = Track(CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_PASSWORD, 0, 0, 80, 20, dlg_, nullptr,
                                  nullptr, nullptr));
  EXPECT_EQ(SendMessageA(pw, EM_GETPASSWORDCHAR, 0, 0), '*');
}

TEST_F(DialogTest, AutoCheckBoxesToggleOnClick) {
  HWND check = Item(kCheck);
  EXPECT_EQ(IsDlgButtonChecked(dlg_, kCheck), BST_UNCHECKED);
  Click(Center(check));
  EXPECT_EQ(IsDlgButtonChecked(dlg_, kCheck), BST_CHECKED);
  EXPECT_EQ(g_events.back(), "clicked 400");
  CheckDlgButton(dlg_, kCheck, BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

}  // namespace

