// The headless presenter, the choice of presenter, and the X window dump reader.
#include <gtest/gtest.h>

#include <cstdlib>

#include "zx/present/presenter.h"
#include "zx/present/xvfb.h"

namespace {

using zx::gdi::Surface;

TEST(Headless, KeepsTheLastFrameAndCopiesOnlyWhatChanged) {
  zx::present::HeadlessPresenter p(8, 6);
  Surface screen(8, 6, 0x111111);
  p.Present(screen);
  EXPECT_EQ(p.LastFrame().At(7, 5), 0x111111u);
  screen.Fill(RECT{0, 0, 8, 6}, 0x222222);
  p.Present(screen, RECT{2, 2, 4, 4});
  EXPECT_EQ(p.LastFrame().At(2, 2), 0x222222u);
  EXPECT_EQ(p.LastFrame().At(4, 4), 0x111111u);
  EXPECT_EQ(p.Frames(), 2u);
  EXPECT_EQ(p.Pump(10), 0);
  EXPECT_EQ(p.WaitDescriptor(), -1);
  EXPECT_STREQ(p.Kind(), "headless");
}

TEST(Open, IsHeadlessWithoutADisplayOrWhenSwitchedOff) {
  const char* saved = std::getenv("DISPLAY");
  std::string display = saved ? saved : "";
  unsetenv("DISPLAY");
  EXPECT_FALSE(zx::present::WantX11());
  EXPECT_STREQ(zx::present::Open(64, 32)->Kind(), "headless");
  setenv("DISPLAY", ":12345", 1);
  setenv(zx::present::kHeadlessVariable, "1", 1);
  EXPECT_FALSE(zx::present::WantX11());
  setenv(zx::present::kHeadlessVariable, "0", 1);
  EXPECT_EQ(zx::present::WantX11(), zx::present::HaveX11());
  // A display that is not there: headless after all.
  auto p = zx::present::Open(64, 32);
  EXPECT_STREQ(p->Kind(), "headless");
  EXPECT_EQ(p->Width(), 64);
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
