// PNG files of surfaces (read back with libpng) and the icon reader, on good and broken files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "zx/gdi/surface.h"

namespace {

using zx::gdi::IconImage;
using zx::gdi::Surface;

std::filesystem::path TempFile(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("zx_gdi_" + std::to_string(::getpid()) + "_" + name);
}

TEST(Png, RoundTripKeepsEveryPixel) {
  Surface s(7, 5, 0x102030);
  s.Set(0, 0, 0xFF0000);
  s.Set(6, 4, 0x00FF00);
  s.Set(3, 2, 0x0000FF);
  auto file = TempFile("round.png");
  std::string error;
  ASSERT_TRUE(zx::gdi::WritePng(s, file, &error)) << error;
  Surface back;
  ASSERT_TRUE(zx::gdi::ReadPng(file, &back, &error)) << error;
  ASSERT_EQ(back.Width(), 7);
  ASSERT_EQ(back.Height(), 5);
  EXPECT_EQ(std::vector<zx::gdi::Pixel>(back.Pixels().begin(), back.Pixels().end()),
            std::vector<zx::gdi::Pixel>(s.Pixels().begin(), s.Pixels().end()));
  std::filesystem::remove(file);
}

TEST(Png, BadFilesGiveErrors) {
  std::string error;
  Surface out(1, 1, 7);
  EXPECT_FALSE(zx::gdi::WritePng(Surface(3, 3), "/nonexistent-folder/x.png", &error));
  EXPECT_NE(error.find("x.png"), std::string::npos);
  auto file = TempFile("broken.png");
  std::ofstream(file, std::ios::binary) << "\x89PNG\r\n\x1a\n" << std::string(20, 'x');
  EXPECT_FALSE(zx::gdi::ReadPng(file, &out, &error));
  EXPECT_EQ(out.At(0, 0), 7u);  // untouched
  std::filesystem::remove(file);
}

// Builds an .ico of one BMP-coded image: `bits` per pixel, palette (for <= 8), AND mask.
std::vector<unsigned char> MakeIco(int w, int h, int bits, const std::vector<std::uint32_t>& palette,
                                   const std::vector<std::uint32_t>& pixels, const std::vector<bool>& transparent) {
  std::vector<unsigned char> image;
  auto put32 = [](std::vector<unsigned char>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<unsigned char>(x >> (8 * i)));
  };
  auto put16 = [](std::vector<unsigned char>& v, std::uint32_t x) {
    v.push_back(static_cast<unsigned char>(x));
    v.push_back(static_cast<unsigned char>(x >> 8));
  };
  put32(image, 40);
  put32(image, static_cast<std::uint32_t>(w));
  put32(image, static_cast<std::uint32_t>(h * 2));
  put16(image, 1);
  put16(image, static_cast<std::uint32_t>(bits));
  for (int i = 0; i < 6; ++i) put32(image, i == 4 ? static_cast<std::uint32_t>(palette.size()) : 0);
  for (auto c : palette) put32(image, c);
  size_t row_bytes = ((static_cast<size_t>(w) * static_cast<size_t>(bits) + 31) / 32) * 4;
  for (int y = h - 1; y >= 0; --y) {
    std::vector<unsigned char> row(row_bytes, 0);
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = pixels[static_cast<size_t>(y * w + x)];
      size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bits);
      if (bits == 32) std::memcpy(&row[bit / 8], &p, 4);
      else if (bits == 24) for (int k = 0; k < 3; ++k) row[bit / 8 + static_cast<size_t>(k)] = static_cast<unsigned char>(p >> (8 * k));
      else row[bit / 8] |= static_cast<unsigned char>(p << (8 - bits - static_cast<int>(bit % 8)));
    }
    image.insert(image.end(), row.begin(), row.end());
  }
  size_t mask_bytes = ((static_cast<size_t>(w) + 31) / 32) * 4;
  for (int y = h - 1; y >= 0; --y) {
    std::vector<unsigned char> row(mask_bytes, 0);
    for (int x = 0; x < w; ++x)
      if (transparent[static_cast<size_t>(y * w + x)]) row[static_cast<size_t>(x) / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    image.insert(image.end(), row.begin(), row.end());
  }
  std::vector<unsigned char> file;
  put16(file, 0);
  put16(file, 1);
  put16(file, 1);
  file.push_back(static_cast<unsigned char>(w));
  file.push_back(static_cast<unsigned char>(h));
  file.push_back(0);
  file.push_back(0);
  put16(file, 1);
  put16(file, static_cast<std::uint32_t>(bits));
  put32(file, static_cast<std::uint32_t>(image.size()));
  put32(file, 22);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

TEST(Ico, ReadsEveryDepthWithItsMask) {
  // 3 x 2: the middle column transparent.
  std::vector<bool> mask = {false, true, false, false, true, false};
  struct Case {
    int bits;
    std::vector<std::uint32_t> palette, pixels;
  };
  const Case kCases[] = {
      {4, {0x000000, 0xFF0000, 0x00FF00}, {1, 0, 2, 2, 0, 1}},
      {8, {0x000000, 0xFF0000, 0x00FF00}, {1, 0, 2, 2, 0, 1}},
      {24, {}, {0xFF0000, 0, 0x00FF00, 0x00FF00, 0, 0xFF0000}},
      {1, {0xFF0000, 0x00FF00}, {0, 0, 1, 1, 0, 0}},
  };
  for (const Case& c : kCases) {
    std::vector<IconImage> images;
    std::string error;
    ASSERT_TRUE(zx::gdi::ReadIco(MakeIco(3, 2, c.bits, c.palette, c.pixels, mask), &images, &error)) << c.bits << error;
    ASSERT_EQ(images.size(), 1u);
    const IconImage& im = images[0];
    EXPECT_EQ(im.bits_per_pixel, c.bits);
    EXPECT_EQ(im.argb.at(0), 0xFFFF0000u) << c.bits;  // top-left red, opaque
    EXPECT_EQ(im.argb.at(1) >> 24, 0u) << c.bits;     // masked out
    EXPECT_EQ(im.argb.at(2), 0xFF00FF00u) << c.bits;
    EXPECT_EQ(im.argb.at(3), 0xFF00FF00u) << c.bits;  // second row
  }
  // 32 bits with alpha: the alpha wins over the mask.
  std::vector<IconImage> images;
  std::string error;
  ASSERT_TRUE(zx::gdi::ReadIco(MakeIco(3, 2, 32, {}, {0x80FF0000, 0xFF000000, 0, 0, 0, 0}, mask), &images, &error));
  EXPECT_EQ(images[0].argb[0], 0x80FF0000u);
  EXPECT_EQ(images[0].argb[1], 0xFF000000u);
}

TEST(Ico, BrokenFilesAreRefusedWithAReason) {
  std::vector<bool> mask(4, false);
  auto good = MakeIco(2, 2, 8, {0x000000, 0xFFFFFF}, {0, 1, 1, 0}, mask);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* reason;
  };
  auto truncated = good;
  truncated.resize(good.size() - 4);
  truncated[14] = static_cast<unsigned char>(truncated.size() - 22);  // the directory agrees, the mask is short
  auto bad_offset = good;
  bad_offset[18] = 0xFF;  // image offset far past the end
  auto bad_pixel = MakeIco(2, 2, 8, {0x000000}, {0, 5, 0, 0}, mask);  // index 5 of a 1-colour palette
  auto png = good;
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::copy(std::begin(signature), std::end(signature), png.begin() + 22);
  auto huge_count = good;
  huge_count[4] = 0xFF;
  std::vector<Case> cases = {
      {"empty", {}, "too short"},
      {"not an icon", {0, 0, 2, 0, 1, 0}, "not an icon"},
      {"directory past the end", huge_count, "directory"},
      {"data past the end", truncated, "past the end"},
      {"offset past the end", bad_offset, "outside the file"},
      {"pixel outside the palette", bad_pixel, "palette"},
      {"PNG image", png, "PNG"},
  };
  for (const Case& c : cases) {
    std::vector<IconImage> images(1);
    std::string error;
    EXPECT_FALSE(zx::gdi::ReadIco(c.bytes, &images, &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_TRUE(images.empty()) << c.name;
  }
}

TEST(Ico, IconObjectsDrawBlendedAndPickTheNearestSize) {
  std::vector<bool> mask = {false, true, false, false};
  auto bytes = MakeIco(2, 2, 24, {}, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, mask);
  HICON icon = zx::gdi::CreateIconFromIco(bytes, 32, 32);
  ASSERT_NE(icon, nullptr);
  Surface s(4, 4, 0x123456);
  HDC dc = zx::gdi::CreateSurfaceDC(s, POINT{0, 0}, s.Bounds());
  EXPECT_TRUE(DrawIcon(dc, 1, 1, icon));
  EXPECT_EQ(s.At(1, 1), 0xFF0000u);
  EXPECT_EQ(s.At(2, 1), 0x123456u);  // transparent
  EXPECT_EQ(s.At(2, 2), 0xFFFFFFu);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DrawIcon(dc, 1, 1, icon));
  DeleteDC(dc);
  std::vector<IconImage> images(3);
  images[0].width = images[0].height = 16;
  images[1].width = images[1].height = 32;
  images[2].width = images[2].height = 48;
  EXPECT_EQ(zx::gdi::PickIconImage(images, 32, 32), &images[1]);
  EXPECT_EQ(zx::gdi::PickIconImage(images, 20, 20), &images[0]);
}

}  // namespace
