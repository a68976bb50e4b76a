// The trackbar ("msctls_trackbar32"): a thumb on a channel, moved by the mouse and the keys, each move
// reported to the parent as WM_HSCROLL or WM_VSCROLL.
#include <algorithm>
#include <utility>

#include "desk.h"

namespace zx::ui::detail {

namespace {

constexpr int kMargin = 8;     // from the client edge to the channel's ends along the bar
constexpr int kThumbHalf = 5;  // half the thumb's extent along the bar

struct TrackbarState : ControlState {
  int min = 0, max = 100, pos = 0;
  int line = 1, page = 20;
  bool page_set = false;
  int tic_freq = 1;
  bool dragging = false;
  HWND buddy_left = nullptr, buddy_right = nullptr;
};

TrackbarState& StateOf(Window& w) {
  if (!w.control) w.control = std::make_unique<TrackbarState>();
  return static_cast<TrackbarState&>(*w.control);
}

bool Vertical(const Window& w) { return (w.style & TBS_VERT) != 0; }

int Length(const Window& w) {
  RECT r{};
  GetClientRect(w.hwnd, &r);
  return Vertical(w) ? r.bottom : r.right;
}

// Where along the bar a position sits, in client pixels.
int Place(const Window& w, const TrackbarState& s, int pos) {
  const int span = std::max(1, Length(w) - 2 * kMargin);
  if (s.max <= s.min) return kMargin;
  return kMargin + static_cast<int>(static_cast<long long>(pos - s.min) * span / (s.max - s.min));
}

int PositionAt(const Window& w, const TrackbarState& s, int along) {
  const int span = std::max(1, Length(w) - 2 * kMargin);
  if (s.max <= s.min) return s.min;
  const long long p = s.min + (static_cast<long long>(along - kMargin) * (s.max - s.min) + span / 2) / span;
  return static_cast<int>(std::clamp<long long>(p, s.min, s.max));
}

RECT ThumbRect(const Window& w, const TrackbarState& s) {
  RECT c{};
  GetClientRect(w.hwnd, &c);
  const int at = Place(w, s, s.pos);
  if (Vertical(w)) return RECT{2, at - kThumbHalf, std::max<LONG>(3, c.right - 2), at + kThumbHalf + 1};
  return RECT{at - kThumbHalf, 2, at + kThumbHalf + 1, std::max<LONG>(3, c.bottom - 2)};
}

RECT ChannelRect(const Window& w) {
  RECT c{};
  GetClientRect(w.hwnd, &c);
  if (Vertical(w)) {
    const int x = c.right / 2;
    return RECT{x - 2, kMargin, x + 2, c.bottom - kMargin};
  }
  const int y = c.bottom / 2;
  return RECT{kMargin, y - 2, c.right - kMargin, y + 2};
}

void Notify(Window& w, int code, int pos) {
  const UINT msg = Vertical(w) ? WM_VSCROLL : WM_HSCROLL;
  const WORD high = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(pos) : 0;
  if (w.parent) Send(w.parent, msg, MAKEWPARAM(code, high), reinterpret_cast<LPARAM>(w.hwnd));
}

void SetPos(Window& w, int pos) {
  TrackbarState& s = StateOf(w);
  pos = std::clamp(pos, s.min, std::max(s.min, s.max));
  if (pos == s.pos) return;
  s.pos = pos;
  Invalidate(w, nullptr, true, false);
}

// A user's step: move, then tell the parent.
void Step(HWND hwnd, int code) {
  Window* w = FindLive(hwnd);
  if (!w) return;
  TrackbarState& s = StateOf(*w);
  int to = s.pos;
  switch (code) {
    case TB_LINEUP: to -= s.line; break;
    case TB_LINEDOWN: to += s.line; break;
    case TB_PAGEUP: to -= s.page; break;
    case TB_PAGEDOWN: to += s.page; break;
    case TB_TOP: to = s.min; break;
    case TB_BOTTOM: to = s.max; break;
    default: break;
  }
  SetPos(*w, to);
  if ((w = FindLive(hwnd))) Notify(*w, code, StateOf(*w).pos);
}

void Paint(Window& w, HDC dc) {
  TrackbarState& s = StateOf(w);
  RECT c{};
  GetClientRect(w.hwnd, &c);
  HBRUSH back = ControlColor(w.hwnd, WM_CTLCOLORSTATIC, dc);
  if (!IsHollow(back)) FillRect(dc, &c, back);
  RECT channel = ChannelRect(w);
  DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
  if (!(w.style & TBS_NOTICKS) && (w.style & TBS_AUTOTICKS) && s.max > s.min && s.tic_freq > 0) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int p = s.min; p <= s.max; p += s.tic_freq) {
      const int at = Place(w, s, p);
      if (Vertical(w)) {
        MoveToEx(dc, c.right - 4, at, nullptr);
        LineTo(dc, c.right - 1, at);
      } else {
        MoveToEx(dc, at, c.bottom - 4, nullptr);
        LineTo(dc, at, c.bottom - 1);
      }
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  if (!(w.style & TBS_NOTHUMB)) {
    RECT thumb = ThumbRect(w, s);
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
  if (GetFocus() == w.hwnd) {
    RECT f = c;
    DrawFocusRect(dc, &f);
  }
}

}  // namespace

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindLive(hwnd);
  if (!w) return DefWindowProcA(hwnd, msg, wp, lp);
  TrackbarState& s = StateOf(*w);
  const bool redraw = wp != 0;
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc && (w = FindLive(hwnd))) Paint(*w, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: Invalidate(*w, nullptr, true, false); return 0;
    case TBM_GETPOS: return s.pos;
    case TBM_GETRANGEMIN: return s.min;
    case TBM_GETRANGEMAX: return s.max;
    case TBM_SETPOS: SetPos(*w, static_cast<int>(lp)); return 0;
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX: {
      if (msg == TBM_SETRANGE) {
        s.min = static_cast<short>(LOWORD(lp));
        s.max = static_cast<short>(HIWORD(lp));
      } else if (msg == TBM_SETRANGEMIN) {
        s.min = static_cast<int>(lp);
      } else {
        s.max = static_cast<int>(lp);
      }
      if (!s.page_set) s.page = std::max(1, (s.max - s.min) / 5);
      const int clamped = std::clamp(s.pos, s.min, std::max(s.min, s.max));
      s.pos = clamped;
      if (redraw) Invalidate(*w, nullptr, true, false);
      return 0;
    }
    case TBM_SETLINESIZE: return std::exchange(s.line, static_cast<int>(lp));
    case TBM_GETLINESIZE: return s.line;
    case TBM_SETPAGESIZE:
      s.page_set = true;
      return std::exchange(s.page, static_cast<int>(lp));
    case TBM_GETPAGESIZE: return s.page;
    case TBM_SETTICFREQ:
      s.tic_freq = static_cast<int>(wp);
      Invalidate(*w, nullptr, true, false);
      return 0;
    case TBM_CLEARTICS:
    case TBM_SETTIC:
    case TBM_SETSEL:
    case TBM_SETSELSTART:
    case TBM_SETSELEND:
    case TBM_CLEARSEL: return TRUE;
    case TBM_GETNUMTICS: return s.tic_freq > 0 && s.max > s.min ? (s.max - s.min) / s.tic_freq + 1 : 2;
    case TBM_GETSELSTART:
    case TBM_GETSELEND:
    case TBM_GETTIC: return -1;
    case TBM_GETTHUMBRECT:
      if (lp) *reinterpret_cast<RECT*>(lp) = ThumbRect(*w, s);
      return 0;
    case TBM_GETCHANNELRECT:
      if (lp) *reinterpret_cast<RECT*>(lp) = ChannelRect(*w);
      return 0;
    case TBM_SETBUDDY: {
      HWND& slot = wp ? s.buddy_left : s.buddy_right;
      return reinterpret_cast<LRESULT>(std::exchange(slot, reinterpret_cast<HWND>(lp)));
    }
    case TBM_GETBUDDY: return reinterpret_cast<LRESULT>(wp ? s.buddy_left : s.buddy_right);
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      if (!(w = FindLive(hwnd))) return 0;
      const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      const RECT thumb = ThumbRect(*w, s);
      if (p.x >= thumb.left && p.x < thumb.right && p.y >= thumb.top && p.y < thumb.bottom) {
        s.dragging = true;
        SetCapture(hwnd);
        return 0;
      }
      const int along = Vertical(*w) ? p.y : p.x;
      Step(hwnd, along < Place(*w, s, s.pos) ? TB_PAGEUP : TB_PAGEDOWN);
      if ((w = FindLive(hwnd))) Notify(*w, TB_ENDTRACK, 0);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.dragging) {
        const int along = Vertical(*w) ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp);
        const int to = PositionAt(*w, s, along);
        if (to != s.pos) {
          SetPos(*w, to);
          Notify(*w, TB_THUMBTRACK, s.pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (s.dragging) {
        s.dragging = false;
        ReleaseCapture();
        if ((w = FindLive(hwnd))) {
          Notify(*w, TB_THUMBPOSITION, StateOf(*w).pos);
          if ((w = FindLive(hwnd))) Notify(*w, TB_ENDTRACK, 0);
        }
      }
      return 0;
    case WM_CAPTURECHANGED: s.dragging = false; return 0;
    case WM_KEYDOWN:
      switch (wp) {
        case VK_LEFT:
        case VK_UP: Step(hwnd, TB_LINEUP); return 0;
        case VK_RIGHT:
        case VK_DOWN: Step(hwnd, TB_LINEDOWN); return 0;
        case VK_PRIOR: Step(hwnd, TB_PAGEUP); return 0;
        case VK_NEXT: Step(hwnd, TB_PAGEDOWN); return 0;
        case VK_HOME: Step(hwnd, TB_TOP); return 0;
        case VK_END: Step(hwnd, TB_BOTTOM); return 0;
        default: break;
      }
      break;
    case WM_KEYUP:
      switch (wp) {
        case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
        case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END: Notify(*w, TB_ENDTRACK, 0); return 0;
        default: break;
      }
      break;
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace zx::ui::detail

void WINAPI InitCommonControls() {}
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) { return picce ? TRUE : FALSE; }
