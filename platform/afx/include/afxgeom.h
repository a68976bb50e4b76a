// CPoint, CSize and CRect: the Windows POINT, SIZE and RECT with their arithmetic. They add no data,
// so a CRect* is usable wherever an LPRECT is asked for.
#pragma once

#include <algorithm>

#include "win32/types.h"

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int x, int y) : SIZE{x, y} {}
  CSize(SIZE size) : SIZE(size) {}  // NOLINT
  CSize(POINT point) : SIZE{point.x, point.y} {}  // NOLINT
  // The low and high words are cast to SHORT, so each half is sign-extended: packed 0x0002FFFF
  // gives cx -1, cy 2 rather than 65535.
  explicit CSize(DWORD packed) : SIZE{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))} {}

  bool operator==(SIZE other) const { return cx == other.cx && cy == other.cy; }
  bool operator!=(SIZE other) const { return !(*this == other); }
  void operator+=(SIZE other) { cx += other.cx, cy += other.cy; }
  void operator-=(SIZE other) { cx -= other.cx, cy -= other.cy; }
  CSize operator+(SIZE other) const { return CSize(cx + other.cx, cy + other.cy); }
  CSize operator-(SIZE other) const { return CSize(cx - other.cx, cy - other.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
};

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x0, int y0) : POINT{x0, y0} {}
  CPoint(POINT point) : POINT(point) {}  // NOLINT
  CPoint(SIZE size) : POINT{size.cx, size.cy} {}  // NOLINT
  // The packed form of mouse messages' lParam: signed 16-bit x in the low word, y in the high word.
  explicit CPoint(DWORD packed) : POINT{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))} {}

  void Offset(int dx, int dy) { x += dx, y += dy; }
  void Offset(POINT point) { Offset(point.x, point.y); }
  void Offset(SIZE size) { Offset(size.cx, size.cy); }
  bool operator==(POINT other) const { return x == other.x && y == other.y; }
  bool operator!=(POINT other) const { return !(*this == other); }
  void operator+=(SIZE size) { Offset(size); }
  void operator-=(SIZE size) { Offset(-size.cx, -size.cy); }
  void operator+=(POINT point) { Offset(point); }
  void operator-=(POINT point) { Offset(-point.x, -point.y); }
  CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
  CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
  CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
  // Point minus point yields a CSize (the offset between them), while point minus size yields a
  // CPoint: (5,7) - (2,3) as points gives size (3,4).
  CSize operator-(POINT point) const { return CSize(x - point.x, y - point.y); }
  CPoint operator-() const { return CPoint(-x, -y); }
};

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& rect) : RECT(rect) {}  // NOLINT
  // A null pointer yields the all-zero rectangle instead of being dereferenced, which UnionRect
  // relies on when it copies its operands.
  CRect(LPCRECT rect) : RECT(rect ? *rect : RECT{0, 0, 0, 0}) {}  // NOLINT
  CRect(POINT point, SIZE size) : RECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
  CRect(POINT top_left, POINT bottom_right) : RECT{top_left.x, top_left.y, bottom_right.x, bottom_right.y} {}

  // Width and Height are not clamped: a rectangle with right < left gives a negative width, which
  // IsRectEmpty treats as empty.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division truncates toward zero, so (0,0,5,5) centres at (2,2) and (-5,-5,0,0) at
  // (-2,-2).
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  // These conversions let a CRect be passed wherever an LPRECT or LPCRECT is expected, and they
  // are how operator&= and operator|= pass this as an operand.
  operator LPRECT() { return this; }         // NOLINT
  operator LPCRECT() const { return this; }  // NOLINT

  // Zero or negative extent on either axis counts as empty, so (0,0,0,5) is empty, whereas
  // IsRectNull holds only when all four fields are zero.
  BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
  BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // Inside means left <= x < right and top <= y < bottom.
  BOOL PtInRect(POINT point) const {
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
  }
  BOOL EqualRect(LPCRECT other) const {
    return left == other->left && top == other->top && right == other->right && bottom == other->bottom;
  }

  void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  void SetRect(POINT top_left, POINT bottom_right) { SetRect(top_left.x, top_left.y, bottom_right.x, bottom_right.y); }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void CopyRect(LPCRECT source) { *static_cast<RECT*>(this) = *source; }

  // Each side moves outward by the amount, so the width grows by twice x: (10,10,20,20) inflated
  // by (2,3) becomes (8,7,22,23).
  void InflateRect(int x, int y) { left -= x, top -= y, right += x, bottom += y; }
  void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
  void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
  // The fields of by are used as four separate side amounts, not as a rectangle to merge.
  void InflateRect(LPCRECT by) { InflateRect(by->left, by->top, by->right, by->bottom); }
  void DeflateRect(int x, int y) { InflateRect(-x, -y); }
  void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  void DeflateRect(LPCRECT by) { DeflateRect(by->left, by->top, by->right, by->bottom); }
  void OffsetRect(int dx, int dy) { left += dx, top += dy, right += dx, bottom += dy; }
  void OffsetRect(POINT point) { OffsetRect(point.x, point.y); }
  void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
  // Only swaps inverted pairs, so (10,0,5,8) becomes (5,0,10,8) and an already ordered rectangle
  // is unchanged.
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }

  // The intersection; an empty result is set to (0,0,0,0) and returns FALSE, as the platform does.
  BOOL IntersectRect(LPCRECT a, LPCRECT b) {
    // All four arguments are read before any field is written, so a or b may be this. For example,
    // a (0,0,10,10) with b (5,5,20,20) gives (5,5,10,10) and TRUE. With b (20,0,30,10) instead,
    // left 20 exceeds right 10, so the result is zeroed and the call returns FALSE.
    SetRect(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
            std::min(a->bottom, b->bottom));
    if (IsRectEmpty()) {
      SetRectEmpty();
      return FALSE;
    }
    return TRUE;
  }
  // The bounding rectangle; an empty operand does not count.
  BOOL UnionRect(LPCRECT a, LPCRECT b) {
    // Copies are taken before *this is written because a or b may point at this (operator|= passes
    // this). Without the copies, assigning rb could overwrite ra's source before it is read.
    const CRect ra(a), rb(b);
    if (ra.IsRectEmpty()) {
      *this = rb;
    } else if (rb.IsRectEmpty()) {
      *this = ra;
    } else {
      SetRect(std::min(ra.left, rb.left), std::min(ra.top, rb.top), std::max(ra.right, rb.right),
              std::max(ra.bottom, rb.bottom));
    }
    // When both operands are empty, rb is copied first and then zeroed here, so the result is
    // (0,0,0,0) and FALSE.
    if (IsRectEmpty()) {
      SetRectEmpty();
      return FALSE;
    }
    return TRUE;
  }

  // Equality compares all four fields exactly, so two empty rectangles with different coordinates
  // are unequal.
  bool operator==(const RECT& other) const { return EqualRect(&other) != FALSE; }
  bool operator!=(const RECT& other) const { return !(*this == other); }
  void operator+=(POINT point) { OffsetRect(point); }
  void operator+=(SIZE size) { OffsetRect(size); }
  void operator-=(POINT point) { OffsetRect(-point.x, -point.y); }
  void operator-=(SIZE size) { OffsetRect(-size.cx, -size.cy); }
  // The BOOL result is discarded; a disjoint operand leaves this as (0,0,0,0).
  void operator&=(const RECT& other) { IntersectRect(this, &other); }
  void operator|=(const RECT& other) { UnionRect(this, &other); }
  CRect operator+(POINT point) const { CRect r(*this); r.OffsetRect(point); return r; }
  CRect operator-(POINT point) const { CRect r(*this); r.OffsetRect(-point.x, -point.y); return r; }
  CRect operator+(SIZE size) const { CRect r(*this); r.OffsetRect(size); return r; }
  CRect operator-(SIZE size) const { CRect r(*this); r.OffsetRect(-size.cx, -size.cy); return r; }
  // Starts from a default CRect and fills it through IntersectRect, so disjoint rectangles yield
  // the all-zero rectangle.
  CRect operator&(const RECT& other) const { CRect r; r.IntersectRect(this, &other); return r; }
  CRect operator|(const RECT& other) const { CRect r; r.UnionRect(this, &other); return r; }
};
