// Writers of the three file formats of the skin: Windows bitmaps, icons and uncompressed AVI movies.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image.h"

namespace zx::skingen {

using Bytes = std::vector<std::uint8_t>;

// A 24-bit bottom-up BMP (BITMAPFILEHEADER, 40-byte BITMAPINFOHEADER, BI_RGB, rows padded to 4 bytes).
Bytes EncodeBmp(const Image& image);

// An .ico holding one 24-bit image with its AND mask; pixels where `transparent` is true are
// transparent (mask bit 1, colour black as the format expects).
Bytes EncodeIco(const Image& image, const std::vector<bool>& transparent);

// A RIFF 'AVI ' file: 'avih', one video stream ('strh' of type 'vids', 'strf' with a 40-byte
// BITMAPINFOHEADER of 24-bit BI_RGB frames), 'movi' with one '00db' chunk per frame, and an 'idx1'
// index marking every frame a key frame. All frames must have the size of the first.
Bytes EncodeAvi(std::span<const Image> frames, int frames_per_second);

}  // namespace zx::skingen
