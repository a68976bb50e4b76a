// The windows of this process on a desktop presenter: each top-level window's state (place, size,
// shape, caption, owner, icon) and its changed pixels go to the presenter whenever the message loop
// has painted everything; the notification-area icons go with them. The presenter's input comes back
// as mouse and keyboard input, a window manager's close as SC_CLOSE, the server's focus as activation.
#include <algorithm>
#include <map>

#include "desk.h"
#include "zx/ui/screen.h"

#ifndef SC_CLOSE
#define SC_CLOSE 0xF060
#endif

namespace zx::ui::detail {

namespace {

struct Sent {
  present::WindowState state;
  HRGN region = nullptr;  // the region whose rectangles state.shape holds
  bool seen = false;
};

struct DesktopState {
  std::map<HWND, Sent> windows;
  std::map<HWND, RECT> damage;  // root window coordinates
  std::map<std::uint64_t, present::TrayIconState> icons;
  std::map<HICON, present::Picture> pictures;
  HWND raised = nullptr;
};
DesktopState& Desktop() {
  static DesktopState* s = new DesktopState;
  return *s;
}

present::WindowKey KeyOf(HWND hwnd) { return static_cast<present::WindowKey>(reinterpret_cast<std::uintptr_t>(hwnd)); }

RECT Union(const RECT& a, const RECT& b) {
  if (gdi::IsEmpty(a)) return b;
  if (gdi::IsEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

HICON WindowIcon(const Window& w) {
  if (w.icon_big) return w.icon_big;
  if (w.cls->icon) return w.cls->icon;
  if (w.icon_small) return w.icon_small;
  return w.cls->icon_small;
}

// Drawn once over black and once over white: where both agree the icon is opaque, where they differ
// by the whole range it is transparent.
present::Picture Rasterize(HICON icon, int size) {
  present::Picture out;
  gdi::Surface black(size, size, 0x000000), white(size, size, 0xFFFFFF);
  for (gdi::Surface* s : {&black, &white}) {
    HDC dc = gdi::CreateSurfaceDC(*s, POINT{0, 0}, s->Bounds());
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    DeleteDC(dc);
  }
  out.width = out.height = size;
  out.argb.reserve(static_cast<size_t>(size) * static_cast<size_t>(size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const gdi::Pixel b = black.At(x, y), wh = white.At(x, y);
      const int alpha = 255 - (static_cast<int>((wh >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF));
      if (alpha <= 0) {
        out.argb.push_back(0);
        continue;
      }
      // Over black the colour is premultiplied; undo it.
      auto channel = [&](int shift) {
        const int c = static_cast<int>((b >> shift) & 0xFF) * 255 / alpha;
        return static_cast<std::uint32_t>(std::min(255, c)) << shift;
      };
      out.argb.push_back(static_cast<std::uint32_t>(std::min(255, alpha)) << 24 | channel(16) | channel(8) | channel(0));
    }
  return out;
}

const present::Picture& PictureOf(HICON icon, int size) {
  auto& cache = Desktop().pictures;
  auto it = cache.find(icon);
  if (it == cache.end() || it->second.width != size) it = cache.insert_or_assign(icon, Rasterize(icon, size)).first;
  return it->second;
}

bool IsPopupClass(HWND hwnd) {
  return IsClass(hwnd, "#32768") || IsClass(hwnd, "combolbox") || IsClass(hwnd, "tooltips_class32") ||
         IsClass(hwnd, kTrayTipClass);
}

present::WindowState StateOf(const Window& w, Sent& sent) {
  present::WindowState s;
  s.rect = w.rect;
  s.shown = w.Visible() && !w.iconic;
  s.popup = IsPopupClass(w.hwnd);
  s.topmost = (w.ex_style & WS_EX_TOPMOST) != 0;
  s.enabled = w.Enabled();
  s.title = w.text;
  if (w.owner && FindLive(w.owner)) s.owner = KeyOf(w.owner);
  if (w.region) {
    s.shaped = true;
    if (sent.region != w.region) {
      sent.region = w.region;
      sent.state.shape = gdi::RegionRects(w.region);
    }
    s.shape = sent.state.shape;
  } else {
    sent.region = nullptr;
  }
  if (!s.popup)
    if (HICON icon = WindowIcon(w)) s.icon = PictureOf(icon, 32);
  return s;
}

void SyncWindows(present::Presenter& p) {
  DesktopState& d = Desktop();
  for (auto& [h, sent] : d.windows) sent.seen = false;
  std::vector<HWND> order = ZOrder();
  // Owners first, so an owned window finds its owner's native window.
  std::stable_partition(order.begin(), order.end(), [](HWND h) {
    Window* w = FindLive(h);
    return w && !w->owner;
  });
  for (HWND h : order) {
    Window* w = FindLive(h);
    if (!w || w->IsChild()) continue;
    auto [it, created] = d.windows.try_emplace(h);
    Sent& sent = it->second;
    sent.seen = true;
    const present::WindowState state = StateOf(*w, sent);
    const bool became_shown = state.shown && (created || !sent.state.shown);
    if (created || !(state == sent.state)) {
      p.Update(KeyOf(h), state);
      sent.state = state;
    }
    if (!state.shown) continue;
    EnsureSurface(*w);
    auto damage = d.damage.find(h);
    RECT area = became_shown ? w->surface->Bounds() : RECT{0, 0, 0, 0};
    if (damage != d.damage.end()) {
      area = Union(area, damage->second);
      d.damage.erase(damage);
    }
    if (!gdi::IsEmpty(area)) p.Present(KeyOf(h), *w->surface, area);
  }
  for (auto it = d.windows.begin(); it != d.windows.end();) {
    if (it->second.seen) {
      ++it;
      continue;
    }
    p.Remove(KeyOf(it->first));
    d.damage.erase(it->first);
    it = d.windows.erase(it);
  }
}

void SyncFocusAndGrab(present::Presenter& p) {
  DesktopState& d = Desktop();
  Desk& desk = TheDesk();
  Window* active = FindLive(desk.active);
  if (desk.active != d.raised && active && active->Visible()) {
    p.Raise(KeyOf(desk.active));
    d.raised = desk.active;
  } else if (!active) {
    d.raised = nullptr;
  }
  // An open menu or drop list holds the pointer: a click anywhere else closes it.
  HWND grab = nullptr;
  if (desk.capture && FindLive(desk.capture)) {
    HWND root = Root(desk.capture);
    if (IsClass(root, "#32768") || IsClass(root, "combolbox")) grab = root;
  }
  p.GrabInput(KeyOf(grab));
}

void SyncIcons(present::Presenter& p) {
  auto& sent = Desktop().icons;
  std::map<std::uint64_t, present::TrayIconState> now;
  for (const TrayIcon& t : TrayIcons()) {
    if (t.hidden) continue;
    present::TrayIconState s;
    if (t.icon) s.picture = PictureOf(t.icon, 16);
    s.tip = t.tip;
    now.emplace(t.key, std::move(s));
  }
  for (auto& [key, state] : now) {
    auto it = sent.find(key);
    if (it == sent.end() || !(it->second == state)) p.SetIcon(key, state);
  }
  for (auto& [key, state] : sent)
    if (!now.count(key)) p.RemoveIcon(key);
  sent = std::move(now);
}

}  // namespace

void Damage(HWND root, const RECT& area) {
  if (gdi::IsEmpty(area)) return;
  RECT& d = Desktop().damage[root];
  d = Union(d, area);
}

void SyncDesktop(present::Presenter& p) {
  SyncWindows(p);
  SyncFocusAndGrab(p);
  SyncIcons(p);
}

void ForgetDesktop() {
  DesktopState& d = Desktop();
  d.windows.clear();
  d.damage.clear();
  d.icons.clear();
  d.raised = nullptr;
}

void DesktopInput(const present::InputEvent& e) {
  HWND hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(e.window));
  Window* w = FindLive(hwnd);
  if (!w) return;
  if (e.kind == present::InputEvent::Kind::kClose) {
    // As Alt+F4 does; a window whose modal popup runs ignores it.
    if (w->Enabled()) PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    return;
  }
  if (e.kind != present::InputEvent::Kind::kActivate || IsPopupClass(hwnd) || !w->Visible()) return;
  if (!w->Enabled()) {
    if (HWND popup = GetWindow(hwnd, GW_ENABLEDPOPUP)) SetForegroundWindow(popup);
    return;
  }
  Desktop().raised = hwnd;  // the server already put it in front
  if (TheDesk().active != hwnd) Activate(hwnd, WA_ACTIVE);
}

POINT PlaceInside(const RECT& area, POINT at, SIZE size, int flipped_y) {
  if (at.y < area.top || at.y + size.cy > area.bottom) at.y = flipped_y;
  const int x = std::max<int>(area.left, std::min<int>(at.x, area.right - size.cx));
  return POINT{x, std::max<int>(area.top, std::min<int>(at.y, area.bottom - size.cy))};
}

POINT PopupPlace(const RECT& anchor, SIZE size, int below, int above) {
  return PlaceInside(zx::ui::screen::WorkArea(), POINT{anchor.left, anchor.bottom + below}, size,
                     anchor.top - above - size.cy);
}

}  // namespace zx::ui::detail

BOOL WINAPI CalculatePopupWindowPosition(const POINT* anchorPoint, const SIZE* windowSize, UINT flags,
                                         RECT* excludeRect, RECT* popupWindowPosition) {
  if (!anchorPoint || !windowSize || !popupWindowPosition || excludeRect)
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  const SIZE size = *windowSize;
  const RECT area = (flags & TPM_WORKAREA) ? zx::ui::screen::WorkArea()
                                           : RECT{0, 0, zx::ui::screen::Width(), zx::ui::screen::Height()};
  POINT at = *anchorPoint;
  if (flags & TPM_RIGHTALIGN) at.x -= size.cx;
  else if (flags & TPM_CENTERALIGN) at.x -= size.cx / 2;
  int flipped_y = at.y;  // a popup standing on the anchor hangs from it instead
  if (flags & TPM_BOTTOMALIGN) {
    at.y -= size.cy;
  } else if (flags & TPM_VCENTERALIGN) {
    at.y -= size.cy / 2;
    flipped_y = at.y;
  } else {
    flipped_y = at.y - size.cy;
  }
  const POINT place = zx::ui::detail::PlaceInside(area, at, size, flipped_y);
  *popupWindowPosition = RECT{place.x, place.y, place.x + size.cx, place.y + size.cy};
  return TRUE;
}
