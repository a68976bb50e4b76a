// The artwork's own pixel font: 5 x 7 capitals, lower case with descenders (cell 9 rows), printable
// ASCII. Glyphs are trimmed to their inked columns, so the text is proportional; a character
// outside the set draws as a small box.
#pragma once

#include <string_view>

#include "image.h"

namespace zx::skingen {

struct TextStyle {
  Rgb colour;
  int scale = 1;      // every font pixel becomes scale x scale pixels
  bool bold = false;  // each column stamped twice, one pixel apart
};

inline constexpr int kCapHeight = 7;  // rows of a capital at scale 1
inline constexpr int kCellHeight = 9;

int TextWidth(std::string_view text, const TextStyle& style);
// (x, y) is the top of the capitals; returns the x after the text.
int DrawText(Image& image, int x, int y, std::string_view text, const TextStyle& style);
// Centred in `box` on the capitals (descenders hang below the centre line).
void DrawTextCentred(Image& image, const Box& box, std::string_view text, const TextStyle& style);

}  // namespace zx::skingen
