// The headless presenter, the choice of presenter, and the X window dump reader.
#include <gtest/gtest.h>

#include <cstdlib>

#include "zx/present/presenter.h"
#include "zx/present/xvfb.h"

namespace {

using zx::gdi::Surface;

// What changed between two pictures: the smallest rectangle around every differing pixel, within the
// area asked about.
TEST(ChangedArea, IsTheBoundsOfTheDifferingPixels) {
  const Surface before(20, 10, 0x111111);
  struct Case {
    std::vector<RECT> painted;
    RECT within;
    RECT expected;
  };
  const Case cases[] = {
      {{}, {0, 0, 20, 10}, {0, 0, 0, 0}},                                // nothing changed
      {{{3, 2, 5, 4}}, {0, 0, 20, 10}, {3, 2, 5, 4}},                    // one block
      {{{1, 1, 2, 2}, {17, 8, 19, 9}}, {0, 0, 20, 10}, {1, 1, 19, 9}},   // two blocks far apart
      {{{3, 2, 5, 4}}, {4, 0, 20, 3}, {4, 2, 5, 3}},                     // only what lies within
      {{{3, 2, 5, 4}}, {10, 0, 20, 10}, {0, 0, 0, 0}},                   // changed elsewhere
      {{{0, 0, 20, 10}}, {-5, -5, 30, 30}, {0, 0, 20, 10}},              // the area is cut to the picture
  };
  for (const Case& c : cases) {
    Surface now = before;
    for (const RECT& r : c.painted) now.Fill(r, 0x222222);
    const RECT got = zx::present::ChangedArea(now, before, c.within);
    EXPECT_TRUE(got.left == c.expected.left && got.top == c.expected.top && got.right == c.expected.right &&
                got.bottom == c.expected.bottom)
        << got.left << "," << got.top << "," << got.right << "," << got.bottom;
  }
  // Pictures of different sizes: all of the area is new.
  const RECT all = zx::present::ChangedArea(Surface(4, 4), before, RECT{0, 0, 9, 9});
  EXPECT_EQ(all.right, 4);
  EXPECT_EQ(all.bottom, 4);
}

TEST(Headless, KeepsWindowsAndSendsOnlyWhatChanged) {
  zx::present::HeadlessPresenter p(640, 480, RECT{0, 0, 640, 450});
  Surface window(8, 6, 0x111111);
  p.Update(7, zx::present::ShownAt(RECT{10, 10, 18, 16}));
  p.Present(7, window, window.Bounds());
  EXPECT_EQ(p.BytesSent(), 8u * 6 * 4);
  p.Present(7, window, window.Bounds());  // the same pixels again
  EXPECT_EQ(p.BytesSent(), 8u * 6 * 4);
  window.Fill(RECT{2, 2, 4, 4}, 0x222222);
  p.Present(7, window, window.Bounds());
  EXPECT_EQ(p.BytesSent(), 8u * 6 * 4 + 2 * 2 * 4);
  EXPECT_EQ(p.Frames(), 2u);
  EXPECT_EQ(p.Windows().at(7).pixels.At(2, 2), 0x222222u);
  p.Present(8, window, window.Bounds());  // not a window it knows
  EXPECT_EQ(p.Frames(), 2u);
  p.Remove(7);
  EXPECT_TRUE(p.Windows().empty());
  EXPECT_EQ(p.WorkArea().bottom, 450);
  EXPECT_EQ(p.WaitDescriptor(), -1);
  int seen = 0;
  p.SetInputCallback([&](const zx::present::InputEvent&) { ++seen; });
  p.Inject(zx::present::InputEvent{});
  EXPECT_EQ(p.Pump(0), 1);
  EXPECT_EQ(seen, 1);
  EXPECT_STREQ(p.Kind(), "headless");
}

TEST(Open, IsHeadlessWithoutADisplayOrWhenSwitchedOff) {
  const char* saved = std::getenv("DISPLAY");
  std::string display = saved ? saved : "";
  unsetenv("DISPLAY");
  EXPECT_FALSE(zx::present::WantX11());
  EXPECT_EQ(zx::present::Open(), nullptr);
  setenv("DISPLAY", ":12345", 1);
  setenv(zx::present::kHeadlessVariable, "1", 1);
  EXPECT_FALSE(zx::present::WantX11());
  setenv(zx::present::kHeadlessVariable, "0", 1);
  EXPECT_EQ(zx::present::WantX11(), zx::present::HaveX11());
  // A display that is not there: headless after all.
  EXPECT_EQ(zx::present::Open(), nullptr);
  unsetenv(zx::present::kHeadlessVariable);
  if (saved) setenv("DISPLAY", display.c_str(), 1);
  else unsetenv("DISPLAY");
}

std::vector<unsigned char> Dump(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& pixels) {
  std::vector<unsigned char> out;
  auto put = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
  };
  // header_size, version, ZPixmap, depth, width, height, xoffset, byte order LSB, unit, bit order,
  // pad, bits per pixel, bytes per line, TrueColor, masks, bits per rgb, map entries, colours, ...
  const std::uint32_t fields[25] = {104, 7, 2, 24, width, height, 0, 0, 32, 0, 32, 32, width * 4, 4,
                                    0xFF0000, 0xFF00, 0xFF, 8, 0, 0, width, height, 0, 0, 0};
  for (auto f : fields) put(f);
  out.insert(out.end(), {'x', 0, 0, 0});
  for (auto p : pixels)
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<unsigned char>(p >> s));
  return out;
}

TEST(Xwd, ReadsTrueColourDumpsAndRefusesBrokenOnes) {
  auto bytes = Dump(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456});
  Surface s;
  std::string error;
  ASSERT_TRUE(zx::present::testing::ReadXwd(bytes, &s, &error)) << error;
  EXPECT_EQ(s.At(0, 0), 0xFF0000u);
  EXPECT_EQ(s.At(1, 0), 0x00FF00u);
  EXPECT_EQ(s.At(1, 1), 0x123456u);
  auto short_file = bytes;
  short_file.resize(bytes.size() - 1);
  EXPECT_FALSE(zx::present::testing::ReadXwd(short_file, &s, &error));
  EXPECT_NE(error.find("past the end"), std::string::npos);
  auto huge = bytes;
  huge[16] = 0x7F;  // width
  EXPECT_FALSE(zx::present::testing::ReadXwd(huge, &s, &error));
  EXPECT_FALSE(zx::present::testing::ReadXwd(std::span<const unsigned char>(bytes.data(), 10), &s, &error));
}

}  // namespace
