// The Static class: text, icons, bitmaps, frames and rectangles. Transparent to the mouse unless
// SS_NOTIFY; a bitmap static takes the bitmap's size when the image is set and clips it afterwards.
#include "desk.h"

namespace zx::ui::detail {

namespace {

// Per-window data of a static: the handle set by STM_SETIMAGE or STM_SETICON, and the type passed
// with STM_SETIMAGE. Paint and FitToImage choose how to treat the handle by the window's style,
// not by image_type.
struct StaticState : ControlState {
  HANDLE image = nullptr;
  UINT image_type = IMAGE_BITMAP;
};

// Creates the state the first time it is asked for, so every message handler can take a reference
// without checking for null.
StaticState& StateOf(Window& w) {
  if (!w.control) w.control = std::make_unique<StaticState>();
  return static_cast<StaticState&>(*w.control);
}

// Draws according to the style's type bits. Image, rectangle, frame, etched and owner-draw kinds
// return from the switch. Every other kind falls through to the text path below.
void Paint(Window& w, HDC dc) {
  StaticState& s = StateOf(w);
  RECT r{};
  GetClientRect(w.hwnd, &r);
  const UINT kind = w.style & SS_TYPEMASK;
  switch (kind) {
    case SS_BITMAP:
      if (s.image) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, s.image);
        BITMAP bm{};
        GetObjectA(s.image, sizeof bm, &bm);
        // Blits at the bitmap's own size from the top-left corner with no stretching. Anything
        // larger than the client area is clipped, which happens once the window has been resized
        // after FitToImage.
        BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
      }
      return;
    case SS_ICON:
      if (s.image) DrawIcon(dc, 0, 0, static_cast<HICON>(s.image));
      return;
    case SS_BLACKRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW)); return;
    case SS_GRAYRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW)); return;
    case SS_WHITERECT: FillRect(dc, &r, GetSysColorBrush(COLOR_3DHILIGHT)); return;
    case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW)); return;
    case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_3DHILIGHT)); return;
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); return;
    case SS_ETCHEDHORZ: DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT); return;
    case SS_OWNERDRAW: {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_STATIC;
      dis.CtlID = static_cast<UINT>(w.id);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.hwndItem = w.hwnd;
      dis.hDC = dc;
      dis.rcItem = r;
      // The parent draws the control. It receives the whole client rectangle with ODA_DRAWENTIRE,
      // and the window id serves as both CtlID and wParam.
      Send(w.parent, WM_DRAWITEM, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&dis));
      return;
    }
    default: break;
  }
  // The brush that ControlColor returns for WM_CTLCOLORSTATIC fills the background unless IsHollow
  // reports it hollow, in which case the parent's pixels stay visible under the text.
  HBRUSH b = ControlColor(w.hwnd, WM_CTLCOLORSTATIC, dc);
  if (!IsHollow(b)) FillRect(dc, &r, b);
  SelectObject(dc, FontOf(w.hwnd));
  SetBkMode(dc, TRANSPARENT);
  if (!w.Enabled()) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  UINT format = DT_EXPANDTABS;
  // Only SS_CENTER, SS_RIGHT and SS_LEFT wrap words. Every other type bit value draws one
  // left-aligned line.
  if (kind == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
  else if (kind == SS_RIGHT)
    format |= DT_RIGHT | DT_WORDBREAK;
  else if (kind == SS_LEFT)
    format |= DT_LEFT | DT_WORDBREAK;
  else
    format |= DT_LEFT | DT_SINGLELINE;
  // DrawText centres vertically only for single-line text, so SS_CENTERIMAGE drops word wrapping.
  // For example, SS_CENTER becomes one centred line in the middle of the rectangle.
  if (w.style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  if (w.style & SS_NOPREFIX) format |= DT_NOPREFIX;
  DrawTextA(dc, w.text.c_str(), -1, &r, format);
}

// A new look (text, enabled state) over the old one: a transparent static shows its parent through, so
// the parent repaints under it first, else the old look stays visible around the new one.
void RepaintOverParent(Window& w) {
  Invalidate(w, nullptr, true, false);
  InvalidateParentArea(w);
}

// Sizes the window to the bitmap, keeping its position and z-order. This applies only to SS_BITMAP
// statics with an image whose BITMAP data can be read.
void FitToImage(Window& w) {
  StaticState& s = StateOf(w);
  if (!s.image || (w.style & SS_TYPEMASK) != SS_BITMAP) return;
  BITMAP bm{};
  if (!GetObjectA(s.image, sizeof bm, &bm)) return;
  SetWindowPos(w.hwnd, nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindLive(hwnd);
  if (!w) return DefWindowProcA(hwnd, msg, wp, lp);
  StaticState& s = StateOf(*w);
  switch (msg) {
    // Without SS_NOTIFY, hit tests pass through to whatever lies beneath, so the static never sees
    // clicks. With it, clicks arrive and are reported as STN_CLICKED or STN_DBLCLK.
    case WM_NCHITTEST: return (w->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Erasing is skipped here; Paint fills or leaves the background itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // FindLive is asked again before painting, so a window ended during BeginPaint is not
      // touched. EndPaint still runs to balance BeginPaint.
      if (dc && (w = FindLive(hwnd))) Paint(*w, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (w->style & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (w->style & SS_NOTIFY) NotifyParent(hwnd, STN_DBLCLK);
      return 0;
    case WM_SETTEXT: {
      // The default procedure stores the text first. The repaint is then requested only if the
      // window still exists after that call.
      LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
      if ((w = FindLive(hwnd))) RepaintOverParent(*w);
      return r;
    }
    case WM_ENABLE: RepaintOverParent(*w); return 0;
    case STM_SETIMAGE: {
      HANDLE old = s.image;
      // The image comes from lParam and its type from wParam. The previous handle is returned to
      // the caller and not freed here.
      s.image = reinterpret_cast<HANDLE>(lp);
      s.image_type = static_cast<UINT>(wp);
      // FitToImage can resize the window and so send further messages. That is why the window is
      // looked up again before invalidating.
      FitToImage(*w);
      if ((w = FindLive(hwnd))) Invalidate(*w, nullptr, true, false);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(s.image);
    case STM_SETICON: {
      HANDLE old = s.image;
      // For STM_SETICON the icon comes from wParam. No resize happens here, so an icon is drawn at
      // 0,0 within whatever size the window already has.
      s.image = reinterpret_cast<HANDLE>(wp);
      s.image_type = IMAGE_ICON;
      Invalidate(*w, nullptr, true, false);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON: return reinterpret_cast<LRESULT>(s.image);
    default: return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace zx::ui::detail
