// The tab control ("SysTabControl32"): a row of labelled tabs over a display area; the user's change
// of tab is offered to the parent first and may be refused.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "desk.h"

namespace zx::ui::detail {

namespace {

// Horizontal padding on each side of a tab's label. A 40-pixel label with no image gives a
// 52-pixel tab.
constexpr int kTabPad = 6;    // beside a label
constexpr int kRaise = 2;     // how far the selected tab stands out

// One tab's data as set through TCITEMA. An image of -1 means no image.
struct Tab {
  std::string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

// Tabs in display order. Selected and focus are indexes into the tabs, with -1 meaning none. Every
// path below that changes one of them also sets the other, except deletion of an unselected tab.
// The fixed size, when non-zero, overrides the measured width and height.
struct TabState : ControlState {
  std::vector<Tab> tabs;
  int selected = -1;
  int focus = -1;
  HIMAGELIST images = nullptr;
  SIZE fixed{0, 0};
};

TabState& StateOf(Window& w) {
  if (!w.control) w.control = std::make_unique<TabState>();
  return static_cast<TabState&>(*w.control);
}

int Count(const TabState& s) { return static_cast<int>(s.tabs.size()); }

int RowHeight(Window& w, const TabState& s) {
  // The row height is a fixed height if one was set, otherwise the font height plus 7. With a
  // 13-pixel font the row is 20 pixels high.
  return s.fixed.cy > 0 ? s.fixed.cy : FontHeight(w.hwnd) + 7;
}

// The tabs' rectangles (the selected one not yet raised), left to right on one row.
std::vector<RECT> TabRects(Window& w, const TabState& s) {
  std::vector<RECT> out;
  const int height = RowHeight(w, s);
  HDC dc = GetDC(w.hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(w.hwnd));
  // Tabs start kRaise pixels in from the left and top, leaving room for the selected tab to be
  // drawn larger by kRaise on its left, top and right.
  int x = kRaise;
  int image = 0;
  if (s.images) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(s.images, &cx, &cy);
    // Room for an image is its icon width plus 3 pixels. Only tabs with an image index of 0 or
    // more receive it.
    image = cx + 3;
  }
  for (const Tab& t : s.tabs) {
    SIZE size{};
    GetTextExtentPoint32A(dc, t.text.c_str(), static_cast<int>(t.text.size()), &size);
    const int width = s.fixed.cx > 0 ? s.fixed.cx : size.cx + 2 * kTabPad + (t.image >= 0 ? image : 0);
    out.push_back(RECT{x, kRaise, x + width, kRaise + height});
    x += width;
  }
  SelectObject(dc, old);
  ReleaseDC(w.hwnd, dc);
  return out;
}

RECT DisplayArea(Window& w, const TabState& s) {
  RECT c{};
  GetClientRect(w.hwnd, &c);
  // The display area lies 4 pixels in from the left, right and bottom edges, and 2 pixels below
  // the tab row. With a 20-pixel row its top is at 24.
  return RECT{c.left + 4, kRaise + RowHeight(w, s) + 2, c.right - 4, c.bottom - 4};
}

int TabAt(Window& w, const TabState& s, POINT p) {
  const std::vector<RECT> rects = TabRects(w, s);
  for (size_t i = 0; i < rects.size(); ++i) {
    RECT r = rects[i];
    // The selected tab is hit-tested at its raised, drawn size. Tabs are tested left to right, so
    // where its widened edge overlaps an earlier tab, the earlier tab wins.
    if (static_cast<int>(i) == s.selected) r = RECT{r.left - kRaise, r.top - kRaise, r.right + kRaise, r.bottom};
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

// A user's change of tab: TCN_SELCHANGING (non-zero keeps the tab), the change, TCN_SELCHANGE.
void UserSelect(HWND hwnd, int index) {
  // Starts from the handle rather than a Window reference because the parent's reply to the
  // notification can end the window.
  Window* w = FindLive(hwnd);
  if (!w) return;
  TabState& s = StateOf(*w);
  // An out-of-range index is dropped here, so an arrow key at either end does nothing. Reselecting
  // the current tab is dropped too and sends no notifications.
  if (index < 0 || index >= Count(s) || index == s.selected) return;
  NMHDR nm{};
  if (NotifyParent(hwnd, TCN_SELCHANGING, &nm)) return;
  // The window and its tab count are checked again after TCN_SELCHANGING, since the parent may
  // have destroyed the control or deleted tabs while handling it.
  if (!(w = FindLive(hwnd))) return;
  TabState& live = StateOf(*w);
  if (index >= Count(live)) return;
  // A user change moves both the selection and the focus to the new tab. The parent is told
  // through TCN_SELCHANGE only after the state is updated.
  live.selected = live.focus = index;
  Invalidate(*w, nullptr, true, false);
  NMHDR done{};
  NotifyParent(hwnd, TCN_SELCHANGE, &done);
}

void Paint(Window& w, HDC dc) {
  TabState& s = StateOf(w);
  RECT c{};
  GetClientRect(w.hwnd, &c);
  FillRect(dc, &c, GetSysColorBrush(COLOR_3DFACE));
  const std::vector<RECT> rects = TabRects(w, s);
  // The body's top edge is the bottom of the tab row, so tabs sit directly on its raised border.
  RECT body{c.left, kRaise + RowHeight(w, s), c.right, c.bottom};
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
  HGDIOBJ old = SelectObject(dc, FontOf(w.hwnd));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(w.Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  const bool focused = GetFocus() == w.hwnd;
  for (size_t i = 0; i < rects.size(); ++i) {
    const bool selected = static_cast<int>(i) == s.selected;
    RECT r = rects[i];
    // The selected tab is widened by kRaise on the left, top and right, and extended 1 pixel down.
    // Its fill then covers the body's top edge, so it joins the display area.
    if (selected) r = RECT{r.left - kRaise, r.top - kRaise, r.right + kRaise, r.bottom + 1};
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    RECT label{r.left + kTabPad, r.top, r.right - kTabPad, r.bottom};
    const Tab& t = s.tabs[i];
    if (s.images && t.image >= 0) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s.images, &cx, &cy);
      ImageList_Draw(s.images, t.image, dc, label.left, (r.top + r.bottom - cy) / 2, ILD_TRANSPARENT);
      // The label starts after the icon plus 3 pixels, matching the width TabRects reserved for
      // it.
      label.left += cx + 3;
    }
    DrawTextA(dc, t.text.c_str(), -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The focus rectangle is drawn only on the selected tab and only while the control has
    // keyboard focus.
    if (selected && focused) {
      RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 2};
      DrawFocusRect(dc, &f);
    }
  }
  SelectObject(dc, old);
}

// Copies only the fields named in the caller's mask and returns FALSE for a bad index or a null
// pointer. Text is cut to fit cchTextMax including the terminator, so "Settings" with a limit of 5
// comes back as "Sett". State is filtered through the caller's dwStateMask.
BOOL CopyItem(const TabState& s, int index, TCITEMA* out) {
  if (!out || index < 0 || index >= Count(s)) return FALSE;
  const Tab& t = s.tabs[static_cast<size_t>(index)];
  if ((out->mask & TCIF_TEXT) && out->pszText && out->cchTextMax > 0) {
    const size_t n = std::min(t.text.size(), static_cast<size_t>(out->cchTextMax - 1));
    std::memcpy(out->pszText, t.text.data(), n);
    out->pszText[n] = '\0';
  }
  if (out->mask & TCIF_IMAGE) out->iImage = t.image;
  if (out->mask & TCIF_PARAM) out->lParam = t.param;
  if (out->mask & TCIF_STATE) out->dwState = t.state & out->dwStateMask;
  return TRUE;
}

void Apply(Tab& t, const TCITEMA& in) {
  // A text-callback pointer is not stored, so the tab keeps its previous text. For a new tab that
  // is an empty label.
  if ((in.mask & TCIF_TEXT) && in.pszText && in.pszText != LPSTR_TEXTCALLBACKA) t.text = in.pszText;
  if (in.mask & TCIF_IMAGE) t.image = in.iImage;
  if (in.mask & TCIF_PARAM) t.param = in.lParam;
  // Only the state bits in dwStateMask are replaced; all other bits keep their values.
  if (in.mask & TCIF_STATE) t.state = (t.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

}  // namespace

LRESULT CALLBACK TabControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindLive(hwnd);
  if (!w) return DefWindowProcA(hwnd, msg, wp, lp);
  TabState& s = StateOf(*w);
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ERASEBKGND: return 1;
    // PaintControl is handed a callback so that painting receives the window as it exists at paint
    // time.
    case WM_PAINT: return PaintControl(hwnd, [](Window& live, HDC dc) { Paint(live, dc); });
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    // Focus, enable and size changes all alter the drawing, whether that is the focus rectangle,
    // the text colour or the display area, so the whole control is repainted.
    case WM_SIZE: Invalidate(*w, nullptr, true, false); return 0;
    case WM_LBUTTONDOWN: {
      // A click outside every tab is ignored and does not take focus.
      const int at = TabAt(*w, s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      if (at < 0) return 0;
      // Focus is taken before the change is offered to the parent, unless the style has
      // TCS_FOCUSNEVER.
      if (!(w->style & TCS_FOCUSNEVER)) SetFocus(hwnd);
      UserSelect(hwnd, at);
      return 0;
    }
    case WM_KEYDOWN:
      if (wp == VK_LEFT || wp == VK_RIGHT) {
        // Left and right arrows step the selection by one. With no tab selected, right selects tab
        // 0 and left does nothing.
        UserSelect(hwnd, s.selected + (wp == VK_LEFT ? -1 : 1));
        return 0;
      }
      break;
    case TCM_GETITEMCOUNT: return Count(s);
    case TCM_INSERTITEMA: {
      const auto* in = reinterpret_cast<const TCITEMA*>(lp);
      if (!in) return -1;
      // The index is clamped into 0 through the count, so a large wParam appends the tab.
      const int index = std::clamp(static_cast<int>(wp), 0, Count(s));
      Tab t;
      Apply(t, *in);
      s.tabs.insert(s.tabs.begin() + index, std::move(t));
      // The first tab added becomes selected. Inserting at or before the selected tab shifts the
      // selection right, so with B selected in [A,B], inserting at 0 moves the selection to 2.
      // Inserting at the end leaves it unchanged.
      if (s.selected < 0) s.selected = s.focus = 0;
      else if (s.selected >= index && Count(s) > 1)
        ++s.selected, s.focus = s.selected;
      Invalidate(*w, nullptr, true, false);
      return index;
    }
    case TCM_DELETEITEM: {
      const int index = static_cast<int>(wp);
      if (index < 0 || index >= Count(s)) return FALSE;
      s.tabs.erase(s.tabs.begin() + index);
      // Deleting the selected tab leaves no tab selected. Deleting an earlier tab moves the
      // selection down by one. Focus then follows the selection.
      if (s.selected == index) s.selected = -1;
      else if (s.selected > index)
        --s.selected;
      s.focus = s.selected;
      Invalidate(*w, nullptr, true, false);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      s.tabs.clear();
      s.selected = s.focus = -1;
      Invalidate(*w, nullptr, true, false);
      return TRUE;
    case TCM_GETITEMA: return CopyItem(s, static_cast<int>(wp), reinterpret_cast<TCITEMA*>(lp));
    case TCM_SETITEMA: {
      const auto* in = reinterpret_cast<const TCITEMA*>(lp);
      const int index = static_cast<int>(wp);
      if (!in || index < 0 || index >= Count(s)) return FALSE;
      Apply(s.tabs[static_cast<size_t>(index)], *in);
      Invalidate(*w, nullptr, true, false);
      return TRUE;
    }
    case TCM_GETCURSEL: return s.selected;
    // Unlike a user change, this sends no TCN_SELCHANGING or TCN_SELCHANGE. It returns the
    // previous selection, or -1 for an index out of range.
    case TCM_SETCURSEL: {
      const int index = static_cast<int>(wp);
      if (index < 0 || index >= Count(s)) return -1;
      const int old = std::exchange(s.selected, index);
      s.focus = index;
      Invalidate(*w, nullptr, true, false);
      return old;
    }
    case TCM_GETCURFOCUS: return s.focus;
    case TCM_SETCURFOCUS:
      // Setting focus selects the same tab, and again no notification is sent. The repaint happens
      // even when the index is out of range.
      if (static_cast<int>(wp) >= 0 && static_cast<int>(wp) < Count(s)) s.focus = s.selected = static_cast<int>(wp);
      Invalidate(*w, nullptr, true, false);
      return 0;
    case TCM_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lp);
      const std::vector<RECT> rects = TabRects(*w, s);
      if (!out || wp >= rects.size()) return FALSE;
      *out = rects[wp];
      return TRUE;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lp);
      if (!info) return -1;
      const int at = TabAt(*w, s, info->pt);
      // Any hit is reported as on the label, and a miss as nowhere.
      info->flags = at < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
      return at;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return 0;
      RECT c{};
      GetClientRect(hwnd, &c);
      const RECT area = DisplayArea(*w, s);
      // The display area's insets from the control's rectangle.
      const int left = area.left - c.left, top = area.top - c.top, right = c.right - area.right,
                bottom = c.bottom - area.bottom;
      // A non-zero wParam grows a display rectangle into the whole control's rectangle. Zero
      // shrinks a control rectangle into its display area. With insets of 4, 24, 4 and 4, the
      // rectangle 0,0,200,100 shrinks to 4,24,196,96.
      if (wp) *r = RECT{r->left - left, r->top - top, r->right + right, r->bottom + bottom};
      else
        *r = RECT{r->left + left, r->top + top, r->right - right, r->bottom - bottom};
      return 0;
    }
    case TCM_SETITEMSIZE: {
      // The new width and height come from lParam's low and high words. The old size is returned
      // packed the same way. A zero part lets that dimension be measured again.
      const SIZE old = std::exchange(s.fixed, SIZE{LOWORD(lp), HIWORD(lp)});
      Invalidate(*w, nullptr, true, false);
      return MAKELRESULT(static_cast<WORD>(old.cx), static_cast<WORD>(old.cy));
    }
    // Tabs are always laid out on a single row.
    case TCM_GETROWCOUNT: return 1;
    case TCM_SETIMAGELIST: {
      // The control keeps the image list handle and returns the previous one; it neither copies
      // nor frees either list.
      HIMAGELIST old = std::exchange(s.images, reinterpret_cast<HIMAGELIST>(lp));
      Invalidate(*w, nullptr, true, false);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s.images);
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace zx::ui::detail
