// Regions (combination, rasterised shapes, the RGNDATA round trip, clipping), DIB sections, blits and
// image lists.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "zx/gdi/surface.h"

namespace {

using zx::gdi::Pixel;
using zx::gdi::Surface;
using Cells = std::set<std::pair<int, int>>;

Cells CellsOf(HRGN rgn, RECT area = {-5, -5, 30, 30}) {
  Cells out;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (PtInRegion(rgn, x, y)) out.insert({x, y});
  return out;
}

Cells RectCells(RECT r) {
  Cells out;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out.insert({x, y});
  return out;
}

TEST(Regions, CombineFollowsSetAlgebra) {
  const RECT a{0, 0, 10, 6}, b{4, 3, 14, 12};
  const Cells ca = RectCells(a), cb = RectCells(b);
  struct Case {
    int mode;
    int kind;
    bool (*keep)(bool, bool);
  };
  const Case kCases[] = {
      {RGN_AND, SIMPLEREGION, [](bool x, bool y) { return x && y; }},
      {RGN_OR, COMPLEXREGION, [](bool x, bool y) { return x || y; }},
      {RGN_XOR, COMPLEXREGION, [](bool x, bool y) { return x != y; }},
      {RGN_DIFF, COMPLEXREGION, [](bool x, bool y) { return x && !y; }},
      {RGN_COPY, SIMPLEREGION, [](bool x, bool) { return x; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    HRGN ra = CreateRectRgnIndirect(&a), rb = CreateRectRgnIndirect(&b), out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, ra, rb, c.mode), c.kind);
    Cells want;
    for (int y = -5; y < 30; ++y)
      for (int x = -5; x < 30; ++x)
        if (c.keep(ca.count({x, y}) > 0, cb.count({x, y}) > 0)) want.insert({x, y});
    EXPECT_EQ(CellsOf(out), want);
    // The destination may be a source.
    EXPECT_EQ(CombineRgn(ra, ra, rb, c.mode), c.kind);
    EXPECT_TRUE(EqualRgn(ra, out));
    for (HRGN h : {ra, rb, out}) EXPECT_TRUE(DeleteObject(h));
  }
  HRGN x = CreateRectRgn(0, 0, 5, 5), y = CreateRectRgn(0, 0, 5, 5), empty = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(empty, x, y, RGN_DIFF), NULLREGION);
  EXPECT_EQ(CombineRgn(empty, x, reinterpret_cast<HRGN>(0x1234), RGN_OR), ERROR);
  // Touching rectangles merge into one.
  HRGN left = CreateRectRgn(0, 0, 5, 5), right = CreateRectRgn(5, 0, 9, 5);
  EXPECT_EQ(CombineRgn(empty, left, right, RGN_OR), SIMPLEREGION);
  for (HRGN h : {x, y, empty, left, right}) DeleteObject(h);
}

TEST(Regions, RoundRectAndPolygonRasterise) {
  // A 12 x 12 corner ellipse on a 20 x 10 rectangle: corners cut, edges' middles full.
  HRGN round = CreateRoundRectRgn(0, 0, 20, 10, 12, 12);
  RECT box{};
  EXPECT_EQ(GetRgnBox(round, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 20);
  EXPECT_EQ(box.bottom, 10);
  EXPECT_FALSE(PtInRegion(round, 0, 0));
  EXPECT_FALSE(PtInRegion(round, 19, 9));
  EXPECT_TRUE(PtInRegion(round, 0, 5));
  EXPECT_TRUE(PtInRegion(round, 10, 0));
  EXPECT_TRUE(PtInRegion(round, 19, 4));
  EXPECT_FALSE(PtInRegion(round, 20, 5));
  const Cells cells = CellsOf(round);
  for (auto [px, py] : cells) EXPECT_TRUE(cells.count({19 - px, py}) && cells.count({px, 9 - py}));  // symmetric
  DeleteObject(round);

  // The balloon's pointer: (15, 100), (15, 78), (28, 78).
  const POINT tri[] = {{15, 100}, {15, 78}, {28, 78}};
  HRGN t = CreatePolygonRgn(tri, 3, ALTERNATE);
  EXPECT_TRUE(PtInRegion(t, 15, 78));
  EXPECT_TRUE(PtInRegion(t, 27, 78));
  EXPECT_FALSE(PtInRegion(t, 28, 78));
  EXPECT_TRUE(PtInRegion(t, 15, 98));
  EXPECT_FALSE(PtInRegion(t, 16, 98));
  EXPECT_FALSE(PtInRegion(t, 15, 100));
  EXPECT_FALSE(PtInRegion(t, 14, 90));
  DeleteObject(t);

  // A self-overlapping star-like path: the middle is out with ALTERNATE, in with WINDING.
  const POINT loop[] = {{0, 0}, {9, 0}, {9, 9}, {3, 9}, {3, 3}, {6, 3}, {6, 6}, {0, 6}};
  HRGN alt = CreatePolygonRgn(loop, 8, ALTERNATE), wind = CreatePolygonRgn(loop, 8, WINDING);
  EXPECT_FALSE(PtInRegion(alt, 4, 4));
  EXPECT_TRUE(PtInRegion(wind, 4, 4));
  EXPECT_TRUE(PtInRegion(alt, 1, 1));
  EXPECT_EQ(CreatePolygonRgn(loop, 8, 7), nullptr);
  DeleteObject(alt);
  DeleteObject(wind);
}

TEST(Regions, RegionDataRoundTripsAndIsChecked) {
  // Rectangles in any order, overlapping, as a region builder hands them over.
  const RECT rects[] = {{0, 1, 4, 2}, {2, 0, 6, 1}, {3, 1, 8, 2}, {0, 5, 2, 6}, {1, 5, 3, 6}};
  std::vector<unsigned char> block(sizeof(RGNDATAHEADER) + 100 * sizeof(RECT), 0);  // room for 100
  auto* data = reinterpret_cast<RGNDATA*>(block.data());
  data->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, 5, 0, RECT{0x7FFFFFFF, 0x7FFFFFFF, 0, 0}};
  std::memcpy(data->Buffer, rects, sizeof rects);
  HRGN rgn = ExtCreateRegion(nullptr, static_cast<DWORD>(block.size()), data);
  ASSERT_NE(rgn, nullptr);
  Cells want;
  for (const RECT& r : rects)
    for (auto c : RectCells(r)) want.insert(c);
  EXPECT_EQ(CellsOf(rgn), want);

  const DWORD size = GetRegionData(rgn, 0, nullptr);
  EXPECT_EQ(size, sizeof(RGNDATAHEADER) + 3 * sizeof(RECT));  // one span in each of three bands
  std::vector<unsigned char> out(size);
  EXPECT_EQ(GetRegionData(rgn, size - 1, reinterpret_cast<RGNDATA*>(out.data())), 0u);
  ASSERT_EQ(GetRegionData(rgn, size, reinterpret_cast<RGNDATA*>(out.data())), size);
  const auto* back = reinterpret_cast<const RGNDATA*>(out.data());
  EXPECT_EQ(back->rdh.nCount, 3u);
  EXPECT_EQ(back->rdh.rcBound.right, 8);
  EXPECT_EQ(back->rdh.rcBound.bottom, 6);
  const auto* r = reinterpret_cast<const RECT*>(back->Buffer);
  for (DWORD i = 1; i < back->rdh.nCount; ++i) EXPECT_TRUE(r[i].top > r[i - 1].top || r[i].left >= r[i - 1].right);
  HRGN again = ExtCreateRegion(nullptr, size, back);
  EXPECT_TRUE(EqualRgn(rgn, again));
  EXPECT_EQ(OffsetRgn(again, 10, 20), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(again, 12, 20));

  // Headers and counts that do not fit the block.
  struct Bad {
    DWORD size, type, count, bytes;
  };
  for (Bad b : {Bad{31, RDH_RECTANGLES, 1, 48}, Bad{32, 2, 1, 48}, Bad{32, RDH_RECTANGLES, 2, 47},
                Bad{32, RDH_RECTANGLES, 0xFFFFFFFF, 48}, Bad{32, RDH_RECTANGLES, 0, 31}}) {
    data->rdh.dwSize = b.size;
    data->rdh.iType = b.type;
    data->rdh.nCount = b.count;
    EXPECT_EQ(ExtCreateRegion(nullptr, b.bytes, data), nullptr);
  }
  for (HRGN h : {rgn, again}) DeleteObject(h);
}

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BITMAPINFO bmi{};
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 20, 10, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    dib_ = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits_, nullptr, 0);
    ASSERT_NE(dib_, nullptr);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, dib_);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(dib_);
  }
  Pixel At(int x, int y) const { return zx::gdi::SurfaceOf(dib_)->At(x, y); }
  HBITMAP dib_ = nullptr;
  void* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(DrawingTest, BottomUpDibSectionSharesItsMemory) {
  SetPixel(dc_, 1, 0, RGB(0x11, 0x22, 0x33));  // the top row is the last in memory
  const auto* pixels = static_cast<const std::uint32_t*>(bits_);
  EXPECT_EQ(pixels[9 * 20 + 1], 0x112233u);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectA(dib_, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 80);
  EXPECT_EQ(ds.dsBmih.biHeight, 10);
  EXPECT_EQ(ds.dsBm.bmBits, bits_);
  BITMAP bm{};
  ASSERT_EQ(GetObjectA(dib_, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmHeight, 10);
  // GetDIBits counts scan lines from the bottom.
  BITMAPINFO want{};
  want.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 20, 10, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<std::uint32_t> rows(20 * 10);
  EXPECT_EQ(GetDIBits(dc_, dib_, 0, 10, rows.data(), &want, DIB_RGB_COLORS), 10);
  EXPECT_EQ(rows[9 * 20 + 1], 0x112233u);
  BITMAPINFO bad = want;
  bad.bmiHeader.biBitCount = 24;
  EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits_, nullptr, 0), nullptr);
}

TEST_F(DrawingTest, StretchBltScalesAndMirrors) {
  HBITMAP small = CreateCompatibleBitmap(dc_, 2, 2);
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, small);
  SetPixel(src, 0, 0, RGB(255, 0, 0));
  SetPixel(src, 1, 0, RGB(0, 255, 0));
  SetPixel(src, 0, 1, RGB(0, 0, 255));
  SetPixel(src, 1, 1, RGB(255, 255, 255));
  ASSERT_TRUE(StretchBlt(dc_, 0, 0, 8, 4, src, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(At(3, 1), 0xFF0000u);
  EXPECT_EQ(At(4, 1), 0x00FF00u);
  EXPECT_EQ(At(0, 2), 0x0000FFu);
  EXPECT_EQ(At(7, 3), 0xFFFFFFu);
  ASSERT_TRUE(StretchBlt(dc_, 10, 0, -2, 2, src, 0, 0, 2, 2, SRCCOPY));  // mirrored onto x 8..9
  EXPECT_EQ(At(8, 0), 0x00FF00u);
  EXPECT_EQ(At(9, 0), 0xFF0000u);
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(small);
}

TEST_F(DrawingTest, ClipRegionsLimitEveryKindOfDrawing) {
  HRGN clip = CreateRectRgn(2, 2, 6, 6);
  HRGN hole = CreateRectRgn(3, 3, 5, 5);
  CombineRgn(clip, clip, hole, RGN_DIFF);  // a ring
  EXPECT_EQ(SelectClipRgn(dc_, clip), COMPLEXREGION);
  DeleteObject(clip);  // the DC keeps a copy
  RECT all{0, 0, 20, 10};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc_, &all, red);
  EXPECT_EQ(At(2, 2), 0xFF0000u);
  EXPECT_EQ(At(3, 3), 0u);
  EXPECT_EQ(At(1, 1), 0u);
  EXPECT_EQ(SetPixel(dc_, 4, 4, RGB(1, 1, 1)), CLR_INVALID);
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc_, got), 1);
  EXPECT_FALSE(PtInRegion(got, 3, 3));
  EXPECT_EQ(SelectClipRgn(dc_, nullptr), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(dc_, got), 0);
  // FillRgn and FrameRgn.
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HRGN box = CreateRectRgn(10, 2, 16, 8);
  ASSERT_TRUE(FrameRgn(dc_, box, blue, 1, 1));
  EXPECT_EQ(At(10, 2), 0x0000FFu);
  EXPECT_EQ(At(15, 7), 0x0000FFu);
  EXPECT_EQ(At(11, 3), 0u);
  ASSERT_TRUE(FillRgn(dc_, hole, blue));
  EXPECT_EQ(At(3, 3), 0x0000FFu);
  for (HGDIOBJ h : std::initializer_list<HGDIOBJ>{hole, got, box, red, blue}) DeleteObject(h);
}

TEST_F(DrawingTest, ImageListsCutStripsAndDrawMasked) {
  // A strip of two 4 x 4 images: white is the mask colour.
  HBITMAP strip = CreateCompatibleBitmap(dc_, 8, 4);
  Surface* s = zx::gdi::SurfaceOf(strip);
  s->Fill(RECT{0, 0, 8, 4}, 0xFFFFFF);
  s->Set(1, 1, 0xFF0000);
  s->Set(5, 2, 0x00FF00);
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR8 | ILC_MASK, 5, 1);
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(255, 255, 255)), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  ASSERT_TRUE(ImageList_Draw(list, 1, dc_, 10, 0, ILD_TRANSPARENT));
  EXPECT_EQ(At(11, 2), 0x00FF00u);
  EXPECT_EQ(At(10, 0), 0u);  // masked: left alone
  ImageList_SetBkColor(list, RGB(0, 0, 255));
  ASSERT_TRUE(ImageList_Draw(list, 0, dc_, 0, 0, ILD_NORMAL));
  EXPECT_EQ(At(1, 1), 0xFF0000u);
  EXPECT_EQ(At(0, 0), 0x0000FFu);  // masked: the background colour
  EXPECT_FALSE(ImageList_Draw(list, 2, dc_, 0, 0, ILD_NORMAL));
  EXPECT_TRUE(ImageList_Destroy(list));
  EXPECT_FALSE(ImageList_Destroy(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  DeleteObject(strip);
}

}  // namespace
