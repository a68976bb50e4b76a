// The Edit class, single line: caret and selection (byte offsets, never inside a UTF-8 sequence), text
// limit, read-only, password, upper/lower case and number styles, and the EN_ notifications.
#include <algorithm>

#include "desk.h"

namespace zx::ui::detail {

namespace {

// Implements a single-line edit control as a window procedure over per-window EditState kept in
// Window::control. Keys, characters and mouse clicks either move the caret and anchor or go
// through ReplaceSelection, which applies the case styles and the text limit. Each resulting
// change then goes through Changed for the modified flag, a repaint and EN_UPDATE/EN_CHANGE.
// Offsets index the real text; Shown and ShownOffset map them onto the masked text a password
// field paints, and Paint and OffsetAt convert between those offsets and pixels using the current
// scroll.
constexpr size_t kDefaultLimit = 30000;

// The selection is the range between anchor and caret in either order; the caret is the end that
// moves.
struct EditState : ControlState {
  size_t anchor = 0;  // selection: anchor .. caret
  size_t caret = 0;
  size_t limit = kDefaultLimit;
  bool modified = false;
  // Mask character, or 0 for plain text.
  char password = 0;
  bool focused = false;
  int scroll = 0;  // pixels scrolled to keep the caret visible
};

// Creates the state on first use and takes '*' as the mask when the window has ES_PASSWORD; it
// assumes any existing control state belongs to an edit.
EditState& StateOf(Window& w) {
  if (!w.control) {
    auto s = std::make_unique<EditState>();
    if (w.style & ES_PASSWORD) s->password = '*';
    w.control = std::move(s);
  }
  return static_cast<EditState&>(*w.control);
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Steps back to the lead byte of the previous character: in the bytes 61 C3 A9, position 3 goes to
// 1; position 0 stays 0.
size_t PrevChar(const std::string& t, size_t pos) {
  if (pos == 0) return 0;
  --pos;
  while (pos > 0 && IsContinuation(static_cast<unsigned char>(t[pos]))) --pos;
  return pos;
}

// Steps forward past one whole character; at or past the end it returns the size.
size_t NextChar(const std::string& t, size_t pos) {
  if (pos >= t.size()) return t.size();
  ++pos;
  while (pos < t.size() && IsContinuation(static_cast<unsigned char>(t[pos]))) ++pos;
  return pos;
}

// Negative or too-large positions mean the end, as EM_SETSEL with -1 expects; other positions move
// back to a character start, so 2 in 61 C3 A9 becomes 1.
size_t Clamp(const std::string& t, LONG_PTR pos) {
  if (pos < 0 || static_cast<size_t>(pos) > t.size()) return t.size();
  size_t p = static_cast<size_t>(pos);
  while (p > 0 && p < t.size() && IsContinuation(static_cast<unsigned char>(t[p]))) --p;
  return p;
}

// Password text shows one mask byte per character, counting only lead bytes.
std::string Shown(const Window& w, const EditState& s) {
  if (!s.password) return w.text;
  std::string out;
  for (unsigned char c : w.text)
    if (!IsContinuation(c)) out += s.password;
  return out;
}

// The shown text's offset of a text offset (the password text has one byte a character).
size_t ShownOffset(const Window& w, const EditState& s, size_t pos) {
  if (!s.password) return pos;
  size_t n = 0;
  for (size_t i = 0; i < pos && i < w.text.size(); ++i)
    if (!IsContinuation(static_cast<unsigned char>(w.text[i]))) ++n;
  return n;
}

void Notify(HWND hwnd, UINT code) { NotifyParent(hwnd, code); }

// Looks the window up again and does nothing if it is gone.
void Changed(HWND hwnd) {
  Window* w = FindLive(hwnd);
  if (!w) return;
  StateOf(*w).modified = true;
  Invalidate(*w, nullptr, true, false);
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
}

void Redraw(Window& w) { Invalidate(w, nullptr, true, false); }

// Replaces the selection with `text`; false when nothing could go in (limit reached).
bool ReplaceSelection(Window& w, std::string text, bool user) {
  EditState& s = StateOf(w);
  if (w.style & ES_UPPERCASE)
    for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (w.style & ES_LOWERCASE)
    for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  // from..to is the current selection, which the new text replaces.
  const size_t from = std::min(s.anchor, s.caret), to = std::max(s.anchor, s.caret);
  // room is what the limit leaves once the selection is removed, never below zero: with limit 10,
  // 9 bytes and 2 selected, 7 remain and room is 3.
  const size_t room = s.limit - std::min(s.limit, w.text.size() - (to - from));
  bool cut = false;
  if (text.size() > room) {
    // Cutting backs off to a character start, so no partial UTF-8 sequence goes in.
    size_t n = room;
    while (n > 0 && n < text.size() && IsContinuation(static_cast<unsigned char>(text[n]))) --n;
    text.resize(n);
    cut = true;
  }
  // Only when nothing fits and nothing is selected does the call change nothing; with a selection,
  // an empty cut still deletes it.
  if (cut && text.empty() && from == to) {
    if (user) Notify(w.hwnd, EN_MAXTEXT);
    return false;
  }
  w.text.replace(from, to - from, text);
  // The caret lands after the inserted text, with no selection left.
  s.caret = s.anchor = from + text.size();
  // Typed text that was cut still reports EN_MAXTEXT; program-driven replacement never does.
  if (cut && user) Notify(w.hwnd, EN_MAXTEXT);
  return true;
}

void Paint(Window& w, HDC dc) {
  EditState& s = StateOf(w);
  RECT r{};
  GetClientRect(w.hwnd, &r);
  // Read-only and disabled edits ask the parent for static colours; a hollow brush leaves the
  // background unpainted.
  const bool readonly_look = (w.style & ES_READONLY) || !w.Enabled();
  HBRUSH b = ControlColor(w.hwnd, readonly_look ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, dc);
  if (!IsHollow(b)) FillRect(dc, &r, b);
  SelectObject(dc, FontOf(w.hwnd));
  SetBkMode(dc, TRANSPARENT);
  if (!w.Enabled()) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  const std::string shown = Shown(w, s);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  const int y = (r.bottom - tm.tmHeight) / 2;
  auto extent = [&](size_t n) {
    SIZE e{};
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(n), &e);
    return static_cast<int>(e.cx);
  };
  const int caret_x = extent(ShownOffset(w, s, s.caret));
  const int width = std::max<int>(1, r.right - 4);
  // The scroll keeps the caret inside the usable width: with width 100, caret at 150 and scroll 0,
  // scroll becomes 50.
  if (caret_x - s.scroll > width) s.scroll = caret_x - width;
  if (caret_x - s.scroll < 0) s.scroll = caret_x;
  int x = 2 - s.scroll;
  const UINT kind = w.style & (ES_CENTER | ES_RIGHT);
  // Centre and right alignment apply only when the whole text fits, and then the scroll is not
  // used.
  if (kind && extent(shown.size()) < width) {
    int full = extent(shown.size());
    x = (kind & ES_RIGHT) ? r.right - 2 - full : (r.right - full) / 2;
  }
  TextOutA(dc, x, y, shown.c_str(), static_cast<int>(shown.size()));
  if (s.focused) {
    const size_t from = ShownOffset(w, s, std::min(s.anchor, s.caret));
    const size_t to = ShownOffset(w, s, std::max(s.anchor, s.caret));
    // The selection is refilled with the highlight colour and its text is drawn again on top.
    if (from != to) {
      RECT sel{x + extent(from), y, x + extent(to), y + tm.tmHeight};
      FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      TextOutA(dc, sel.left, y, shown.c_str() + from, static_cast<int>(to - from));
    }
    // One-pixel caret at the caret's shown offset.
    RECT caret{x + caret_x - 0, y, x + caret_x + 1, y + tm.tmHeight};
    FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
}

// Maps a client x to the text offset of the nearest character boundary. target is in text pixels,
// past the 2-pixel margin and the scroll, and the walk stops at the first character whose midpoint
// lies right of target. With 8-pixel characters, target 10 passes the first midpoint at 4 and
// stops at the second at 12, giving offset 1.
size_t OffsetAt(Window& w, int px) {
  EditState& s = StateOf(w);
  HDC dc = GetDC(w.hwnd);
  SelectObject(dc, FontOf(w.hwnd));
  const std::string shown = Shown(w, s);
  size_t best = 0;
  int target = px - 2 + s.scroll;
  // Shown offsets map back to text offsets character by character.
  size_t text_pos = 0;
  for (size_t shown_pos = 0;; ) {
    SIZE e{};
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown_pos), &e);
    SIZE next{};
    // A password character is one shown byte, while the text offset still steps a whole UTF-8
    // character, so both stay in step.
    size_t next_shown = s.password ? shown_pos + 1 : NextChar(shown, shown_pos);
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(std::min(next_shown, shown.size())), &next);
    if (shown_pos >= shown.size() || target < (e.cx + next.cx) / 2) {
      best = text_pos;
      break;
    }
    shown_pos = next_shown;
    text_pos = NextChar(w.text, text_pos);
  }
  ReleaseDC(w.hwnd, dc);
  return best;
}

bool Editable(const Window& w) { return !(w.style & ES_READONLY); }

// Handles one typed byte: backspace deletes the selection or the character before the caret, and
// other control bytes are ignored. Read-only fields, and non-digits in ES_NUMBER fields, beep
// instead.
void TypeChar(HWND hwnd, unsigned char c) {
  Window* w = FindLive(hwnd);
  if (!w) return;
  EditState& s = StateOf(*w);
  if (c == 8) {
    if (!Editable(*w)) {
      MessageBeep(0);
      return;
    }
    if (s.anchor == s.caret) {
      if (s.caret == 0) return;
      s.anchor = PrevChar(w->text, s.caret);
    }
    ReplaceSelection(*w, "", true);
    Changed(hwnd);
    return;
  }
  if (c < 0x20) return;  // other control characters do not type
  if (!Editable(*w)) {
    MessageBeep(0);
    return;
  }
  if ((w->style & ES_NUMBER) && !(c >= '0' && c <= '9')) {
    MessageBeep(0);
    return;
  }
  // Changed runs only when something went in, so a full field sends just EN_MAXTEXT.
  if (ReplaceSelection(*w, std::string(1, static_cast<char>(c)), true)) Changed(hwnd);
}

}  // namespace

// Window procedure for the edit class; the state is created on the first message that reaches a
// live window.
LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindLive(hwnd);
  if (!w) return DefWindowProcA(hwnd, msg, wp, lp);
  EditState& s = StateOf(*w);
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      // An integer resource name in lpszName is not text, so only real strings become the initial
      // text.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      s.caret = s.anchor = 0;
      return TRUE;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // The edit part of a combo box: the combo decides about keys while its list is down.
      if (w->parent && IsClass(w->parent, "combobox")) code |= Send(w->parent, WM_GETDLGCODE, wp, lp);
      return code;
    }
    // Paint fills its own background, so erasing is skipped.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // The window is looked up again before painting and is skipped if gone.
      if (dc && (w = FindLive(hwnd))) Paint(*w, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Resets the caret, selection, scroll and modified flag, then notifies as a change does.
    case WM_SETTEXT: {
      std::string text = lp ? reinterpret_cast<const char*>(lp) : "";
      w->text.clear();
      s.anchor = s.caret = 0;
      // Text set by the program is not cut to the limit (as on Windows), only typing is.
      w->text = text;
      s.anchor = s.caret = 0;
      s.scroll = 0;
      s.modified = false;
      Redraw(*w);
      Notify(hwnd, EN_UPDATE);
      Notify(hwnd, EN_CHANGE);
      return TRUE;
    }
    case WM_CHAR: TypeChar(hwnd, static_cast<unsigned char>(wp)); return 0;
    case WM_KEYDOWN: {
      const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      size_t caret = s.caret;
      // Inside a combo box, the arrows, F4, Return and Escape, and every key while the list is
      // dropped, go to the combo instead.
      if (w->parent && IsClass(w->parent, "combobox") &&
          (wp == VK_UP || wp == VK_DOWN || wp == VK_F4 || wp == VK_RETURN || wp == VK_ESCAPE ||
           Send(w->parent, CB_GETDROPPEDSTATE, 0, 0)))
        return Send(w->parent, WM_KEYDOWN, wp, lp);
      switch (wp) {
        // Without Shift, Left and Right first collapse a selection to its near end instead of
        // moving.
        case VK_LEFT: caret = (s.anchor != s.caret && !shift) ? std::min(s.anchor, s.caret) : PrevChar(w->text, s.caret); break;
        case VK_RIGHT: caret = (s.anchor != s.caret && !shift) ? std::max(s.anchor, s.caret) : NextChar(w->text, s.caret); break;
        case VK_HOME: caret = 0; break;
        case VK_END: caret = w->text.size(); break;
        case VK_DELETE:
          if (!Editable(*w)) return 0;
          // With no selection the next character is selected and deleted; at the end NextChar
          // returns the caret itself, so nothing happens.
          if (s.anchor == s.caret) s.anchor = NextChar(w->text, s.caret);
          if (s.anchor != s.caret) {
            ReplaceSelection(*w, "", true);
            Changed(hwnd);
          }
          return 0;
        default: return 0;
      }
      s.caret = caret;
      // Shift keeps the anchor, so the move grows or shrinks the selection.
      if (!shift) s.anchor = caret;
      Redraw(*w);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // SetFocus runs focus handlers first, so the window is looked up again and its state fetched
      // afresh.
      SetFocus(hwnd);
      if (!(w = FindLive(hwnd))) return 0;
      StateOf(*w).caret = StateOf(*w).anchor = OffsetAt(*w, GET_X_LPARAM(lp));
      Redraw(*w);
      return 0;
    case WM_LBUTTONDBLCLK:
      s.anchor = 0;
      s.caret = w->text.size();
      Redraw(*w);
      return 0;
    case WM_SETFOCUS:
      s.focused = true;
      Redraw(*w);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      // Losing focus drops the selection and leaves the caret where it is.
      s.anchor = s.caret;
      Redraw(*w);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE: Redraw(*w); return 0;
    case EM_GETSEL: {
      const size_t from = std::min(s.anchor, s.caret), to = std::max(s.anchor, s.caret);
      if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(from);
      if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(to);
      // The pointers get the full offsets; the return value packs both, each capped at 0xFFFF, so
      // offset 70000 reads back as 0xFFFF.
      return MAKELRESULT(static_cast<WORD>(std::min<size_t>(from, 0xFFFF)), static_cast<WORD>(std::min<size_t>(to, 0xFFFF)));
    }
    case EM_SETSEL: {
      // wp is taken as int so -1 is recognised; -1 keeps the caret and drops the selection, and
      // other values go through Clamp, so (0, -1) selects all.
      const LONG_PTR a = static_cast<LONG_PTR>(static_cast<int>(wp)), b = lp;
      if (a == -1) {
        s.anchor = s.caret;
      } else {
        s.anchor = Clamp(w->text, a);
        s.caret = Clamp(w->text, b);
      }
      Redraw(*w);
      return 0;
    }
    case EM_REPLACESEL:
      // Program-driven: no EN_MAXTEXT is sent, and Changed runs whatever ReplaceSelection returns.
      ReplaceSelection(*w, lp ? reinterpret_cast<const char*>(lp) : "", false);
      Changed(hwnd);
      return 0;
    // Zero asks for the largest limit, 0x7FFFFFFE.
    case EM_LIMITTEXT: s.limit = wp ? static_cast<size_t>(wp) : 0x7FFFFFFEu; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s.limit);
    case EM_GETMODIFY: return s.modified ? TRUE : FALSE;
    case EM_SETMODIFY: s.modified = wp != 0; return 0;
    case EM_SETREADONLY:
      if (wp) w->style |= ES_READONLY;
      else
        w->style &= ~ES_READONLY;
      Redraw(*w);
      return TRUE;
    case EM_SETPASSWORDCHAR: s.password = static_cast<char>(wp); Redraw(*w); return 0;
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(s.password);
    // Single line only and no undo: these report one line and nothing to undo.
    case EM_GETLINECOUNT: return 1;
    case EM_SCROLLCARET:
    case EM_EMPTYUNDOBUFFER: return 0;
    case EM_CANUNDO:
    case EM_UNDO: return FALSE;
    case WM_CLEAR:
      if (Editable(*w) && s.anchor != s.caret) {
        ReplaceSelection(*w, "", true);
        Changed(hwnd);
      }
      return 0;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace zx::ui::detail
