// The .bmp reader: every header kind, depth and compression LoadImageA takes, each size checked
// against the data before it is used.
#include <algorithm>
#include <bit>
#include <cstring>

#include "zx/gdi/surface.h"

namespace zx::gdi {

namespace {

constexpr long kMaxSide = 16384;
constexpr unsigned long long kMaxPixels = 64ull * 1024 * 1024;

class Reader {
 public:
  explicit Reader(std::span<const unsigned char> bytes) : bytes_(bytes) {}
  bool Has(std::size_t at, std::size_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
  std::uint32_t U32(std::size_t at) const {
    return bytes_[at] | (bytes_[at + 1] << 8) | (bytes_[at + 2] << 16) | (std::uint32_t{bytes_[at + 3]} << 24);
  }
  std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8)); }
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  std::span<const unsigned char> Bytes() const { return bytes_; }

 private:
  std::span<const unsigned char> bytes_;
};

struct Header {
  long width = 0, height = 0;  // height negative: top-down
  int bits = 0;
  std::uint32_t compression = BI_RGB;
  std::uint32_t image_size = 0;
  std::uint32_t colours_used = 0;
  std::uint32_t masks[3] = {0, 0, 0};
  std::size_t palette_at = 0;
  std::size_t palette_entry = 4;  // 3 in the 12-byte header's files
};

bool Fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

// One channel of a BI_BITFIELDS pixel, scaled to 8 bits.
unsigned Channel(std::uint32_t value, std::uint32_t mask) {
  if (!mask) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  const std::uint32_t v = (value & mask) >> shift;
  return static_cast<unsigned>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
}

bool ReadHeader(const Reader& in, Header* h, std::string* error) {
  if (!in.Has(0, 18) || in.U16(0) != 0x4D42) return Fail(error, "not a BMP file");
  const std::uint32_t size = in.U32(14);
  const std::size_t at = 14;
  if (!in.Has(at, size)) return Fail(error, "header beyond the end of the file");
  if (size == 12) {
    h->width = in.U16(at + 4);
    h->height = static_cast<std::int16_t>(in.U16(at + 6));
    if (in.U16(at + 8) != 1) return Fail(error, "planes are not 1");
    h->bits = in.U16(at + 10);
    h->palette_entry = 3;
  } else if (size == 40 || size == 52 || size == 56 || size == 108 || size == 124) {
    h->width = in.I32(at + 4);
    h->height = in.I32(at + 8);
    if (in.U16(at + 12) != 1) return Fail(error, "planes are not 1");
    h->bits = in.U16(at + 14);
    h->compression = in.U32(at + 16);
    h->image_size = in.U32(at + 20);
    h->colours_used = in.U32(at + 32);
    if (h->compression == BI_BITFIELDS) {
      std::size_t masks_at = at + 40;  // inside the larger headers, right after the 40-byte one otherwise
      if (!in.Has(masks_at, 12)) return Fail(error, "bit fields beyond the end of the file");
      for (int i = 0; i < 3; ++i) h->masks[i] = in.U32(masks_at + 4 * static_cast<std::size_t>(i));
      if (size == 40) h->palette_at = at + size + 12;
    }
  } else {
    return Fail(error, "unknown header size");
  }
  if (!h->palette_at) h->palette_at = at + size;
  const long rows = h->height < 0 ? -h->height : h->height;
  if (h->width <= 0 || rows <= 0 || h->width > kMaxSide || rows > kMaxSide ||
      static_cast<unsigned long long>(h->width) * static_cast<unsigned long long>(rows) > kMaxPixels)
    return Fail(error, "bad dimensions");
  const int bits = h->bits;
  const std::uint32_t c = h->compression;
  const bool ok = (c == BI_RGB && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                  (c == BI_RLE8 && bits == 8) || (c == BI_RLE4 && bits == 4) ||
                  (c == BI_BITFIELDS && (bits == 16 || bits == 32));
  if (!ok) return Fail(error, "unsupported depth or compression");
  if ((c == BI_RLE8 || c == BI_RLE4) && h->height < 0) return Fail(error, "top-down RLE");
  if (c == BI_BITFIELDS && (!h->masks[0] || !h->masks[1] || !h->masks[2])) return Fail(error, "empty bit field");
  return true;
}

bool ReadPalette(const Reader& in, const Header& h, std::size_t pixels_at, std::vector<Pixel>* palette, std::string* error) {
  if (h.bits > 8) return true;
  const std::size_t max = std::size_t{1} << h.bits;
  const std::size_t count = h.colours_used ? h.colours_used : max;
  if (count > max) return Fail(error, "more colours than the depth holds");
  if (!in.Has(h.palette_at, count * h.palette_entry) || h.palette_at + count * h.palette_entry > pixels_at)
    return Fail(error, "palette beyond its room");
  palette->resize(max, 0);  // indices past the table draw black
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* q = in.Bytes().data() + h.palette_at + i * h.palette_entry;
    (*palette)[i] = (Pixel{q[2]} << 16) | (Pixel{q[1]} << 8) | q[0];
  }
  return true;
}

// Rows as stored: the file's row r is picture row y.
bool DecodeRows(const Reader& in, const Header& h, std::size_t at, const std::vector<Pixel>& palette, Surface* out,
                std::string* error) {
  const int w = static_cast<int>(h.width), rows = out->Height();
  const std::size_t stride = static_cast<std::size_t>((h.width * h.bits + 31) / 32 * 4);
  const std::size_t need = stride * static_cast<std::size_t>(rows);
  if (!in.Has(at, need)) return Fail(error, "pixel data truncated");
  if (h.image_size && h.image_size < need) return Fail(error, "image size smaller than the picture");
  const std::uint32_t* masks = h.masks;
  const std::uint32_t m555[3] = {0x7C00, 0x03E0, 0x001F};
  if (h.compression == BI_RGB && h.bits == 16) masks = m555;
  for (int r = 0; r < rows; ++r) {
    const unsigned char* row = in.Bytes().data() + at + static_cast<std::size_t>(r) * stride;
    Pixel* dst = out->Row(h.height > 0 ? rows - 1 - r : r);
    if (h.bits == 24) {  // the skin's depth: a loop of its own, without the per-pixel choice
      for (int x = 0; x < w; ++x, row += 3) dst[x] = (Pixel{row[2]} << 16) | (Pixel{row[1]} << 8) | row[0];
      continue;
    }
    for (int x = 0; x < w; ++x) {
      switch (h.bits) {
        case 1: dst[x] = palette[(row[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: dst[x] = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
        case 8: dst[x] = palette[row[x]]; break;
        case 24: {
          const unsigned char* q = row + static_cast<std::size_t>(x) * 3;
          dst[x] = (Pixel{q[2]} << 16) | (Pixel{q[1]} << 8) | q[0];
          break;
        }
        case 16:
        case 32: {
          std::uint32_t v = h.bits == 16 ? static_cast<std::uint32_t>(row[2 * x] | (row[2 * x + 1] << 8))
                                         : static_cast<std::uint32_t>(row[4 * x] | (row[4 * x + 1] << 8) |
                                                                      (row[4 * x + 2] << 16)) |
                                               (std::uint32_t{row[4 * x + 3]} << 24);
          if (h.compression == BI_RGB && h.bits == 32) {
            dst[x] = v & 0xFFFFFF;
          } else {
            dst[x] = (Channel(v, masks[0]) << 16) | (Channel(v, masks[1]) << 8) | Channel(v, masks[2]);
          }
          break;
        }
      }
    }
  }
  return true;
}

// RLE8 and RLE4: runs and absolute blocks, end of line, end of picture and jumps; pixels never
// written stay colour 0. Pixels beyond the picture are dropped (encoders write rows out to their
// padded width); anything that would read past the data fails.
bool DecodeRle(const Reader& in, const Header& h, std::size_t at, const std::vector<Pixel>& palette, Surface* out,
               std::string* error) {
  std::size_t end = in.Bytes().size();
  if (h.image_size) {
    if (!in.Has(at, h.image_size)) return Fail(error, "compressed data truncated");
    end = at + h.image_size;
  }
  const bool four = h.compression == BI_RLE4;
  const int w = out->Width(), rows = out->Height();
  out->Fill(out->Bounds(), palette[0]);
  long x = 0, line = 0;  // line counts from the bottom; both stay far from overflow (data is bounded)
  auto put = [&](unsigned index) {
    if (x < w && line < rows) out->Row(rows - 1 - line)[x] = palette[index & (four ? 0xF : 0xFF)];
    ++x;
  };
  std::size_t p = at;
  while (true) {
    if (p + 2 > end) return Fail(error, "compressed data ends without its end mark");
    const unsigned count = in.Bytes()[p], value = in.Bytes()[p + 1];
    p += 2;
    if (count > 0) {
      for (unsigned i = 0; i < count; ++i) put(four ? (i % 2 ? value & 0xF : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++line;
      continue;
    }
    if (value == 1) return true;  // end of picture
    if (value == 2) {             // jump
      if (p + 2 > end) return Fail(error, "jump past the data");
      x += in.Bytes()[p];
      line += in.Bytes()[p + 1];
      p += 2;
      continue;
    }
    // An absolute block of `value` pixels, padded to a 16-bit boundary.
    const std::size_t bytes = four ? (value + 1) / 2 : value;
    if (p + bytes > end) return Fail(error, "absolute block past the data");
    for (unsigned i = 0; i < value; ++i) {
      const unsigned char b = in.Bytes()[p + (four ? i / 2 : i)];
      put(four ? (i % 2 ? b & 0xF : b >> 4) : b);
    }
    p += bytes + (bytes % 2);
  }
}

// Whether `available` bytes of pixel data can describe the picture, checked before its surface is made.
// Rows are stored whole; a compressed stream sets at most 255 pixels with each 2-byte run.
bool DataCanHold(const Header& h, std::size_t available, bool rle) {
  const auto rows = static_cast<std::uint64_t>(h.height < 0 ? -h.height : h.height);
  if (!rle) {
    const auto stride = static_cast<std::uint64_t>((h.width * h.bits + 31) / 32 * 4);
    return stride * rows <= available;
  }
  if (h.image_size && h.image_size < available) available = h.image_size;
  return static_cast<std::uint64_t>(h.width) * rows <= (static_cast<std::uint64_t>(available) / 2 + 1) * 255;
}

}  // namespace

bool ReadBmp(std::span<const unsigned char> bytes, Surface* out, std::string* error, bool* bottom_up) {
  Reader in(bytes);
  Header h;
  if (!ReadHeader(in, &h, error)) return false;
  const std::uint32_t file_size = in.U32(2), pixels_at = in.U32(10);
  if (file_size > bytes.size()) return Fail(error, "file shorter than its header says");
  if (pixels_at < h.palette_at || pixels_at > bytes.size()) return Fail(error, "pixel data offset out of the file");
  std::vector<Pixel> palette;
  if (!ReadPalette(in, h, pixels_at, &palette, error)) return false;
  const int rows = static_cast<int>(h.height < 0 ? -h.height : h.height);
  const bool rle = h.compression == BI_RLE8 || h.compression == BI_RLE4;
  if (!DataCanHold(h, bytes.size() - pixels_at, rle)) return Fail(error, "picture larger than its pixel data holds");
  // Kept in the file's row order (a DIB section of it is made of the same memory): rows land in place.
  Surface picture = Surface::ForOverwrite(static_cast<int>(h.width), rows, h.height > 0);
  if (!(rle ? DecodeRle(in, h, pixels_at, palette, &picture, error) : DecodeRows(in, h, pixels_at, palette, &picture, error)))
    return false;
  if (bottom_up) *bottom_up = h.height > 0;
  *out = std::move(picture);
  return true;
}

}  // namespace zx::gdi
