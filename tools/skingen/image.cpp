/*
 * Implements a software raster: an Image holds width x height Rgb pixels row by row, plus a clip
 * box that starts as the whole image. Every drawing method writes only through Put, which drops
 * pixels off the image or outside the clip, so shapes may hang over the edges. Mix blends colours
 * for the gradients and callers. CornerInset gives the per-row indents that FillRoundRect, and
 * RoundPanel through it, use for corners.
 */
#include "image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zx::skingen {

namespace {

std::uint8_t Lerp(std::uint8_t a, std::uint8_t b, double t) {
  // Rounds to the nearest value; with t in 0..1 the result stays within 0..255.
  return static_cast<std::uint8_t>(std::lround(a + (static_cast<double>(b) - a) * t));
}

// How far row `row` of a rounded box (counted from the nearer horizontal edge) starts inside it.
int CornerInset(int row, int radius) {
  // Returns the first column whose pixel centre lies inside the corner circle. Example: radius 4,
  // row 0 gives dy 3.5; columns 0 and 1 fall outside, and column 2 (1.5² + 3.5² = 14.5 ≤ 16) gives
  // 2.
  if (row >= radius) return 0;
  const double dy = radius - (row + 0.5);
  for (int i = 0; i < radius; ++i) {
    const double dx = radius - (i + 0.5);
    if (dx * dx + dy * dy <= static_cast<double>(radius) * radius) return i;
  }
  return radius;
}

}  // namespace

Rgb Mix(Rgb a, Rgb b, double t) {
  // A t outside 0..1 yields the nearer end colour.
  t = std::clamp(t, 0.0, 1.0);
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t)};
}

Image::Image(int width, int height, Rgb fill)
    : width_(width), height_(height), clip_{0, 0, width, height},
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

Rgb Image::At(int x, int y) const {
  // Reads off the image return a default Rgb instead of failing.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Image::Put(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (x < clip_.x || y < clip_.y || x >= clip_.x + clip_.w || y >= clip_.y + clip_.h) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = c;
}

void Image::Fill(const Box& box, Rgb c) {
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x) Put(x, y, c);
}

void Image::Frame(const Box& box, Rgb c) {
  // Draws a one-pixel outline, or nothing for an empty box.
  if (box.w <= 0 || box.h <= 0) return;
  HLine(box.x, box.x + box.w - 1, box.y, c);
  HLine(box.x, box.x + box.w - 1, box.y + box.h - 1, c);
  VLine(box.x, box.y, box.y + box.h - 1, c);
  VLine(box.x + box.w - 1, box.y, box.y + box.h - 1, c);
}

void Image::DottedFrame(const Box& box, Rgb c) {
  const int right = box.x + box.w - 1;
  const int bottom = box.y + box.h - 1;
  // Every second pixel, counted from the top-left corner along each side.
  for (int x = box.x; x <= right; x += 2) {
    Put(x, box.y, c);
    Put(x, bottom, c);
  }
  for (int y = box.y; y <= bottom; y += 2) {
    Put(box.x, y, c);
    Put(right, y, c);
  }
}

void Image::HLine(int x0, int x1, int y, Rgb c) {
  // Endpoints are inclusive and may come in either order.
  for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) Put(x, y, c);
}

void Image::VLine(int x, int y0, int y1, Rgb c) {
  for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) Put(x, y, c);
}

void Image::Line(int x0, int y0, int x1, int y1, Rgb c, int thickness) {
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  // Uses an error-term line walk that handles every direction and ends exactly on (x1, y1).
  int error = dx + dy;
  // A square brush around each point. Thickness 3 covers -1..1, and thickness 2 covers 0..1, so
  // even widths grow down and right.
  const int lo = -(thickness - 1) / 2;
  const int hi = thickness / 2;
  for (;;) {
    for (int oy = lo; oy <= hi; ++oy)
      for (int ox = lo; ox <= hi; ++ox) Put(x0 + ox, y0 + oy, c);
    if (x0 == x1 && y0 == y1) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

void Image::VerticalGradient(const Box& box, Rgb top, Rgb bottom) {
  for (int row = 0; row < box.h; ++row) {
    // t is 0 on the first row and 1 on the last; a one-row box uses the top colour.
    const double t = box.h > 1 ? static_cast<double>(row) / (box.h - 1) : 0.0;
    HLine(box.x, box.x + box.w - 1, box.y + row, Mix(top, bottom, t));
  }
}

void Image::HorizontalGradient(const Box& box, Rgb left, Rgb right) {
  for (int col = 0; col < box.w; ++col) {
    const double t = box.w > 1 ? static_cast<double>(col) / (box.w - 1) : 0.0;
    VLine(box.x + col, box.y, box.y + box.h - 1, Mix(left, right, t));
  }
}

void Image::FillRoundRect(const Box& box, int radius, Rgb c) {
  // The radius is clamped to half the shorter side and never negative.
  radius = std::max(0, std::min({radius, box.w / 2, box.h / 2}));
  for (int row = 0; row < box.h; ++row) {
    // Each row is indented by its distance to the nearer edge, so the top and bottom corners
    // mirror each other.
    const int inset = CornerInset(std::min(row, box.h - 1 - row), radius);
    HLine(box.x + inset, box.x + box.w - 1 - inset, box.y + row, c);
  }
}

void Image::RoundPanel(const Box& box, int radius, Rgb border, Rgb body) {
  FillRoundRect(box, radius, border);
  // Leaves a one-pixel ring of `border`, with the inner radius one smaller.
  FillRoundRect(box.Inset(1), std::max(0, radius - 1), body);
}

void Image::Disc(int cx, int cy, int radius, Rgb c) {
  for (int y = cy - radius; y <= cy + radius; ++y)
    for (int x = cx - radius; x <= cx + radius; ++x) {
      const int dx = x - cx;
      const int dy = y - cy;
      // The radius/2 slack rounds the disc out. Example: radius 2 gives a limit of 5, which takes
      // the (2, 1) pixels.
      if (dx * dx + dy * dy <= radius * radius + radius / 2) Put(x, y, c);
    }
}

void Image::Arc(int cx, int cy, int inner, int outer, double from, double to, Rgb c) {
  while (to < from) to += 360.0;
  for (int y = cy - outer; y <= cy + outer; ++y)
    for (int x = cx - outer; x <= cx + outer; ++x) {
      const double dx = x - cx;
      // dy counts upward, so angles run counter-clockwise on screen with 90 straight up. A span
      // like 350 to 10 becomes 350 to 370.
      const double dy = cy - y;
      const double distance = std::sqrt(dx * dx + dy * dy);
      if (distance < inner - 0.5 || distance > outer + 0.5) continue;
      double angle = std::atan2(dy, dx) * 180.0 / 3.14159265358979323846;
      while (angle < from) angle += 360.0;
      if (angle <= to) Put(x, y, c);
    }
}

void Image::Triangle(int x0, int y0, int x1, int y1, int x2, int y2, Rgb c) {
  auto side = [](int ax, int ay, int bx, int by, int px, int py) {
    // Cross products are computed in long to avoid int overflow.
    return static_cast<long>(bx - ax) * (py - ay) - static_cast<long>(by - ay) * (px - ax);
  };
  const int left = std::min({x0, x1, x2});
  const int right = std::max({x0, x1, x2});
  const int top = std::min({y0, y1, y2});
  const int bottom = std::max({y0, y1, y2});
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      const long a = side(x0, y0, x1, y1, x, y);
      const long b = side(x1, y1, x2, y2, x, y);
      const long d = side(x2, y2, x0, y0, x, y);
      // Accepts both windings; points exactly on an edge count as inside.
      if ((a >= 0 && b >= 0 && d >= 0) || (a <= 0 && b <= 0 && d <= 0)) Put(x, y, c);
    }
}

void Image::Paste(const Image& source, int x, int y) {
  for (int row = 0; row < source.Height(); ++row)
    for (int col = 0; col < source.Width(); ++col) Put(x + col, y + row, source.At(col, row));
}

}  // namespace zx::skingen
