// The X window dump format as xwd writes it: a big-endian header of 25 32-bit fields, the window
// name, the colour map entries, then the image.
#include "zx/present/xvfb.h"

namespace zx::present::testing {

namespace {

constexpr size_t kHeaderFields = 25;
constexpr size_t kColorEntrySize = 12;
constexpr std::uint32_t kZPixmap = 2;
constexpr std::uint32_t kTrueColor = 4;

std::uint32_t Big32(std::span<const unsigned char> b, size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
         (static_cast<std::uint32_t>(b[at + 2]) << 8) | b[at + 3];
}

int ShiftOf(std::uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

bool Failed(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

}  // namespace

bool ReadXwd(std::span<const unsigned char> bytes, gdi::Surface* out, std::string* error) {
  if (bytes.size() < kHeaderFields * 4) return Failed(error, "too short for an xwd header");
  auto field = [&](size_t i) { return Big32(bytes, i * 4); };
  std::uint32_t header_size = field(0), version = field(1), format = field(2), width = field(4), height = field(5);
  std::uint32_t byte_order = field(7), bits = field(11), stride = field(12), visual = field(13);
  std::uint32_t red = field(14), green = field(15), blue = field(16), colors = field(19);
  if (version != 7) return Failed(error, "not an xwd file of version 7");
  if (format != kZPixmap || visual != kTrueColor || (bits != 24 && bits != 32))
    return Failed(error, "only true-colour ZPixmap dumps of 24 or 32 bits are read");
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return Failed(error, "bad image size");
  if (stride < width * (bits / 8)) return Failed(error, "bad line length");
  std::uint64_t data_at = static_cast<std::uint64_t>(header_size) + static_cast<std::uint64_t>(colors) * kColorEntrySize;
  std::uint64_t needed = data_at + static_cast<std::uint64_t>(stride) * height;
  if (header_size < kHeaderFields * 4 || needed > bytes.size()) return Failed(error, "image runs past the end of the file");
  int rs = ShiftOf(red), gs = ShiftOf(green), bs = ShiftOf(blue);
  size_t pixel_bytes = bits / 8;
  gdi::Surface surface(static_cast<int>(width), static_cast<int>(height));
  for (std::uint32_t y = 0; y < height; ++y) {
    size_t row = static_cast<size_t>(data_at) + static_cast<size_t>(y) * stride;
    for (std::uint32_t x = 0; x < width; ++x) {
      size_t at = row + x * pixel_bytes;
      std::uint32_t v = 0;
      for (size_t k = 0; k < pixel_bytes; ++k) {
        size_t index = byte_order == 0 ? pixel_bytes - 1 - k : k;  // 0: least significant byte first
        v = (v << 8) | bytes[at + index];
      }
      gdi::Pixel p = (((v & red) >> rs) & 0xFF) << 16 | (((v & green) >> gs) & 0xFF) << 8 | (((v & blue) >> bs) & 0xFF);
      surface.Set(static_cast<int>(x), static_cast<int>(y), p);
    }
  }
  *out = std::move(surface);
  return true;
}

}  // namespace zx::present::testing
