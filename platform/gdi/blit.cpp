// Blits between DCs: BitBlt, StretchBlt and PatBlt with the raster operations the programs use.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "gdi_internal.h"

using namespace zx::gdi;

namespace {

bool Combine(DWORD rop, Pixel src, Pixel dst, Pixel* out) {
  switch (rop) {
    case SRCCOPY: *out = src; return true;
    case SRCPAINT: *out = src | dst; return true;
    case SRCAND: *out = src & dst; return true;
    case SRCINVERT: *out = src ^ dst; return true;
    case NOTSRCCOPY: *out = ~src; return true;
    default: return false;
  }
}

bool TakesSource(DWORD rop) {
  return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT || rop == NOTSRCCOPY;
}

// Copies the logical rectangle (xs, ys, ws, hs) of src onto (xd, yd, wd, hd) of dst, scaled by nearest
// pixel; negative sizes mirror. Source pixels outside the source DC's clip leave the destination alone.
BOOL Stretch(Dc& dst, int xd, int yd, int wd, int hd, const Dc* src_dc, int xs, int ys, int ws, int hs, DWORD rop) {
  if (wd == 0 || hd == 0) return TRUE;
  // Mirroring: a negative destination or source extent flips the mapping.
  const bool flip_x = (wd < 0) != (ws < 0), flip_y = (hd < 0) != (hs < 0);
  RECT d{std::min(xd, xd + wd), std::min(yd, yd + hd), std::max(xd, xd + wd), std::max(yd, yd + hd)};
  RECT sr{std::min(xs, xs + ws), std::min(ys, ys + hs), std::max(xs, xs + ws), std::max(ys, ys + hs)};
  const int dw = d.right - d.left, dh = d.bottom - d.top, sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  Surface* target = dst.Target();
  const Surface* source = src_dc ? const_cast<Dc*>(src_dc)->Target() : nullptr;
  if (!target || (src_dc && !source) || (src_dc && (sw == 0 || sh == 0))) return FALSE;
  const Pixel pattern = dst.state.brush && !dst.state.brush->hollow ? PixelFromColor(dst.state.brush->color) : 0;
  for (const RECT& part : dst.VisibleParts(dst.ToDevice(d))) {
    for (int y = part.top; y < part.bottom; ++y) {
      Pixel* row = target->Row(y);
      const int j = y - dst.state.origin.y - d.top;
      for (int x = part.left; x < part.right; ++x) {
        const int i = x - dst.state.origin.x - d.left;
        Pixel out = 0;
        if (!src_dc) {
          switch (rop) {
            case PATCOPY: if (dst.state.brush->hollow) continue; out = pattern; break;
            case BLACKNESS: out = 0; break;
            case WHITENESS: out = 0xFFFFFF; break;
            case DSTINVERT: out = ~row[x]; break;
            default: return FALSE;
          }
        } else {
          int si = static_cast<int>(static_cast<long long>(i) * sw / dw);
          int sj = static_cast<int>(static_cast<long long>(j) * sh / dh);
          if (flip_x) si = sw - 1 - si;
          if (flip_y) sj = sh - 1 - sj;
          const int px = sr.left + si + src_dc->state.origin.x, py = sr.top + sj + src_dc->state.origin.y;
          if (px < src_dc->state.clip.left || px >= src_dc->state.clip.right || py < src_dc->state.clip.top ||
              py >= src_dc->state.clip.bottom)
            continue;
          if (!Combine(rop, source->Row(py)[px], row[x], &out)) return FALSE;
        }
        row[x] = out & 0xFFFFFF;
      }
    }
  }
  return TRUE;
}

// An unscaled SRCCOPY: whole rows copied, into each part the destination may draw on (a window's shape
// gives many), from the part of the source inside the source DC's clip.
void CopyRows(Dc& dst, Dc& src, const RECT& to, POINT from) {
  const int dx = from.x + src.state.origin.x - to.left - dst.state.origin.x;
  const int dy = from.y + src.state.origin.y - to.top - dst.state.origin.y;
  Surface& target = *dst.Target();
  const Surface& source = *src.Target();
  for (const RECT& part : dst.VisibleParts(dst.ToDevice(to))) {
    const RECT taken = Intersect(Offset(part, dx, dy), src.state.clip);
    if (!IsEmpty(taken)) target.Blit(source, taken, POINT{taken.left - dx, taken.top - dy}, part);
  }
}

}  // namespace

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  if (!TakesSource(rop)) return PatBlt(hdc, x, y, cx, cy, rop);
  std::lock_guard lock(Lock());
  Dc* dst = LookupDc(hdc);
  Dc* src = LookupDc(hdcSrc);
  if (!dst || !src || !dst->Target() || !src->Target() || cx < 0 || cy < 0) return FALSE;
  if (rop == SRCCOPY) {
    CopyRows(*dst, *src, RECT{x, y, x + cx, y + cy}, POINT{x1, y1});
    return TRUE;
  }
  return Stretch(*dst, x, y, cx, cy, src, x1, y1, cx, cy, rop);
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop) {
  if (!TakesSource(rop)) return PatBlt(hdcDest, xDest, yDest, wDest, hDest, rop);
  std::lock_guard lock(Lock());
  Dc* dst = LookupDc(hdcDest);
  Dc* src = LookupDc(hdcSrc);
  if (!dst || !src) return FALSE;
  if (wDest == wSrc && hDest == hSrc && wDest >= 0 && hDest >= 0)
    return BitBlt(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, rop);
  return Stretch(*dst, xDest, yDest, wDest, hDest, src, xSrc, ySrc, wSrc, hSrc, rop);
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  if (rop != PATCOPY && rop != BLACKNESS && rop != WHITENESS && rop != DSTINVERT) return FALSE;
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  if (!dc || !dc->Target()) return FALSE;
  return Stretch(*dc, x, y, w, h, nullptr, 0, 0, 0, 0, rop);
}

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  if (!dc) return 0;
  return std::exchange(dc->state.stretch_mode, mode);
}

int WINAPI GetStretchBltMode(HDC hdc) {
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  return dc ? dc->state.stretch_mode : 0;
}
