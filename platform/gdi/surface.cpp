// Surfaces and the compositor of the virtual screen.
#include <algorithm>
#include <cstring>

#include "zx/gdi/surface.h"

namespace zx::gdi {

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return IsEmpty(r) ? RECT{0, 0, 0, 0} : r;
}

RECT Offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

Surface::Surface(int width, int height, Pixel fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill) {}

Pixel Surface::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return Row(y)[x];
}

void Surface::Set(int x, int y, Pixel pixel) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Row(y)[x] = pixel;
}

void Surface::SetBottomUp(bool bottom_up) {
  if (bottom_up == bottom_up_) return;
  for (int y = 0; y < height_ / 2; ++y)
    std::swap_ranges(Row(y), Row(y) + width_, Row(height_ - 1 - y));
  bottom_up_ = bottom_up;
}

void Surface::Resize(int width, int height, Pixel fill) {
  Surface resized(width, height, fill);
  resized.Blit(*this, Bounds(), POINT{0, 0});
  *this = std::move(resized);
}

void Surface::Fill(const RECT& area, Pixel pixel) {
  RECT r = Intersect(area, Bounds());
  for (int y = r.top; y < r.bottom; ++y) std::fill(Row(y) + r.left, Row(y) + r.right, pixel);
}

void Surface::Blit(const Surface& source, const RECT& from, POINT to, const RECT& clip) {
  // The part of `from` inside the source, moved to its place here, clipped to us and to `clip`.
  RECT src = Intersect(from, source.Bounds());
  if (IsEmpty(src)) return;
  RECT dst = Offset(src, to.x - from.left, to.y - from.top);
  RECT visible = Intersect(Intersect(dst, Bounds()), clip);
  if (IsEmpty(visible)) return;
  int dx = to.x - from.left, dy = to.y - from.top;
  size_t count = static_cast<size_t>(visible.right - visible.left);
  bool same = &source == this;
  std::vector<Pixel> row;
  for (int i = 0; i < visible.bottom - visible.top; ++i) {
    // Overlapping copies within one surface go in the direction that does not overwrite the source.
    int y = (same && dy > 0) ? visible.bottom - 1 - i : visible.top + i;
    const Pixel* s = source.Row(y - dy) + (visible.left - dx);
    if (same) {
      row.assign(s, s + count);
      s = row.data();
    }
    std::memcpy(Row(y) + visible.left, s, count * sizeof(Pixel));
  }
}

void ComposeArea(Surface& screen, std::span<const Layer> layers, Pixel background, const RECT& area) {
  RECT clip = Intersect(area, screen.Bounds());
  if (IsEmpty(clip)) return;
  screen.Fill(clip, background);
  for (const Layer& layer : layers) {
    if (!layer.surface) continue;
    RECT visible = IsEmpty(layer.visible) ? layer.surface->Bounds() : layer.visible;
    if (!layer.shape) {
      POINT to{layer.position.x + visible.left, layer.position.y + visible.top};
      screen.Blit(*layer.surface, visible, to, clip);
      continue;
    }
    for (const RECT& part : *layer.shape) {
      RECT from = Intersect(part, visible);
      if (IsEmpty(from)) continue;
      screen.Blit(*layer.surface, from, POINT{layer.position.x + from.left, layer.position.y + from.top}, clip);
    }
  }
}

void Compose(Surface& screen, std::span<const Layer> layers, Pixel background) {
  ComposeArea(screen, layers, background, screen.Bounds());
}

}  // namespace zx::gdi
