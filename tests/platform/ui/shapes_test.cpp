// Window regions: they clip what the screen shows, what the window and its children paint, and where
// the mouse finds them, for top-level and child windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

namespace {

using zx::ui::testing::UiTest;

std::vector<std::string> g_clicks;

// Paints its background in the colour its window text names (0xRRGGBB) and logs clicks.
LRESULT CALLBACK Painter(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ERASEBKGND) {
    char text[16] = {};
    GetWindowTextA(h, text, sizeof text);
    const unsigned long c = std::stoul(text, nullptr, 16);
    HBRUSH brush = CreateSolidBrush(RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF));
    RECT r{};
    GetClientRect(h, &r);
    FillRect(reinterpret_cast<HDC>(w), &r, brush);
    DeleteObject(brush);
    return 1;
  }
  if (m == WM_LBUTTONDOWN) {
    char text[16] = {};
    GetWindowTextA(h, text, sizeof text);
    g_clicks.push_back(text);
  }
  return DefWindowProcA(h, m, w, l);
}

class ShapesTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_clicks.clear();
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = Painter;
      wc.lpszClassName = "Painter";
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
  }
  static zx::gdi::Pixel ScreenAt(int x, int y) { return zx::ui::screen::Compose().At(x, y); }
  static const zx::gdi::Pixel kDesktop;
};
const zx::gdi::Pixel ShapesTest::kDesktop = zx::gdi::PixelFromColor(GetSysColor(COLOR_DESKTOP));

TEST_F(ShapesTest, TopLevelRegionClipsTheScreenAndTheMouse) {
  HWND below = Track(CreateWindowExA(0, "Painter", "00FF00", WS_POPUP | WS_VISIBLE, 90, 90, 140, 140, nullptr, nullptr, nullptr, nullptr));
  HWND top = Track(CreateWindowExA(0, "Painter", "FF0000", WS_POPUP | WS_VISIBLE, 100, 100, 100, 100, nullptr, nullptr, nullptr, nullptr));
  // A ring: the middle 40 x 40 is cut out.
  HRGN ring = CreateRectRgn(0, 0, 100, 100);
  HRGN hole = CreateRectRgn(30, 30, 70, 70);
  CombineRgn(ring, ring, hole, RGN_DIFF);
  DeleteObject(hole);
  ASSERT_NE(SetWindowRgn(top, ring, TRUE), 0);
  Pump();
  EXPECT_EQ(ScreenAt(105, 105), 0xFF0000u);
  EXPECT_EQ(ScreenAt(150, 150), 0x00FF00u);  // the window below shows through the hole
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), below);
  EXPECT_EQ(WindowFromPoint(POINT{105, 105}), top);
  Click(POINT{101, 101});
  Click(POINT{150, 150});  // through the hole: the window below (which comes to the front)
  EXPECT_EQ(g_clicks, (std::vector<std::string>{"FF0000", "00FF00"}));
  BringWindowToTop(top);
  // GetWindowRgn hands out a copy; the window keeps its own.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(top, copy), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(copy, 50, 50));
  DeleteObject(copy);
  // Back to the rectangle.
  ASSERT_NE(SetWindowRgn(top, nullptr, TRUE), 0);
  Pump();
  EXPECT_EQ(ScreenAt(150, 150), 0xFF0000u);
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), top);
  EXPECT_EQ(GetWindowRgn(top, copy), ERROR);
  EXPECT_EQ(SetWindowRgn(top, reinterpret_cast<HRGN>(GetStockObject(WHITE_BRUSH)), TRUE), 0);
}

TEST_F(ShapesTest, ChildRegionClipsItsPaintingAndItsClicks) {
  HWND parent = Track(CreateWindowExA(0, "Painter", "0000FF", WS_POPUP | WS_VISIBLE, 300, 300, 200, 200, nullptr, nullptr, nullptr, nullptr));
  HWND child = CreateWindowExA(0, "Painter", "FF0000", WS_CHILD | WS_VISIBLE, 20, 20, 100, 100, parent, nullptr, nullptr, nullptr);
  HWND grandchild = CreateWindowExA(0, "Painter", "FFFF00", WS_CHILD | WS_VISIBLE, 40, 0, 60, 100, child, nullptr, nullptr, nullptr);
  Pump();
  EXPECT_EQ(ScreenAt(330, 330), 0xFF0000u);
  // The child becomes a round-cornered box of its top-left 80 x 80: its corners and the rest of its
  // rectangle show the parent; its own child is cut by it too.
  ASSERT_NE(SetWindowRgn(child, CreateRoundRectRgn(0, 0, 80, 80, 20, 20), TRUE), 0);
  Pump();
  EXPECT_EQ(ScreenAt(320, 320), 0x0000FFu);  // the child's top-left corner pixel
  EXPECT_EQ(ScreenAt(330, 340), 0xFF0000u);
  EXPECT_EQ(ScreenAt(370, 340), 0xFFFF00u);  // the grandchild, inside the child's shape
  EXPECT_EQ(ScreenAt(405, 340), 0x0000FFu);  // the grandchild outside the child's shape
  EXPECT_EQ(ScreenAt(340, 410), 0x0000FFu);
  EXPECT_EQ(WindowFromPoint(POINT{340, 410}), parent);
  EXPECT_EQ(WindowFromPoint(POINT{330, 340}), child);
  EXPECT_EQ(WindowFromPoint(POINT{405, 340}), parent);
  EXPECT_EQ(ChildWindowFromPoint(parent, POINT{20, 20}), parent);
  EXPECT_EQ(ChildWindowFromPoint(parent, POINT{40, 40}), child);
  Click(POINT{340, 410});
  Click(POINT{330, 340});
  EXPECT_EQ(g_clicks, (std::vector<std::string>{"0000FF", "FF0000"}));
  // Painting the child again (its DC) stays inside the shape.
  HDC dc = GetDC(child);
  RECT all{0, 0, 100, 100};
  FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(child, dc);
  EXPECT_EQ(ScreenAt(340, 410), 0x0000FFu);
  EXPECT_EQ(ScreenAt(330, 340), 0xFFFFFFu);
  (void)grandchild;
}

}  // namespace
