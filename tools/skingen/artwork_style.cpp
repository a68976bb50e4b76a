/*
 * Draws the shared pictograms (radio sign, notebook, access point, server, heading band) from the
 * Image primitives, in the palette of artwork_style.h. Shape then trims a finished picture to a
 * rounded outline, painting outside pixels with a key colour and the edge with a border.
 */
#include "artwork_style.h"

namespace zx::skingen::style {

void WirelessMark(Image& image, int cx, int cy, int size, Rgb colour, int arcs) {
  image.Disc(cx, cy, size, colour);
  for (int i = 1; i <= arcs; ++i) {
    // Arc i spans radius size*(1+2i) and is `size` thick, one less when size > 2. Example: size 2
    // gives arcs at 6-8, 10-12 and 14-16. The 45 to 135 degree span places them above the dot.
    const int inner = size + i * size * 2;
    image.Arc(cx, cy, inner, inner + size - (size > 2 ? 1 : 0), 45.0, 135.0, colour);
  }
}

void Notebook(Image& image, int x, int y, int w, Rgb body, Rgb screen) {
  // For w 50 the body is 30 tall. The screen sits 2 pixels inside the body, a 3-row base spans the
  // full width, and a mixed-colour mark about a quarter of w wide is centred on the base.
  const int screen_h = w * 3 / 5;
  image.Fill({x + 2, y, w - 4, screen_h}, body);
  image.Fill({x + 4, y + 2, w - 8, screen_h - 4}, screen);
  const int base_y = y + screen_h;
  image.Fill({x, base_y, w, 3}, body);
  image.HLine(x + w / 2 - w / 8, x + w / 2 + w / 8, base_y + 1, Mix(body, screen, 0.5));
}

void AccessPoint(Image& image, int x, int y, int w, Rgb body, Rgb light) {
  const int h = w / 3;
  // The antennas start w/5 in from each end of the box top, lean 3 pixels outward and rise h + 4
  // above it.
  image.Line(x + w / 5, y, x + w / 5 - 3, y - h - 4, body, 2);
  image.Line(x + w - w / 5, y, x + w - w / 5 + 3, y - h - 4, body, 2);
  image.FillRoundRect({x, y, w, h}, 3, body);
  for (int i = 0; i < 3; ++i) image.Fill({x + 5 + i * 6, y + h / 2 - 1, 3, 3}, light);
}

void Server(Image& image, int x, int y, int w, int h, Rgb body, Rgb light) {
  image.FillRoundRect({x, y, w, h}, 2, body);
  for (int slot = 0; slot < 3; ++slot) {
    // Slots spread over h - 10. Example: h 46 puts them at offsets 5, 17 and 29.
    const int sy = y + 5 + slot * (h - 10) / 3;
    image.Fill({x + 4, sy, w - 8, 3}, Mix(body, light, 0.35));
    image.Fill({x + w - 8, sy, 3, 3}, light);
  }
}

void HeadingBand(Image& image, int height, const char* title) {
  image.VerticalGradient({0, 0, image.Width(), height}, kTitleLight, kTitle);
  DrawText(image, 10, (height - kCapHeight) / 2, title, {kTitleText, 1, true});
}

}  // namespace zx::skingen::style

namespace zx::skingen::style {

void Shape(Image& image, int radius, Rgb key, Rgb border) {
  const int w = image.Width();
  const int h = image.Height();
  Image inside(w, h, kKeyBlack);
  inside.FillRoundRect({0, 0, w, h}, radius, kWhite);
  // The mask holds the rounded box in white on black. Anything off the image counts as outside, so
  // pixels on the image's own border always count as edge.
  auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && inside.At(x, y) == kWhite; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Outside pixels become `key`. An inside pixel with any of its four neighbours outside
      // becomes `border`. All other pixels stay as painted.
      if (!in(x, y)) {
        image.Put(x, y, key);
      } else if (!in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1)) {
        image.Put(x, y, border);
      }
    }
}

}  // namespace zx::skingen::style
