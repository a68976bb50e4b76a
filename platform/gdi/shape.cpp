// Band arithmetic of regions.
#include "shape.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zx::gdi {

namespace {

// The spans of `xs` combined with `other` by op, both as sorted disjoint pairs.
std::vector<int> CombineSpans(const std::vector<int>& a, const std::vector<int>& b, int op) {
  std::vector<int> out;
  std::size_t i = 0, j = 0;
  bool in_a = false, in_b = false, in = false;
  auto keep = [op](bool x, bool y) {
    switch (op) {
      case RGN_AND: return x && y;
      case RGN_OR: return x || y;
      case RGN_XOR: return x != y;
      default: return x && !y;  // RGN_DIFF
    }
  };
  while (i < a.size() || j < b.size()) {
    const int x = std::min(i < a.size() ? a[i] : INT32_MAX, j < b.size() ? b[j] : INT32_MAX);
    while (i < a.size() && a[i] == x) in_a = (i++ % 2) == 0;
    while (j < b.size() && b[j] == x) in_b = (j++ % 2) == 0;
    const bool now = keep(in_a, in_b);
    if (now != in) {
      if (!now && !out.empty() && out.back() == x) out.pop_back();  // nothing between: drop the start
      else out.push_back(x);
      in = now;
    }
  }
  return out;
}

const std::vector<int> kNoSpans;

}  // namespace

Shape::Shape(const RECT& r) {
  if (r.right > r.left && r.bottom > r.top) bands_.push_back(Band{r.top, r.bottom, {r.left, r.right}});
}

void Shape::Append(int top, int bottom, std::vector<int> xs) {
  if (top >= bottom || xs.empty()) return;
  if (!bands_.empty() && bands_.back().bottom == top && bands_.back().xs == xs) {
    bands_.back().bottom = bottom;
    return;
  }
  bands_.push_back(Band{top, bottom, std::move(xs)});
}

Shape Shape::FromRects(std::span<const RECT> rects) {
  std::vector<int> ys;
  ys.reserve(rects.size() * 2);
  for (const RECT& r : rects)
    if (r.right > r.left && r.bottom > r.top) {
      ys.push_back(r.top);
      ys.push_back(r.bottom);
    }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Shape out;
  if (ys.size() < 2) return out;
  // Each rectangle's span goes into every elementary band it covers.
  std::vector<std::vector<std::pair<int, int>>> spans(ys.size() - 1);
  for (const RECT& r : rects) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    auto first = static_cast<std::size_t>(std::lower_bound(ys.begin(), ys.end(), r.top) - ys.begin());
    for (std::size_t k = first; k + 1 < ys.size() && ys[k] < r.bottom; ++k) spans[k].emplace_back(r.left, r.right);
  }
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    auto& list = spans[k];
    std::sort(list.begin(), list.end());
    std::vector<int> xs;
    for (const auto& [l, r] : list) {
      if (!xs.empty() && l <= xs.back()) xs.back() = std::max(xs.back(), r);
      else {
        xs.push_back(l);
        xs.push_back(r);
      }
    }
    out.Append(ys[k], ys[k + 1], std::move(xs));
  }
  return out;
}

Shape Shape::Combine(const Shape& a, const Shape& b, int op) {
  std::vector<int> ys;
  for (const Shape* s : {&a, &b})
    for (const Band& band : s->bands_) {
      ys.push_back(band.top);
      ys.push_back(band.bottom);
    }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Shape out;
  std::size_t ia = 0, ib = 0;
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    const int top = ys[k], bottom = ys[k + 1];
    while (ia < a.bands_.size() && a.bands_[ia].bottom <= top) ++ia;
    while (ib < b.bands_.size() && b.bands_[ib].bottom <= top) ++ib;
    const auto& sa = ia < a.bands_.size() && a.bands_[ia].top <= top ? a.bands_[ia].xs : kNoSpans;
    const auto& sb = ib < b.bands_.size() && b.bands_[ib].top <= top ? b.bands_[ib].xs : kNoSpans;
    out.Append(top, bottom, CombineSpans(sa, sb, op));
  }
  return out;
}

int Shape::Kind() const {
  if (bands_.empty()) return NULLREGION;
  return bands_.size() == 1 && bands_[0].xs.size() == 2 ? SIMPLEREGION : COMPLEXREGION;
}

RECT Shape::Bounds() const {
  if (bands_.empty()) return RECT{0, 0, 0, 0};
  RECT r{INT32_MAX, bands_.front().top, INT32_MIN, bands_.back().bottom};
  for (const Band& b : bands_) {
    r.left = std::min(r.left, b.xs.front());
    r.right = std::max(r.right, b.xs.back());
  }
  return r;
}

bool Shape::Contains(int x, int y) const {
  auto it = std::upper_bound(bands_.begin(), bands_.end(), y, [](int v, const Band& b) { return v < b.bottom; });
  if (it == bands_.end() || y < it->top) return false;
  // The number of span ends at or before x: odd means inside.
  auto pos = std::upper_bound(it->xs.begin(), it->xs.end(), x);
  return ((pos - it->xs.begin()) % 2) == 1;
}

bool Shape::Touches(const RECT& r) const {
  return !Combine(*this, Shape(r), RGN_AND).Empty();
}

void Shape::Offset(int dx, int dy) {
  for (Band& b : bands_) {
    b.top += dy;
    b.bottom += dy;
    for (int& x : b.xs) x += dx;
  }
}

std::vector<RECT> Shape::Rects() const {
  std::vector<RECT> out;
  out.reserve(RectCount());
  for (const Band& b : bands_)
    for (std::size_t i = 0; i + 1 < b.xs.size(); i += 2) out.push_back(RECT{b.xs[i], b.top, b.xs[i + 1], b.bottom});
  return out;
}

std::size_t Shape::RectCount() const {
  std::size_t n = 0;
  for (const Band& b : bands_) n += b.xs.size() / 2;
  return n;
}

Shape RoundRectShape(int x1, int y1, int x2, int y2, int w, int h) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  w = std::clamp(std::abs(w), 0, x2 - x1);
  h = std::clamp(std::abs(h), 0, y2 - y1);
  if (w < 2 || h < 2) return Shape(RECT{x1, y1, x2, y2});
  const double rx = w / 2.0, ry = h / 2.0;
  std::vector<RECT> rows;
  for (int y = y1; y < y2; ++y) {
    const double yc = y + 0.5;
    double t = 0;  // how far into a corner's ellipse the row's centre is, vertically
    if (yc < y1 + ry) t = y1 + ry - yc;
    else if (yc > y2 - ry) t = yc - (y2 - ry);
    const double inset = rx - rx * std::sqrt(std::max(0.0, 1.0 - (t / ry) * (t / ry)));
    // A pixel belongs when its centre is inside: from the first centre at or after the curve.
    const int left = x1 + static_cast<int>(std::ceil(inset - 0.5));
    const int right = x2 - static_cast<int>(std::ceil(inset - 0.5));
    if (right > left) rows.push_back(RECT{left, y, right, y + 1});
  }
  return Shape::FromRects(rows);
}

Shape PolygonShape(std::span<const POINT> points, int mode) {
  if (points.size() < 3) return Shape();
  int top = INT32_MAX, bottom = INT32_MIN;
  for (const POINT& p : points) {
    top = std::min<int>(top, p.y);
    bottom = std::max<int>(bottom, p.y);
  }
  std::vector<RECT> rows;
  std::vector<std::pair<double, int>> crossings;  // x, direction
  for (int y = top; y < bottom; ++y) {
    const double yc = y + 0.5;
    crossings.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      const POINT& a = points[i];
      const POINT& b = points[(i + 1) % points.size()];
      if (a.y == b.y) continue;
      const bool down = a.y < b.y;
      const double lo = down ? a.y : b.y, hi = down ? b.y : a.y;
      if (yc < lo || yc >= hi) continue;
      const double x = a.x + (yc - a.y) * static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
      crossings.emplace_back(x, down ? 1 : -1);
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      const bool inside = mode == WINDING ? winding != 0 : (i % 2) == 0;
      if (!inside) continue;
      const int left = static_cast<int>(std::ceil(crossings[i].first - 0.5));
      const int right = static_cast<int>(std::ceil(crossings[i + 1].first - 0.5));
      if (right > left) rows.push_back(RECT{left, y, right, y + 1});
    }
  }
  return Shape::FromRects(rows);
}

}  // namespace zx::gdi
