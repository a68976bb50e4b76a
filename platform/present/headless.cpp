// The headless presenter, what changed between two pictures, and the choice of presenter.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zx/present/presenter.h"

namespace zx::present {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool WindowState::operator==(const WindowState& o) const {
  return SameRect(rect, o.rect) && shown == o.shown && popup == o.popup && topmost == o.topmost &&
         enabled == o.enabled && title == o.title && owner == o.owner && shaped == o.shaped &&
         std::equal(shape.begin(), shape.end(), o.shape.begin(), o.shape.end(), SameRect) && icon == o.icon;
}

RECT ChangedArea(const gdi::Surface& now, const gdi::Surface& shown, const RECT& area) {
  if (now.Width() != shown.Width() || now.Height() != shown.Height()) return gdi::Intersect(area, now.Bounds());
  const RECT a = gdi::Intersect(area, now.Bounds());
  if (gdi::IsEmpty(a)) return RECT{0, 0, 0, 0};
  const size_t count = static_cast<size_t>(a.right - a.left);
  RECT out{a.right, a.bottom, a.left, a.top};
  for (int y = a.top; y < a.bottom; ++y) {
    const gdi::Pixel* p = now.Row(y) + a.left;
    const gdi::Pixel* q = shown.Row(y) + a.left;
    if (std::memcmp(p, q, count * sizeof(gdi::Pixel)) == 0) continue;
    size_t first = 0, last = count;
    while (p[first] == q[first]) ++first;
    while (p[last - 1] == q[last - 1]) --last;
    out.left = std::min<LONG>(out.left, a.left + static_cast<LONG>(first));
    out.right = std::max<LONG>(out.right, a.left + static_cast<LONG>(last));
    out.top = std::min<LONG>(out.top, y);
    out.bottom = y + 1;
  }
  return gdi::IsEmpty(out) ? RECT{0, 0, 0, 0} : out;
}

HeadlessPresenter::HeadlessPresenter(int width, int height, RECT work_area)
    : width_(width), height_(height), work_(work_area) {}

void HeadlessPresenter::Update(WindowKey window, const WindowState& state) { windows_[window].state = state; }

void HeadlessPresenter::Remove(WindowKey window) {
  windows_.erase(window);
  if (grab_ == window) grab_ = 0;
}

void HeadlessPresenter::Present(WindowKey window, const gdi::Surface& pixels, const RECT& changed) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  gdi::Surface& shown = it->second.pixels;
  RECT area = ChangedArea(pixels, shown, changed);
  if (shown.Width() != pixels.Width() || shown.Height() != pixels.Height()) {
    shown = gdi::Surface::ForOverwrite(pixels.Width(), pixels.Height());  // the whole picture is copied next
    area = pixels.Bounds();
  }
  if (gdi::IsEmpty(area)) return;
  shown.Blit(pixels, area, POINT{area.left, area.top});
  ++frames_;
  bytes_ += static_cast<std::uint64_t>(area.right - area.left) * static_cast<std::uint64_t>(area.bottom - area.top) * 4;
}

int HeadlessPresenter::Pump(int) {
  std::vector<InputEvent> events;
  events.swap(pending_);
  for (const auto& e : events) Deliver(e);
  return static_cast<int>(events.size());
}

bool HaveX11() {
#ifdef ZX_HAVE_X11
  return true;
#else
  return false;
#endif
}

bool WantX11() {
  const char* display = std::getenv("DISPLAY");
  const char* off = std::getenv(kHeadlessVariable);
  bool switched_off = off && *off && std::strcmp(off, "0") != 0;
  return HaveX11() && display && *display && !switched_off;
}

#ifndef ZX_HAVE_X11
std::unique_ptr<Presenter> OpenX11(std::string* error) {
  if (error) *error = "this build has no X11 presenter";
  return nullptr;
}
#endif

std::unique_ptr<Presenter> Open() {
  if (!WantX11()) return nullptr;
  std::string error;
  if (auto x11 = OpenX11(&error)) return x11;
  std::fprintf(stderr, "zx: %s; the screen stays headless\n", error.c_str());
  return nullptr;
}

}  // namespace zx::present
