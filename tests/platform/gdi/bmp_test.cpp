// BMP files written by ImageMagick (every depth and header kind it writes, and files derived from
// them for the 108-byte header and top-down rows) load pixel-exact; damaged ones load as missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zx/gdi/surface.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using zx::gdi::Pixel;
using zx::gdi::Surface;

constexpr int kW = 7, kH = 5;

// A picture of `colours` distinct colours (0x00RRGGBB), none repeated along a row's neighbours.
std::vector<Pixel> Picture(int colours) {
  std::vector<Pixel> out;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int i = (x * 3 + y * 5) % colours;
      out.push_back(colours == 2 ? (i ? 0xFFFFFF : 0) : static_cast<Pixel>((i * 37 % 256) << 16 | (255 - i * 5) << 8 | (i * 91 % 256)));
    }
  return out;
}

class BmpFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    have_convert_ = std::system("convert -version > /dev/null 2>&1") == 0;
  }
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zx-bmp-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path WritePpm(const std::vector<Pixel>& pixels) {
    fs::path file = dir_ / "source.ppm";
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << kW << " " << kH << "\n255\n";
    for (Pixel p : pixels) out << static_cast<char>(p >> 16) << static_cast<char>(p >> 8) << static_cast<char>(p);
    return file;
  }
  Bytes Convert(const std::vector<Pixel>& pixels, const std::string& options) {
    fs::path in = WritePpm(pixels), out = dir_ / "out.bmp";
    // The options end with the format prefix ("BMP3:"), glued to the output name.
    const std::string command = "convert '" + in.string() + "' " + options + "'" + out.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(out, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  static inline bool have_convert_ = false;
  fs::path dir_;
};

std::uint32_t U32(const Bytes& b, std::size_t at) { std::uint32_t v; std::memcpy(&v, &b[at], 4); return v; }
void Put32(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); }

std::vector<Pixel> Read(const Bytes& bytes, bool* bottom_up = nullptr) {
  Surface s;
  std::string error;
  EXPECT_TRUE(zx::gdi::ReadBmp(bytes, &s, &error, bottom_up)) << error;
  if (bottom_up) {
    EXPECT_EQ(s.BottomUp(), *bottom_up) << "rows not kept in the file's order";
  }
  std::vector<Pixel> out;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) out.push_back(s.At(x, y));
  return out;
}

TEST_F(BmpFiles, EveryDepthAndHeaderLoadsPixelExact) {
  if (!have_convert_) GTEST_SKIP() << "ImageMagick's convert is not installed";
  struct Case {
    const char* options;
    int colours;
    std::uint32_t header;
    int bits;
    std::uint32_t compression;
  };
  const Case kCases[] = {
      {"-type bilevel BMP3:", 2, 40, 1, 0},
      {"-type palette BMP3:", 16, 40, 4, 0},
      {"-type palette -compress none BMP3:", 40, 40, 8, 0},
      {"-type palette -compress RLE BMP3:", 40, 40, 8, 1},
      {"BMP3:", 40, 40, 24, 0},
      {"-alpha set -define bmp3:alpha=true BMP3:", 40, 40, 32, 0},
      {"-type bilevel BMP2:", 2, 12, 1, 0},
      {"-type palette BMP2:", 40, 12, 8, 0},
      {"BMP2:", 40, 12, 24, 0},
      {"BMP:", 40, 124, 24, 0},
      {"-depth 8 -type truecoloralpha BMP:", 40, 124, 32, 3},
      {"-define bmp:subtype=RGB565 BMP:", 2, 124, 16, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.options);
    const std::vector<Pixel> picture = Picture(c.colours);
    Bytes bytes = Convert(picture, c.options);
    ASSERT_GT(bytes.size(), 26u);
    ASSERT_EQ(U32(bytes, 14), c.header);  // the file is of the kind this case is about
    if (c.header != 12) {
      EXPECT_EQ(bytes[28], c.bits);
      EXPECT_EQ(U32(bytes, 30), c.compression);
    }
    bool bottom_up = false;
    EXPECT_EQ(Read(bytes, &bottom_up), picture);
    EXPECT_TRUE(bottom_up);
  }
}

TEST_F(BmpFiles, HeaderOf108BytesAndTopDownRows) {
  if (!have_convert_) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::vector<Pixel> picture = Picture(40);
  // The 124-byte header cut to its first 108 bytes (what the extra fields add is not used).
  Bytes v5 = Convert(picture, "-depth 8 -type truecoloralpha BMP:");
  Bytes v4(v5.begin(), v5.begin() + 14 + 108);
  v4.insert(v4.end(), v5.begin() + static_cast<long>(U32(v5, 10)), v5.end());
  Put32(v4, 14, 108);
  Put32(v4, 10, 14 + 108);
  Put32(v4, 2, static_cast<std::uint32_t>(v4.size()));
  EXPECT_EQ(Read(v4), picture);
  // A 24-bit file with its rows reversed and a negative height.
  Bytes up = Convert(picture, "BMP3:");
  Bytes down = up;
  const std::size_t at = U32(up, 10), stride = (kW * 3 + 3) / 4 * 4;
  for (int r = 0; r < kH; ++r)
    std::memcpy(&down[at + static_cast<std::size_t>(r) * stride], &up[at + static_cast<std::size_t>(kH - 1 - r) * stride], stride);
  Put32(down, 22, static_cast<std::uint32_t>(-kH));
  bool bottom_up = true;
  EXPECT_EQ(Read(down, &bottom_up), picture);
  EXPECT_FALSE(bottom_up);
}

TEST_F(BmpFiles, DamagedFilesLoadAsMissing) {
  if (!have_convert_) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const Bytes plain = Convert(Picture(40), "BMP3:");
  const Bytes palette = Convert(Picture(40), "-type palette -compress none BMP3:");
  const Bytes rle = Convert(Picture(40), "-type palette -compress RLE BMP3:");
  struct Case {
    const char* what;
    const Bytes* base;
    std::size_t keep;                 // bytes kept (truncation); 0: all
    std::size_t at = 0;               // a 32-bit field to overwrite
    std::uint32_t value = 0;
  };
  const Case kCases[] = {
      {"truncated in the pixels", &plain, plain.size() - 1},
      {"truncated in the header", &plain, 30},
      {"only the file header", &plain, 14},
      {"truncated in the palette", &palette, 54 + 20},
      {"truncated RLE stream", &rle, rle.size() - 3},
      {"file size larger than the file", &plain, 0, 2, static_cast<std::uint32_t>(plain.size() + 1)},
      {"pixel offset past the end", &plain, 0, 10, 0x7FFFFFF0},
      {"pixel offset inside the header", &plain, 0, 10, 20},
      {"header size unknown", &plain, 0, 14, 41},
      {"header size past the end", &plain, 0, 14, 0x7FFFFFFF},
      {"width too large for the data", &plain, 0, 18, 70},
      {"height too large for the data", &plain, 0, 22, 50},
      {"height zero", &plain, 0, 22, 0},
      {"huge dimensions", &plain, 0, 18, 0x40000000},
      {"image size smaller than the picture", &plain, 0, 34, 10},
      {"more colours than 8 bits hold", &palette, 0, 46, 257},
      {"RLE image size past the end", &rle, 0, 34, 0x10000},
      {"unknown compression", &plain, 0, 30, 7},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = *c.base;
    if (c.keep) bytes.resize(c.keep);
    if (c.at) Put32(bytes, c.at, c.value);
    Surface s;
    std::string error;
    EXPECT_FALSE(zx::gdi::ReadBmp(bytes, &s, &error));
    EXPECT_FALSE(error.empty());
  }
  // Every prefix of a compressed file fails cleanly (the sanitizers watch the reads).
  for (std::size_t n = 0; n < rle.size(); ++n) {
    Surface s;
    std::string error;
    EXPECT_FALSE(zx::gdi::ReadBmp(std::span(rle.data(), n), &s, &error)) << n;
  }
}

// An RLE8 picture with two colours (0 black, 1 white) and the stream under test.
Bytes Rle8File(std::int32_t width, std::int32_t height, const std::vector<unsigned char>& stream) {
  Bytes b(14 + 40 + 8, 0);
  b.reserve(b.size() + stream.size());
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size() + stream.size()));
  Put32(b, 10, 14 + 40 + 8);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(width));
  Put32(b, 22, static_cast<std::uint32_t>(height));
  b[26] = 1;
  b[28] = 8;
  Put32(b, 30, BI_RLE8);
  Put32(b, 46, 2);
  b[58] = b[59] = b[60] = 0xFF;
  b.insert(b.end(), stream.begin(), stream.end());
  return b;
}

TEST(Rle, JumpsRunsAndTheirBounds) {
  // A 4 x 2 picture.
  auto file = [](const std::vector<unsigned char>& stream) { return Rle8File(4, 2, stream); };
  Surface s;
  std::string error;
  // Two white on the bottom row, a jump one right and one up, one white, the end.
  ASSERT_TRUE(zx::gdi::ReadBmp(file({2, 1, 0, 2, 1, 1, 1, 1, 0, 1}), &s, &error)) << error;
  const Pixel kWhite = 0xFFFFFF;
  EXPECT_EQ((std::vector<Pixel>{s.At(0, 0), s.At(1, 0), s.At(2, 0), s.At(3, 0)}), (std::vector<Pixel>{0, 0, 0, kWhite}));
  EXPECT_EQ((std::vector<Pixel>{s.At(0, 1), s.At(1, 1), s.At(2, 1), s.At(3, 1)}), (std::vector<Pixel>{kWhite, kWhite, 0, 0}));
  EXPECT_TRUE(s.BottomUp());
  EXPECT_EQ(s.Pixels()[0], kWhite);  // the file's first row, the bottom one, first in memory
  // An absolute block, padded to 16 bits.
  ASSERT_TRUE(zx::gdi::ReadBmp(file({0, 3, 1, 0, 1, 0, 0, 1}), &s, &error)) << error;
  EXPECT_EQ(s.At(0, 1), kWhite);
  EXPECT_EQ(s.At(1, 1), 0u);
  EXPECT_EQ(s.At(2, 1), kWhite);
  // What lands outside the picture is dropped: a run past the row, a jump past the picture.
  ASSERT_TRUE(zx::gdi::ReadBmp(file({6, 1, 0, 2, 200, 200, 3, 1, 0, 1}), &s, &error)) << error;
  EXPECT_EQ(s.At(3, 1), kWhite);
  EXPECT_EQ(s.At(0, 0), 0u);
  for (const std::vector<unsigned char>& bad : std::vector<std::vector<unsigned char>>{
           {2, 1},           // no end mark
           {2, 1, 0},        // a pair cut short
           {0, 2, 1},        // a jump cut short
           {0, 5, 1, 1}}) {  // a block past the data
    EXPECT_FALSE(zx::gdi::ReadBmp(file(bad), &s, &error));
  }
}

TEST(Rle, SizeBeyondWhatTheStreamHoldsIsRefusedBeforeDecoding) {
  // A 64 M-pixel picture declared over a few bytes of data is refused before its surface is made.
  Surface s;
  std::string error;
  EXPECT_FALSE(zx::gdi::ReadBmp(Rle8File(16384, 4096, std::vector<unsigned char>(1018, 0)), &s, &error));
  EXPECT_EQ(error, "picture larger than its pixel data holds");
  // Rows of full runs are the most a stream holds, and they load.
  const std::vector<unsigned char> runs = {255, 1, 0, 0, 255, 1, 0, 0, 255, 1, 0, 0, 255, 1, 0, 0, 0, 1};
  ASSERT_TRUE(zx::gdi::ReadBmp(Rle8File(255, 4, runs), &s, &error)) << error;
  EXPECT_EQ(s.Width(), 255);
}

}  // namespace
