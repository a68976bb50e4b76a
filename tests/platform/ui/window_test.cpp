// Windows, messages, timers, input and painting of the window manager.
#include <functional>
#include <string>
#include <vector>

#include "ui_fixture.h"

namespace {

using zx::ui::testing::UiTest;

std::vector<std::string> g_log;

std::string Name(HWND h) {
  char buf[64] = {};
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

LRESULT CALLBACK Recorder(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CREATE: g_log.push_back("create " + Name(h)); break;
    case WM_DESTROY: g_log.push_back("destroy " + Name(h)); break;
    case WM_NCDESTROY: g_log.push_back("ncdestroy " + Name(h)); break;
    case WM_SHOWWINDOW: g_log.push_back(std::string(w ? "show " : "hide ") + Name(h)); break;
    case WM_TIMER: g_log.push_back("timer " + Name(h) + " " + std::to_string(w) + " @" + std::to_string(GetTickCount() % 100000)); break;
    case WM_LBUTTONDOWN: g_log.push_back("down " + Name(h)); break;
    case WM_LBUTTONDBLCLK: g_log.push_back("dblclk " + Name(h)); break;
    case WM_LBUTTONUP: g_log.push_back("up " + Name(h)); break;
    case WM_SETFOCUS: g_log.push_back("setfocus " + Name(h)); break;
    case WM_KILLFOCUS: g_log.push_back("killfocus " + Name(h)); break;
    case WM_KEYDOWN: g_log.push_back("key " + Name(h) + " " + std::to_string(w)); break;
    case WM_CHAR: g_log.push_back("char " + Name(h) + " " + std::string(1, static_cast<char>(w))); break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r{};
      GetClientRect(h, &r);
      HBRUSH b = CreateSolidBrush(RGB(200, 10, 30));
      FillRect(dc, &r, b);
      DeleteObject(b);
      EndPaint(h, &ps);
      g_log.push_back("paint " + Name(h));
      return 0;
    }
    default: break;
  }
  return DefWindowProcA(h, m, w, l);
}

class WindowTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_log.clear();
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = Recorder;
      wc.lpszClassName = "Recorder";
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
  }
  HWND Make(const char* name, DWORD style, HWND parent, RECT r, int id = 0) {
    return Track(CreateWindowExA(0, "Recorder", name, style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                                 reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr));
  }
  std::vector<std::string> Only(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& s : g_log)
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }
};

TEST_F(WindowTest, DestroyTakesChildrenAndOwnedWindowsInOrder) {
  HWND top = Make("top", WS_POPUP | WS_VISIBLE, nullptr, {10, 10, 210, 210});
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, top, {0, 0, 50, 50}, 5);
  HWND grandchild = Make("grand", WS_CHILD | WS_VISIBLE, child, {0, 0, 10, 10}, 6);
  HWND owned = Make("owned", WS_POPUP | WS_VISIBLE, top, {300, 300, 400, 400});
  ASSERT_TRUE(top && child && grandchild && owned);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  EXPECT_EQ(GetParent(child), top);
  g_log.clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::string> want = {"hide owned",   "destroy owned", "ncdestroy owned", "hide top",
                                    "destroy top",  "destroy child", "destroy grand",  "ncdestroy grand",
                                    "ncdestroy child", "ncdestroy top"};
  std::vector<std::string> got;
  for (const auto& s : g_log)
    if (s.rfind("destroy", 0) == 0 || s.rfind("ncdestroy", 0) == 0 || s.rfind("hide", 0) == 0) got.push_back(s);
  EXPECT_EQ(got, want);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(owned));
}

TEST_F(WindowTest, ShowWindowTellsOnlyTheWindowWhoseVisibilityChanged) {
  HWND top = Make("top", WS_POPUP, nullptr, {10, 10, 210, 210});
  Make("child", WS_CHILD | WS_VISIBLE, top, {0, 0, 50, 50}, 5);
  g_log.clear();
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(ShowWindow(top, SW_HIDE));
  EXPECT_EQ(Only("show"), std::vector<std::string>{"show top"});
  EXPECT_EQ(Only("hide"), std::vector<std::string>{"hide top"});
}

TEST_F(WindowTest, WindowTimersRestartSurviveHidingAndDieWithTheWindow) {
  HWND a = Make("a", WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 50, 50});
  HWND b = Make("b", WS_POPUP, nullptr, {0, 0, 50, 50});
  ASSERT_EQ(SetTimer(a, 1, 100, nullptr), 1u);
  ASSERT_EQ(SetTimer(b, 1, 150, nullptr), 1u);  // the same id on another window is another timer
  Advance(60);
  ASSERT_EQ(SetTimer(a, 1, 100, nullptr), 1u);  // the same id again restarts it: due at 160
  ShowWindow(a, SW_HIDE);                       // hidden windows keep their timers
  Advance(250);
  EXPECT_EQ(Only("timer"), (std::vector<std::string>{"timer b 1 @150", "timer a 1 @160", "timer a 1 @260",
                                                      "timer b 1 @300"}));
  g_log.clear();
  ASSERT_EQ(SetTimer(b, 7, 0, nullptr), 7u);  // 0 ms: at the next loop
  Pump();
  EXPECT_EQ(Only("timer"), std::vector<std::string>{"timer b 7 @310"});
  DestroyWindow(a);
  EXPECT_FALSE(zx::message::HasTimer(a, 1));
  EXPECT_TRUE(zx::message::HasTimer(b, 1));
}

LRESULT CALLBACK Subclass(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(h, "old"));
  if (m == WM_USER + 5) return 42;
  return CallWindowProcA(old, h, m, w, l);
}

TEST_F(WindowTest, SubclassingAndUserData) {
  HWND a = Make("a", WS_POPUP, nullptr, {0, 0, 50, 50});
  SetWindowLongPtrA(a, GWLP_USERDATA, 1234);
  LONG_PTR old = SetWindowLongPtrA(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass));
  EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(Recorder));
  SetPropA(a, "old", reinterpret_cast<HANDLE>(old));
  EXPECT_EQ(SendMessageA(a, WM_USER + 5, 0, 0), 42);
  SetWindowTextA(a, "renamed");  // reaches the old procedure's default handling
  EXPECT_EQ(Name(a), "renamed");
  EXPECT_EQ(GetWindowLongPtrA(a, GWLP_USERDATA), 1234);
}

TEST_F(WindowTest, StaticsAndGroupBoxesAreTransparentToTheMouse) {
  HWND top = Make("top", WS_POPUP | WS_VISIBLE, nullptr, {100, 100, 300, 300});
  HWND label = Track(CreateWindowExA(0, "Static", "label", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, top, nullptr, nullptr, nullptr));
  HWND group = Track(CreateWindowExA(0, "Button", "group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 50, 150, 100, top,
                                     nullptr, nullptr, nullptr));
  ASSERT_TRUE(label && group);
  Pump();
  g_log.clear();
  Click(Center(label));
  Click(POINT{100 + 10 + 70, 100 + 50 + 50});  // inside the group box
  EXPECT_EQ(Only("down"), (std::vector<std::string>{"down top", "down top"}));
}

LRESULT CALLBACK Caption(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCHITTEST) return HTCAPTION;
  return DefWindowProcA(h, m, w, l);
}

TEST_F(WindowTest, HtCaptionDragsACaptionlessWindow) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Caption;
  wc.lpszClassName = "CaptionEverywhere";
  RegisterClassA(&wc);
  HWND w = Track(CreateWindowExA(0, "CaptionEverywhere", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr));
  Input(zx::present::InputEvent::Kind::kMouseMove, {150, 150});
  Input(zx::present::InputEvent::Kind::kButtonDown, {150, 150});
  Input(zx::present::InputEvent::Kind::kMouseMove, {180, 170});
  Input(zx::present::InputEvent::Kind::kMouseMove, {250, 200});
  Input(zx::present::InputEvent::Kind::kButtonUp, {250, 200});
  Input(zx::present::InputEvent::Kind::kMouseMove, {400, 400});  // released: no more moving
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 150);
}

TEST_F(WindowTest, DoubleClicksNeedTheClassStyleTheTimeAndThePlace) {
  HWND w = Make("w", WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 100});
  (void)w;
  g_log.clear();
  Click({50, 50});
  Advance(300);
  Click({51, 50});  // within 500 ms and a few pixels: a double click
  Advance(600);
  Click({51, 50});  // too late
  Click({70, 70});  // too far
  EXPECT_EQ(Only("d"), (std::vector<std::string>{"down w", "dblclk w", "down w", "down w"}));
}

TEST_F(WindowTest, KeysGoToTheFocusAndTranslateToCharacters) {
  HWND top = Make("top", WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 100});
  HWND a = Make("a", WS_CHILD | WS_VISIBLE, top, {0, 0, 10, 10}, 1);
  HWND b = Make("b", WS_CHILD | WS_VISIBLE, top, {20, 0, 30, 10}, 2);
  SetFocus(a);
  g_log.clear();
  SetFocus(b);
  Key('Q', zx::present::kShift);
  Key('Q');
  std::vector<std::string> got;
  for (const auto& e : g_log)
    if (e.rfind("paint", 0) != 0) got.push_back(e);
  EXPECT_EQ(got, (std::vector<std::string>{"killfocus a", "setfocus b", "key b 81", "char b Q", "key b 81",
                                             "char b q"}));
  EXPECT_EQ(GetFocus(), b);
  ShowWindow(b, SW_HIDE);  // the focus leaves a hidden window for its parent
  EXPECT_EQ(GetFocus(), top);
}

// A click and the keys typed after it reach the program at once (a busy machine): the keys go to the
// field the click focused, not to the one that had the focus when they came in.
TEST_F(WindowTest, KeysRightAfterAClickGoToTheFieldItFocused) {
  HWND top = Make("top", WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 200, 100});
  auto edit = [&](int x, int id) {
    return Track(CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, x, 0, 80, 20, top,
                                 reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr));
  };
  HWND first = edit(0, 1), second = edit(100, 2);
  SetFocus(first);
  Pump();
  const POINT at = Center(second);
  using Kind = zx::present::InputEvent::Kind;
  for (Kind kind : {Kind::kMouseMove, Kind::kButtonDown, Kind::kButtonUp, Kind::kKeyDown, Kind::kKeyUp}) {
    zx::present::InputEvent e;
    e.kind = kind;
    e.x = at.x;
    e.y = at.y;
    e.button = 1;
    e.vk = kind == Kind::kKeyDown || kind == Kind::kKeyUp ? 'X' : 0;
    zx::ui::screen::InjectInput(e);
  }
  Pump();
  char text[8] = {};
  GetWindowTextA(second, text, sizeof text);
  EXPECT_STREQ(text, "x");
  GetWindowTextA(first, text, sizeof text);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(GetFocus(), second);
}

TEST_F(WindowTest, PaintingReachesTheScreenAtTheWindowsPlace) {
  HWND w = Make("w", WS_POPUP | WS_VISIBLE, nullptr, {40, 30, 140, 90});
  Pump();
  EXPECT_EQ(Only("paint"), std::vector<std::string>{"paint w"});
  const zx::gdi::Surface& screen = zx::ui::screen::Compose();
  EXPECT_EQ(screen.At(50, 40), zx::gdi::PixelFromColor(RGB(200, 10, 30)));
  EXPECT_NE(screen.At(20, 20), zx::gdi::PixelFromColor(RGB(200, 10, 30)));
  g_log.clear();
  Pump();
  EXPECT_TRUE(Only("paint").empty());  // painted once until invalidated again
  InvalidateRect(w, nullptr, TRUE);
  ShowWindow(w, SW_HIDE);
  Pump();
  EXPECT_TRUE(Only("paint").empty());  // hidden windows are not painted
  ShowWindow(w, SW_SHOWNA);
  Pump();
  EXPECT_EQ(Only("paint").size(), 1u);
}

// A window painting itself whole in the colour it keeps as its user data.
LRESULT CALLBACK ColourPainter(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT) return DefWindowProcA(h, m, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r{};
  GetClientRect(h, &r);
  HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(h, GWLP_USERDATA)));
  FillRect(dc, &r, b);
  DeleteObject(b);
  EndPaint(h, &ps);
  return 0;
}

// Two areas of a parent invalidated apart, one after the other: the parent paints what lies between
// them too, and the child there paints again over it instead of being lost.
TEST_F(WindowTest, TheChildBetweenTwoInvalidatedAreasStaysOnTheScreen) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ColourPainter;
  wc.lpszClassName = "ColourPainter";
  RegisterClassA(&wc);
  const auto make = [&](DWORD style, HWND parent, RECT r, COLORREF colour) {
    HWND h = Track(CreateWindowExA(0, "ColourPainter", "", style | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, parent, nullptr, nullptr, nullptr));
    SetWindowLongPtrA(h, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    return h;
  };
  HWND parent = make(WS_POPUP, nullptr, {0, 0, 200, 200}, RGB(0, 0, 200));
  make(WS_CHILD, parent, {10, 150, 40, 190}, RGB(0, 200, 0));
  Pump();
  const zx::gdi::Pixel child = zx::gdi::PixelFromColor(RGB(0, 200, 0));
  ASSERT_EQ(zx::ui::screen::Compose().At(25, 170), child);
  const RECT topLeft{10, 10, 40, 40}, bottomRight{150, 150, 190, 190};
  InvalidateRect(parent, &topLeft, TRUE);
  InvalidateRect(parent, &bottomRight, TRUE);
  Pump();
  EXPECT_EQ(zx::ui::screen::Compose().At(25, 170), child);
  EXPECT_EQ(zx::ui::screen::Compose().At(100, 100), zx::gdi::PixelFromColor(RGB(0, 0, 200)));
}

// A parent paints the one rectangle around all that was invalidated in it since it last painted: the
// children inside that rectangle show themselves again afterwards, also those between its pieces.
TEST_F(WindowTest, ChildrenBetweenTheRepaintedPiecesOfTheirParentShowThemselvesAgain) {
  HWND parent = Make("p", WS_POPUP | WS_VISIBLE, nullptr, {40, 30, 280, 210});
  auto child = [&](const char* cls, DWORD style, RECT r) {
    return Track(CreateWindowExA(0, cls, cls, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, parent, nullptr, nullptr, nullptr));
  };
  HWND top = child("Static", SS_LEFT, {10, 10, 110, 26});
  HWND between = child("Edit", WS_BORDER, {10, 60, 160, 80});
  HWND bottom = child("Static", SS_LEFT, {120, 140, 220, 156});
  const std::uint32_t kEditFace = zx::gdi::PixelFromColor(GetSysColor(COLOR_WINDOW));
  auto between_shows = [&] {
    Pump();
    POINT p{100, 10};
    ClientToScreen(between, &p);
    return zx::ui::screen::Compose().At(p.x, p.y) == kEditFace;
  };
  ASSERT_TRUE(between_shows());
  const RECT top_piece{10, 10, 110, 26}, bottom_piece{120, 140, 220, 156};
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"two pieces invalidated", [&] { InvalidateRect(parent, &top_piece, TRUE), InvalidateRect(parent, &bottom_piece, TRUE); }},
      {"two statics disabled", [&] { EnableWindow(top, FALSE), EnableWindow(bottom, FALSE); }},
      {"two statics retitled", [&] { SetWindowTextA(top, "Key Index"), SetWindowTextA(bottom, "Key Length"); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.apply();
    EXPECT_TRUE(between_shows());
  }
}

TEST_F(WindowTest, TheHeadlessScreenIsTheMachinesSize) {
  HWND top = Make("screen", WS_POPUP, nullptr, RECT{0, 0, 50, 50});
  struct Case {
    const char* setting;  // nullptr: not set
    int width, height;
  };
  for (const Case& c : {Case{nullptr, 1024, 768}, Case{"1920x1080", 1920, 1080}, Case{"800x600", 800, 600},
                        Case{"wide", 1024, 768}, Case{"100x100", 1024, 768}, Case{"99999x99999", 1024, 768},
                        Case{"800x600x24", 1024, 768}}) {
    zx::machine::Settings settings;
    if (c.setting) settings.Set("screen", c.setting);
    settings.Save(root_ / zx::machine::kSettingsFile);
    zx::machine::Reload();
    const std::string label = c.setting ? c.setting : "unset";
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.width) << label;
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.height) << label;
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(work.right, c.width) << label;
    EXPECT_EQ(work.bottom, c.height - zx::ui::screen::kTaskbarHeight) << label;
    const zx::gdi::Surface& screen = zx::ui::screen::Compose();
    EXPECT_EQ(screen.Width(), c.width) << label;
    EXPECT_EQ(screen.Height(), c.height) << label;
    // The screen's DC and a window's report the display's size; a memory DC its bitmap's.
    HDC display = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(display, HORZRES), c.width) << label;
    EXPECT_EQ(GetDeviceCaps(display, VERTRES), c.height) << label;
    ReleaseDC(nullptr, display);
    HDC window = GetDC(top);
    EXPECT_EQ(GetDeviceCaps(window, HORZRES), c.width) << label;
    ReleaseDC(top, window);
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(memory, 40, 30);
    HGDIOBJ old = SelectObject(memory, bitmap);
    EXPECT_EQ(GetDeviceCaps(memory, HORZRES), 40) << label;
    EXPECT_EQ(GetDeviceCaps(memory, VERTRES), 30) << label;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
}

// The placement rule popups share, as programs ask for it: beside the anchor as aligned, over it
// where the area ends below and under it where it ends above, moved inside at the sides; the screen
// or, with TPM_WORKAREA, the work area above the taskbar.
TEST_F(WindowTest, PopupPositionsStayInsideTheArea) {
  const int w = zx::ui::screen::Width(), h = zx::ui::screen::Height();
  const int work_bottom = h - zx::ui::screen::kTaskbarHeight;
  struct Case {
    const char* what;
    POINT anchor;
    UINT flags;
    POINT expected;
  } cases[] = {
      {"left, top", {100, 100}, TPM_LEFTALIGN | TPM_TOPALIGN, {100, 100}},
      {"right, bottom", {100, 100}, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, {50, 60}},
      {"centre", {100, 100}, TPM_CENTERALIGN | TPM_VCENTERALIGN, {75, 80}},
      {"no room below: over the anchor", {100, h - 10}, TPM_TOPALIGN, {100, h - 50}},
      {"no room above: under the anchor", {100, 10}, TPM_BOTTOMALIGN, {100, 10}},
      {"the right edge", {w - 10, 100}, TPM_LEFTALIGN, {w - 50, 100}},
      {"the left edge", {10, 100}, TPM_RIGHTALIGN, {0, 100}},
      {"above the taskbar", {100, work_bottom - 10}, TPM_TOPALIGN | TPM_WORKAREA, {100, work_bottom - 50}},
      {"over the taskbar", {100, h - 5}, TPM_VCENTERALIGN | TPM_WORKAREA, {100, work_bottom - 40}},
  };
  const SIZE size{50, 40};
  for (const Case& c : cases) {
    RECT r{};
    ASSERT_TRUE(CalculatePopupWindowPosition(&c.anchor, &size, c.flags, nullptr, &r)) << c.what;
    EXPECT_EQ(r.left, c.expected.x) << c.what;
    EXPECT_EQ(r.top, c.expected.y) << c.what;
    EXPECT_EQ(r.right - r.left, 50) << c.what;
    EXPECT_EQ(r.bottom - r.top, 40) << c.what;
  }
  RECT exclude{0, 0, 10, 10}, r{};
  const POINT at{100, 100};
  EXPECT_FALSE(CalculatePopupWindowPosition(&at, &size, 0, &exclude, &r));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
