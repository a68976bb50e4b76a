// Shapes, lines, 3-D edges, frame controls, blits and icons.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gdi_internal.h"

using namespace zx::gdi;

namespace {

template <class T, class F>
T WithDc(HDC hdc, T failure, F f) {
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  return dc && dc->Target() ? f(*dc) : failure;
}

Pixel Sys(int index) { return PixelFromColor(GetSysColor(index)); }

void FillLogical(Dc& dc, const RECT& r, Pixel p) { FillDevice(dc, dc.ToDevice(r), p); }

// A one-pixel line of the pen along logical points, the end point excluded.
void Line(Dc& dc, const Pen& pen, POINT from, POINT to) {
  if (pen.style == PS_NULL) return;
  Pixel color = PixelFromColor(pen.color);
  int x = from.x, y = from.y;
  int dx = std::abs(to.x - x), dy = -std::abs(to.y - y);
  int sx = x < to.x ? 1 : -1, sy = y < to.y ? 1 : -1;
  int err = dx + dy;
  int step = 0;
  int half = (pen.width - 1) / 2;
  while (x != to.x || y != to.y) {
    bool on = true;
    if (pen.style == PS_DOT) on = step % 2 == 0;
    else if (pen.style == PS_DASH) on = step % 8 < 6;
    else if (pen.style == PS_DASHDOT) on = step % 12 < 6 || step % 12 == 8;
    else if (pen.style == PS_DASHDOTDOT) on = step % 14 < 6 || step % 14 == 8 || step % 14 == 11;
    if (on) {
      POINT d = dc.ToDevice(POINT{x, y});
      if (pen.width <= 1) PutDevice(dc, d.x, d.y, color);
      else FillDevice(dc, RECT{d.x - half, d.y - half, d.x - half + pen.width, d.y - half + pen.width}, color);
    }
    ++step;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// The two colours of each of the two rings of a 3-D edge, outer ring first.
struct EdgeColors {
  bool present = false;
  Pixel top_left = 0, bottom_right = 0;
};

void Frame(Dc& dc, const RECT& r, Pixel top_left, Pixel bottom_right, UINT sides) {
  if (IsEmpty(r)) return;
  if (sides & BF_TOP) FillLogical(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, top_left);
  if (sides & BF_LEFT) FillLogical(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, top_left);
  if (sides & BF_BOTTOM) FillLogical(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
  if (sides & BF_RIGHT) FillLogical(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottom_right);
}

RECT Shrink(RECT r, UINT sides, int by) {
  if (sides & BF_LEFT) r.left += by;
  if (sides & BF_TOP) r.top += by;
  if (sides & BF_RIGHT) r.right -= by;
  if (sides & BF_BOTTOM) r.bottom -= by;
  return r;
}

void Edge(Dc& dc, RECT* rc, UINT edge, UINT flags) {
  RECT r = *rc;
  UINT sides = flags & BF_RECT;
  if (flags & (BF_FLAT | BF_MONO)) {
    Pixel c = (flags & BF_MONO) ? Sys(COLOR_WINDOWFRAME) : Sys(COLOR_BTNSHADOW);
    if (edge & BDR_OUTER) {
      Frame(dc, r, c, c, sides);
      r = Shrink(r, sides, 1);
    }
    if (edge & BDR_INNER) {
      Pixel inner = (flags & BF_MONO) ? Sys(COLOR_WINDOW) : Sys(COLOR_BTNFACE);
      Frame(dc, r, inner, inner, sides);
      r = Shrink(r, sides, 1);
    }
    if (flags & BF_MIDDLE) FillLogical(dc, r, (flags & BF_MONO) ? Sys(COLOR_WINDOW) : Sys(COLOR_BTNFACE));
  } else {
    bool soft = flags & BF_SOFT;
    if (edge & BDR_RAISEDOUTER) {
      Frame(dc, r, soft ? Sys(COLOR_BTNHIGHLIGHT) : Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW), sides);
    } else if (edge & BDR_SUNKENOUTER) {
      Frame(dc, r, soft ? Sys(COLOR_3DDKSHADOW) : Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT), sides);
    }
    if (edge & BDR_OUTER) r = Shrink(r, sides, 1);
    if (edge & BDR_RAISEDINNER) {
      Frame(dc, r, soft ? Sys(COLOR_3DLIGHT) : Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW), sides);
    } else if (edge & BDR_SUNKENINNER) {
      Frame(dc, r, soft ? Sys(COLOR_BTNSHADOW) : Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT), sides);
    }
    if (edge & BDR_INNER) r = Shrink(r, sides, 1);
    if (flags & BF_MIDDLE) FillLogical(dc, r, Sys(COLOR_BTNFACE));
  }
  if (flags & BF_ADJUST) *rc = r;
}

// A filled triangle pointing `dir` (0 up, 1 down, 2 left, 3 right) centred in r.
void Arrow(Dc& dc, const RECT& r, int dir, Pixel color) {
  int w = r.right - r.left, h = r.bottom - r.top;
  int size = std::max(std::min(w, h) / 4, 2);  // rows of the triangle
  int cx = r.left + w / 2, cy = r.top + h / 2;
  for (int i = 0; i < size; ++i) {
    int half = i;  // row i is 2 * i + 1 wide
    switch (dir) {
      case 0: FillLogical(dc, RECT{cx - half, cy - size / 2 + i, cx + half + 1, cy - size / 2 + i + 1}, color); break;
      case 1: FillLogical(dc, RECT{cx - half, cy + size / 2 - i, cx + half + 1, cy + size / 2 - i + 1}, color); break;
      case 2: FillLogical(dc, RECT{cx - size / 2 + i, cy - half, cx - size / 2 + i + 1, cy + half + 1}, color); break;
      default: FillLogical(dc, RECT{cx + size / 2 - i, cy - half, cx + size / 2 - i + 1, cy + half + 1}, color);
    }
  }
}

void CheckBox(Dc& dc, RECT r, UINT state) {
  // A square of the rectangle's smaller side, at its top-left.
  int side = std::min(r.right - r.left, r.bottom - r.top);
  RECT box{r.left, r.top + (r.bottom - r.top - side) / 2, r.left + side, r.top + (r.bottom - r.top - side) / 2 + side};
  if (state & DFCS_FLAT) {
    Edge(dc, &box, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_ADJUST);
  } else {
    Edge(dc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  }
  bool grey = state & (DFCS_PUSHED | DFCS_INACTIVE);
  FillLogical(dc, box, grey ? Sys(COLOR_BTNFACE) : Sys(COLOR_WINDOW));
  if (!(state & DFCS_CHECKED)) return;
  // The tick: a 7-pixel wide V, three pixels thick, centred.
  Pixel c = (state & DFCS_INACTIVE) ? Sys(COLOR_GRAYTEXT) : Sys(COLOR_WINDOWTEXT);
  int bw = box.right - box.left, bh = box.bottom - box.top;
  int x0 = box.left + (bw - 7) / 2, y0 = box.top + (bh - 7) / 2 + 2;
  for (int i = 0; i < 7; ++i) {
    int y = i < 3 ? y0 + i : y0 + 4 - i + 2;
    FillLogical(dc, RECT{x0 + i, y, x0 + i + 1, y + 3}, c);
  }
}

void RadioButton(Dc& dc, RECT r, UINT state) {
  int side = std::min(r.right - r.left, r.bottom - r.top);
  double cx = r.left + side / 2.0, cy = r.top + (r.bottom - r.top) / 2.0, radius = side / 2.0;
  bool grey = state & (DFCS_PUSHED | DFCS_INACTIVE);
  Pixel dot = (state & DFCS_INACTIVE) ? Sys(COLOR_GRAYTEXT) : Sys(COLOR_WINDOWTEXT);
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.left + side; ++x) {
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
      if (d > radius) continue;
      bool upper_left = dx + dy < 0;
      Pixel p;
      if (d > radius - 1) p = upper_left ? Sys(COLOR_BTNSHADOW) : Sys(COLOR_BTNHIGHLIGHT);
      else if (d > radius - 2) p = upper_left ? Sys(COLOR_3DDKSHADOW) : Sys(COLOR_3DLIGHT);
      else if ((state & DFCS_CHECKED) && d <= radius / 3 + 0.5) p = dot;
      else p = grey ? Sys(COLOR_BTNFACE) : Sys(COLOR_WINDOW);
      FillLogical(dc, RECT{x, y, x + 1, y + 1}, p);
    }
  }
}

void PushFrame(Dc& dc, RECT* r, UINT state) {
  if (state & DFCS_PUSHED) {
    if (state & DFCS_FLAT) Edge(dc, r, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_MIDDLE | BF_ADJUST);
    else Edge(dc, r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST);
  } else {
    Edge(dc, r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST | ((state & DFCS_FLAT) ? BF_FLAT : 0));
  }
}

void BlendIcon(Dc& dc, const IconImage& image, int x, int y, int cx, int cy, UINT flags) {
  Surface* s = dc.Target();
  for (int j = 0; j < cy; ++j) {
    int sy = j * image.height / cy;
    for (int i = 0; i < cx; ++i) {
      int sx = i * image.width / cx;
      std::uint32_t argb = image.argb[static_cast<size_t>(sy) * static_cast<size_t>(image.width) + static_cast<size_t>(sx)];
      POINT d = dc.ToDevice(POINT{x + i, y + j});
      if (!dc.Visible(d.x, d.y)) continue;
      unsigned alpha = argb >> 24;
      if (flags == DI_MASK) {  // the mask alone: black where the icon is, white elsewhere
        s->Set(d.x, d.y, alpha >= 128 ? 0 : 0xFFFFFF);
      } else if (flags == DI_IMAGE) {
        s->Set(d.x, d.y, argb & 0xFFFFFF);
      } else {
        s->Set(d.x, d.y, Blend(s->At(d.x, d.y), argb & 0xFFFFFF, alpha));
      }
    }
  }
}

}  // namespace

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (lppt) *lppt = dc->state.position;
  dc->state.position = POINT{x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    Line(dc, *dc.state.pen, dc.state.position, POINT{x, y});
    dc.state.position = POINT{x, y};
    return TRUE;
  });
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const Pen& pen = *dc.state.pen;
    const Brush& brush = *dc.state.brush;
    if (pen.style == PS_NULL) {
      // Without a pen the fill covers what the outline would have left, less the bottom and right.
      if (!brush.hollow) FillLogical(dc, RECT{left, top, right - 1, bottom - 1}, PixelFromColor(brush.color));
      return TRUE;
    }
    int w = std::max(pen.width, 1);
    if (!brush.hollow) FillLogical(dc, RECT{left + w, top + w, right - w, bottom - w}, PixelFromColor(brush.color));
    Pixel c = PixelFromColor(pen.color);
    if (pen.style == PS_SOLID || pen.style == PS_INSIDEFRAME) {
      FillLogical(dc, RECT{left, top, right, top + w}, c);
      FillLogical(dc, RECT{left, bottom - w, right, bottom}, c);
      FillLogical(dc, RECT{left, top, left + w, bottom}, c);
      FillLogical(dc, RECT{right - w, top, right, bottom}, c);
    } else {
      Line(dc, pen, POINT{left, top}, POINT{right - 1, top});
      Line(dc, pen, POINT{right - 1, top}, POINT{right - 1, bottom - 1});
      Line(dc, pen, POINT{right - 1, bottom - 1}, POINT{left, bottom - 1});
      Line(dc, pen, POINT{left, bottom - 1}, POINT{left, top});
    }
    return TRUE;
  });
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  if (!lprc) return 0;
  auto brush = ResolveBrush(hbr);
  if (!brush) return 0;
  return WithDc(hDC, 0, [&](Dc& dc) {
    if (!brush->hollow) FillLogical(dc, *lprc, PixelFromColor(brush->color));
    return 1;
  });
}

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  if (!lprc) return 0;
  auto brush = ResolveBrush(hbr);
  if (!brush) return 0;
  return WithDc(hDC, 0, [&](Dc& dc) {
    const RECT& r = *lprc;
    if (IsEmpty(r) || brush->hollow) return 1;
    Pixel c = PixelFromColor(brush->color);
    FillLogical(dc, RECT{r.left, r.top, r.right, r.top + 1}, c);
    FillLogical(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c);
    FillLogical(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, c);
    FillLogical(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, c);
    return 1;
  });
}

BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc) {
  if (!lprc) return FALSE;
  return WithDc(hDC, FALSE, [&](Dc& dc) {
    RECT d = dc.ToDevice(*lprc);
    Surface* s = dc.Target();
    for (int y = d.top; y < d.bottom; ++y)
      for (int x = d.left; x < d.right; ++x)
        if (dc.Visible(x, y)) s->Set(x, y, ~s->At(x, y) & 0xFFFFFF);
    return TRUE;
  });
}

BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc) {
  if (!lprc) return FALSE;
  return WithDc(hDC, FALSE, [&](Dc& dc) {
    const RECT& r = *lprc;
    if (IsEmpty(r)) return TRUE;
    Surface* s = dc.Target();
    auto flip = [&](int x, int y) {
      POINT d = dc.ToDevice(POINT{x, y});
      if (dc.Visible(d.x, d.y)) s->Set(d.x, d.y, ~s->At(d.x, d.y) & 0xFFFFFF);
    };
    // Every other pixel of the border, by position, so that a second call restores the first.
    for (int x = r.left; x < r.right; ++x) {
      if ((x + r.top) % 2 == 0) flip(x, r.top);
      if (r.bottom - 1 > r.top && (x + r.bottom - 1) % 2 == 0) flip(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
      if ((r.left + y) % 2 == 0) flip(r.left, y);
      if (r.right - 1 > r.left && (r.right - 1 + y) % 2 == 0) flip(r.right - 1, y);
    }
    return TRUE;
  });
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  return WithDc(hdc, CLR_INVALID, [&](Dc& dc) {
    POINT d = dc.ToDevice(POINT{x, y});
    if (!dc.Visible(d.x, d.y)) return CLR_INVALID;
    dc.Target()->Set(d.x, d.y, PixelFromColor(color));
    return color & 0xFFFFFF;
  });
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  return WithDc(hdc, CLR_INVALID, [&](Dc& dc) {
    POINT d = dc.ToDevice(POINT{x, y});
    if (!dc.Visible(d.x, d.y)) return CLR_INVALID;
    return ColorFromPixel(dc.Target()->At(d.x, d.y));
  });
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
  if (!qrc) return FALSE;
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    Edge(dc, qrc, edge, grfFlags);
    return TRUE;
  });
}

BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState) {
  if (!lprc) return FALSE;
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    RECT r = *lprc;
    switch (uType) {
      case DFC_BUTTON:
        if (uState & DFCS_BUTTONPUSH) {
          PushFrame(dc, &r, uState);
        } else if (uState & DFCS_BUTTONRADIO) {
          RadioButton(dc, r, uState);
        } else {
          CheckBox(dc, r, uState);
        }
        return TRUE;
      case DFC_SCROLL: {
        PushFrame(dc, &r, uState);
        if (uState & DFCS_PUSHED) r = Offset(r, 1, 1);
        Pixel c = (uState & DFCS_INACTIVE) ? Sys(COLOR_GRAYTEXT) : Sys(COLOR_BTNTEXT);
        UINT kind = uState & 0xF;
        int dir = kind == DFCS_SCROLLUP ? 0 : kind == DFCS_SCROLLLEFT ? 2 : kind == DFCS_SCROLLRIGHT ? 3 : 1;
        Arrow(dc, r, dir, c);
        return TRUE;
      }
      case DFC_CAPTION: {
        PushFrame(dc, &r, uState);
        Pixel c = (uState & DFCS_INACTIVE) ? Sys(COLOR_GRAYTEXT) : Sys(COLOR_BTNTEXT);
        int side = std::min(r.right - r.left, r.bottom - r.top) / 2;
        int x0 = r.left + (r.right - r.left - side) / 2, y0 = r.top + (r.bottom - r.top - side) / 2;
        for (int i = 0; i < side; ++i) {  // the X of the close box, two pixels wide
          FillLogical(dc, RECT{x0 + i, y0 + i, x0 + i + 2, y0 + i + 1}, c);
          FillLogical(dc, RECT{x0 + side - 1 - i, y0 + i, x0 + side + 1 - i, y0 + i + 1}, c);
        }
        return TRUE;
      }
      default: return FALSE;
    }
  });
}

BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT, HBRUSH hbr,
                       UINT diFlags) {
  const IconImage* image = ImageOf(hIcon);
  if (!image) return FALSE;
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    int cx = cxWidth > 0 ? cxWidth : ((diFlags & DI_DEFAULTSIZE) ? 32 : image->width);
    int cy = cyWidth > 0 ? cyWidth : ((diFlags & DI_DEFAULTSIZE) ? 32 : image->height);
    if (hbr) {
      if (auto brush = ResolveBrush(hbr); brush && !brush->hollow)
        FillLogical(dc, RECT{xLeft, yTop, xLeft + cx, yTop + cy}, PixelFromColor(brush->color));
    }
    UINT what = diFlags & DI_NORMAL;
    BlendIcon(dc, *image, xLeft, yTop, cx, cy, what ? what : DI_NORMAL);
    return TRUE;
  });
}

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) { return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL); }
