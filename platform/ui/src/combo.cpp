// The ComboBox class: drop-down lists and drop-downs with an edit part, sorted or not, item data. The
// list is a popup window of its own ("ComboLBox") while dropped. Only a user's choice sends
// CBN_SELCHANGE; CB_SETCURSEL never does. CBN_EDITCHANGE comes only from typing into the edit part.
#include <algorithm>

#include "desk.h"

namespace zx::ui::detail {

namespace {

constexpr int kEditId = 1001;
constexpr int kMinVisibleItems = 8;

struct Item {
  std::string text;
  LPARAM data = 0;
};

struct ComboState : ControlState {
  std::vector<Item> items;
  int selection = -1;
  int hot = -1;     // the dropped list's current row: moved by the mouse, the keys and typing alike
  int top = 0;      // first row shown in the list
  int drop_height = 100;
  int item_height = 16;
  HWND edit = nullptr;
  HWND list = nullptr;
  bool setting_edit = false;
  bool focused = false;
  size_t limit = 0;
  // A press in the dropped list's scroll bar: the button-up that ends it chooses nothing.
  enum class Press { kNone, kRows, kBar, kThumb } press = Press::kNone;
  int grab = 0;  // for a thumb drag: the pointer's distance below the thumb's top
};

ComboState& StateOf(Window& w) {
  if (!w.control) w.control = std::make_unique<ComboState>();
  return static_cast<ComboState&>(*w.control);
}

bool DropList(const Window& w) { return (w.style & 3) == CBS_DROPDOWNLIST; }

int FieldHeight(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  SelectObject(dc, FontOf(hwnd));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  ReleaseDC(hwnd, dc);
  return std::max<int>(tm.tmHeight + 8, 20);
}

int CompareNoCase(const std::string& a, const std::string& b) {
  return Lower(a).compare(Lower(b));
}

void SetEditText(Window& w, const std::string& text) {
  ComboState& s = StateOf(w);
  if (!s.edit) return;
  s.setting_edit = true;
  SetWindowTextA(s.edit, text.c_str());
  s.setting_edit = false;
}

void ShowSelection(Window& w) {
  ComboState& s = StateOf(w);
  std::string text = (s.selection >= 0 && s.selection < static_cast<int>(s.items.size()))
                         ? s.items[static_cast<size_t>(s.selection)].text
                         : "";
  if (s.edit) SetEditText(w, text);
  else
    w.text = text;
  Invalidate(w, nullptr, true, true);
}

int VisibleRows(const ComboState& s) {
  const int count = static_cast<int>(s.items.size());
  int rows = std::max(1, s.drop_height / s.item_height);
  rows = std::max(rows, std::min(count, kMinVisibleItems));
  return std::max(1, std::min(rows, count));
}

void EnsureVisible(ComboState& s, int row) {
  const int rows = VisibleRows(s);
  if (row < s.top) s.top = row;
  if (row >= s.top + rows) s.top = row - rows + 1;
  s.top = std::max(0, std::min(s.top, std::max(0, static_cast<int>(s.items.size()) - rows)));
}

// Scrolls the dropped list so that `top` is its first row (kept within the items).
void ScrollTo(ComboState& s, int top) {
  s.top = std::max(0, std::min(top, std::max(0, static_cast<int>(s.items.size()) - VisibleRows(s))));
}

// The keys that move the current row of a dropped list; false for other keys. A page is the rows shown,
// less one, so the row at a page's edge stays in view.
bool MoveInList(ComboState& s, WPARAM key) {
  const int last = static_cast<int>(s.items.size()) - 1;
  const int page = std::max(1, VisibleRows(s) - 1);
  int row = s.hot;
  switch (key) {
    case VK_UP: row = row < 0 ? 0 : row - 1; break;
    case VK_DOWN: row = row + 1; break;
    case VK_PRIOR: row = row < 0 ? 0 : row - page; break;
    case VK_NEXT: row = row < 0 ? page : row + page; break;
    case VK_HOME: row = 0; break;
    case VK_END: row = last; break;
    default: return false;
  }
  if (last < 0) return true;
  s.hot = std::max(0, std::min(row, last));
  EnsureVisible(s, s.hot);
  return true;
}

// The dropped list's scroll bar, in the list's client coordinates.
struct ScrollBar {
  RECT bar, up, down, thumb;
  int track_top, track_height;
};

bool HasScrollBar(const ComboState& s) { return static_cast<int>(s.items.size()) > VisibleRows(s); }

ScrollBar BarOf(const ComboState& s, const RECT& client) {
  ScrollBar b{};
  const int left = client.right - GetSystemMetrics(SM_CXVSCROLL);
  b.bar = RECT{left, 0, client.right, client.bottom};
  const int arrow = std::min<int>(GetSystemMetrics(SM_CYVSCROLL), client.bottom / 2);
  b.up = RECT{left, 0, client.right, arrow};
  b.down = RECT{left, client.bottom - arrow, client.right, client.bottom};
  b.track_top = arrow;
  b.track_height = std::max<int>(0, client.bottom - 2 * arrow);
  const int count = static_cast<int>(s.items.size()), rows = VisibleRows(s);
  const int h = std::min(b.track_height, std::max(8, b.track_height * rows / std::max(1, count)));
  const int y = b.track_top + (b.track_height - h) * s.top / std::max(1, count - rows);
  b.thumb = RECT{left, y, client.right, y + h};
  return b;
}

// The first row shown when the thumb's top is at `y`.
int TopForThumb(const ComboState& s, const ScrollBar& b, int y) {
  const int count = static_cast<int>(s.items.size()), rows = VisibleRows(s);
  const int travel = b.track_height - (b.thumb.bottom - b.thumb.top);
  if (travel <= 0) return 0;
  const int offset = std::max(0, std::min(y - b.track_top, travel));
  return (offset * (count - rows) + travel / 2) / travel;
}

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The rows the wheel turns: three a notch, as the system's default.
int WheelRows(WPARAM wp) {
  const int delta = static_cast<short>(HIWORD(wp));
  const int notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
  return -3 * notches;
}

void CloseList(HWND combo, bool accept);

void OpenList(HWND combo) {
  Window* w = FindLive(combo);
  if (!w) return;
  ComboState& s = StateOf(*w);
  if (s.list) return;
  NotifyParent(combo, CBN_DROPDOWN);
  if (!(w = FindLive(combo))) return;
  RECT r{};
  GetWindowRect(combo, &r);
  const int height = VisibleRows(s) * s.item_height + 2;
  s.hot = s.selection;
  s.press = ComboState::Press::kNone;
  EnsureVisible(s, std::max(0, s.selection));
  // Under the field, or over it where the work area ends first.
  const POINT at = PopupPlace(r, SIZE{r.right - r.left, height}, 0, 0);
  HWND list = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "ComboLBox", "",
                              WS_POPUP | WS_BORDER, at.x, at.y, r.right - r.left, height, nullptr, nullptr,
                              nullptr, nullptr);
  if (!list) return;
  s.list = list;
  FindLive(list)->user_data = reinterpret_cast<LONG_PTR>(combo);
  ShowWindow(list, SW_SHOWNA);
  SetCapture(list);
  Invalidate(*w, nullptr, true, true);
}

void CloseList(HWND combo, bool accept) {
  Window* w = FindLive(combo);
  if (!w) return;
  ComboState& s = StateOf(*w);
  if (!s.list) return;
  HWND list = s.list;
  s.list = nullptr;
  if (GetCapture() == list) ReleaseCapture();
  DestroyWindow(list);
  if (!(w = FindLive(combo))) return;
  const bool changed = accept && s.hot >= 0 && s.hot != s.selection;
  if (accept && s.hot >= 0) {
    s.selection = s.hot;
    ShowSelection(*w);
  }
  NotifyParent(combo, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
  NotifyParent(combo, CBN_CLOSEUP);
  if (changed) NotifyParent(combo, CBN_SELCHANGE);
  if ((w = FindLive(combo))) Invalidate(*w, nullptr, true, true);
}

// A user's move of the selection with the keyboard while the list is closed.
void UserSelect(HWND combo, int row) {
  Window* w = FindLive(combo);
  if (!w) return;
  ComboState& s = StateOf(*w);
  const int count = static_cast<int>(s.items.size());
  if (count == 0) return;
  row = std::max(0, std::min(row, count - 1));
  if (row == s.selection) return;
  s.selection = row;
  ShowSelection(*w);
  NotifyParent(combo, CBN_SELCHANGE);
}

int Insert(Window& w, int index, const char* text) {
  ComboState& s = StateOf(w);
  Item item{text ? text : "", 0};
  if (index < 0 || index > static_cast<int>(s.items.size())) index = static_cast<int>(s.items.size());
  s.items.insert(s.items.begin() + index, std::move(item));
  if (s.selection >= index) ++s.selection;
  Invalidate(w, nullptr, true, true);
  return index;
}

int Find(const ComboState& s, WPARAM start, const char* text, bool exact) {
  if (!text) return CB_ERR;
  const int count = static_cast<int>(s.items.size());
  const std::string want = Lower(text);
  const int from = (static_cast<int>(start) < -1 || static_cast<int>(start) >= count) ? -1 : static_cast<int>(start);
  for (int k = 1; k <= count; ++k) {
    int i = (from + k) % count;
    std::string t = Lower(s.items[static_cast<size_t>(i)].text);
    if (exact ? t == want : t.compare(0, want.size(), want) == 0) return i;
  }
  return CB_ERR;
}

bool OwnerDrawn(const Window& w) { return (w.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

// An owner-drawn combo box has its parent draw each item (and the field, with ODS_COMBOBOXEDIT).
void DrawByOwner(Window& w, HDC dc, int item, const RECT& r, UINT state) {
  ComboState& s = StateOf(w);
  const bool valid = item >= 0 && item < static_cast<int>(s.items.size());
  DRAWITEMSTRUCT d{ODT_COMBOBOX, static_cast<UINT>(w.id), static_cast<UINT>(item), ODA_DRAWENTIRE,
                   state | (w.Enabled() ? 0u : ODS_DISABLED), w.hwnd, dc, r,
                   valid ? static_cast<ULONG_PTR>(s.items[static_cast<size_t>(item)].data) : 0};
  if (w.parent) Send(w.parent, WM_DRAWITEM, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&d));
}

void PaintField(Window& w, HDC dc) {
  ComboState& s = StateOf(w);
  RECT r{};
  GetClientRect(w.hwnd, &r);
  RECT frame = r;
  DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  const int arrow = GetSystemMetrics(SM_CXVSCROLL);
  RECT button{frame.right - arrow, frame.top, frame.right, frame.bottom};
  DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (s.list ? DFCS_PUSHED : 0) | (w.Enabled() ? 0 : DFCS_INACTIVE));
  if (s.edit) return;
  RECT field{frame.left, frame.top, button.left, frame.bottom};
  HBRUSH b = ControlColor(w.hwnd, WM_CTLCOLOREDIT, dc);
  if (!IsHollow(b)) FillRect(dc, &field, b);
  if (!w.Enabled()) FillRect(dc, &field, GetSysColorBrush(COLOR_3DFACE));
  SelectObject(dc, FontOf(w.hwnd));
  SetBkMode(dc, TRANSPARENT);
  RECT text{field.left + 2, field.top + 1, field.right - 1, field.bottom - 1};
  if (OwnerDrawn(w)) {
    const bool lit = s.focused && !s.list;
    DrawByOwner(w, dc, s.selection, text, ODS_COMBOBOXEDIT | (lit ? ODS_SELECTED | ODS_FOCUS : 0u));
    return;
  }
  if (s.focused && !s.list) {
    FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    SetTextColor(dc, GetSysColor(w.Enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  }
  if (s.selection >= 0 && s.selection < static_cast<int>(s.items.size())) {
    RECT t = text;
    t.left += 1;
    DrawTextA(dc, s.items[static_cast<size_t>(s.selection)].text.c_str(), -1, &t,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (s.focused && !s.list) DrawFocusRect(dc, &text);
}

}  // namespace

// The rows of a combo's list for the test driver: the screen rectangle of `row`, if it is shown.
bool ComboListRowRect(HWND combo, int row, RECT* out) {
  Window* w = FindLive(combo);
  if (!w || ClassNameLower(*w) != "combobox") return false;
  ComboState& s = StateOf(*w);
  if (!s.list) return false;
  EnsureVisible(s, row);
  Invalidate(*FindLive(s.list), nullptr, true, false);
  RECT r{};
  GetWindowRect(s.list, &r);
  const int y = r.top + 1 + (row - s.top) * s.item_height;
  *out = RECT{r.left + 1, y, r.right - 1, y + s.item_height};
  return true;
}

HWND ComboListOf(HWND combo) {
  Window* w = FindLive(combo);
  return (w && ClassNameLower(*w) == "combobox") ? StateOf(*w).list : nullptr;
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindLive(hwnd);
  if (!w) return DefWindowProcA(hwnd, msg, wp, lp);
  ComboState& s = StateOf(*w);
  switch (msg) {
    case WM_CREATE: {
      const int requested = w->rect.bottom - w->rect.top;
      const int field = FieldHeight(hwnd);
      s.drop_height = std::max(0, requested - field);
      s.item_height = std::max(16, field - 6);
      if (!DropList(*w) && (w->style & 3) != 0) {
        RECT c{};
        GetClientRect(hwnd, &c);
        s.edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 3, 3,
                                 std::max<LONG>(0, c.right - GetSystemMetrics(SM_CXVSCROLL) - 5), field - 6, hwnd,
                                 reinterpret_cast<HMENU>(static_cast<LONG_PTR>(kEditId)), nullptr, nullptr);
      }
      // The window itself is as tall as its field; the rest was the list's height.
      if ((w = FindLive(hwnd))) w->rect.bottom = w->rect.top + field;
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      const int field = FieldHeight(hwnd);
      if (!(pos->flags & SWP_NOSIZE)) {
        if (pos->cy > field) s.drop_height = pos->cy - field;
        pos->cy = field;
      }
      return 0;
    }
    case WM_SIZE:
      if (s.edit) {
        RECT c{};
        GetClientRect(hwnd, &c);
        MoveWindow(s.edit, 3, 3, std::max<LONG>(0, c.right - GetSystemMetrics(SM_CXVSCROLL) - 5), c.bottom - 6, TRUE);
      }
      return 0;
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wp);
      if (s.edit) Send(s.edit, WM_SETFONT, wp, lp);
      return 0;
    case WM_GETDLGCODE: return s.list ? DLGC_WANTALLKEYS : (DLGC_WANTARROWS | DLGC_WANTCHARS);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc && (w = FindLive(hwnd))) PaintField(*w, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const bool was_dropped = s.list != nullptr;
      SetFocus(s.edit ? s.edit : hwnd);
      if (!(w = FindLive(hwnd))) return 0;
      if (was_dropped) CloseList(hwnd, false);
      else {
        RECT c{};
        GetClientRect(hwnd, &c);
        const bool on_button = GET_X_LPARAM(lp) >= c.right - GetSystemMetrics(SM_CXVSCROLL) - 2;
        if (DropList(*w) || on_button) OpenList(hwnd);
      }
      return 0;
    }
    case WM_SETFOCUS:
      if (s.edit && reinterpret_cast<HWND>(wp) != s.edit) {
        SetFocus(s.edit);
        return 0;
      }
      if (!s.focused) {
        s.focused = true;
        Invalidate(*w, nullptr, true, false);
        NotifyParent(hwnd, CBN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS: {
      HWND to = reinterpret_cast<HWND>(wp);
      if (to && (to == s.edit || to == s.list)) return 0;
      if (s.list) CloseList(hwnd, false);
      if (!(w = FindLive(hwnd))) return 0;
      if (StateOf(*w).focused) {
        StateOf(*w).focused = false;
        Invalidate(*w, nullptr, true, false);
        NotifyParent(hwnd, CBN_KILLFOCUS);
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (s.list) {
        switch (wp) {
          case VK_RETURN:
          case VK_F4: CloseList(hwnd, true); return 0;
          case VK_ESCAPE: CloseList(hwnd, false); return 0;
          default:
            if (MoveInList(s, wp))
              if (Window* l = FindLive(s.list)) Invalidate(*l, nullptr, true, false);
            return 0;
        }
      }
      switch (wp) {
        case VK_UP:
        case VK_LEFT: UserSelect(hwnd, s.selection <= 0 ? 0 : s.selection - 1); return 0;
        case VK_DOWN:
        case VK_RIGHT: UserSelect(hwnd, s.selection + 1); return 0;
        case VK_HOME: UserSelect(hwnd, 0); return 0;
        case VK_END: UserSelect(hwnd, static_cast<int>(s.items.size()) - 1); return 0;
        case VK_PRIOR: UserSelect(hwnd, s.selection - std::max(1, VisibleRows(s) - 1)); return 0;
        case VK_NEXT: UserSelect(hwnd, s.selection + std::max(1, VisibleRows(s) - 1)); return 0;
        case VK_F4: OpenList(hwnd); return 0;
        default: return 0;
      }
    case WM_CHAR:
      if (DropList(*w) && wp >= 0x20) {
        // The next item starting with the letter, after the current row of the open list or the
        // selection of the closed one.
        const char text[2] = {static_cast<char>(wp), 0};
        const int found = Find(s, static_cast<WPARAM>(s.list ? s.hot : s.selection), text, false);
        if (found < 0) return 0;
        if (!s.list) {
          UserSelect(hwnd, found);
          return 0;
        }
        s.hot = found;
        EnsureVisible(s, found);
        if (Window* l = FindLive(s.list)) Invalidate(*l, nullptr, true, false);
      }
      return 0;
    case WM_MOUSEWHEEL:
      if (s.list) {
        ScrollTo(s, s.top + WheelRows(wp));
        if (Window* l = FindLive(s.list)) Invalidate(*l, nullptr, true, false);
      } else {
        UserSelect(hwnd, s.selection + (static_cast<short>(HIWORD(wp)) > 0 ? -1 : 1));
      }
      return 0;
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lp) == s.edit && s.edit) {
        const UINT code = HIWORD(wp);
        if (code == EN_CHANGE && !s.setting_edit) NotifyParent(hwnd, CBN_EDITCHANGE);
        else if (code == EN_UPDATE && !s.setting_edit)
          NotifyParent(hwnd, CBN_EDITUPDATE);
        else if (code == EN_SETFOCUS && !s.focused) {
          s.focused = true;
          NotifyParent(hwnd, CBN_SETFOCUS);
        } else if (code == EN_KILLFOCUS) {
          HWND to = GetFocus();
          if (to != hwnd && to != s.list && s.focused) {
            if (s.list) CloseList(hwnd, false);
            if ((w = FindLive(hwnd))) {
              StateOf(*w).focused = false;
              NotifyParent(hwnd, CBN_KILLFOCUS);
            }
          }
        }
      }
      return 0;
    case WM_SETTEXT:
      if (s.edit) return SetWindowTextA(s.edit, reinterpret_cast<const char*>(lp));
      {
        int found = Find(s, static_cast<WPARAM>(-1), reinterpret_cast<const char*>(lp), true);
        if (found < 0) return CB_ERR;
        s.selection = found;
        ShowSelection(*w);
        return TRUE;
      }
    case WM_GETTEXT:
      if (s.edit) return Send(s.edit, WM_GETTEXT, wp, lp);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_GETTEXTLENGTH:
      if (s.edit) return Send(s.edit, WM_GETTEXTLENGTH, 0, 0);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_ENABLE:
      if (s.edit) EnableWindow(s.edit, wp != 0);
      Invalidate(*w, nullptr, true, true);
      return 0;
    case WM_DESTROY:
      if (s.list) {
        HWND list = s.list;
        s.list = nullptr;
        DestroyWindow(list);
      }
      return 0;

    case CB_ADDSTRING: {
      const char* text = reinterpret_cast<const char*>(lp);
      int index = static_cast<int>(s.items.size());
      if (w->style & CBS_SORT) {
        // Case-insensitive, after the items that compare equal (stable).
        index = 0;
        while (index < static_cast<int>(s.items.size()) &&
               CompareNoCase(s.items[static_cast<size_t>(index)].text, text ? text : "") <= 0)
          ++index;
      }
      return Insert(*w, index, text);
    }
    case CB_INSERTSTRING: return Insert(*w, static_cast<int>(wp), reinterpret_cast<const char*>(lp));
    case CB_DELETESTRING: {
      const int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(s.items.size())) return CB_ERR;
      s.items.erase(s.items.begin() + i);
      if (s.selection == i) {
        s.selection = -1;
        ShowSelection(*w);
      } else if (s.selection > i)
        --s.selection;
      Invalidate(*w, nullptr, true, true);
      return static_cast<LRESULT>(s.items.size());
    }
    case CB_RESETCONTENT:
      s.items.clear();
      s.selection = -1;
      s.top = 0;
      ShowSelection(*w);
      return CB_OKAY;
    case CB_GETCOUNT: return static_cast<LRESULT>(s.items.size());
    case CB_GETCURSEL: return s.selection;
    case CB_SETCURSEL: {
      const int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(s.items.size())) {
        s.selection = -1;
        ShowSelection(*w);
        return CB_ERR;
      }
      s.selection = i;
      ShowSelection(*w);
      return i;
    }
    case CB_GETLBTEXT: {
      const int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(s.items.size()) || !lp) return CB_ERR;
      const std::string& t = s.items[static_cast<size_t>(i)].text;
      std::copy(t.begin(), t.end(), reinterpret_cast<char*>(lp));
      reinterpret_cast<char*>(lp)[t.size()] = 0;
      return static_cast<LRESULT>(t.size());
    }
    case CB_GETLBTEXTLEN: {
      const int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(s.items.size())) return CB_ERR;
      return static_cast<LRESULT>(s.items[static_cast<size_t>(i)].text.size());
    }
    case CB_GETITEMDATA: {
      const int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(s.items.size())) return CB_ERR;
      return s.items[static_cast<size_t>(i)].data;
    }
    case CB_SETITEMDATA: {
      const int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(s.items.size())) return CB_ERR;
      s.items[static_cast<size_t>(i)].data = lp;
      return CB_OKAY;
    }
    case CB_FINDSTRING: return Find(s, wp, reinterpret_cast<const char*>(lp), false);
    case CB_FINDSTRINGEXACT: return Find(s, wp, reinterpret_cast<const char*>(lp), true);
    case CB_SELECTSTRING: {
      int found = Find(s, wp, reinterpret_cast<const char*>(lp), false);
      if (found < 0) return CB_ERR;
      s.selection = found;
      ShowSelection(*w);
      return found;
    }
    case CB_SHOWDROPDOWN:
      if (wp) OpenList(hwnd);
      else
        CloseList(hwnd, false);
      return TRUE;
    case CB_GETDROPPEDSTATE: return s.list ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT:
      if (lp) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        r.bottom += VisibleRows(s) * s.item_height + 2;
        *reinterpret_cast<RECT*>(lp) = r;
      }
      return TRUE;
    case CB_GETITEMHEIGHT: return s.item_height;
    case CB_SETITEMHEIGHT:
      if (static_cast<int>(wp) == -1) return CB_OKAY;
      s.item_height = std::max(1, static_cast<int>(lp));
      return CB_OKAY;
    case CB_LIMITTEXT:
      s.limit = static_cast<size_t>(wp);
      if (s.edit) Send(s.edit, EM_LIMITTEXT, wp, 0);
      return TRUE;
    case CB_GETEDITSEL: return s.edit ? Send(s.edit, EM_GETSEL, wp, lp) : CB_ERR;
    case CB_SETEDITSEL: return s.edit ? (Send(s.edit, EM_SETSEL, LOWORD(lp), static_cast<short>(HIWORD(lp))), TRUE) : CB_ERR;
    case CB_GETTOPINDEX: return s.top;
    case CB_SETTOPINDEX:
      if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= static_cast<int>(s.items.size())) return CB_ERR;
      s.top = static_cast<int>(wp);
      return CB_OKAY;
    case CB_SETEXTENDEDUI:
    case CB_GETEXTENDEDUI:
    case CB_SETDROPPEDWIDTH:
    case CB_GETDROPPEDWIDTH: return 0;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

namespace {

void PaintScrollBar(HDC dc, const ComboState& s, const RECT& client) {
  const ScrollBar b = BarOf(s, client);
  RECT track{b.bar.left, b.up.bottom, b.bar.right, b.down.top};
  FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
  RECT up = b.up, down = b.down, thumb = b.thumb;
  DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP);
  DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN);
  if (thumb.bottom > thumb.top) DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

void PaintList(HWND hwnd, HWND combo, const ComboState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r{};
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  SelectObject(dc, FontOf(combo));
  SetBkMode(dc, TRANSPARENT);
  const int rows = VisibleRows(s);
  const bool scroll = HasScrollBar(s);
  const int text_right = scroll ? r.right - GetSystemMetrics(SM_CXVSCROLL) : r.right;
  for (int i = 0; i < rows && s.top + i < static_cast<int>(s.items.size()); ++i) {
    const int row = s.top + i;
    RECT line{0, i * s.item_height, text_right, (i + 1) * s.item_height};
    if (Window* cw = FindLive(combo); cw && OwnerDrawn(*cw)) {
      DrawByOwner(*cw, dc, row, line, row == s.hot ? ODS_SELECTED : 0u);
      continue;
    }
    if (row == s.hot) {
      FillRect(dc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    }
    RECT text = line;
    text.left += 2;
    text.right -= 1;
    DrawTextA(dc, s.items[static_cast<size_t>(row)].text.c_str(), -1, &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (scroll) PaintScrollBar(dc, s, r);
  EndPaint(hwnd, &ps);
}

// A press in the scroll bar: the arrows scroll a row, the track beside the thumb a page, the thumb is
// dragged.
void PressScrollBar(ComboState& s, const ScrollBar& b, int y) {
  const int page = std::max(1, VisibleRows(s) - 1);
  s.press = ComboState::Press::kBar;
  if (y < b.up.bottom) ScrollTo(s, s.top - 1);
  else if (y >= b.down.top)
    ScrollTo(s, s.top + 1);
  else if (y < b.thumb.top)
    ScrollTo(s, s.top - page);
  else if (y >= b.thumb.bottom)
    ScrollTo(s, s.top + page);
  else {
    s.press = ComboState::Press::kThumb;
    s.grab = y - b.thumb.top;
  }
}

}  // namespace

LRESULT CALLBACK ComboListProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindLive(hwnd);
  if (!w) return DefWindowProcA(hwnd, msg, wp, lp);
  HWND combo = reinterpret_cast<HWND>(w->user_data);
  Window* cw = FindLive(combo);
  if (!cw) return DefWindowProcA(hwnd, msg, wp, lp);
  ComboState& s = StateOf(*cw);
  RECT client{};
  GetClientRect(hwnd, &client);
  const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  const bool in_bar = HasScrollBar(s) && Inside(BarOf(s, client).bar, x, y);
  // The row under a point of the rows' part, or -1.
  auto row_at = [&]() {
    if (!Inside(client, x, y) || in_bar) return -1;
    const int row = s.top + y / s.item_height;
    return row < static_cast<int>(s.items.size()) ? row : -1;
  };
  auto repaint = [&] { Invalidate(*w, nullptr, true, false); };
  switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintList(hwnd, combo, s); return 0;
    case WM_MOUSEMOVE: {
      if (s.press == ComboState::Press::kThumb) {
        const int before = s.top;
        const ScrollBar b = BarOf(s, client);
        ScrollTo(s, TopForThumb(s, b, y - s.grab));
        if (s.top != before) repaint();
        return 0;
      }
      if (s.press == ComboState::Press::kBar) return 0;
      const int row = row_at();
      if (row >= 0 && row != s.hot) {
        s.hot = row;
        repaint();
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!Inside(client, x, y)) {
        // A press outside closes the list without a choice; on the combo's own field it stays closed.
        CloseList(combo, false);
      } else if (in_bar) {
        PressScrollBar(s, BarOf(s, client), y);
        repaint();
      } else {
        s.press = ComboState::Press::kRows;
      }
      return 0;
    case WM_LBUTTONUP: {
      const ComboState::Press press = s.press;
      s.press = ComboState::Press::kNone;
      if (press == ComboState::Press::kBar || press == ComboState::Press::kThumb) return 0;
      const int row = row_at();
      if (row >= 0) {
        s.hot = row;
        CloseList(combo, true);
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      ScrollTo(s, s.top + WheelRows(wp));
      repaint();
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lp) != hwnd && s.list == hwnd) CloseList(combo, false);
      return 0;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace zx::ui::detail
