// The .ico reader LoadImageA uses for icon files, and the choice of an image by size.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zx/gdi/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<zx::gdi::IconImage> images;
  std::string error;
  if (!zx::gdi::ReadIco(std::span(data, size), &images, &error)) return 0;
  for (const int side : {16, 32, 48}) {
    const zx::gdi::IconImage* image = zx::gdi::PickIconImage(images, side, side);
    if (image && !image->argb.empty()) {
      volatile std::uint32_t last = image->argb.back();
      (void)last;
    }
  }
  return 0;
}
