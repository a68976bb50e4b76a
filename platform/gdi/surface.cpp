// Surfaces and the compositor of the virtual screen.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <cstring>
#include <utility>

#include "zx/gdi/surface.h"

namespace zx::gdi {

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return IsEmpty(r) ? RECT{0, 0, 0, 0} : r;
}

RECT Offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

void Surface::Free::operator()(Pixel* p) const { std::free(p); }

namespace {

Pixel* Allocate(std::size_t count, bool cleared) {
  const std::size_t n = std::max<std::size_t>(count, 1);
  void* p = cleared ? std::calloc(n, sizeof(Pixel)) : std::malloc(n * sizeof(Pixel));
  if (!p) throw std::bad_alloc();
  return static_cast<Pixel*>(p);
}

}  // namespace

Surface::Surface(int width, int height, Pixel fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(Allocate(Count(), fill == 0)) {
  if (fill != 0) std::fill_n(pixels_.get(), Count(), fill);
}

Surface Surface::ForOverwrite(int width, int height, bool bottom_up) {
  Surface s;
  s.width_ = std::max(width, 0);
  s.height_ = std::max(height, 0);
  s.bottom_up_ = bottom_up;
  s.pixels_.reset(Allocate(s.Count(), false));
  return s;
}

Surface::Surface(const Surface& other) : Surface(ForOverwrite(other.width_, other.height_, other.bottom_up_)) {
  std::copy_n(other.pixels_.get(), Count(), pixels_.get());
}

Surface& Surface::operator=(const Surface& other) {
  if (this != &other) *this = Surface(other);
  return *this;
}

Surface::Surface(Surface&& other) noexcept
    : width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)),
      bottom_up_(std::exchange(other.bottom_up_, false)), pixels_(std::move(other.pixels_)) {}

Surface& Surface::operator=(Surface&& other) noexcept {
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  bottom_up_ = std::exchange(other.bottom_up_, false);
  pixels_ = std::move(other.pixels_);
  return *this;
}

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
  Surface resized = ForOverwrite(width, height);
  const RECT kept = Intersect(Bounds(), resized.Bounds());
  resized.Blit(*this, kept, POINT{0, 0});
  // Only the new area is filled: to the right of the kept part, and below it.
  resized.Fill(RECT{kept.right, 0, resized.width_, kept.bottom}, fill);
  resized.Fill(RECT{0, kept.bottom, resized.width_, resized.height_}, fill);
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
