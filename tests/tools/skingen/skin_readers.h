// Independent, bounds-checked readers of the skin's files for the tests: they parse what a loader
// would parse and report what is wrong instead of trusting the writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace skintest {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // top-down
  Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
  Picture Crop(int x, int y, int w, int h) const;
};

Bytes ReadAll(const std::filesystem::path& file);

// A BMP as the skin writes it: the header fields a loader checks, and the pixels.
struct Bmp {
  std::uint32_t file_size = 0;
  std::uint32_t pixel_offset = 0;
  std::uint32_t header_size = 0;
  std::int32_t height_field = 0;  // positive: bottom-up
  int bits_per_pixel = 0;
  std::uint32_t compression = 0;
  Picture picture;
};
// False with *error when the data is not a 24-bit uncompressed BMP or any size does not add up.
bool ParseBmp(const Bytes& data, Bmp* out, std::string* error);

struct Movie {
  std::uint32_t micro_seconds_per_frame = 0;
  std::uint32_t header_frames = 0;  // 'avih' total frames
  std::uint32_t stream_length = 0;  // 'strh' length
  std::uint32_t streams = 0;
  std::uint32_t rate = 0, scale = 0;
  int width = 0, height = 0, bits_per_pixel = 0;
  std::uint32_t index_entries = 0;
  std::vector<Picture> frames;  // from the 'movi' chunks
};
// Walks the RIFF tree with bounds checks on every chunk; checks that the index points at the frames.
bool ParseAvi(const Bytes& data, Movie* out, std::string* error);

// Writes an RGB PNG with libpng.
bool WritePng(const Picture& picture, const std::filesystem::path& file);

}  // namespace skintest
