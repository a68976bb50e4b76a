#include "skin_readers.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

namespace skintest {

namespace {

std::uint32_t U16(const Bytes& b, std::size_t at) { return b[at] | (static_cast<std::uint32_t>(b[at + 1]) << 8); }
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }
std::string FourCc(const Bytes& b, std::size_t at) { return std::string(reinterpret_cast<const char*>(&b[at]), 4); }

bool Fail(std::string* error, const std::string& reason) {
  *error = reason;
  return false;
}

std::size_t Stride24(int width) { return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3}; }

// Bottom-up 24-bit rows starting at `at`; the caller has checked that they fit.
Picture Pixels24(const Bytes& data, std::size_t at, int width, int height) {
  Picture picture{width, height, {}};
  picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::size_t row = at + static_cast<std::size_t>(height - 1 - y) * Stride24(width);
    for (int x = 0; x < width; ++x) {
      const std::size_t p = row + static_cast<std::size_t>(x) * 3;
      picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = {
          data[p + 2], data[p + 1], data[p]};
    }
  }
  return picture;
}

// Reads the 40-byte BITMAPINFOHEADER of a 24-bit BI_RGB image at `at`.
bool InfoHeader24(const Bytes& data, std::size_t at, std::size_t limit, int* width, std::int32_t* height,
                  int* bits, std::uint32_t* compression, std::string* error) {
  if (limit < at || limit - at < 40) return Fail(error, "bitmap header truncated");
  if (U32(data, at) != 40) return Fail(error, "bitmap header is not 40 bytes");
  *width = static_cast<std::int32_t>(U32(data, at + 4));
  *height = static_cast<std::int32_t>(U32(data, at + 8));
  *bits = static_cast<int>(U16(data, at + 14));
  *compression = U32(data, at + 16);
  if (U16(data, at + 12) != 1) return Fail(error, "planes is not 1");
  if (*width <= 0 || *width > 4096 || *height == 0 || *height > 4096 || *height < -4096)
    return Fail(error, "implausible size");
  return true;
}

struct Chunk {
  std::string id;
  std::size_t data = 0;  // first byte of the chunk's data
  std::size_t size = 0;
};

// The chunks between `begin` and `end`, each checked to lie inside.
std::optional<std::vector<Chunk>> Children(const Bytes& b, std::size_t begin, std::size_t end, std::string* error) {
  std::vector<Chunk> chunks;
  std::size_t at = begin;
  while (at < end) {
    if (end - at < 8) {
      *error = "chunk header runs past its parent at " + std::to_string(at);
      return std::nullopt;
    }
    Chunk chunk{FourCc(b, at), at + 8, U32(b, at + 4)};
    if (chunk.size > end - chunk.data) {
      *error = "chunk '" + chunk.id + "' runs past its parent";
      return std::nullopt;
    }
    chunks.push_back(chunk);
    at = chunk.data + chunk.size + (chunk.size & 1);
  }
  return chunks;
}

const Chunk* FindList(const Bytes& b, const std::vector<Chunk>& chunks, const std::string& type) {
  for (const Chunk& c : chunks)
    if (c.id == "LIST" && c.size >= 4 && FourCc(b, c.data) == type) return &c;
  return nullptr;
}

const Chunk* Find(const std::vector<Chunk>& chunks, const std::string& id) {
  for (const Chunk& c : chunks)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

Picture Picture::Crop(int x, int y, int w, int h) const {
  Picture out{w, h, {}};
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) out.pixels.push_back(At(x + col, y + row));
  return out;
}

Bytes ReadAll(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return {};
  Bytes bytes(static_cast<std::size_t>(size));
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::size_t>(in.gcount()) != bytes.size()) return {};
  return bytes;
}

bool ParseBmp(const Bytes& data, Bmp* out, std::string* error) {
  if (data.size() < 54) return Fail(error, "shorter than the two headers");
  if (data[0] != 'B' || data[1] != 'M') return Fail(error, "no BM signature");
  out->file_size = U32(data, 2);
  out->pixel_offset = U32(data, 10);
  out->header_size = U32(data, 14);
  if (out->file_size != data.size()) return Fail(error, "file size field differs from the file");
  int width = 0;
  if (!InfoHeader24(data, 14, data.size(), &width, &out->height_field, &out->bits_per_pixel, &out->compression,
                    error))
    return false;
  if (out->bits_per_pixel != 24 || out->compression != 0) return Fail(error, "not 24-bit BI_RGB");
  if (out->height_field < 0) return Fail(error, "top-down");
  const std::size_t need = Stride24(width) * static_cast<std::size_t>(out->height_field);
  if (out->pixel_offset < 54 || out->pixel_offset > data.size() || data.size() - out->pixel_offset < need)
    return Fail(error, "pixels run past the end of the file");
  out->picture = Pixels24(data, out->pixel_offset, width, out->height_field);
  return true;
}

bool ParseAvi(const Bytes& b, Movie* out, std::string* error) {
  if (b.size() < 12 || FourCc(b, 0) != "RIFF" || FourCc(b, 8) != "AVI ") return Fail(error, "not RIFF 'AVI '");
  if (U32(b, 4) != b.size() - 8) return Fail(error, "RIFF size differs from the file");
  auto top = Children(b, 12, b.size(), error);
  if (!top) return false;

  const Chunk* hdrl = FindList(b, *top, "hdrl");
  if (!hdrl) return Fail(error, "no hdrl list");
  auto header = Children(b, hdrl->data + 4, hdrl->data + hdrl->size, error);
  if (!header) return false;
  const Chunk* avih = Find(*header, "avih");
  if (!avih || avih->size < 56) return Fail(error, "no 56-byte avih");
  out->micro_seconds_per_frame = U32(b, avih->data);
  out->header_frames = U32(b, avih->data + 16);
  out->streams = U32(b, avih->data + 24);
  const Chunk* strl = FindList(b, *header, "strl");
  if (!strl) return Fail(error, "no strl list");
  auto stream = Children(b, strl->data + 4, strl->data + strl->size, error);
  if (!stream) return false;
  const Chunk* strh = Find(*stream, "strh");
  const Chunk* strf = Find(*stream, "strf");
  if (!strh || strh->size < 56) return Fail(error, "no 56-byte strh");
  if (FourCc(b, strh->data) != "vids") return Fail(error, "stream is not video");
  out->scale = U32(b, strh->data + 20);
  out->rate = U32(b, strh->data + 24);
  out->stream_length = U32(b, strh->data + 32);
  if (!strf) return Fail(error, "no strf");
  std::int32_t height = 0;
  std::uint32_t compression = 0;
  if (!InfoHeader24(b, strf->data, strf->data + strf->size, &out->width, &height, &out->bits_per_pixel,
                    &compression, error))
    return false;
  if (out->bits_per_pixel != 24 || compression != 0 || height <= 0)
    return Fail(error, "frames are not bottom-up 24-bit BI_RGB");
  out->height = height;
  const std::size_t frame_bytes = Stride24(out->width) * static_cast<std::size_t>(height);

  const Chunk* movi = FindList(b, *top, "movi");
  if (!movi) return Fail(error, "no movi list");
  auto frames = Children(b, movi->data + 4, movi->data + movi->size, error);
  if (!frames) return false;
  std::vector<std::size_t> offsets;  // of each chunk header, from the 'movi' code
  for (const Chunk& c : *frames) {
    if (c.id != "00db") return Fail(error, "unexpected chunk '" + c.id + "' in movi");
    if (c.size < frame_bytes) return Fail(error, "frame chunk shorter than a frame");
    out->frames.push_back(Pixels24(b, c.data, out->width, height));
    offsets.push_back(c.data - 8 - movi->data);
  }

  const Chunk* idx1 = Find(*top, "idx1");
  if (!idx1 || idx1->size % 16 != 0) return Fail(error, "no idx1 of 16-byte entries");
  out->index_entries = static_cast<std::uint32_t>(idx1->size / 16);
  if (out->index_entries != offsets.size()) return Fail(error, "index and frames differ in number");
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const std::size_t at = idx1->data + i * 16;
    if (FourCc(b, at) != "00db" || U32(b, at + 8) != offsets[i] || U32(b, at + 12) < frame_bytes)
      return Fail(error, "index entry " + std::to_string(i) + " does not point at its frame");
    if ((U32(b, at + 4) & 0x10) == 0) return Fail(error, "index entry " + std::to_string(i) + " not a key frame");
  }
  return true;
}

bool WritePng(const Picture& picture, const std::filesystem::path& file) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_byte> row(static_cast<std::size_t>(picture.width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb c = picture.At(x, y);
      row[static_cast<std::size_t>(x) * 3] = c.r;
      row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
      row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace skintest
