// The Button class: push and default push buttons, check boxes, radio buttons, group boxes and
// owner-drawn buttons. A press takes the focus (so the control that had it reports losing it before the
// click arrives); the click is reported on release inside the button.
#include "desk.h"

namespace zx::ui::detail {

namespace {

// Implements the button window procedure, keeping each button's state in a ButtonState created on
// first use. A left press takes focus, captures the mouse and shows the button pressed while the
// pointer stays inside. A release inside, a Space key-up or BM_CLICK all go through Click, which
// updates auto check boxes and auto radio groups and then sends BN_CLICKED. Paint picks one of
// four drawings by the style's type: owner-drawn through WM_DRAWITEM to the parent, push button,
// group box, or check or radio box with its label. Every visible change ends in Redraw.
struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  // Drawn pressed; while tracking the mouse it also records whether the pointer is still inside,
  // which decides the click on release.
  bool pushed = false;
  // Set by a left press that took capture; cleared on release or when capture goes to another
  // window.
  bool tracking = false;
  // Space went down on this button, so the matching key-up clicks; losing focus first cancels it
  // without a click.
  bool space = false;
  bool focused = false;
};

// Any control state already attached is taken to be a ButtonState.
ButtonState& StateOf(Window& w) {
  if (!w.control) w.control = std::make_unique<ButtonState>();
  return static_cast<ButtonState&>(*w.control);
}

// BS_PUSHBOX counts as a push button below, and BS_OWNERDRAW is handled apart from every other
// type.
UINT Kind(const Window& w) { return w.style & BS_TYPEMASK; }
bool IsCheck(UINT k) { return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE; }
bool IsRadio(UINT k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }
bool IsPush(UINT k) { return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON || k == BS_PUSHBOX; }

void Redraw(Window& w) { Invalidate(w, nullptr, true, false); }

void DrawLabel(HDC dc, Window& w, RECT r, UINT format) {
  SelectObject(dc, FontOf(w.hwnd));
  SetBkMode(dc, TRANSPARENT);
  if (!w.Enabled()) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextA(dc, w.text.c_str(), -1, &r, format);
}

void Paint(Window& w, HDC dc) {
  ButtonState& s = StateOf(w);
  RECT r{};
  GetClientRect(w.hwnd, &r);
  const UINT k = Kind(w);
  // The parent draws the whole button; itemState merges the pressed, disabled and focused flags.
  if (k == BS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(w.id);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (s.pushed ? ODS_SELECTED : 0) | (w.Enabled() ? 0 : ODS_DISABLED) | (s.focused ? ODS_FOCUS : 0);
    dis.hwndItem = w.hwnd;
    dis.hDC = dc;
    dis.rcItem = r;
    Send(w.parent, WM_DRAWITEM, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (IsPush(k)) {
    HBRUSH b = ControlColor(w.hwnd, WM_CTLCOLORBTN, dc);
    (void)b;
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT face = r;
    // A default or focused push button gets a one-pixel frame and a face shrunk by one on each
    // side: a 75x23 client gives a 73x21 face.
    if (k == BS_DEFPUSHBUTTON || s.focused) {
      FrameRect(dc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
      face = RECT{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
    }
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (s.pushed ? DFCS_PUSHED : 0));
    RECT text = face;
    // A pressed label moves one pixel right and down so it looks pushed in.
    if (s.pushed) {
      text.left += 1;
      text.top += 1;
    }
    SetTextColor(dc, GetSysColor(w.Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawLabel(dc, w, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (s.focused) {
      RECT fr{face.left + 3, face.top + 3, face.right - 3, face.bottom - 3};
      DrawFocusRect(dc, &fr);
    }
    return;
  }
  // Check boxes, radio buttons and group boxes are drawn on the parent's colours.
  HBRUSH b = ControlColor(w.hwnd, WM_CTLCOLORSTATIC, dc);
  // A hollow brush leaves the parent's background showing; a group box is never filled whole.
  if (!IsHollow(b) && k != BS_GROUPBOX) FillRect(dc, &r, b);
  if (k == BS_GROUPBOX) {
    SelectObject(dc, FontOf(w.hwnd));
    SIZE ext{};
    GetTextExtentPoint32A(dc, w.text.c_str(), static_cast<int>(w.text.size()), &ext);
    // The frame starts half a text height down so its etched line runs through the caption: with a
    // text height of 13 it starts 6 pixels down.
    RECT frame{r.left, r.top + ext.cy / 2, r.right, r.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!w.text.empty()) {
      // The caption gap starts 8 pixels in and is 4 pixels wider than the text; it is filled to
      // hide the line, with the 3D face colour when the brush is hollow.
      RECT label{r.left + 8, r.top, r.left + 8 + ext.cx + 4, r.top + ext.cy};
      if (!IsHollow(b)) FillRect(dc, &label, b);
      else
        FillRect(dc, &label, GetSysColorBrush(COLOR_3DFACE));
      label.left += 2;
      DrawLabel(dc, w, label, DT_LEFT | DT_SINGLELINE);
    }
    return;
  }
  // The 13-pixel mark is centred vertically: a client 20 pixels high puts it at top 3.
  const int box = 13;
  const int top = (r.bottom - box) / 2;
  RECT mark{r.left, top, r.left + box, top + box};
  UINT state = IsRadio(k) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  // Only BST_CHECKED draws a check, so an indeterminate box shows an empty mark.
  if (s.check == BST_CHECKED) state |= DFCS_CHECKED;
  if (s.pushed) state |= DFCS_PUSHED;
  if (!w.Enabled()) state |= DFCS_INACTIVE;
  DrawFrameControl(dc, &mark, DFC_BUTTON, state);
  RECT text{r.left + box + 4, r.top, r.right, r.bottom};
  DrawLabel(dc, w, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (s.focused) {
    SIZE ext{};
    GetTextExtentPoint32A(dc, w.text.c_str(), static_cast<int>(w.text.size()), &ext);
    // The focus rectangle wraps the label's measured text with a one-pixel margin, centred like
    // the label.
    RECT fr{text.left - 1, (r.bottom - ext.cy) / 2 - 1, text.left + ext.cx + 1, (r.bottom + ext.cy) / 2 + 1};
    DrawFocusRect(dc, &fr);
  }
}

// Unchecks the other auto radio buttons of the group, walking the parent's children from this
// button in both directions; this button itself is never touched.
void UncheckGroup(Window& w) {
  Window* p = FindLive(w.parent);
  if (!p) return;
  HWND cur = w.hwnd;
  // Walk both ways inside the group.
  for (int dir = 0; dir < 2; ++dir) {
    HWND h = cur;
    for (;;) {
      auto& sib = p->children;
      auto pos = std::find(sib.begin(), sib.end(), h);
      // Once h is no longer among the parent's children, for instance after a handler destroyed
      // it, that direction stops.
      if (pos == sib.end()) break;
      if (dir == 0) {
        // Backwards, the WS_GROUP sibling that opens the group was already unchecked in the step
        // before; the walk stops there.
        if (GetWindowLongA(h, GWL_STYLE) & WS_GROUP) break;
        if (pos == sib.begin()) break;
        h = *(pos - 1);
      } else {
        if (pos + 1 == sib.end()) break;
        h = *(pos + 1);
        // Forwards, a WS_GROUP sibling opens the next group and is left alone.
        if (GetWindowLongA(h, GWL_STYLE) & WS_GROUP) break;
      }
      Window* o = FindLive(h);
      if (o && ClassNameLower(*o) == "button" && Kind(*o) == BS_AUTORADIOBUTTON)
        Send(h, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
}

void Click(Window& w) {
  const UINT k = Kind(w);
  HWND hwnd = w.hwnd;
  ButtonState& s = StateOf(w);
  // An auto three-state box cycles unchecked, checked, indeterminate and back to unchecked.
  if (k == BS_AUTOCHECKBOX) Send(hwnd, BM_SETCHECK, s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  else if (k == BS_AUTO3STATE)
    Send(hwnd, BM_SETCHECK, (s.check + 1) % 3, 0);
  else if (k == BS_AUTORADIOBUTTON) {
    UncheckGroup(w);
    // The sibling handlers may have destroyed this button, so it is looked up again before it is
    // checked.
    if (FindLive(hwnd)) Send(hwnd, BM_SETCHECK, BST_CHECKED, 0);
  }
  NotifyParent(hwnd, BN_CLICKED);
}

void SetPushed(Window& w, bool pushed) {
  ButtonState& s = StateOf(w);
  if (s.pushed == pushed) return;
  s.pushed = pushed;
  Redraw(w);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindLive(hwnd);
  if (!w) return DefWindowProcA(hwnd, msg, wp, lp);
  ButtonState& s = StateOf(*w);
  const UINT k = Kind(*w);
  switch (msg) {
    case WM_NCHITTEST:
      // Group boxes let hit testing fall through to the windows beneath them.
      if (k == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_GETDLGCODE:
      if (k == BS_GROUPBOX) return DLGC_STATIC;
      if (k == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (IsPush(k) || k == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(k)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return DLGC_BUTTON;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc && (w = FindLive(hwnd))) Paint(*w, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (k == BS_GROUPBOX) return 0;
      // Focus moves first so the previous holder's focus-loss handling runs before the press; that
      // may destroy this button, hence the lookup again.
      SetFocus(hwnd);
      if (!(w = FindLive(hwnd))) return 0;
      SetCapture(hwnd);
      StateOf(*w).tracking = true;
      SetPushed(*w, true);
      return 0;
    case WM_MOUSEMOVE:
      if (s.tracking) {
        RECT r{};
        GetClientRect(hwnd, &r);
        const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        SetPushed(*w, p.x >= 0 && p.y >= 0 && p.x < r.right && p.y < r.bottom);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!s.tracking) return 0;
      // Mouse moves keep pushed equal to whether the pointer is inside the client area, so it
      // tells whether this release counts as a click.
      const bool inside = s.pushed;
      s.tracking = false;
      SetPushed(*w, false);
      if (GetCapture() == hwnd) ReleaseCapture();
      if (inside && (w = FindLive(hwnd))) Click(*w);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Capture going to another window cancels the press without a click.
      if (reinterpret_cast<HWND>(lp) != hwnd && s.tracking) {
        s.tracking = false;
        SetPushed(*w, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE && k != BS_GROUPBOX) {
        s.space = true;
        SetPushed(*w, true);
      }
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE && s.space) {
        s.space = false;
        SetPushed(*w, false);
        Click(*w);
      }
      return 0;
    case WM_CHAR: return 0;
    case WM_SETFOCUS:
      s.focused = true;
      Redraw(*w);
      if (w->style & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      if (s.space) {
        s.space = false;
        SetPushed(*w, false);
      }
      Redraw(*w);
      if (w->style & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_ENABLE: Redraw(*w); return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
      if ((w = FindLive(hwnd))) Redraw(*w);
      return r;
    }
    case BM_GETCHECK: return (IsCheck(k) || IsRadio(k)) ? s.check : 0;
    case BM_SETCHECK:
      if (!IsCheck(k) && !IsRadio(k)) return 0;
      // Values above 2 count as checked: a wParam of 5 stores BST_CHECKED.
      s.check = static_cast<UINT>(wp) > 2 ? BST_CHECKED : static_cast<UINT>(wp);
      if (IsRadio(k)) {
        // A checked radio button is the group's tab stop.
        if (s.check == BST_CHECKED) w->style |= WS_TABSTOP;
      }
      Redraw(*w);
      return 0;
    case BM_GETSTATE: return s.check | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(*w, wp != 0); return 0;
    case BM_SETSTYLE:
      // Only the low 16 style bits are replaced, so the window style bits are kept; a nonzero
      // lParam repaints.
      w->style = (w->style & ~0xFFFFu) | (static_cast<DWORD>(wp) & 0xFFFFu);
      if (lp) Redraw(*w);
      return 0;
    case BM_CLICK:
      // A disabled button ignores BM_CLICK.
      if (!w->Enabled()) return 0;
      Click(*w);
      return 0;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace zx::ui::detail
