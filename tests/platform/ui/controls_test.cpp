// Owner-drawn and radio buttons, mouse tracking, tray tips and menus from compiled resources.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ui_fixture.h"
#include "zx/ui/machine_windows.h"

namespace {

using zx::ui::testing::UiTest;

std::vector<std::string> g_log;

LRESULT CALLBACK Parent(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
    g_log.push_back("draw " + std::to_string(dis->CtlID) + ((dis->itemState & ODS_SELECTED) ? " selected" : "") +
                    ((dis->itemState & ODS_DISABLED) ? " disabled" : ""));
    return TRUE;
  }
  if (m == WM_COMMAND) g_log.push_back("command " + std::to_string(LOWORD(w)) + " " + std::to_string(HIWORD(w)));
  if (m == WM_MOUSEHOVER) g_log.push_back("hover");
  if (m == WM_MOUSELEAVE) g_log.push_back("leave");
  return DefWindowProcA(h, m, w, l);
}

class ControlsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_log.clear();
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = Parent;
      wc.lpszClassName = "ControlsParent";
      RegisterClassA(&wc);
      registered = true;
    }
    top_ = Track(CreateWindowExA(0, "ControlsParent", "", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr));
  }
  HWND Child(const char* cls, const char* text, DWORD style, int id, RECT r) {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, top_, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr,
                           nullptr);
  }
  HWND top_ = nullptr;
};

TEST_F(ControlsTest, OwnerDrawnButtonsAreDrawnByTheirParentWithTheirState) {
  HWND b = Child("Button", "", BS_OWNERDRAW, 7, {10, 10, 60, 40});
  Pump();
  EXPECT_EQ(g_log, std::vector<std::string>{"draw 7"});
  g_log.clear();
  Input(zx::present::InputEvent::Kind::kMouseMove, Center(b));
  Input(zx::present::InputEvent::Kind::kButtonDown, Center(b));
  EXPECT_EQ(g_log, std::vector<std::string>{"draw 7 selected"});
  g_log.clear();
  Input(zx::present::InputEvent::Kind::kButtonUp, Center(b));
  EXPECT_EQ(g_log, (std::vector<std::string>{"command 7 0", "draw 7"}));
  g_log.clear();
  EnableWindow(b, FALSE);
  InvalidateRect(b, nullptr, TRUE);
  Pump();
  EXPECT_EQ(g_log, std::vector<std::string>{"draw 7 disabled"});
  g_log.clear();
  Click(Center(b));  // a disabled button is not clicked
  for (const auto& e : g_log) EXPECT_NE(e.rfind("command", 0), 0u) << e;
}

TEST_F(ControlsTest, AutoRadioButtonsUncheckTheRestOfTheirGroup) {
  HWND a = Child("Button", "A", BS_AUTORADIOBUTTON | WS_GROUP, 1, {10, 10, 100, 30});
  HWND b = Child("Button", "B", BS_AUTORADIOBUTTON, 2, {10, 40, 100, 60});
  HWND c = Child("Button", "C", BS_AUTORADIOBUTTON | WS_GROUP, 3, {10, 70, 100, 90});  // another group
  SendMessageA(a, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(c, BM_SETCHECK, BST_CHECKED, 0);
  Click(Center(b));
  EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(ControlsTest, MouseLeaveAndHoverOnTheMachineClock) {
  Input(zx::present::InputEvent::Kind::kMouseMove, {100, 100});
  TRACKMOUSEEVENT t{sizeof t, TME_HOVER | TME_LEAVE, top_, 1};
  ASSERT_TRUE(TrackMouseEvent(&t));
  Pump();
  EXPECT_TRUE(g_log.empty());
  Advance(1);
  EXPECT_EQ(g_log, std::vector<std::string>{"hover"});
  Input(zx::present::InputEvent::Kind::kMouseMove, {600, 600});
  EXPECT_EQ(g_log, (std::vector<std::string>{"hover", "leave"}));
}

// A window tracking the mouse's leaving hears of it when the pointer's input is taken from it, not only
// when the pointer moves onto another of the program's windows: its top window disabled under a modal
// window or hidden, the pointer gone off the window on the screen, the capture taken by another window.
TEST_F(ControlsTest, MouseLeaveWhenThePointersInputIsTaken) {
  HWND tracked = Child("ControlsParent", "", 0, 9, {10, 10, 110, 60});
  HWND other = Track(CreateWindowExA(0, "ControlsParent", "", WS_POPUP | WS_VISIBLE, 400, 50, 100, 100, nullptr,
                                     nullptr, nullptr, nullptr));
  struct Case {
    const char* what;
    std::function<void()> take, give_back;
  } cases[] = {
      {"disabled", [&] { EnableWindow(top_, FALSE); }, [&] { EnableWindow(top_, TRUE); }},
      {"hidden", [&] { ShowWindow(top_, SW_HIDE); }, [&] { ShowWindow(top_, SW_SHOWNA); }},
      {"left on the screen",
       [&] {
         zx::present::InputEvent e;
         e.kind = zx::present::InputEvent::Kind::kLeave;
         e.window = reinterpret_cast<std::uintptr_t>(top_);
         zx::ui::screen::InjectInput(e);
       },
       [] {}},
      {"captured elsewhere", [&] { SetCapture(other); }, [] { ReleaseCapture(); }},
  };
  for (const Case& c : cases) {
    Input(zx::present::InputEvent::Kind::kMouseMove, Center(tracked));
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, tracked, 0};
    ASSERT_TRUE(TrackMouseEvent(&t)) << c.what;
    g_log.clear();
    c.take();
    Pump();
    EXPECT_EQ(g_log, std::vector<std::string>{"leave"}) << c.what;
    c.give_back();
    Pump();
  }
  // The capture taken by the tracked window itself (a button pressed) keeps it tracked.
  Input(zx::present::InputEvent::Kind::kMouseMove, Center(tracked));
  TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, tracked, 0};
  ASSERT_TRUE(TrackMouseEvent(&t));
  g_log.clear();
  SetCapture(tracked);
  Pump();
  EXPECT_TRUE(g_log.empty());
  ReleaseCapture();
}

TEST_F(ControlsTest, TrayTipsAreCutToTheRecordsLength) {
  struct Case {
    DWORD size;
    size_t kept;
  };
  for (Case c : {Case{NOTIFYICONDATAA_V1_SIZE, 63}, Case{NOTIFYICONDATAA_V2_SIZE, 127},
                 Case{sizeof(NOTIFYICONDATAA), 127}}) {
    NOTIFYICONDATAA nid{};
    nid.cbSize = c.size;
    nid.hWnd = top_;
    nid.uID = 268;
    nid.uFlags = NIF_TIP;
    std::memset(nid.szTip, 'x', sizeof nid.szTip - 1);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &nid));  // the same icon twice
    auto records = zx::ui::machine::TrayIcons();  // as another process would read them
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].tip, std::string(c.kept, 'x'));
    NOTIFYICONDATAA del{};
    del.cbSize = c.size;
    del.hWnd = top_;
    del.uID = 268;
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &del));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &del));
    EXPECT_TRUE(zx::ui::machine::TrayIcons().empty());
  }
}

const zx::rc::MenuItem kPopupItems[] = {
    {32774, "  Lanuch Config Utilities ", 0, nullptr, 0},
    {0, "", zx::rc::kMenuSeparator, nullptr, 0},
    {32776, "  Exit", zx::rc::kMenuGrayed, nullptr, 0},
};
const zx::rc::MenuItem kBar[] = {{0, "Tray", zx::rc::kMenuPopup, kPopupItems, 3}};
const zx::rc::MenuTemplate kMenus[] = {{{228, nullptr}, 1033, kBar, 1}};
const zx::rc::Module kModule = {"controls_test", nullptr, 0, nullptr, 0, kMenus, 1, nullptr, 0, nullptr};

TEST_F(ControlsTest, MenusLoadFromTheCompiledResources) {
  zx::rc::Register(kModule);
  zx::rc::Use(zx::rc::Find("controls_test"));
  HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCEA(228));
  ASSERT_NE(menu, nullptr);
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(GetMenuItemCount(popup), 3);
  EXPECT_EQ(GetMenuItemID(popup, 0), 32774u);
  char text[64] = {};
  GetMenuStringA(popup, 32774, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "  Lanuch Config Utilities ");
  EXPECT_TRUE(GetMenuState(popup, 32776, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(popup));  // the submenus go with it
  EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCEA(999)), nullptr);
  zx::rc::Use(nullptr);
}

}  // namespace
