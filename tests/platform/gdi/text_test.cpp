// Text: extents and DrawTextA layout with the fixed-metric test font; installed faces and CJK fallback.
#include <gtest/gtest.h>

#include <cstring>

#include "zx/gdi/surface.h"

namespace {

using zx::gdi::Surface;

constexpr zx::gdi::Pixel kWhite = 0xFFFFFF;

class TextCanvas : public ::testing::Test {
 protected:
  TextCanvas() : surface_(200, 100, kWhite) {
    dc_ = zx::gdi::CreateSurfaceDC(surface_, POINT{0, 0}, surface_.Bounds());
    font_ = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, zx::gdi::kTestFontFace);
    SelectObject(dc_, font_);
  }
  ~TextCanvas() override {
    DeleteDC(dc_);
    DeleteObject(font_);
  }
  SIZE Extent(const char* text) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc_, text, static_cast<int>(std::strlen(text)), &size));
    return size;
  }
  bool Ink(int x, int y) const { return surface_.At(x, y) != kWhite; }
  // The columns (x) that hold ink in row y.
  std::vector<int> InkColumns(int y) const {
    std::vector<int> xs;
    for (int x = 0; x < surface_.Width(); ++x)
      if (Ink(x, y)) xs.push_back(x);
    return xs;
  }

  Surface surface_;
  HDC dc_;
  HFONT font_;
};

TEST_F(TextCanvas, TestFontMetricsAndExtents) {
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(dc_, &tm));
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmAscent, 12);
  EXPECT_EQ(tm.tmDescent, 4);
  EXPECT_EQ(tm.tmAveCharWidth, 8);
  EXPECT_EQ(Extent("abc").cx, 24);
  EXPECT_EQ(Extent("abc").cy, 16);
  EXPECT_EQ(Extent("確定").cx, 32);  // wide characters take a full cell
  EXPECT_EQ(Extent("").cx, 0);
  SIZE size{};
  int fit = 0, dx[8] = {};
  ASSERT_TRUE(GetTextExtentExPointA(dc_, "a確b", 5, 20, &fit, dx, &size));
  EXPECT_EQ(size.cx, 32);
  EXPECT_EQ(fit, 1);  // "a" (8) fits in 20, "a確" (24) does not
  EXPECT_EQ(dx[0], 8);
  EXPECT_EQ(dx[1], 24);
  EXPECT_EQ(dx[3], 24);  // every byte of the wide character
  EXPECT_EQ(dx[4], 32);
  char face[LF_FACESIZE];
  EXPECT_EQ(GetTextFaceA(dc_, sizeof face, face), static_cast<int>(std::strlen(zx::gdi::kTestFontFace)));
  EXPECT_STREQ(face, zx::gdi::kTestFontFace);
}

TEST_F(TextCanvas, TextOutDrawsBoxesInTheTextColourAndFillsWhenOpaque) {
  SetTextColor(dc_, RGB(255, 0, 0));
  SetBkColor(dc_, RGB(0, 0, 255));
  SetBkMode(dc_, TRANSPARENT);
  ASSERT_TRUE(TextOutA(dc_, 10, 20, "ab c", 4));
  // Each box spans x + 1 .. x + 6 and rows 1 .. 11 of the cell.
  EXPECT_EQ(surface_.At(11, 21), 0xFF0000u);
  EXPECT_EQ(surface_.At(16, 31), 0xFF0000u);
  EXPECT_FALSE(Ink(10, 21));
  EXPECT_FALSE(Ink(17, 21));
  EXPECT_FALSE(Ink(11, 20));
  EXPECT_FALSE(Ink(11, 32));
  EXPECT_FALSE(Ink(27, 25));  // the blank
  EXPECT_TRUE(Ink(35, 25));
  SetBkMode(dc_, OPAQUE);
  TextOutA(dc_, 100, 50, "x", 1);
  EXPECT_EQ(surface_.At(100, 50), 0x0000FFu);  // the cell's background
  EXPECT_EQ(surface_.At(107, 65), 0x0000FFu);
  EXPECT_EQ(surface_.At(108, 65), kWhite);
  // ETO_CLIPPED keeps the text inside the rectangle.
  RECT clip{150, 0, 154, 100};
  ExtTextOutA(dc_, 150, 70, ETO_CLIPPED, &clip, "xx", 2, nullptr);
  EXPECT_TRUE(Ink(153, 75));
  EXPECT_FALSE(Ink(155, 75));
}

struct DrawCase {
  const char* name;
  const char* text;
  UINT format;
  RECT rect;
  RECT calc;  // what DT_CALCRECT makes of the rectangle (and its height is what it returns)
  int drawn;  // what drawing returns
};

TEST_F(TextCanvas, DrawTextLayoutTable) {
  const DrawCase kCases[] = {
      {"single line", "abc", DT_SINGLELINE, {0, 0, 100, 40}, {0, 0, 24, 16}, 16},
      {"line breaks", "ab\ncd\r\nxyz", 0, {0, 0, 100, 80}, {0, 0, 24, 48}, 48},
      {"closing break adds no line", "ab\n", 0, {0, 0, 100, 80}, {0, 0, 16, 16}, 16},
      {"empty line in between", "a\n\nb", 0, {0, 0, 100, 80}, {0, 0, 8, 48}, 48},
      {"single line ignores breaks", "ab\ncd", DT_SINGLELINE, {0, 0, 100, 80}, {0, 0, 32, 16}, 16},
      {"word break", "aa bb cc", DT_WORDBREAK, {0, 0, 30, 80}, {0, 0, 16, 48}, 48},
      {"word break, two words a line", "aa bb cc", DT_WORDBREAK, {0, 0, 40, 80}, {0, 0, 40, 32}, 32},
      {"long word stays whole", "abcdefgh ij", DT_WORDBREAK, {0, 0, 30, 80}, {0, 0, 64, 32}, 32},
      {"breaks and word breaks", "aa bb\ncc", DT_WORDBREAK, {0, 0, 30, 80}, {0, 0, 16, 48}, 48},
      {"prefix left out of the width", "&Open", DT_SINGLELINE, {0, 0, 100, 40}, {0, 0, 32, 16}, 16},
      {"double ampersand", "a&&b", DT_SINGLELINE, {0, 0, 100, 40}, {0, 0, 24, 16}, 16},
      {"no prefix", "a&&b", DT_SINGLELINE | DT_NOPREFIX, {0, 0, 100, 40}, {0, 0, 32, 16}, 16},
      {"vcenter returns the offset", "ab", DT_SINGLELINE | DT_VCENTER, {0, 10, 100, 50}, {0, 10, 16, 26}, 28},
      {"bottom returns the offset", "ab", DT_SINGLELINE | DT_BOTTOM, {0, 10, 100, 50}, {0, 10, 16, 26}, 40},
      {"vcenter needs single line", "ab", DT_VCENTER, {0, 10, 100, 50}, {0, 10, 16, 26}, 16},
      {"ellipsis leaves the measure alone", "abcdefgh", DT_SINGLELINE | DT_END_ELLIPSIS, {0, 0, 40, 40}, {0, 0, 64, 16}, 16},
      {"tabs expand to 8 averages", "a\tb", DT_SINGLELINE | DT_EXPANDTABS, {0, 0, 200, 40}, {0, 0, 72, 16}, 16},
  };
  for (const DrawCase& c : kCases) {
    RECT calc = c.rect;
    EXPECT_EQ(DrawTextA(dc_, c.text, -1, &calc, c.format | DT_CALCRECT), c.calc.bottom - c.calc.top) << c.name;
    EXPECT_EQ(calc.left, c.calc.left) << c.name;
    EXPECT_EQ(calc.top, c.calc.top) << c.name;
    EXPECT_EQ(calc.right, c.calc.right) << c.name;
    EXPECT_EQ(calc.bottom, c.calc.bottom) << c.name;
    RECT draw = c.rect;
    EXPECT_EQ(DrawTextA(dc_, c.text, -1, &draw, c.format), c.drawn) << c.name;
  }
}

TEST_F(TextCanvas, DrawTextAlignsClipsAndUnderlinesThePrefix) {
  SetBkMode(dc_, TRANSPARENT);
  RECT r{0, 0, 100, 40};
  DrawTextA(dc_, "ab", -1, &r, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
  // Right-aligned: the last box ends at 100 - 2; centred vertically: the cell starts at 12.
  EXPECT_TRUE(Ink(98, 13));
  EXPECT_FALSE(Ink(99, 13));
  EXPECT_FALSE(Ink(98, 12));
  EXPECT_TRUE(Ink(85, 23));
  EXPECT_FALSE(Ink(83, 23));
  RECT c{0, 50, 100, 70};
  DrawTextA(dc_, "ab", -1, &c, DT_SINGLELINE | DT_CENTER);
  EXPECT_TRUE(Ink(43, 55));  // starts at (100 - 16) / 2 = 42
  EXPECT_FALSE(Ink(42, 55));
  // "&x" underlines x one row below the baseline (row 12 + 1 of the cell at 72).
  RECT u{120, 72, 200, 100};
  DrawTextA(dc_, "a&xb", -1, &u, DT_SINGLELINE);
  EXPECT_EQ(InkColumns(85), (std::vector<int>{128, 129, 130, 131, 132, 133, 134, 135}));
  // DT_END_ELLIPSIS: "abcdefgh" in 44 pixels is "ab..." (5 boxes of 8), not "abcdef" cut at 44.
  RECT e{0, 30, 44, 50};
  surface_.Fill(RECT{0, 30, 200, 50}, kWhite);
  DrawTextA(dc_, "abcdefgh", -1, &e, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_TRUE(Ink(38, 35));  // the last dot's box ends at 38
  for (int x = 39; x < 44; ++x) EXPECT_FALSE(Ink(x, 35)) << x;
  RECT e2{0, 30, 100, 50};
  EXPECT_EQ(DrawTextA(dc_, "abc", -1, &e2, DT_SINGLELINE | DT_END_ELLIPSIS), 16);  // fits: untouched
  // Without DT_NOCLIP the text stays inside the rectangle.
  RECT narrow{0, 80, 10, 100};
  DrawTextA(dc_, "abc", -1, &narrow, DT_SINGLELINE);
  EXPECT_TRUE(Ink(9, 85));
  EXPECT_FALSE(Ink(10, 85) || Ink(12, 85));
}

TEST_F(TextCanvas, TheTestFontSwitchAppliesToEveryFont) {
  HFONT arial = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  SelectObject(dc_, arial);
  zx::gdi::UseTestFont(true);
  EXPECT_EQ(Extent("abcd").cx, 4 * 5);
  EXPECT_EQ(Extent("abcd").cy, 11);
  zx::gdi::UseTestFont(false);
  SelectObject(dc_, font_);
  DeleteObject(arial);
}

// The installed faces: these need the fonts the project's setup installs.
TEST_F(TextCanvas, InstalledFacesRenderLatinAndChineseText) {
  std::string sans = zx::gdi::ResolvedFontFile("MS Sans Serif", DEFAULT_CHARSET);
  std::string cjk = zx::gdi::ResolvedFontFile("新細明體", CHINESEBIG5_CHARSET);
  if (sans.empty() || cjk.empty()) GTEST_SKIP() << "no sans or CJK face installed";
  EXPECT_EQ(zx::gdi::ResolvedFontFile("Arial", DEFAULT_CHARSET), sans);
  EXPECT_NE(sans, cjk);
  HFONT ui = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  SelectObject(dc_, ui);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc_, &tm);
  EXPECT_GE(tm.tmHeight, 12);
  EXPECT_LE(tm.tmHeight, 15);
  SIZE latin = Extent("Select Country");
  EXPECT_GT(latin.cx, 50);
  EXPECT_LT(latin.cx, 110);
  // Chinese text in a Latin face comes from the CJK face, glyph by glyph.
  SIZE chinese = Extent("確定");
  EXPECT_GE(chinese.cx, 18);
  SetBkMode(dc_, TRANSPARENT);
  TextOutA(dc_, 0, 0, "確定", 6);
  int ink = 0;
  for (int y = 0; y < tm.tmHeight; ++y)
    for (int x = 0; x < chinese.cx; ++x) ink += Ink(x, y);
  EXPECT_GT(ink, 20);
  // "一" is one horizontal stroke: its ink stays on a few rows (the face's small sizes are one-bit
  // bitmaps, which must be expanded bit by bit).
  Surface line(40, 40, kWhite);
  HDC line_dc = zx::gdi::CreateSurfaceDC(line, POINT{0, 0}, line.Bounds());
  HFONT ming = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, 0, 0, 0, 0, "新細明體");
  SelectObject(line_dc, ming);
  SetBkMode(line_dc, TRANSPARENT);
  TextOutA(line_dc, 5, 5, "一", 3);
  int rows = 0;
  for (int y = 0; y < 40; ++y) {
    bool any = false;
    for (int x = 0; x < 40; ++x) any = any || line.At(x, y) != kWhite;
    rows += any;
  }
  EXPECT_GE(rows, 1);
  EXPECT_LE(rows, 3);
  DeleteDC(line_dc);
  DeleteObject(ming);
  // A cell height asks for ascent + descent.
  HFONT cell = CreateFontA(20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  SelectObject(dc_, cell);
  GetTextMetricsA(dc_, &tm);
  EXPECT_NEAR(tm.tmHeight, 20, 1);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  SelectObject(dc_, font_);
  DeleteObject(ui);
  DeleteObject(cell);
}

// The 9-point Ming face of a dialog template: Latin characters measure as the sans face of the 8-point
// dialogs does (a 108 dialog-unit label at 6 pixels a unit holds this line), Chinese ones are the CJK
// face's full-width characters, one string mixing both.
TEST_F(TextCanvas, MingFaceTakesLatinFromTheSansFace) {
  if (zx::gdi::ResolvedFontFile("MS Sans Serif", DEFAULT_CHARSET).empty() ||
      zx::gdi::ResolvedFontFile("新細明體", CHINESEBIG5_CHARSET).empty())
    GTEST_SKIP() << "no sans or CJK face installed";
  HFONT ming = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, 0, 0, 0, 0, "新細明體");
  HFONT sans = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  const char* label = "Select your location country now:";
  SelectObject(dc_, sans);
  const SIZE english = Extent(label);
  SelectObject(dc_, ming);
  const SIZE mixed = Extent(label);
  EXPECT_EQ(mixed.cx, english.cx);
  EXPECT_LE(mixed.cx, 108 * 6 / 4);
  EXPECT_EQ(Extent("確定").cx, 24);
  EXPECT_EQ(Extent("OK確定").cx, Extent("OK").cx + 24);
  SelectObject(dc_, font_);
  DeleteObject(ming);
  DeleteObject(sans);
}

}  // namespace
