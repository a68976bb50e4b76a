// The headless presenter and the choice between it and the X11 presenter.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zx/present/presenter.h"

namespace zx::present {

HeadlessPresenter::HeadlessPresenter(int width, int height) : frame_(width, height) {}

void HeadlessPresenter::Present(const gdi::Surface& screen) { Present(screen, screen.Bounds()); }

void HeadlessPresenter::Present(const gdi::Surface& screen, const RECT& changed) {
  if (screen.Width() != frame_.Width() || screen.Height() != frame_.Height())
    frame_ = gdi::Surface(screen.Width(), screen.Height());
  RECT area = gdi::Intersect(changed, screen.Bounds());
  frame_.Blit(screen, area, POINT{area.left, area.top});
  ++frames_;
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
std::unique_ptr<Presenter> OpenX11(int, int, const std::string&, std::string* error) {
  if (error) *error = "this build has no X11 presenter";
  return nullptr;
}
#endif

std::unique_ptr<Presenter> Open(int width, int height, const std::string& title) {
  if (WantX11()) {
    std::string error;
    if (auto x11 = OpenX11(width, height, title, &error)) return x11;
    std::fprintf(stderr, "zx: %s; the screen stays headless\n", error.c_str());
  }
  return std::make_unique<HeadlessPresenter>(width, height);
}

}  // namespace zx::present
