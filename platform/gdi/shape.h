// The pixel sets behind regions and clip regions: y-bands of sorted, disjoint x-spans.
#pragma once

#include <span>
#include <vector>

#include "win32/gdi.h"

namespace zx::gdi {

class Shape {
 public:
  struct Band {
    int top = 0;
    int bottom = 0;
    std::vector<int> xs;  // pairs: [xs[0], xs[1]), [xs[2], xs[3]) ... sorted, disjoint, not touching
    bool operator==(const Band&) const = default;
  };

  Shape() = default;
  explicit Shape(const RECT& r);  // empty for an empty rectangle
  // The union of any rectangles (unsorted, overlapping; empty ones ignored).
  static Shape FromRects(std::span<const RECT> rects);
  // op: RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF.
  static Shape Combine(const Shape& a, const Shape& b, int op);

  bool Empty() const { return bands_.empty(); }
  int Kind() const;  // NULLREGION, SIMPLEREGION, COMPLEXREGION
  RECT Bounds() const;  // {0, 0, 0, 0} when empty
  bool Contains(int x, int y) const;
  bool Touches(const RECT& r) const;
  void Offset(int dx, int dy);
  std::vector<RECT> Rects() const;  // band by band, left to right
  std::size_t RectCount() const;
  const std::vector<Band>& Bands() const { return bands_; }
  bool operator==(const Shape&) const = default;

 private:
  void Append(int top, int bottom, std::vector<int> xs);  // bands in order; merges equal neighbours
  std::vector<Band> bands_;
};

// Rasterisers: pixels whose centres lie inside.
Shape RoundRectShape(int x1, int y1, int x2, int y2, int w, int h);
Shape PolygonShape(std::span<const POINT> points, int mode);

}  // namespace zx::gdi
