// The .ico reader: header, directory, and BMP-coded images (1, 4, 8 bits with a palette, 24 bits, 32
// bits with alpha), each followed by its 1-bit AND mask. Every offset and size is checked against
// the file before it is read.
#include <cstdlib>
#include <cstring>

#include "zx/gdi/surface.h"

namespace zx::gdi {

namespace {

constexpr size_t kHeaderSize = 6;
constexpr size_t kEntrySize = 16;
constexpr size_t kInfoHeaderSize = 40;
constexpr int kMaxSide = 1024;

std::uint32_t U16(std::span<const unsigned char> b, size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}
std::uint32_t U32(std::span<const unsigned char> b, size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }

bool Failed(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

size_t RowBytes(int width, int bits) {
  return ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32) * 4;
}

bool ReadImage(std::span<const unsigned char> data, int index, IconImage* image, std::string* error) {
  const std::string where = "image " + std::to_string(index) + ": ";
  if (data.size() >= 8 && std::memcmp(data.data(), "\x89PNG", 4) == 0)
    return Failed(error, where + "PNG-coded icon images are not supported");
  if (data.size() < kInfoHeaderSize) return Failed(error, where + "truncated bitmap header");
  size_t header_size = U32(data, 0);
  if (header_size < kInfoHeaderSize || header_size > data.size()) return Failed(error, where + "bad bitmap header size");
  auto width = static_cast<std::int32_t>(U32(data, 4));
  auto double_height = static_cast<std::int32_t>(U32(data, 8));
  std::uint32_t planes = U16(data, 12);
  int bits = static_cast<int>(U16(data, 14));
  std::uint32_t compression = U32(data, 16);
  std::uint32_t colors_used = U32(data, 32);
  if (width <= 0 || width > kMaxSide || double_height <= 0 || double_height % 2 != 0 || double_height / 2 > kMaxSide)
    return Failed(error, where + "bad image size");
  if (planes != 1) return Failed(error, where + "bad plane count");
  if (compression != 0) return Failed(error, where + "compressed bitmaps are not supported");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return Failed(error, where + "unsupported bit depth " + std::to_string(bits));
  int height = double_height / 2;
  size_t palette_count = 0;
  if (bits <= 8) {
    palette_count = colors_used ? colors_used : (1u << bits);
    if (palette_count > (1u << bits)) return Failed(error, where + "palette larger than the bit depth allows");
  }
  size_t palette_at = header_size;
  size_t pixels_at = palette_at + palette_count * 4;
  size_t xor_row = RowBytes(width, bits);
  size_t and_row = RowBytes(width, 1);
  size_t needed = pixels_at + xor_row * static_cast<size_t>(height) + and_row * static_cast<size_t>(height);
  // Some writers leave the AND mask out of 32-bit images; alpha then carries everything.
  bool has_mask = needed <= data.size();
  if (!has_mask && (bits != 32 || pixels_at + xor_row * static_cast<size_t>(height) > data.size()))
    return Failed(error, where + "image data runs past the end of the file");
  size_t mask_at = pixels_at + xor_row * static_cast<size_t>(height);

  image->width = width;
  image->height = height;
  image->bits_per_pixel = bits;
  image->argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  bool any_alpha = false;
  for (int y = 0; y < height; ++y) {
    size_t row = pixels_at + xor_row * static_cast<size_t>(height - 1 - y);  // bottom-up
    for (int x = 0; x < width; ++x) {
      std::uint32_t argb = 0;
      auto ux = static_cast<size_t>(x);
      if (bits == 32) {
        size_t at = row + ux * 4;
        argb = U32(data, at);
        if (argb >> 24) any_alpha = true;
      } else if (bits == 24) {
        size_t at = row + ux * 3;
        argb = 0xFF000000u | (static_cast<std::uint32_t>(data[at + 2]) << 16) |
               (static_cast<std::uint32_t>(data[at + 1]) << 8) | data[at];
      } else {
        size_t bit = ux * static_cast<size_t>(bits);
        unsigned byte = data[row + bit / 8];
        unsigned shift = static_cast<unsigned>(8 - bits) - static_cast<unsigned>(bit % 8);
        size_t color = (byte >> shift) & ((1u << bits) - 1);
        if (color >= palette_count) return Failed(error, where + "pixel outside the palette");
        argb = 0xFF000000u | (U32(data, palette_at + color * 4) & 0x00FFFFFFu);
      }
      image->argb[static_cast<size_t>(y) * static_cast<size_t>(width) + ux] = argb;
    }
  }
  if (bits == 32 && any_alpha) return true;
  if (!has_mask) return Failed(error, where + "32-bit image without alpha or AND mask");
  for (int y = 0; y < height; ++y) {
    size_t row = mask_at + and_row * static_cast<size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      auto ux = static_cast<size_t>(x);
      bool transparent = (data[row + ux / 8] >> (7 - ux % 8)) & 1;
      std::uint32_t& p = image->argb[static_cast<size_t>(y) * static_cast<size_t>(width) + ux];
      p = transparent ? 0 : (p | 0xFF000000u);
    }
  }
  return true;
}

}  // namespace

bool ReadIco(std::span<const unsigned char> bytes, std::vector<IconImage>* images, std::string* error) {
  images->clear();
  if (bytes.size() < kHeaderSize) return Failed(error, "file too short for an icon header");
  if (U16(bytes, 0) != 0 || U16(bytes, 2) != 1) return Failed(error, "not an icon file");
  size_t count = U16(bytes, 4);
  if (count == 0) return Failed(error, "icon file without images");
  if (kHeaderSize + count * kEntrySize > bytes.size()) return Failed(error, "icon directory runs past the end of the file");
  std::vector<IconImage> out;
  for (size_t i = 0; i < count; ++i) {
    size_t entry = kHeaderSize + i * kEntrySize;
    size_t size = U32(bytes, entry + 8);
    size_t offset = U32(bytes, entry + 12);
    if (offset > bytes.size() || size > bytes.size() - offset || size == 0)
      return Failed(error, "image " + std::to_string(i) + ": data outside the file");
    IconImage image;
    if (!ReadImage(bytes.subspan(offset, size), static_cast<int>(i), &image, error)) return false;
    out.push_back(std::move(image));
  }
  *images = std::move(out);
  return true;
}

const IconImage* PickIconImage(const std::vector<IconImage>& images, int cx, int cy) {
  const IconImage* best = nullptr;
  long best_distance = 0;
  for (const auto& image : images) {
    long distance = std::labs(static_cast<long>(image.width - cx)) + std::labs(static_cast<long>(image.height - cy));
    bool better = !best || distance < best_distance ||
                  (distance == best_distance && (image.width > best->width ||
                                                 (image.width == best->width && image.bits_per_pixel > best->bits_per_pixel)));
    if (better) {
      best = &image;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace zx::gdi
