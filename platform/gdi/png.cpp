// PNG files of surfaces, through libpng's simplified interface.
#include <png.h>

#include <cstring>

#include "zx/gdi/surface.h"

namespace zx::gdi {

namespace {

constexpr int kMaxSide = 16384;

bool Failed(std::string* error, const std::filesystem::path& file, const std::string& reason) {
  if (error) *error = file.string() + ": " + reason;
  return false;
}

}  // namespace

bool WritePng(const Surface& surface, const std::filesystem::path& file, std::string* error) {
  if (surface.Width() <= 0 || surface.Height() <= 0) return Failed(error, file, "empty surface");
  std::vector<unsigned char> rgb(static_cast<size_t>(surface.Width()) * static_cast<size_t>(surface.Height()) * 3);
  size_t at = 0;
  for (int y = 0; y < surface.Height(); ++y) {
    const Pixel* row = surface.Row(y);
    for (int x = 0; x < surface.Width(); ++x) {
      const Pixel p = row[x];
      rgb[at++] = static_cast<unsigned char>((p >> 16) & 0xFF);
      rgb[at++] = static_cast<unsigned char>((p >> 8) & 0xFF);
      rgb[at++] = static_cast<unsigned char>(p & 0xFF);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.Width());
  image.height = static_cast<png_uint_32>(surface.Height());
  image.format = PNG_FORMAT_RGB;
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  if (!png_image_write_to_file(&image, temporary.c_str(), 0, rgb.data(), 0, nullptr)) {
    std::string reason = image.message;
    png_image_free(&image);
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    return Failed(error, file, reason.empty() ? "cannot write" : reason);
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  if (ec) return Failed(error, file, ec.message());
  return true;
}

bool ReadPng(const std::filesystem::path& file, Surface* out, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) {
    std::string reason = image.message;
    png_image_free(&image);
    return Failed(error, file, reason);
  }
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return Failed(error, file, "image too large");
  }
  image.format = PNG_FORMAT_BGR;
  png_color black{0, 0, 0};
  std::vector<unsigned char> bgr(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, &black, bgr.data(), 0, nullptr)) {
    std::string reason = image.message;
    png_image_free(&image);
    return Failed(error, file, reason);
  }
  Surface surface = Surface::ForOverwrite(static_cast<int>(image.width), static_cast<int>(image.height));
  size_t at = 0;
  for (Pixel& p : surface.Pixels()) {
    p = (static_cast<Pixel>(bgr[at + 2]) << 16) | (static_cast<Pixel>(bgr[at + 1]) << 8) | bgr[at];
    at += 3;
  }
  *out = std::move(surface);
  return true;
}

}  // namespace zx::gdi
