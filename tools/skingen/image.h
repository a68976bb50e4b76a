// A 24-bit picture in memory and the few drawing primitives the skin artwork is made of.
//
// Edges are never anti-aliased: window shapes are cut by an exact key colour, and a blended edge
// pixel would show as a fringe of the key colour around the window.
#pragma once

#include <cstdint>
#include <vector>

namespace zx::skingen {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr Rgb Hex(std::uint32_t rrggbb) {
  return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
          static_cast<std::uint8_t>(rrggbb)};
}
// t = 0 gives a, t = 1 gives b.
Rgb Mix(Rgb a, Rgb b, double t);

struct Box {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  Box Inset(int d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
};

class Image {
 public:
  Image() = default;
  Image(int width, int height, Rgb fill);

  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgb At(int x, int y) const;  // black outside
  void Put(int x, int y, Rgb c);  // nothing outside the picture or the clip box

  // Drawing is limited to this box until ResetClip.
  void Clip(const Box& box) { clip_ = box; }
  void ResetClip() { clip_ = {0, 0, width_, height_}; }

  void Fill(const Box& box, Rgb c);
  void Frame(const Box& box, Rgb c);  // 1-pixel outline
  void DottedFrame(const Box& box, Rgb c);  // every other pixel of the outline
  void HLine(int x0, int x1, int y, Rgb c);  // x0..x1 inclusive
  void VLine(int x, int y0, int y1, Rgb c);
  void Line(int x0, int y0, int x1, int y1, Rgb c, int thickness = 1);
  void VerticalGradient(const Box& box, Rgb top, Rgb bottom);
  void HorizontalGradient(const Box& box, Rgb left, Rgb right);
  // A rectangle with quarter-circle corners of `radius`.
  void FillRoundRect(const Box& box, int radius, Rgb c);
  // Outline of `border` around a body of `body`.
  void RoundPanel(const Box& box, int radius, Rgb border, Rgb body);
  void Disc(int cx, int cy, int radius, Rgb c);
  // The pixels whose distance from (cx, cy) lies in [inner, outer] and whose direction lies between
  // the angles `from` and `to` (degrees, counter-clockwise from the +x axis, y pointing up).
  void Arc(int cx, int cy, int inner, int outer, double from, double to, Rgb c);
  void Triangle(int x0, int y0, int x1, int y1, int x2, int y2, Rgb c);
  void Paste(const Image& source, int x, int y);

  const std::vector<Rgb>& Pixels() const { return pixels_; }

 private:
  int width_ = 0;
  int height_ = 0;
  Box clip_;
  std::vector<Rgb> pixels_;
};

}  // namespace zx::skingen
