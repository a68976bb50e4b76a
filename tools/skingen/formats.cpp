/*
 * Serialises Images into in-memory BMP, ICO and AVI files, all little-endian. The three formats
 * share PutInfoHeader and PutPixels24, so pixels always go out as bottom-up blue-green-red rows
 * padded to 4 bytes. AVI chunks are opened with BeginChunk before their content and closed with
 * EndChunk after it, which patches the size field. Inner chunks must therefore be closed before
 * the chunk that holds them. Any size beyond 32 bits throws std::length_error through Size32.
 */
#include "formats.h"

#include <stdexcept>
#include <string_view>

namespace zx::skingen {

namespace {

// Writes the low 16 bits, low byte first; higher bits of v are dropped.
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

void PutFourCc(Bytes& out, std::string_view code) {
  for (char c : code) out.push_back(static_cast<std::uint8_t>(c));
}

// Overwrites 4 already written bytes starting at `at`, low byte first. at + 4 must not exceed the
// buffer size.
void Patch32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Size32(std::size_t size) {
  if (size > 0xFFFFFFFFu) throw std::length_error("file larger than 4 GB");
  return static_cast<std::uint32_t>(size);
}

// Example: width 10 needs 30 bytes, which is rounded up to 32.
std::size_t RowBytes24(int width) { return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3}; }

// Rows bottom-up, blue-green-red, each padded with zeros to a multiple of 4 bytes.
void PutPixels24(Bytes& out, const Image& image) {
  // Each row gets 0 to 3 zero bytes of padding, 2 for width 10.
  const std::size_t pad = RowBytes24(image.Width()) - static_cast<std::size_t>(image.Width()) * 3;
  for (int y = image.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < image.Width(); ++x) {
      const Rgb c = image.At(x, y);
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
    out.insert(out.end(), pad, 0);
  }
}

// A positive height marks the rows as bottom-up, matching the order PutPixels24 writes.
void PutInfoHeader(Bytes& out, int width, int height, std::uint32_t image_bytes) {
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);   // planes
  Put16(out, 24);  // bits per pixel
  Put32(out, 0);   // BI_RGB
  Put32(out, image_bytes);
  // 2835 pixels per metre.
  Put32(out, 2835);  // 72 dots per inch
  Put32(out, 2835);
  Put32(out, 0);  // colours used
  Put32(out, 0);  // colours important
}

// Starts a chunk and returns where its size goes; EndChunk fills it in and pads to an even size.
std::size_t BeginChunk(Bytes& out, std::string_view id) {
  PutFourCc(out, id);
  Put32(out, 0);
  return out.size() - 4;
}

void EndChunk(Bytes& out, std::size_t size_at) {
  // The size counts the bytes after the size field, excluding the pad byte added next. An outer
  // chunk closed later does count its inner chunks' pad bytes. Parity is taken on the whole buffer
  // length.
  Patch32(out, size_at, Size32(out.size() - size_at - 4));
  if (out.size() % 2 != 0) out.push_back(0);
}

}  // namespace

Bytes EncodeBmp(const Image& image) {
  const std::uint32_t image_bytes = Size32(RowBytes24(image.Width()) * static_cast<std::size_t>(image.Height()));
  Bytes out;
  out.reserve(54 + image_bytes);
  PutFourCc(out, "BM");
  // 54 is the 14-byte file header plus the 40-byte info header. It is both part of the file size
  // and the offset of the pixels.
  Put32(out, 54 + image_bytes);
  Put32(out, 0);  // reserved
  Put32(out, 54);
  PutInfoHeader(out, image.Width(), image.Height(), image_bytes);
  PutPixels24(out, image);
  return out;
}

Bytes EncodeIco(const Image& image, const std::vector<bool>& transparent) {
  const int w = image.Width();
  const int h = image.Height();
  // 256 is stored as 0 in the one-byte width and height fields below.
  if (w < 1 || h < 1 || w > 256 || h > 256) throw std::invalid_argument("icon size out of range");
  if (transparent.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
    throw std::invalid_argument("icon mask does not match the image");
  auto clear = [&](int x, int y) {
    return transparent[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
  };
  // Works on a copy with masked pixels set to Rgb{}, so the caller's image is left unchanged.
  Image colour = image;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (clear(x, y)) colour.Put(x, y, {});

  // Mask rows hold one bit a pixel, padded to 4 bytes. Example: width 48 gives 8 bytes.
  const std::size_t mask_row = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
  const std::uint32_t xor_bytes = Size32(RowBytes24(w) * static_cast<std::size_t>(h));
  // Counts everything after the directory: the info header, the colour rows and the mask rows.
  const std::uint32_t image_bytes = 40 + xor_bytes + Size32(mask_row * static_cast<std::size_t>(h));

  Bytes out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // icon
  Put16(out, 1);  // one image
  out.push_back(static_cast<std::uint8_t>(w == 256 ? 0 : w));
  out.push_back(static_cast<std::uint8_t>(h == 256 ? 0 : h));
  out.push_back(0);  // colour count (not a palette image)
  out.push_back(0);
  Put16(out, 1);   // planes
  Put16(out, 24);  // bits per pixel
  Put32(out, image_bytes);
  // Image data starts after the 6-byte header and the single 16-byte directory entry.
  Put32(out, 6 + 16);
  PutInfoHeader(out, w, 2 * h, xor_bytes);  // the height counts the colour and the mask halves
  PutPixels24(out, colour);
  for (int y = h - 1; y >= 0; --y) {
    Bytes row(mask_row, 0);
    for (int x = 0; x < w; ++x)
      if (clear(x, y)) row[static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

Bytes EncodeAvi(std::span<const Image> frames, int frames_per_second) {
  if (frames.empty() || frames_per_second < 1) throw std::invalid_argument("a movie needs frames and a rate");
  const int w = frames[0].Width();
  const int h = frames[0].Height();
  for (const Image& frame : frames)
    if (frame.Width() != w || frame.Height() != h) throw std::invalid_argument("movie frames differ in size");
  const std::uint32_t frame_bytes = Size32(RowBytes24(w) * static_cast<std::size_t>(h));
  const auto count = static_cast<std::uint32_t>(frames.size());
  constexpr std::uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX
  constexpr std::uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME

  Bytes out;
  PutFourCc(out, "RIFF");
  // RIFF size placeholder, patched once the whole file is written.
  Put32(out, 0);
  PutFourCc(out, "AVI ");

  const std::size_t hdrl = BeginChunk(out, "LIST");
  PutFourCc(out, "hdrl");
  const std::size_t avih = BeginChunk(out, "avih");
  // Integer division: 10 fps gives 100000 and 3 fps gives 333333.
  Put32(out, 1000000u / static_cast<std::uint32_t>(frames_per_second));  // microseconds a frame
  Put32(out, frame_bytes * static_cast<std::uint32_t>(frames_per_second));
  Put32(out, 0);  // padding granularity
  Put32(out, kHasIndex);
  Put32(out, count);
  Put32(out, 0);  // initial frames
  Put32(out, 1);  // streams
  Put32(out, frame_bytes);
  Put32(out, static_cast<std::uint32_t>(w));
  Put32(out, static_cast<std::uint32_t>(h));
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  EndChunk(out, avih);

  const std::size_t strl = BeginChunk(out, "LIST");
  PutFourCc(out, "strl");
  const std::size_t strh = BeginChunk(out, "strh");
  PutFourCc(out, "vids");
  PutFourCc(out, "DIB ");
  Put32(out, 0);  // flags
  Put16(out, 0);  // priority
  Put16(out, 0);  // language
  Put32(out, 0);  // initial frames
  Put32(out, 1);  // scale
  Put32(out, static_cast<std::uint32_t>(frames_per_second));  // rate: rate / scale frames a second
  Put32(out, 0);  // start
  Put32(out, count);
  Put32(out, frame_bytes);
  Put32(out, 0xFFFFFFFFu);  // quality: default
  Put32(out, 0);            // sample size: varies (one frame a chunk)
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(w));
  Put16(out, static_cast<std::uint32_t>(h));
  EndChunk(out, strh);
  const std::size_t strf = BeginChunk(out, "strf");
  PutInfoHeader(out, w, h, frame_bytes);
  EndChunk(out, strf);
  EndChunk(out, strl);
  EndChunk(out, hdrl);

  const std::size_t movi = BeginChunk(out, "LIST");
  // Index offsets are measured from the 'movi' code, so the first frame's chunk is at offset 4.
  const std::size_t movi_code = out.size();
  PutFourCc(out, "movi");
  std::vector<std::uint32_t> offsets;
  for (const Image& frame : frames) {
    offsets.push_back(Size32(out.size() - movi_code));
    const std::size_t chunk = BeginChunk(out, "00db");
    PutPixels24(out, frame);
    // frame_bytes is a multiple of 4, so frame chunks never need a pad byte.
    EndChunk(out, chunk);
  }
  EndChunk(out, movi);

  const std::size_t idx1 = BeginChunk(out, "idx1");
  // Each 16-byte index entry holds the chunk id, the key-frame flag, the offset and the frame
  // size.
  for (std::uint32_t offset : offsets) {
    PutFourCc(out, "00db");
    Put32(out, kKeyFrame);
    Put32(out, offset);
    Put32(out, frame_bytes);
  }
  EndChunk(out, idx1);

  // The RIFF size counts everything after the first 8 bytes.
  Patch32(out, 4, Size32(out.size() - 8));
  return out;
}

}  // namespace zx::skingen
