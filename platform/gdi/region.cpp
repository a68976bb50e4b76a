// Regions: creation, combination, their data, hit tests, painting and clip regions of DCs.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"
#include "win32/errors.h"

using namespace zx::gdi;

namespace {

HRGN Insert(Shape shape) {
  return reinterpret_cast<HRGN>(InsertObject(std::make_shared<Region>(std::move(shape))));
}

std::shared_ptr<Region> Find(HRGN handle) { return LookupAs<Region>(handle); }

template <class T, class F>
T WithDc(HDC hdc, T failure, F f) {
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  return dc && dc->Target() ? f(*dc) : failure;
}

// A region in a DC's logical coordinates, moved to its surface coordinates.
Shape ToDevice(const Dc& dc, Shape shape) {
  shape.Offset(dc.state.origin.x, dc.state.origin.y);
  return shape;
}

void Paint(Dc& dc, const Shape& shape, Pixel pixel) {
  for (const RECT& r : ToDevice(dc, shape).Rects()) FillDevice(dc, r, pixel);
}

int ClipKind(const Dc& dc) {
  std::vector<RECT> parts = dc.VisibleParts(dc.state.clip);
  return parts.empty() ? NULLREGION : parts.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

namespace zx::gdi {

bool SetSystemRegion(HDC hdc, HRGN region) {
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  if (!dc) return false;
  if (!region) {
    dc->state.system_region.reset();
    return true;
  }
  auto r = Find(region);
  if (!r) return false;
  dc->state.system_region = std::make_shared<const Shape>(r->shape);
  return true;
}

std::vector<RECT> RegionRects(HRGN region) {
  auto r = Find(region);
  return r ? r->shape.Rects() : std::vector<RECT>{};
}

}  // namespace zx::gdi

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
  return Insert(Shape(RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect) {
  if (!lprect) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
  return Insert(RoundRectShape(x1, y1, x2, y2, w, h));
}

HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  return Insert(RoundRectShape(x1, y1, x2, y2, std::abs(x2 - x1), std::abs(y2 - y1)));
}

HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  if (!pptl || cPoint < 0 || (iMode != ALTERNATE && iMode != WINDING))
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  return Insert(PolygonShape(std::span<const POINT>(pptl, static_cast<std::size_t>(cPoint)), iMode));
}

HRGN WINAPI ExtCreateRegion(const XFORM* lpx, DWORD nCount, const RGNDATA* lpData) {
  if (lpx || !lpData || nCount < sizeof(RGNDATAHEADER)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  const RGNDATAHEADER& h = lpData->rdh;
  if (h.dwSize != sizeof(RGNDATAHEADER) || h.iType != RDH_RECTANGLES ||
      h.nCount > (nCount - sizeof(RGNDATAHEADER)) / sizeof(RECT))
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  std::vector<RECT> rects(h.nCount);
  if (h.nCount) std::memcpy(rects.data(), lpData->Buffer, h.nCount * sizeof(RECT));
  for (RECT& r : rects) {  // corners in any order, as CreateRectRgn takes them
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
  }
  return Insert(Shape::FromRects(rects));
}

int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  std::lock_guard lock(Lock());
  auto dst = Find(hrgnDst), a = Find(hrgnSrc1);
  if (!dst || !a || iMode < RGN_AND || iMode > RGN_COPY) return SetLastError(ERROR_INVALID_PARAMETER), ERROR;
  if (iMode == RGN_COPY) {
    dst->shape = a->shape;
    return dst->shape.Kind();
  }
  auto b = Find(hrgnSrc2);
  if (!b) return SetLastError(ERROR_INVALID_PARAMETER), ERROR;
  Shape result = Shape::Combine(a->shape, b->shape, iMode);
  dst->shape = std::move(result);
  return dst->shape.Kind();
}

DWORD WINAPI GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData) {
  auto r = Find(hrgn);
  if (!r) return SetLastError(ERROR_INVALID_HANDLE), 0;
  std::vector<RECT> rects = r->shape.Rects();
  const std::size_t size = sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT);
  if (!lpRgnData) return static_cast<DWORD>(size);
  if (nCount < size) return SetLastError(ERROR_MORE_DATA), 0;
  lpRgnData->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(rects.size()),
                                 static_cast<DWORD>(rects.size() * sizeof(RECT)), r->shape.Bounds()};
  if (!rects.empty()) std::memcpy(lpRgnData->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return static_cast<DWORD>(size);
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
  auto r = Find(hrgn);
  if (!r || !lprc) return ERROR;
  *lprc = r->shape.Bounds();
  return r->shape.Kind();
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
  auto r = Find(hrgn);
  return r && r->shape.Contains(x, y) ? TRUE : FALSE;
}

BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect) {
  auto r = Find(hrgn);
  if (!r || !lprect) return FALSE;
  RECT n{std::min(lprect->left, lprect->right), std::min(lprect->top, lprect->bottom),
         std::max(lprect->left, lprect->right), std::max(lprect->top, lprect->bottom)};
  return r->shape.Touches(n) ? TRUE : FALSE;
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
  auto r = Find(hrgn);
  if (!r) return ERROR;
  r->shape.Offset(x, y);
  return r->shape.Kind();
}

BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  auto a = Find(hrgn1), b = Find(hrgn2);
  if (!a || !b) return ERROR;
  return a->shape == b->shape ? TRUE : FALSE;
}

BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  auto r = Find(hrgn);
  if (!r) return FALSE;
  r->shape = Shape(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
  return TRUE;
}

BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  auto region = Find(hrgn);
  auto brush = ResolveBrush(hbr);
  if (!region || !brush) return FALSE;
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    if (!brush->hollow) Paint(dc, region->shape, PixelFromColor(brush->color));
    return TRUE;
  });
}

BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) {
  auto region = Find(hrgn);
  if (!region) return FALSE;
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    if (!dc.state.brush->hollow) Paint(dc, region->shape, PixelFromColor(dc.state.brush->color));
    return TRUE;
  });
}

BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  auto region = Find(hrgn);
  auto brush = ResolveBrush(hbr);
  if (!region || !brush || w < 0 || h < 0) return FALSE;
  // The border is what eroding the region by w across and h down takes away.
  Shape inner = region->shape;
  for (auto [dx, dy] : {std::pair{w, 0}, std::pair{-w, 0}, std::pair{0, h}, std::pair{0, -h}}) {
    Shape moved = region->shape;
    moved.Offset(dx, dy);
    inner = Shape::Combine(inner, moved, RGN_AND);
  }
  Shape frame = Shape::Combine(region->shape, inner, RGN_DIFF);
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    if (!brush->hollow) Paint(dc, frame, PixelFromColor(brush->color));
    return TRUE;
  });
}

BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn) {
  auto region = Find(hrgn);
  if (!region) return FALSE;
  for (const RECT& r : region->shape.Rects()) InvertRect(hdc, &r);
  return TRUE;
}

int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  std::shared_ptr<Region> region = hrgn ? Find(hrgn) : nullptr;
  if (hrgn && !region) return ERROR;
  return WithDc(hdc, ERROR, [&](Dc& dc) {
    if (!region) {
      if (mode != RGN_COPY) return ERROR;
      dc.state.clip_region.reset();
      return ClipKind(dc);
    }
    Shape wanted = ToDevice(dc, region->shape);
    if (mode != RGN_COPY) {
      Shape current = dc.state.clip_region ? *dc.state.clip_region : Shape(dc.state.clip);
      wanted = Shape::Combine(current, wanted, mode);
    }
    dc.state.clip_region = std::make_shared<const Shape>(std::move(wanted));
    return ClipKind(dc);
  });
}

int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return WithDc(hdc, ERROR, [&](Dc& dc) {
    Shape current = dc.state.clip_region ? *dc.state.clip_region : Shape(dc.state.clip);
    Shape cut = Shape::Combine(current, Shape(dc.ToDevice(RECT{left, top, right, bottom})), RGN_DIFF);
    dc.state.clip_region = std::make_shared<const Shape>(std::move(cut));
    return ClipKind(dc);
  });
}

int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
  auto region = Find(hrgn);
  if (!region) return -1;
  return WithDc(hdc, -1, [&](Dc& dc) {
    if (!dc.state.clip_region) return 0;
    Shape logical = *dc.state.clip_region;
    logical.Offset(-dc.state.origin.x, -dc.state.origin.y);
    region->shape = std::move(logical);
    return 1;
  });
}
