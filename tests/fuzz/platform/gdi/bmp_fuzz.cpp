// The .bmp reader LoadImageA uses for bitmap files.
#include <cstdint>
#include <span>
#include <string>

#include "zx/gdi/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zx::gdi::Surface picture;
  std::string error;
  bool bottom_up = false;
  if (zx::gdi::ReadBmp(std::span(data, size), &picture, &error, &bottom_up) && picture.Width() > 0) {
    volatile zx::gdi::Pixel corner = picture.Row(picture.Height() - 1)[picture.Width() - 1];
    (void)corner;
  }
  return 0;
}
