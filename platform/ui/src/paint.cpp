// Invalidation, WM_PAINT, paint and window DCs, the non-client frame, and the virtual screen.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "desk.h"
#include "win32/machine.h"
#include "zx/present/presenter.h"
#include "zx/ui/screen.h"

namespace zx::ui::detail {

namespace {

RECT Union(const RECT& a, const RECT& b) {
  if (gdi::IsEmpty(a)) return b;
  if (gdi::IsEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT WholeClient(const Window& w) {
  RECT c = ClientInWindow(w);
  return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

struct ScreenState {
  int width = 0, height = 0;  // headless, as SetSize gave it (0: the machine's)
  std::unique_ptr<present::Presenter> presenter;
  unsigned presenter_wake = 0;
};
ScreenState& TheScreen() {
  static ScreenState* s = new ScreenState;
  return *s;
}

// The machine's `screen` setting, WIDTHxHEIGHT; the default size where it is missing or not a size.
SIZE MachineScreen() {
  const std::string text = zx::machine::Current().GetText("screen", "");
  int width = 0, height = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%5dx%5d%c", &width, &height, &end) != 2 || width < 320 || height < 240 ||
      width > 8192 || height > 8192)
    return SIZE{gdi::kScreenWidth, gdi::kScreenHeight};
  return SIZE{width, height};
}

// The headless screen's size.
SIZE HeadlessSize() {
  const ScreenState& s = TheScreen();
  return s.width > 0 ? SIZE{s.width, s.height} : MachineScreen();
}

// The device size a display DC reports is the screen's, as GetSystemMetrics gives it.
SIZE DisplaySize() { return SIZE{zx::ui::screen::Width(), zx::ui::screen::Height()}; }
[[maybe_unused]] const bool kDisplaySizeForDcs = (gdi::SetScreenSizeSource(&DisplaySize), true);

}  // namespace

void MarkScreenDirty() { TheDesk().screen_dirty = true; }

void Invalidate(Window& w, const RECT* client_rect, bool erase, bool children) {
  RECT whole = WholeClient(w);
  RECT r = client_rect ? gdi::Intersect(*client_rect, whole) : whole;
  if (!gdi::IsEmpty(r)) {
    const RECT before = w.has_update ? w.update : RECT{0, 0, 0, 0};
    w.update = Union(before, r);
    w.has_update = true;
    w.erase = w.erase || erase;
    // The update area is one rectangle around everything invalidated since the last paint, and the
    // window paints all of it, over its children there too: when joining took in more than either
    // piece, the children between must paint again even where only the window was asked for.
    if (!gdi::IsEmpty(before) && !SameRect(w.update, before) && !SameRect(w.update, r)) children = true;
  }
  if (!children) return;
  // Each child under that rectangle repaints after the window, also those between the pieces.
  if (!gdi::IsEmpty(r)) r = w.update;
  for (HWND c : w.children) {
    Window* child = Find(c);
    if (!child || !child->Visible()) continue;
    // The child's client area in the parent's client coordinates.
    RECT cc = ClientInWindow(*child);
    RECT in_parent = gdi::Offset(cc, child->rect.left, child->rect.top);
    RECT meet = gdi::Intersect(in_parent, r);
    if (gdi::IsEmpty(meet) && !gdi::IsEmpty(r)) {
      // The frame of the child may still be touched.
      if (!gdi::IsEmpty(gdi::Intersect(child->rect, r))) child->frame_dirty = true;
      continue;
    }
    if (!gdi::IsEmpty(gdi::Intersect(child->rect, r))) child->frame_dirty = true;
    RECT local = gdi::Offset(meet, -in_parent.left, -in_parent.top);
    Invalidate(*child, &local, true, true);
  }
}

void InvalidateFrame(Window& w) {
  RECT c = ClientInWindow(w);
  const bool has_frame = c.left > 0 || c.top > 0 || c.right < (w.rect.right - w.rect.left) ||
                         c.bottom < (w.rect.bottom - w.rect.top);
  if (has_frame) w.frame_dirty = true;
}

void InvalidateParentArea(Window& w) {
  Window* p = Find(w.parent);
  if (!p) return;
  RECT r = w.rect;
  Invalidate(*p, &r, true, true);
}

void EnsureSurface(Window& w) {
  const int width = std::max<LONG>(1, w.rect.right - w.rect.left);
  const int height = std::max<LONG>(1, w.rect.bottom - w.rect.top);
  const gdi::Pixel face = gdi::PixelFromColor(GetSysColor(COLOR_3DFACE));
  if (!w.surface) {
    w.surface = std::make_unique<gdi::Surface>(width, height, face);
    Damage(w.hwnd, w.surface->Bounds());
  } else if (w.surface->Width() != width || w.surface->Height() != height) {
    w.surface->Resize(width, height, face);
    Damage(w.hwnd, w.surface->Bounds());
  }
}

namespace {

// The shapes of a window and its ancestors (SetWindowRgn) limit what its DC reaches, in the root
// surface's coordinates.
void LimitToShapes(Window& w, HDC dc) {
  HRGN shape = nullptr;
  for (Window* x = &w; x; x = x->IsChild() ? Find(x->parent) : nullptr) {
    if (!x->region) continue;
    const POINT at = WindowOriginInRoot(*x);
    HRGN part = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(part, x->region, nullptr, RGN_COPY);
    OffsetRgn(part, at.x, at.y);
    if (shape) {
      CombineRgn(shape, shape, part, RGN_AND);
      DeleteObject(part);
    } else {
      shape = part;
    }
  }
  if (!shape) return;
  gdi::SetSystemRegion(dc, shape);
  DeleteObject(shape);
}

// A DC over the window's root surface. `client` chooses the client area or the whole window.
HDC SurfaceDC(Window& w, bool client, const RECT* extra_clip) {
  Window* root = Find(Root(w.hwnd));
  if (!root) return nullptr;
  EnsureSurface(*root);
  POINT origin = WindowOriginInRoot(w);
  RECT area;
  if (client) {
    RECT c = ClientInWindow(w);
    area = VisibleClientInRoot(w);
    origin.x += c.left;
    origin.y += c.top;
  } else {
    area = RECT{origin.x, origin.y, origin.x + (w.rect.right - w.rect.left), origin.y + (w.rect.bottom - w.rect.top)};
    if (w.IsChild())
      if (Window* p = Find(w.parent)) area = gdi::Intersect(area, VisibleClientInRoot(*p));
  }
  if (extra_clip) area = gdi::Intersect(area, gdi::Offset(*extra_clip, origin.x, origin.y));
  Damage(root->hwnd, area);
  HDC dc = gdi::CreateSurfaceDC(*root->surface, origin, area);
  LimitToShapes(w, dc);
  return dc;
}

}  // namespace

void PaintFrame(Window& w) {
  w.frame_dirty = false;
  RECT c = ClientInWindow(w);
  const int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  if (c.left == 0 && c.top == 0 && c.right == width && c.bottom == height) return;
  HDC dc = SurfaceDC(w, false, nullptr);
  if (!dc) return;
  // The frame alone: the client area and the children in it keep what they painted (a frame repainted
  // on activation must not wipe them).
  ExcludeClipRect(dc, c.left, c.top, c.right, c.bottom);
  RECT r{0, 0, width, height};
  if ((w.style & WS_THICKFRAME) || (w.style & WS_CAPTION) == WS_CAPTION || (w.style & WS_DLGFRAME) ||
      (w.ex_style & WS_EX_DLGMODALFRAME)) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  } else if (w.style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    r.left += 1;
    r.top += 1;
    r.right -= 1;
    r.bottom -= 1;
  }
  if ((w.style & WS_CAPTION) == WS_CAPTION) {
    const int caption = (w.ex_style & WS_EX_TOOLWINDOW) ? 16 : 18;
    RECT bar{c.left, c.top - caption, c.right, c.top - 1};
    const bool active = TheDesk().active == w.hwnd;
    FillRect(dc, &bar, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    HGDIOBJ old = SelectObject(dc, DefaultFont());
    RECT text = bar;
    text.left += 4;
    text.right -= 20;
    DrawTextA(dc, w.text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    if (w.style & WS_SYSMENU) {
      RECT box{bar.right - 18, bar.top + 2, bar.right - 2, bar.bottom - 2};
      DrawFrameControl(dc, &box, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    }
  }
  if (w.ex_style & WS_EX_CLIENTEDGE) {
    RECT e{c.left - 2, c.top - 2, c.right + 2, c.bottom + 2};
    DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
  } else if (w.ex_style & WS_EX_STATICEDGE) {
    RECT e{c.left - 1, c.top - 1, c.right + 1, c.bottom + 1};
    DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
  }
  DeleteDC(dc);
  MarkScreenDirty();
}

bool FindPendingPaint(HWND filter, MSG* msg) {
  const DWORD tid = GetCurrentThreadId();
  HWND found = nullptr;
  std::function<bool(HWND)> visit = [&](HWND h) -> bool {
    Window* w = FindLive(h);
    if (!w || !w->Visible()) return false;
    if (w->frame_dirty) PaintFrame(*w);
    if (w->has_update && (!filter || h == filter || ::IsChild(filter, h))) {
      found = h;
      return true;
    }
    std::vector<HWND> children = w->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (visit(*it)) return true;
    return false;
  };
  std::vector<HWND> tops = TheDesk().top_levels;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Window* w = FindLive(*it);
    if (!w || w->thread != tid || w->iconic) continue;
    if (visit(*it)) break;
  }
  if (!found) {
    PresentIfDirty();
    return false;
  }
  *msg = MSG{found, WM_PAINT, 0, 0, GetTickCount(), TheDesk().cursor};
  return true;
}

// ----- the screen -----

std::vector<HWND> ZOrder() {
  std::vector<HWND> topmost, normal;
  for (HWND h : TheDesk().top_levels) {
    Window* w = FindLive(h);
    if (!w) continue;
    ((w->ex_style & WS_EX_TOPMOST) ? topmost : normal).push_back(h);
  }
  topmost.insert(topmost.end(), normal.begin(), normal.end());
  return topmost;
}

const gdi::Surface& ComposeScreen() {
  Desk& desk = TheDesk();
  const SIZE size = HeadlessSize();
  if (desk.screen.Width() != size.cx || desk.screen.Height() != size.cy) desk.screen = gdi::Surface::ForOverwrite(size.cx, size.cy);
  std::vector<gdi::Layer> layers;
  std::vector<HWND> order = ZOrder();
  std::vector<std::vector<RECT>> shapes;
  shapes.reserve(order.size());  // the layers point into it
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Window* w = FindLive(*it);
    if (!w || !w->Visible() || w->iconic) continue;
    EnsureSurface(*w);
    gdi::Layer layer{w->surface.get(), POINT{w->rect.left, w->rect.top}, RECT{0, 0, 0, 0}};
    if (w->region) {
      shapes.push_back(gdi::RegionRects(w->region));
      layer.shape = &shapes.back();
    }
    layers.push_back(layer);
  }
  gdi::Compose(desk.screen, layers, gdi::PixelFromColor(GetSysColor(COLOR_DESKTOP)));
  DrawTaskbar(desk.screen);
  desk.screen_dirty = false;
  return desk.screen;
}

// With a presenter every window is shown on its own; the composed screen is only made when asked for.
void PresentIfDirty() {
  ScreenState& s = TheScreen();
  if (s.presenter) SyncDesktop(*s.presenter);
}

present::Presenter* DesktopPresenter() { return TheScreen().presenter.get(); }

}  // namespace zx::ui::detail

using namespace zx::ui::detail;

// ----- public screen API -----

namespace zx::ui::screen {

void SetSize(int width, int height) {
  TheScreen().width = std::max(320, width);
  TheScreen().height = std::max(240, height);
  MarkScreenDirty();
}
int Width() {
  const ScreenState& s = TheScreen();
  return s.presenter ? s.presenter->Width() : HeadlessSize().cx;
}
int Height() {
  const ScreenState& s = TheScreen();
  return s.presenter ? s.presenter->Height() : HeadlessSize().cy;
}
RECT WorkArea() {
  const ScreenState& s = TheScreen();
  if (s.presenter) return s.presenter->WorkArea();
  const SIZE size = HeadlessSize();
  return RECT{0, 0, size.cx, size.cy - kTaskbarHeight};
}

const gdi::Surface& Compose() { return ComposeScreen(); }

bool Screenshot(const std::filesystem::path& file, std::string* error) {
  return gdi::WritePng(ComposeScreen(), file, error);
}

bool WindowShot(HWND hwnd, const std::filesystem::path& file, std::string* error) {
  Window* w = FindLive(Root(hwnd));
  if (!w) {
    if (error) *error = "no such window";
    return false;
  }
  EnsureSurface(*w);
  return gdi::WritePng(*w->surface, file, error);
}

void AttachPresenter(std::unique_ptr<present::Presenter> presenter) {
  ScreenState& s = TheScreen();
  if (s.presenter_wake) zx::message::RemoveWakeSource(s.presenter_wake);
  s.presenter_wake = 0;
  if (s.presenter) s.presenter->SetInputCallback(nullptr);
  ForgetDesktop();
  s.presenter = std::move(presenter);
  if (!s.presenter) return;
  s.presenter->SetInputCallback([](const present::InputEvent& e) { InjectInput(e); });
  if (s.presenter->WaitDescriptor() >= 0)
    s.presenter_wake = zx::message::AddWakeSource(s.presenter->WaitDescriptor(), [] {
      if (TheScreen().presenter) TheScreen().presenter->Pump(0);
    });
  for (HWND t : TheDesk().top_levels)
    if (Window* w = FindLive(t); w && w->surface) Damage(t, w->surface->Bounds());
  MarkScreenDirty();
  PresentIfDirty();
}

present::Presenter* CurrentPresenter() { return TheScreen().presenter.get(); }

void PresentNow() {
  MarkScreenDirty();
  PresentIfDirty();
}

}  // namespace zx::ui::screen

// ----- painting calls -----

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* r, BOOL erase) {
  if (!hwnd) {
    for (HWND t : TheDesk().top_levels)
      if (Window* w = FindLive(t)) Invalidate(*w, nullptr, erase != FALSE, true);
    return TRUE;
  }
  Window* w = FindLive(hwnd);
  if (!w) return FALSE;
  Invalidate(*w, r, erase != FALSE, true);
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* r) {
  Window* w = FindLive(hwnd);
  if (!w) return FALSE;
  if (!r || (r->left <= w->update.left && r->top <= w->update.top && r->right >= w->update.right &&
             r->bottom >= w->update.bottom)) {
    w->has_update = false;
    w->erase = false;
  }
  return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* r, HRGN, UINT flags) {
  Window* w = FindLive(hwnd);
  if (!w) return FALSE;
  if (flags & RDW_INVALIDATE) Invalidate(*w, r, (flags & RDW_ERASE) != 0, !(flags & RDW_NOCHILDREN));
  if (flags & RDW_FRAME) InvalidateFrame(*w);
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, r);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(hwnd);
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT r, BOOL) {
  Window* w = FindLive(hwnd);
  if (!w) return FALSE;
  if (r) *r = w->has_update ? w->update : RECT{0, 0, 0, 0};
  return w->has_update ? TRUE : FALSE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  Window* w = FindLive(hwnd);
  if (!w || !ps) return nullptr;
  *ps = PAINTSTRUCT{};
  RECT update = w->has_update ? w->update : WholeClient(*w);
  const bool erase = w->erase;
  w->has_update = false;
  w->erase = false;
  if (w->frame_dirty) PaintFrame(*w);
  HDC dc = SurfaceDC(*w, true, &update);
  ps->hdc = dc;
  ps->rcPaint = update;
  ps->fErase = TRUE;
  if (erase && dc) ps->fErase = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  MarkScreenDirty();
  return dc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) DeleteDC(ps->hdc);
  MarkScreenDirty();
  return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
  if (!hwnd) {
    static gdi::Surface* scratch = new gdi::Surface(1, 1);
    return gdi::CreateSurfaceDC(*scratch, POINT{0, 0}, RECT{0, 0, 0, 0});
  }
  Window* w = FindLive(hwnd);
  if (!w) return nullptr;
  MarkScreenDirty();
  return SurfaceDC(*w, true, nullptr);
}

HDC WINAPI GetWindowDC(HWND hwnd) {
  Window* w = FindLive(hwnd);
  if (!w) return nullptr;
  MarkScreenDirty();
  return SurfaceDC(*w, false, nullptr);
}

int WINAPI ReleaseDC(HWND, HDC dc) {
  if (!dc) return 0;
  MarkScreenDirty();
  return DeleteDC(dc) ? 1 : 0;
}

namespace zx::ui::detail {

bool InShape(const Window& w, POINT pt) {
  if (!w.region) return true;
  RECT r{};
  GetWindowRect(w.hwnd, &r);
  return PtInRegion(w.region, pt.x - r.left, pt.y - r.top) != FALSE;
}

}  // namespace zx::ui::detail

int WINAPI SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
  Window* w = FindLive(hWnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  if (hRgn && GetObjectType(hRgn) != OBJ_REGION) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  if (w->region && w->region != hRgn) DeleteObject(w->region);
  w->region = hRgn;
  MarkScreenDirty();
  if (bRedraw) {
    if (w->IsChild()) InvalidateParentArea(*w);
    w->frame_dirty = true;
    InvalidateRect(hWnd, nullptr, TRUE);
  }
  return 1;
}

int WINAPI GetWindowRgn(HWND hWnd, HRGN hRgn) {
  Window* w = FindLive(hWnd);
  if (!w || !w->region) return ERROR;
  return CombineRgn(hRgn, w->region, nullptr, RGN_COPY);
}
