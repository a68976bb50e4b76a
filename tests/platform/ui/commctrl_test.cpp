// The trackbar and the tooltip control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

namespace {

using zx::ui::testing::UiTest;

struct Scroll {
  UINT msg;
  int code;
  int pos;
  bool operator==(const Scroll&) const = default;
};
std::vector<Scroll> g_scrolls;

LRESULT CALLBACK Host(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_HSCROLL || m == WM_VSCROLL) {
    g_scrolls.push_back(Scroll{m, LOWORD(w), static_cast<int>(SendMessageA(reinterpret_cast<HWND>(l), TBM_GETPOS, 0, 0))});
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

class CommonControlsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_scrolls.clear();
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = Host;
      wc.lpszClassName = "CtlHost";
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
    host_ = Track(CreateWindowExA(0, "CtlHost", "", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr));
  }
  HWND host_ = nullptr;
};

TEST_F(CommonControlsTest, TrackbarRangePositionAndUserMoves) {
  HWND bar = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 10, 216, 30, host_, nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0), 100);
  SendMessageA(bar, TBM_SETRANGEMIN, TRUE, 0);
  SendMessageA(bar, TBM_SETRANGEMAX, TRUE, 2312);
  SendMessageA(bar, TBM_SETPOS, TRUE, 99999);  // clamped, and nothing reported
  EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 2312);
  SendMessageA(bar, TBM_SETPOS, TRUE, 1000);
  SendMessageA(bar, TBM_SETRANGEMAX, TRUE, 500);
  EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 500);
  EXPECT_TRUE(g_scrolls.empty());
  SendMessageA(bar, TBM_SETPOS, TRUE, 100);
  SendMessageA(bar, TBM_SETLINESIZE, 0, 10);
  SendMessageA(bar, TBM_SETPAGESIZE, 0, 50);

  SetFocus(bar);
  Key(VK_RIGHT);
  Key(VK_PRIOR);
  Key(VK_END);
  EXPECT_EQ(g_scrolls, (std::vector<Scroll>{{WM_HSCROLL, TB_LINEDOWN, 110}, {WM_HSCROLL, TB_ENDTRACK, 110},
                                            {WM_HSCROLL, TB_PAGEUP, 60}, {WM_HSCROLL, TB_ENDTRACK, 60},
                                            {WM_HSCROLL, TB_BOTTOM, 500}, {WM_HSCROLL, TB_ENDTRACK, 500}}));
  // A click beside the thumb steps a page towards it; dragging the thumb tracks.
  g_scrolls.clear();
  RECT thumb{};
  SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  POINT left{20, 25};
  ClientToScreen(host_, &left);
  Click(left);
  ASSERT_GE(g_scrolls.size(), 2u);
  EXPECT_EQ(g_scrolls[0], (Scroll{WM_HSCROLL, TB_PAGEUP, 450}));
  g_scrolls.clear();
  SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  POINT grab{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  ClientToScreen(bar, &grab);
  Input(zx::present::InputEvent::Kind::kMouseMove, grab);
  Input(zx::present::InputEvent::Kind::kButtonDown, grab);
  POINT start{8, 15};  // the channel's start: the minimum
  ClientToScreen(bar, &start);
  Input(zx::present::InputEvent::Kind::kMouseMove, start);
  Input(zx::present::InputEvent::Kind::kButtonUp, start);
  ASSERT_EQ(g_scrolls.size(), 3u);
  EXPECT_EQ(g_scrolls[0], (Scroll{WM_HSCROLL, TB_THUMBTRACK, 0}));
  EXPECT_EQ(g_scrolls[1], (Scroll{WM_HSCROLL, TB_THUMBPOSITION, 0}));
  EXPECT_EQ(g_scrolls[2].code, TB_ENDTRACK);

  // A vertical bar has its minimum at the top and reports WM_VSCROLL.
  HWND vbar = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE | TBS_VERT, 300, 10, 30, 216, host_, nullptr, nullptr, nullptr);
  SendMessageA(vbar, TBM_SETPOS, TRUE, 70);
  RECT vthumb{};
  SendMessageA(vbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&vthumb));
  EXPECT_EQ((vthumb.top + vthumb.bottom) / 2, 8 + 70 * 200 / 100);
  g_scrolls.clear();
  SetFocus(vbar);
  Key(VK_UP);
  EXPECT_EQ(g_scrolls.at(0), (Scroll{WM_VSCROLL, TB_LINEUP, 69}));
}

TEST_F(CommonControlsTest, TooltipShowsItsToolsTextAfterTheDelay) {
  HWND label = CreateWindowExA(0, "Static", "label", WS_CHILD | WS_VISIBLE, 20, 20, 100, 20, host_, nullptr, nullptr, nullptr);
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, label, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
  EXPECT_EQ(SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 400), -1);
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = label;
  ti.uId = 1;
  GetClientRect(label, &ti.rect);
  char text[] = "Signal strength";
  ti.lpszText = text;
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));  // the same tool twice
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);

  auto relay = [&](UINT message, int x, int y) {
    MSG m{label, message, 0, MAKELPARAM(x, y), 0, {}};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  };
  relay(WM_MOUSEMOVE, 5, 5);
  Advance(499);
  EXPECT_FALSE(IsWindowVisible(tip));
  Advance(2);
  EXPECT_TRUE(IsWindowVisible(tip));
  char shown[64] = {};
  GetWindowTextA(tip, shown, sizeof shown);
  EXPECT_STREQ(shown, "Signal strength");
  // The text changes while it shows; a click takes it away.
  char other[] = "-50 dBm";
  ti.lpszText = other;
  SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  GetWindowTextA(tip, shown, sizeof shown);
  EXPECT_STREQ(shown, "-50 dBm");
  char read[4] = {};
  ti.lpszText = read;
  EXPECT_EQ(SendMessageA(tip, TTM_GETTEXTA, sizeof read, reinterpret_cast<LPARAM>(&ti)), 3);  // cut to the buffer
  EXPECT_STREQ(read, "-50");
  relay(WM_LBUTTONDOWN, 5, 5);
  EXPECT_FALSE(IsWindowVisible(tip));
  // Off the tool nothing comes; inactive nothing comes either.
  relay(WM_MOUSEMOVE, 150, 5);
  Advance(600);
  EXPECT_FALSE(IsWindowVisible(tip));
  SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
  relay(WM_MOUSEMOVE, 6, 6);
  Advance(600);
  EXPECT_FALSE(IsWindowVisible(tip));
  // The hit test passes through the tip.
  EXPECT_EQ(SendMessageA(tip, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
}

TEST_F(CommonControlsTest, TooltipStaysInsideTheWorkArea) {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, host_, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = host_;
  ti.uId = 1;
  GetClientRect(host_, &ti.rect);
  char text[] = "A tool's text, long enough to pass the screen's edge";
  ti.lpszText = text;
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  struct Case {
    POINT cursor;
    bool above;  // no room under the pointer
  };
  for (const Case& c : {Case{{150, 150}, false}, Case{{work.right - 3, 150}, false},
                        Case{{work.right - 3, work.bottom - 3}, true}}) {
    SetCursorPos(c.cursor.x, c.cursor.y);
    MSG m{host_, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {}};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    Advance(600);
    ASSERT_TRUE(IsWindowVisible(tip));
    RECT r{};
    GetWindowRect(tip, &r);
    const std::string at = std::to_string(c.cursor.x) + "," + std::to_string(c.cursor.y);
    EXPECT_EQ(r.bottom <= c.cursor.y, c.above) << at;
    EXPECT_GE(r.left, work.left) << at;
    EXPECT_LE(r.right, work.right) << at;
    EXPECT_LE(r.bottom, work.bottom) << at;
    MSG click{host_, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5), 0, {}};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&click));
  }
}

}  // namespace
