// Drawing primitives checked by pixel probes on a surface DC.
#include <gtest/gtest.h>

#include "zx/gdi/surface.h"

namespace {

using zx::gdi::Pixel;
using zx::gdi::PixelFromColor;
using zx::gdi::Surface;

constexpr Pixel kWhite = 0xFFFFFF;
constexpr Pixel kRed = 0xFF0000;  // pixels are 0x00RRGGBB

class Canvas : public ::testing::Test {
 protected:
  Canvas() : surface_(40, 30, kWhite) { dc_ = zx::gdi::CreateSurfaceDC(surface_, POINT{0, 0}, surface_.Bounds()); }
  ~Canvas() override { DeleteDC(dc_); }
  Pixel At(int x, int y) const { return surface_.At(x, y); }
  int Count(Pixel p) const {
    int n = 0;
    for (Pixel q : surface_.Pixels()) n += q == p;
    return n;
  }

  Surface surface_;
  HDC dc_;
};

TEST_F(Canvas, ColourConversionsKeepWindowsOrder) {
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
  EXPECT_EQ(PixelFromColor(RGB(1, 2, 3)), 0x010203u);
  EXPECT_EQ(zx::gdi::ColorFromPixel(0x010203u), RGB(1, 2, 3));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(999), 0u);
}

TEST_F(Canvas, FillRectWithBrushesStockObjectsAndSystemColourIndexes) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{2, 3, 6, 5};
  EXPECT_TRUE(FillRect(dc_, &r, red));
  EXPECT_EQ(At(2, 3), kRed);
  EXPECT_EQ(At(5, 4), kRed);
  EXPECT_EQ(At(6, 4), kWhite);  // right and bottom are outside
  EXPECT_EQ(At(5, 5), kWhite);
  EXPECT_EQ(Count(kRed), 8);
  RECT all{0, 0, 40, 30};
  FillRect(dc_, &all, reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));  // hollow: nothing
  EXPECT_EQ(Count(kRed), 8);
  FillRect(dc_, &r, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1)));
  EXPECT_EQ(At(3, 3), PixelFromColor(GetSysColor(COLOR_BTNFACE)));
  FillRect(dc_, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
  EXPECT_EQ(At(3, 3), 0x404040u);
  RECT frame{10, 10, 14, 13};
  EXPECT_TRUE(FrameRect(dc_, &frame, red));
  EXPECT_EQ(At(10, 10), kRed);
  EXPECT_EQ(At(13, 12), kRed);
  EXPECT_EQ(At(11, 11), kWhite);  // only the border
  EXPECT_EQ(At(14, 12), kWhite);
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_FALSE(FillRect(dc_, &r, red));  // a deleted brush
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));  // stock objects survive
  FillRect(dc_, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(At(3, 3), 0u);
}

TEST_F(Canvas, OriginAndClipOfTheDc) {
  // A DC for a child window at (10, 5) of 8 x 6, as the window manager makes them.
  HDC child = zx::gdi::CreateSurfaceDC(surface_, POINT{10, 5}, RECT{10, 5, 18, 11});
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{-5, -5, 100, 100};
  FillRect(child, &r, red);
  EXPECT_EQ(Count(kRed), 48);
  EXPECT_EQ(At(10, 5), kRed);
  EXPECT_EQ(At(17, 10), kRed);
  EXPECT_EQ(At(18, 10), kWhite);
  RECT box;
  EXPECT_EQ(GetClipBox(child, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 8);
  EXPECT_EQ(IntersectClipRect(child, 2, 2, 4, 4), SIMPLEREGION);
  EXPECT_EQ(SetPixel(child, 1, 1, RGB(0, 0, 255)), CLR_INVALID);  // outside the clip now
  EXPECT_EQ(SetPixel(child, 3, 3, RGB(0, 0, 255)), RGB(0, 0, 255));
  EXPECT_EQ(At(13, 8), 0x0000FFu);
  EXPECT_EQ(GetPixel(child, 3, 3), RGB(0, 0, 255));
  EXPECT_EQ(zx::gdi::SurfaceOf(child), &surface_);
  DeleteObject(red);
  DeleteDC(child);
}

TEST_F(Canvas, SelectObjectReturnsThePreviousAndSaveRestoreDc) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc_, pen);
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc_, old), pen);
  int level = SaveDC(dc_);
  SelectObject(dc_, pen);
  SetTextColor(dc_, RGB(1, 2, 3));
  EXPECT_EQ(SetBkMode(dc_, TRANSPARENT), OPAQUE);
  EXPECT_TRUE(RestoreDC(dc_, level));
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetTextColor(dc_), RGB(0, 0, 0));
  EXPECT_EQ(GetBkMode(dc_), OPAQUE);
  // Deleting a selected pen drops the handle; drawing with it still works until it is deselected.
  SelectObject(dc_, pen);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), 0u);
  MoveToEx(dc_, 0, 0, nullptr);
  EXPECT_TRUE(LineTo(dc_, 3, 0));
  EXPECT_EQ(At(1, 0), kRed);
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  LOGPEN lp{};
  EXPECT_EQ(GetObjectA(GetStockObject(BLACK_PEN), sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnColor, RGB(0, 0, 0));
}

TEST_F(Canvas, LinesLeaveOutTheirEndPoint) {
  MoveToEx(dc_, 2, 2, nullptr);
  LineTo(dc_, 6, 2);
  LineTo(dc_, 6, 5);
  EXPECT_EQ(At(2, 2), 0u);
  EXPECT_EQ(At(5, 2), 0u);
  EXPECT_EQ(At(6, 2), 0u);  // drawn by the second line's start
  EXPECT_EQ(At(6, 4), 0u);
  EXPECT_EQ(At(6, 5), kWhite);
  EXPECT_EQ(Count(0), 7);
  HPEN dots = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  SelectObject(dc_, dots);
  MoveToEx(dc_, 0, 10, nullptr);
  LineTo(dc_, 10, 10);
  int on = 0;
  for (int x = 0; x < 10; ++x) on += At(x, 10) == 0;
  EXPECT_EQ(on, 5);
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  DeleteObject(dots);
}

TEST_F(Canvas, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(dc_, red);
  Rectangle(dc_, 1, 1, 6, 5);
  EXPECT_EQ(At(1, 1), 0u);
  EXPECT_EQ(At(5, 4), 0u);
  EXPECT_EQ(At(6, 4), kWhite);
  EXPECT_EQ(At(2, 2), kRed);
  EXPECT_EQ(Count(kRed), 3 * 2);
  SelectObject(dc_, GetStockObject(NULL_BRUSH));
  Rectangle(dc_, 10, 10, 14, 14);
  EXPECT_EQ(At(11, 11), kWhite);
  SelectObject(dc_, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST_F(Canvas, EdgesUseTheClassicColours) {
  const Pixel light = PixelFromColor(GetSysColor(COLOR_3DLIGHT)), dark = 0x404040, highlight = 0xFFFFFF,
              shadow = 0x808080, face = PixelFromColor(GetSysColor(COLOR_BTNFACE));
  RECT r{0, 0, 10, 8};
  EXPECT_TRUE(DrawEdge(dc_, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST));
  EXPECT_EQ(At(0, 0), light);
  EXPECT_EQ(At(9, 7), dark);
  EXPECT_EQ(At(9, 0), dark);
  EXPECT_EQ(At(1, 1), highlight);
  EXPECT_EQ(At(8, 6), shadow);
  EXPECT_EQ(At(4, 4), face);
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.bottom, 6);
  RECT s{20, 0, 30, 8};
  DrawEdge(dc_, &s, EDGE_SUNKEN, BF_RECT);
  EXPECT_EQ(At(20, 0), shadow);
  EXPECT_EQ(At(29, 7), highlight);
  EXPECT_EQ(At(21, 1), dark);
  EXPECT_EQ(At(28, 6), light);
  EXPECT_EQ(At(24, 4), kWhite);  // no BF_MIDDLE: inside untouched
}

TEST_F(Canvas, FrameControlsDrawCheckMarksAndArrows) {
  RECT box{0, 0, 13, 13};
  DrawFrameControl(dc_, &box, DFC_BUTTON, DFCS_BUTTONCHECK);
  int before = Count(0);
  RECT checked{20, 0, 33, 13};
  DrawFrameControl(dc_, &checked, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  EXPECT_EQ(At(26, 9), 0u);          // the tick's lowest point, in the middle
  EXPECT_EQ(At(6, 6), kWhite);       // the unchecked box is white inside
  EXPECT_GT(Count(0), before + 10);
  RECT arrow{0, 15, 16, 30};
  DrawFrameControl(dc_, &arrow, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
  EXPECT_EQ(At(8, 22), 0u);          // the arrow is in the centre
  EXPECT_EQ(At(2, 17), PixelFromColor(GetSysColor(COLOR_BTNFACE)));
}

TEST_F(Canvas, FocusRectangleErasesItselfAndInvertIsExact) {
  Surface before = surface_;
  RECT r{3, 3, 12, 9};
  DrawFocusRect(dc_, &r);
  EXPECT_NE(std::vector<Pixel>(surface_.Pixels().begin(), surface_.Pixels().end()),
            std::vector<Pixel>(before.Pixels().begin(), before.Pixels().end()));
  DrawFocusRect(dc_, &r);
  EXPECT_EQ(std::vector<Pixel>(surface_.Pixels().begin(), surface_.Pixels().end()),
            std::vector<Pixel>(before.Pixels().begin(), before.Pixels().end()));
  InvertRect(dc_, &r);
  EXPECT_EQ(At(5, 5), 0u);
}

TEST_F(Canvas, MemoryDcsAndBitBlt) {
  HDC memory = CreateCompatibleDC(dc_);
  HBITMAP bitmap = CreateCompatibleBitmap(dc_, 4, 3);
  EXPECT_NE(SelectObject(memory, bitmap), nullptr);  // the 1 x 1 default
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{0, 0, 4, 3};
  FillRect(memory, &r, red);
  SetPixel(memory, 3, 2, RGB(0, 0, 255));
  EXPECT_TRUE(BitBlt(dc_, 10, 10, 4, 3, memory, 0, 0, SRCCOPY));
  EXPECT_EQ(At(10, 10), kRed);
  EXPECT_EQ(At(13, 12), 0x0000FFu);
  EXPECT_EQ(At(14, 12), kWhite);
  BITMAP bm{};
  EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(SelectObject(dc_, bitmap), nullptr);  // a window DC takes no bitmap
  size_t live = zx::gdi::LiveObjectCount();
  DeleteDC(memory);
  DeleteObject(bitmap);
  DeleteObject(red);
  EXPECT_EQ(zx::gdi::LiveObjectCount(), live - 3);
}

TEST_F(Canvas, BitBltThroughARegionCopiesWhatTheRegionAndBothClipsLet) {
  // An 8 x 6 source of distinct pixels, drawn at (2, 1) from its column 1 on: its last column is past
  // the source and leaves the destination alone, as does everything outside the L-shaped region.
  HDC memory = CreateCompatibleDC(dc_);
  HBITMAP bitmap = CreateCompatibleBitmap(dc_, 8, 6);
  SelectObject(memory, bitmap);
  auto source = [](int x, int y) { return static_cast<Pixel>(0x010000 * (x + 1) + 0x000100 * (y + 1)); };
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(memory, x, y, zx::gdi::ColorFromPixel(source(x, y)));
  HRGN shape = CreateRectRgn(0, 0, 5, 4);
  HRGN leg = CreateRectRgn(7, 2, 12, 9);
  CombineRgn(shape, shape, leg, RGN_OR);
  ASSERT_TRUE(zx::gdi::SetSystemRegion(dc_, shape));
  EXPECT_TRUE(BitBlt(dc_, 2, 1, 8, 6, memory, 1, 0, SRCCOPY));
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 14; ++x) {
      const int sx = x - 2 + 1, sy = y - 1;
      const bool drawn = PtInRegion(shape, x, y) && x >= 2 && x < 10 && y >= 1 && y < 7 && sx < 8;
      ASSERT_EQ(At(x, y), drawn ? source(sx, sy) : kWhite) << x << "," << y;
    }
  }
  zx::gdi::SetSystemRegion(dc_, nullptr);
  DeleteObject(leg);
  DeleteObject(shape);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

TEST(SurfaceStore, CopiesResizesAndRowOrder) {
  Surface s(3, 2, 0x111111);
  s.Set(2, 1, 0x222222);
  s.SetBottomUp(true);
  EXPECT_EQ(s.Pixels()[2], 0x222222u);  // the bottom row first in memory
  Surface copy = s;
  EXPECT_TRUE(copy.BottomUp());
  EXPECT_EQ(copy.At(2, 1), 0x222222u);
  copy.Set(0, 0, 0x333333);
  EXPECT_EQ(s.At(0, 0), 0x111111u);  // a copy of its own
  // Growing keeps the top-left and fills only what is new, to the right and below.
  copy.Resize(5, 4, 0x444444);
  EXPECT_EQ(copy.At(0, 0), 0x333333u);
  EXPECT_EQ(copy.At(2, 1), 0x222222u);
  for (POINT p : {POINT{3, 0}, POINT{4, 1}, POINT{0, 2}, POINT{4, 3}}) EXPECT_EQ(copy.At(p.x, p.y), 0x444444u);
  copy.Resize(2, 1, 0);
  EXPECT_EQ(copy.Width(), 2);
  EXPECT_EQ(copy.At(0, 0), 0x333333u);
  Surface moved = std::move(copy);
  EXPECT_EQ(moved.Width(), 2);
  EXPECT_EQ(copy.Width(), 0);  // NOLINT: a moved-from surface is empty
  EXPECT_TRUE(copy.Pixels().empty());
}

TEST(Compose, LayersPaintBottomToTopClippedToTheScreen) {
  Surface screen(100, 80);
  Surface a(30, 20, 0x111111), b(30, 20, 0x222222);
  zx::gdi::Layer layers[] = {{&a, POINT{10, 10}, RECT{}}, {&b, POINT{25, 15}, RECT{}}, {&a, POINT{90, 70}, RECT{0, 0, 5, 5}}};
  zx::gdi::Compose(screen, layers, 0x333333);
  EXPECT_EQ(screen.At(0, 0), 0x333333u);
  EXPECT_EQ(screen.At(10, 10), 0x111111u);
  EXPECT_EQ(screen.At(30, 20), 0x222222u);  // b covers a
  EXPECT_EQ(screen.At(54, 34), 0x222222u);
  EXPECT_EQ(screen.At(55, 34), 0x333333u);
  EXPECT_EQ(screen.At(94, 74), 0x111111u);  // only the visible 5 x 5 of the third
  EXPECT_EQ(screen.At(95, 75), 0x333333u);
  zx::gdi::ComposeArea(screen, std::span(layers, 1), 0x444444, RECT{0, 0, 12, 12});
  EXPECT_EQ(screen.At(0, 0), 0x444444u);
  EXPECT_EQ(screen.At(11, 11), 0x111111u);
  EXPECT_EQ(screen.At(30, 20), 0x222222u);  // outside the area: kept
}

}  // namespace
