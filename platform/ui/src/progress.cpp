// The progress bar ("msctls_progress32"): a position within a range, shown as a filled part of a bar.
#include <algorithm>
#include <utility>

#include "desk.h"

namespace zx::ui::detail {

namespace {

struct ProgressState : ControlState {
  int low = 0, high = 100, pos = 0, step = 10;
  COLORREF bar = CLR_DEFAULT, back = CLR_DEFAULT;
};

ProgressState& StateOf(Window& w) {
  if (!w.control) w.control = std::make_unique<ProgressState>();
  return static_cast<ProgressState&>(*w.control);
}

int Clamped(const ProgressState& s, int pos) { return std::clamp(pos, std::min(s.low, s.high), std::max(s.low, s.high)); }

// Moves to pos (clamped); the old position.
int MoveTo(Window& w, int pos) {
  ProgressState& s = StateOf(w);
  const int old = std::exchange(s.pos, Clamped(s, pos));
  if (old != s.pos) Invalidate(w, nullptr, true, false);
  return old;
}

void SetRange(Window& w, int low, int high) {
  ProgressState& s = StateOf(w);
  s.low = low;
  s.high = high;
  s.pos = Clamped(s, s.pos);
  Invalidate(w, nullptr, true, false);
}

COLORREF Or(COLORREF c, int sys) { return c == CLR_DEFAULT ? GetSysColor(sys) : c; }

void Paint(Window& w, HDC dc) {
  ProgressState& s = StateOf(w);
  RECT c{};
  GetClientRect(w.hwnd, &c);
  RECT inner = c;
  DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  HBRUSH back = CreateSolidBrush(Or(s.back, COLOR_3DFACE));
  FillRect(dc, &inner, back);
  DeleteObject(back);
  const long long span = static_cast<long long>(s.high) - s.low;
  if (span <= 0) return;
  const bool vertical = (w.style & PBS_VERTICAL) != 0;
  const int length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
  const int filled = static_cast<int>((static_cast<long long>(s.pos) - s.low) * length / span);
  HBRUSH bar = CreateSolidBrush(Or(s.bar, COLOR_HIGHLIGHT));
  const int across = vertical ? inner.right - inner.left : inner.bottom - inner.top;
  const int block = (w.style & PBS_SMOOTH) ? length : std::max(2, across * 2 / 3);
  for (int at = 0; at < filled; at += block + ((w.style & PBS_SMOOTH) ? 0 : 2)) {
    const int end = std::min(filled, at + block);
    RECT r = vertical ? RECT{inner.left, inner.bottom - end, inner.right, inner.bottom - at}
                      : RECT{inner.left + at, inner.top, inner.left + end, inner.bottom};
    FillRect(dc, &r, bar);
  }
  DeleteObject(bar);
}

}  // namespace

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindLive(hwnd);
  if (!w) return DefWindowProcA(hwnd, msg, wp, lp);
  ProgressState& s = StateOf(*w);
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, [](Window& live, HDC dc) { Paint(live, dc); });
    case WM_ENABLE: Invalidate(*w, nullptr, true, false); return 0;
    case PBM_SETRANGE: {
      const LRESULT old = MAKELRESULT(static_cast<WORD>(s.low), static_cast<WORD>(s.high));
      SetRange(*w, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      return old;
    }
    case PBM_SETRANGE32: {
      const LRESULT old = MAKELRESULT(static_cast<WORD>(s.low), static_cast<WORD>(s.high));
      SetRange(*w, static_cast<int>(wp), static_cast<int>(lp));
      return old;
    }
    case PBM_GETRANGE:
      if (lp) *reinterpret_cast<PBRANGE*>(lp) = PBRANGE{s.low, s.high};
      return wp ? s.low : s.high;
    case PBM_SETPOS: return MoveTo(*w, static_cast<int>(wp));
    case PBM_DELTAPOS: return MoveTo(*w, s.pos + static_cast<int>(wp));
    case PBM_GETPOS: return s.pos;
    case PBM_SETSTEP: return std::exchange(s.step, static_cast<int>(wp));
    case PBM_STEPIT: {
      // Stepping past the top starts again at the bottom, as a bar that keeps moving does.
      int to = s.pos + s.step;
      if (to > std::max(s.low, s.high)) to = std::min(s.low, s.high) + (to - std::max(s.low, s.high));
      return MoveTo(*w, to);
    }
    case PBM_SETBARCOLOR: {
      const COLORREF old = std::exchange(s.bar, static_cast<COLORREF>(lp));
      Invalidate(*w, nullptr, true, false);
      return old;
    }
    case PBM_SETBKCOLOR: {
      const COLORREF old = std::exchange(s.back, static_cast<COLORREF>(lp));
      Invalidate(*w, nullptr, true, false);
      return old;
    }
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace zx::ui::detail
