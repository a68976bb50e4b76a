// BitmapToRegion's key test and run building, and IsPointInside's edges.
#include "SkinHelpers.h"
#include "skin_fixture.h"

namespace zx::skin::testing {
namespace {

constexpr std::uint32_t kBlue = 0x0000FF;   // 0x00RRGGBB: red 0, green 0, blue 255
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Every pixel of w x h: in the region exactly where `inside` says.
template <typename Inside>
void ExpectRegion(HRGN rgn, int w, int h, Inside inside) {
  ASSERT_NE(rgn, nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(::PtInRegion(rgn, x, y) != FALSE, inside(x, y)) << "pixel " << x << "," << y;
}

TEST(BitmapToRegion, KeyIsReadAsBlueGreenRedBytes) {
  // Key 0xFF against pure red and pure blue: only blue is cut; key 0 cuts black only.
  HBITMAP bmp = MakeBitmap(3, 1, {kRed, kBlue, 0});
  HRGN blueCut = BitmapToRegion(bmp, 0xFF, TRUE);
  ExpectRegion(blueCut, 3, 1, [](int x, int) { return x != 1; });
  HRGN blackCut = BitmapToRegion(bmp, 0, TRUE);
  ExpectRegion(blackCut, 3, 1, [](int x, int) { return x != 2; });
  // keepOthers FALSE: the key pixels alone.
  HRGN onlyBlue = BitmapToRegion(bmp, 0xFF, FALSE);
  ExpectRegion(onlyBlue, 3, 1, [](int x, int) { return x == 1; });
  // Only the three low bytes count.
  HRGN highByte = BitmapToRegion(bmp, 0xAB0000FF, TRUE);
  EXPECT_TRUE(::EqualRgn(highByte, blueCut));
  for (HRGN r : {blueCut, blackCut, onlyBlue, highByte}) ::DeleteObject(r);
  ::DeleteObject(bmp);
}

TEST(BitmapToRegion, AllKeyGivesAnEmptyRegionAndNoKeyTheFullRectangle) {
  HBITMAP allKey = MakeSolidBitmap(40, 30, kBlue);
  HRGN empty = BitmapToRegion(allKey, 0xFF, TRUE);
  ASSERT_NE(empty, nullptr);  // an empty shape, not "no shape" (which would keep the rectangle)
  RECT box{};
  EXPECT_EQ(::GetRgnBox(empty, &box), NULLREGION);

  HBITMAP noKey = MakeSolidBitmap(40, 30, kWhite);
  HRGN full = BitmapToRegion(noKey, 0xFF, TRUE);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(::GetRgnBox(full, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 40);
  EXPECT_EQ(box.bottom, 30);
  EXPECT_EQ(BitmapToRegion(nullptr, 0xFF, TRUE), nullptr);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(empty), static_cast<HGDIOBJ>(full), static_cast<HGDIOBJ>(allKey),
                    static_cast<HGDIOBJ>(noKey)})
    ::DeleteObject(o);
}

TEST(BitmapToRegion, RowsRunFromTheTopAndBatchesMergeIntoOneRegion) {
  // A checkerboard of single pixels: 120 x 90 = 5400 runs, so three batches of 2000 and more; the
  // top row differs from the bottom one so a flipped walk would show.
  const int w = 120, h = 90;
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels.push_back(((x + y) % 2 == 0 || y == 0) ? kWhite : kBlue);
  HBITMAP bmp = MakeBitmap(w, h, pixels);
  std::size_t live = zx::gdi::LiveObjectCount();
  HRGN rgn = BitmapToRegion(bmp, 0xFF, TRUE);
  ExpectRegion(rgn, w, h, [](int x, int y) { return (x + y) % 2 == 0 || y == 0; });
  // Nothing but the result is left behind (DCs, the copy, the batches).
  EXPECT_EQ(zx::gdi::LiveObjectCount(), live + 1);
  ::DeleteObject(rgn);
  ::DeleteObject(bmp);
}

class BitmapToRegionSkinTest : public SkinMachineTest {};

TEST_F(BitmapToRegionSkinTest, CutsTheRoundedCornersOfALoadedSkinBitmap) {
  InstallSkin();
  std::string path = zx::paths::ProgramFolder() + "\\res\\English\\MonitorMainFrame.bmp";
  HBITMAP bmp = static_cast<HBITMAP>(::LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                                  LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_NE(bmp, nullptr);
  HRGN rgn = BitmapToRegion(bmp, 0xFF, TRUE);
  ASSERT_NE(rgn, nullptr);
  RECT box{};
  EXPECT_EQ(::GetRgnBox(rgn, &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 612);
  EXPECT_EQ(box.bottom, 384);
  for (POINT corner : {POINT{0, 0}, POINT{611, 0}, POINT{0, 383}, POINT{611, 383}})
    EXPECT_FALSE(::PtInRegion(rgn, corner.x, corner.y)) << corner.x << "," << corner.y;
  for (POINT inside : {POINT{306, 192}, POINT{24, 0}, POINT{0, 24}, POINT{611, 200}})
    EXPECT_TRUE(::PtInRegion(rgn, inside.x, inside.y)) << inside.x << "," << inside.y;
  ::DeleteObject(rgn);
  ::DeleteObject(bmp);
}

TEST(IsPointInside, EdgesAreOutside) {
  struct Case {
    int x, y;
    BOOL inside;
  } cases[] = {
      {15, 15, TRUE},  {11, 15, TRUE},  {19, 19, TRUE},
      {10, 15, FALSE},  // left edge
      {15, 10, FALSE},  // top edge
      {20, 15, FALSE},  // right edge
      {15, 20, FALSE},  // bottom edge
      {10, 10, FALSE}, {9, 15, FALSE}, {15, 21, FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPointInside(c.x, c.y, 10, 10, 20, 20), c.inside) << c.x << "," << c.y;
  EXPECT_FALSE(IsPointInside(5, 5, 5, 5, 5, 5));  // an empty rectangle holds nothing
}

}  // namespace
}  // namespace zx::skin::testing
