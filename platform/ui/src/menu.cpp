// Menus: menu objects (from the compiled resources or built in code) and TrackPopupMenu, a nested loop
// over a popup window that keeps the thread's timers, posted messages and tray callbacks running.
#include <algorithm>
#include <cctype>
#include <map>

#include "desk.h"
#include "win32/errors.h"

namespace zx::ui::detail {

namespace {

// Keeps menus as entries in a process-wide table keyed by handle values this code hands out, and
// edits them through the Win32-style menu calls below; lookups by command search submenus depth
// first. TrackPopupMenu measures the rows and places a topmost popup that never takes activation.
// It points g_tracking at a Tracking record on its own stack and runs its own message loop until
// the window procedure or EndMenu sets done. While that loop runs, keystrokes go to the popup
// whatever has the focus, and other messages are dispatched as usual; a second call fails while
// g_tracking is set.
constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 8;

struct MenuEntry {
  UINT flags = 0;
  // For a command item, the number reported when it is chosen; popup entries keep 0 and hold their
  // submenu in sub.
  UINT_PTR id = 0;
  std::string text;
  HMENU sub = nullptr;
};

struct MenuData {
  bool popup = false;
  std::vector<MenuEntry> items;
  // Set by SetMenuDefaultItem; -1 means none.
  UINT default_item = static_cast<UINT>(-1);
};

std::map<std::uintptr_t, MenuData>& Menus() {
  static auto* menus = new std::map<std::uintptr_t, MenuData>;
  return *menus;
}
// Handle values are spaced 4 apart from here and the counter only grows, so a destroyed menu's
// handle is not handed out again to a newer menu.
std::uintptr_t g_next_menu = 0x5000;

MenuData* Get(HMENU m) {
  auto it = Menus().find(reinterpret_cast<std::uintptr_t>(m));
  return it == Menus().end() ? nullptr : &it->second;
}

HMENU NewMenu(bool popup) {
  HMENU h = reinterpret_cast<HMENU>(g_next_menu);
  g_next_menu += 4;
  Menus()[reinterpret_cast<std::uintptr_t>(h)] = MenuData{popup, {}, static_cast<UINT>(-1)};
  return h;
}

// The item a position or command names: the menu holding it and its index (searching submenus for
// commands).
bool Locate(HMENU m, UINT pos, UINT flags, HMENU* out_menu, size_t* out_index) {
  // Returns false for an unknown handle, a position past the end, or a command found nowhere; the
  // outputs are written only on success.
  MenuData* d = Get(m);
  if (!d) return false;
  // By position, only the given menu's own items count, never its submenus.
  if (flags & MF_BYPOSITION) {
    if (pos >= d->items.size()) return false;
    *out_menu = m;
    *out_index = pos;
    return true;
  }
  // By command, popup entries never match themselves, but their submenus are searched in item
  // order, so the first match in depth-first order wins: a command both at index 0 of a nested
  // submenu and later at top level is found in the submenu.
  for (size_t i = 0; i < d->items.size(); ++i) {
    if (!(d->items[i].flags & MF_POPUP) && d->items[i].id == pos) {
      *out_menu = m;
      *out_index = i;
      return true;
    }
    if (d->items[i].sub && Locate(d->items[i].sub, pos, flags, out_menu, out_index)) return true;
  }
  return false;
}

MenuEntry MakeEntry(UINT flags, UINT_PTR id, LPCSTR text) {
  MenuEntry e;
  // Only state and layout bits are kept; MF_BYPOSITION and other placement flags that callers pass
  // along are dropped here.
  e.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK);
  // For MF_POPUP the id argument carries the submenu handle, so such entries have id 0.
  if (flags & MF_POPUP) e.sub = reinterpret_cast<HMENU>(id);
  else
    e.id = id;
  // Separators and integer-resource values passed as text leave the label empty.
  if (!(flags & MF_SEPARATOR) && text && !IS_INTRESOURCE(text)) e.text = text;
  return e;
}

HMENU Build(std::span<const rc::MenuItem> items, bool popup) {
  HMENU m = NewMenu(popup);
  for (const rc::MenuItem& item : items) {
    MenuEntry e;
    e.flags = item.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_MENUBREAK);
    e.text = item.text ? item.text : "";
    // Children become popup menus in the table; only the outermost menu is created with popup
    // false.
    if (item.flags & rc::kMenuPopup) e.sub = Build(item.Children(), true);
    else
      e.id = item.id;
    Get(m)->items.push_back(std::move(e));
  }
  return m;
}

// ----- the popup window and its loop -----

struct Tracking {
  HMENU menu = nullptr;
  HWND window = nullptr;
  HWND owner = nullptr;
  UINT flags = 0;
  // Highlighted row index, or -1 for none.
  int hot = -1;
  // Command of the chosen item; it stays 0 when the menu closes without a choice.
  UINT chosen = 0;
  bool done = false;
  bool armed = false;  // a button-up chooses only after the pointer moved in the menu or a button went down
  std::vector<RECT> rows;  // client coordinates, one per item
};
// Points at the Tracking on TrackPopupMenu's stack while a menu is open, and is reset before that
// function returns.
Tracking* g_tracking = nullptr;

// Popup entries can be highlighted but never chosen.
bool Selectable(const MenuEntry& e) { return !(e.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_POPUP)); }

// Text from the tab on is neither drawn nor measured, so "Open\tCtrl+O" gives "Open".
std::string Label(const std::string& text) {
  size_t tab = text.find('\t');
  return tab == std::string::npos ? text : text.substr(0, tab);
}

// Rows do not overlap, since each starts where the previous one ended, so a point matches at most
// one row; points off every row, including the border, give -1.
int RowAt(const Tracking& t, POINT client) {
  for (size_t i = 0; i < t.rows.size(); ++i) {
    const RECT& r = t.rows[i];
    if (client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

void Choose(Tracking& t, int row) {
  MenuData* d = Get(t.menu);
  // Out-of-range rows, including -1 from a click off every row, and entries that cannot be chosen
  // leave the menu open.
  if (!d || row < 0 || row >= static_cast<int>(d->items.size())) return;
  const MenuEntry& e = d->items[static_cast<size_t>(row)];
  if (!Selectable(e)) return;
  t.chosen = static_cast<UINT>(e.id);
  t.done = true;
}

// Keyboard moves skip what cannot be chosen. From no highlight, Down takes the first item and Up the last.
bool Reachable(const MenuEntry& e) { return !(e.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

void Move(Tracking& t, int step) {
  MenuData* d = Get(t.menu);
  if (!d || d->items.empty()) return;
  const int n = static_cast<int>(d->items.size());
  // Starting one step before the first item, or one after the last, lets the loop below land on
  // item 0 for Down and item n - 1 for Up.
  int row = t.hot < 0 ? (step > 0 ? -1 : n) : t.hot;
  // At most n tries, so a menu with nothing reachable keeps its old highlight.
  for (int k = 0; k < n; ++k) {
    // Adding n before the second modulo keeps negative values in range: with n = 5, going up from
    // row 0 gives ((0 - 1) % 5 + 5) % 5 = 4.
    row = ((row + step) % n + n) % n;
    if (Reachable(d->items[static_cast<size_t>(row)])) {
      t.hot = row;
      break;
    }
  }
  if (Window* w = FindLive(t.window)) Invalidate(*w, nullptr, true, false);
}

// Where a popup of w x h goes: flipped to the other side of the point where it would run off the work
// area, then kept inside it (a popup larger than the area keeps its top left corner in view).
POINT PlacePopup(int x, int y, int w, int h) {
  // Example: in a work area 1024 wide, a 100-wide popup at x = 1000 moves to 900 because 900 still
  // clears the left edge; vertically it flips whenever the bottom would overflow.
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  if (x + w > work.right && x - w >= work.left) x -= w;
  if (y + h > work.bottom) y -= h;
  // The left or top bound is applied last, so it wins when the popup is wider or taller than the
  // area.
  x = std::max<int>(work.left, std::min<int>(x, work.right - w));
  y = std::max<int>(work.top, std::min<int>(y, work.bottom - h));
  return POINT{x, y};
}

}  // namespace

// Null when no menu is open or its window is gone.
HWND OpenMenuWindow() { return (g_tracking && FindLive(g_tracking->window)) ? g_tracking->window : nullptr; }

std::vector<MenuItemView> OpenMenuItems() {
  std::vector<MenuItemView> out;
  if (!OpenMenuWindow()) return out;
  MenuData* d = Get(g_tracking->menu);
  if (!d) return out;
  POINT o{0, 0};
  ClientToScreen(g_tracking->window, &o);
  for (size_t i = 0; i < d->items.size(); ++i) {
    const MenuEntry& e = d->items[i];
    // The client origin's screen position turns row rectangles into screen ones; rows and items
    // line up one to one as measured when tracking began.
    RECT r = gdi::Offset(g_tracking->rows[i], o.x, o.y);
    out.push_back(MenuItemView{static_cast<UINT>(e.id), e.text, Selectable(e), (e.flags & MF_SEPARATOR) != 0, r});
  }
  return out;
}

LRESULT CALLBACK MenuWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Tracking* t = g_tracking;
  // Windows other than the tracked one, and messages that arrive before TrackPopupMenu stores the
  // new handle in t->window, get default handling.
  if (!t || t->window != hwnd) return DefWindowProcA(hwnd, msg, wp, lp);
  MenuData* d = Get(t->menu);
  switch (msg) {
    // Clicks must not activate the popup, so the owner stays the active window.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // Painting fills the whole client area itself, so erasing is skipped.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r{};
      GetClientRect(hwnd, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
      SelectObject(dc, DefaultFont());
      SetBkMode(dc, TRANSPARENT);
      // d is null if the menu was destroyed while open; then only the background is drawn.
      for (size_t i = 0; d && i < d->items.size(); ++i) {
        const MenuEntry& e = d->items[i];
        RECT row = t->rows[i];
        if (e.flags & MF_SEPARATOR) {
          // A band 2 px high centred on the row, drawn with an etched top edge.
          RECT line{row.left + 2, (row.top + row.bottom) / 2 - 1, row.right - 2, (row.top + row.bottom) / 2 + 1};
          DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
          continue;
        }
        const bool hot = static_cast<int>(i) == t->hot;
        if (hot) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(!Selectable(e) ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        // Text starts 18 px in, leaving the column from 4 to 12 px for the check mark, drawn below
        // as a filled square.
        RECT text{row.left + 18, row.top, row.right - 8, row.bottom};
        DrawTextA(dc, Label(e.text).c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (e.flags & MF_CHECKED) {
          RECT mark{row.left + 4, row.top + 6, row.left + 12, row.bottom - 6};
          FillRect(dc, &mark, GetSysColorBrush(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE: {
      // With capture, positions outside the window arrive here too and give -1, clearing the
      // highlight.
      const int row = RowAt(*t, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      if (row >= 0) t->armed = true;
      if (row != t->hot) {
        t->hot = row;
        if (Window* w = FindLive(hwnd)) Invalidate(*w, nullptr, true, false);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      RECT r{};
      GetClientRect(hwnd, &r);
      const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // Capture delivers presses from anywhere, in client coordinates, so negative or too-large
      // points mean the press was outside the popup.
      if (p.x < 0 || p.y < 0 || p.x >= r.right || p.y >= r.bottom) {
        t->done = true;  // a press outside dismisses the menu
        return 0;
      }
      t->armed = true;
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      // Right-button releases choose only with TPM_RIGHTBUTTON; otherwise they are ignored rather
      // than treated as dismissal.
      if (msg == WM_RBUTTONUP && !(t->flags & TPM_RIGHTBUTTON)) return 0;
      if (!t->armed) return 0;
      Choose(*t, RowAt(*t, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}));
      return 0;
    }
    case WM_KEYDOWN:
      switch (wp) {
        case VK_UP: Move(*t, -1); break;
        case VK_DOWN: Move(*t, 1); break;
        case VK_RETURN:
          // Enter with no highlight does nothing.
          if (t->hot >= 0) Choose(*t, t->hot);
          break;
        case VK_ESCAPE:
        case VK_LEFT:
        // Left, Escape and Alt close with nothing chosen; Alt arrives here because the loop turns
        // WM_SYSKEYDOWN into WM_KEYDOWN.
        case VK_MENU: t->done = true; break;
        default: break;
      }
      return 0;
    case WM_CHAR: {
      if (!d) return 0;
      // Only the character after the first '&' of each label counts, compared case-insensitively;
      // the first matching item goes to Choose, which ignores it if it cannot be chosen, and the
      // search stops there either way.
      const char want = static_cast<char>(std::tolower(static_cast<int>(wp)));
      for (size_t i = 0; i < d->items.size(); ++i) {
        const std::string& s = d->items[i].text;
        size_t amp = s.find('&');
        if (amp != std::string::npos && amp + 1 < s.size() && std::tolower(static_cast<unsigned char>(s[amp + 1])) == want) {
          Choose(*t, static_cast<int>(i));
          break;
        }
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // lp is the window gaining capture; losing capture to any other window closes the menu.
      if (reinterpret_cast<HWND>(lp) != hwnd) t->done = true;
      return 0;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace zx::ui::detail

using namespace zx::ui::detail;

HMENU WINAPI CreateMenu() { return NewMenu(false); }
HMENU WINAPI CreatePopupMenu() { return NewMenu(true); }

BOOL WINAPI DestroyMenu(HMENU m) {
  MenuData* d = Get(m);
  if (!d) {
    SetLastError(1401);  // ERROR_INVALID_MENU_HANDLE
    return FALSE;
  }
  // Submenu handles are copied out before the erase, which invalidates d, and are then destroyed
  // recursively, so the whole tree goes at once.
  std::vector<HMENU> subs;
  for (const MenuEntry& e : d->items)
    if (e.sub) subs.push_back(e.sub);
  Menus().erase(reinterpret_cast<std::uintptr_t>(m));
  for (HMENU s : subs) DestroyMenu(s);
  return TRUE;
}

BOOL WINAPI IsMenu(HMENU m) { return Get(m) ? TRUE : FALSE; }

HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name) {
  const rc::Module* module = rc::FromInstance(instance);
  // The user's language selects the template; a missing module and a missing template fail with
  // the same error.
  const rc::MenuTemplate* t = module ? rc::FindMenu(*module, rc::NameFrom(name), rc::UserLanguage()) : nullptr;
  if (!t) {
    SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
    return nullptr;
  }
  return Build(t->Items(), false);
}

BOOL WINAPI AppendMenuA(HMENU m, UINT flags, UINT_PTR id, LPCSTR text) {
  MenuData* d = Get(m);
  if (!d) return FALSE;
  d->items.push_back(MakeEntry(flags, id, text));
  return TRUE;
}

BOOL WINAPI InsertMenuA(HMENU m, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
  MenuData* d = Get(m);
  if (!d) return FALSE;
  // Appending is the fallback: a position past the end, or a command found nowhere, inserts at the
  // end.
  size_t index = d->items.size();
  if (flags & MF_BYPOSITION) {
    if (pos < d->items.size()) index = pos;
  } else {
    HMENU holder = nullptr;
    // A command found inside a submenu is handed to that submenu by position, inserting before the
    // found item; if it is found in m itself, index already names that item.
    if (Locate(m, pos, flags, &holder, &index) && holder != m) return InsertMenuA(holder, static_cast<UINT>(index), flags | MF_BYPOSITION, id, text);
  }
  d->items.insert(d->items.begin() + static_cast<std::ptrdiff_t>(std::min(index, d->items.size())), MakeEntry(flags, id, text));
  return TRUE;
}

BOOL WINAPI ModifyMenuA(HMENU m, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
  HMENU holder = nullptr;
  size_t index = 0;
  if (!Locate(m, pos, flags, &holder, &index)) return FALSE;
  // The whole entry is replaced, so checked and grayed state survive only if passed again in
  // flags.
  Get(holder)->items[index] = MakeEntry(flags, id, text);
  return TRUE;
}

BOOL WINAPI RemoveMenu(HMENU m, UINT pos, UINT flags) {
  HMENU holder = nullptr;
  size_t index = 0;
  if (!Locate(m, pos, flags, &holder, &index)) return FALSE;
  auto& items = Get(holder)->items;
  // The submenu of a removed popup entry stays in the table; DeleteMenu destroys it as well.
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
  return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU m, UINT pos, UINT flags) {
  HMENU holder = nullptr;
  size_t index = 0;
  if (!Locate(m, pos, flags, &holder, &index)) return FALSE;
  // The submenu handle is read first, since the removal erases the entry.
  HMENU sub = Get(holder)->items[index].sub;
  RemoveMenu(holder, static_cast<UINT>(index), MF_BYPOSITION);
  if (sub) DestroyMenu(sub);
  return TRUE;
}

HMENU WINAPI GetSubMenu(HMENU m, int pos) {
  MenuData* d = Get(m);
  if (!d || pos < 0 || pos >= static_cast<int>(d->items.size())) return nullptr;
  // Null for command entries, which have no submenu.
  return d->items[static_cast<size_t>(pos)].sub;
}

int WINAPI GetMenuItemCount(HMENU m) {
  MenuData* d = Get(m);
  return d ? static_cast<int>(d->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU m, int pos) {
  MenuData* d = Get(m);
  if (!d || pos < 0 || pos >= static_cast<int>(d->items.size())) return static_cast<UINT>(-1);
  const MenuEntry& e = d->items[static_cast<size_t>(pos)];
  // Popup entries report -1, as do bad handles and positions.
  return e.sub ? static_cast<UINT>(-1) : static_cast<UINT>(e.id);
}

UINT WINAPI GetMenuState(HMENU m, UINT id, UINT flags) {
  HMENU holder = nullptr;
  size_t index = 0;
  if (!Locate(m, id, flags, &holder, &index)) return static_cast<UINT>(-1);
  // The flag bits as kept by MakeEntry or Build, or -1 when the item is not found.
  return Get(holder)->items[index].flags;
}

int WINAPI GetMenuStringA(HMENU m, UINT id, LPSTR out, int max, UINT flags) {
  HMENU holder = nullptr;
  size_t index = 0;
  if (!Locate(m, id, flags, &holder, &index)) return 0;
  const std::string& text = Get(holder)->items[index].text;
  // With no buffer, the text length without terminator is returned.
  if (!out || max <= 0) return static_cast<int>(text.size());
  // Copies at most max - 1 characters and terminates: "Open" with max 3 gives "Op" and returns 2.
  const int n = std::min<int>(static_cast<int>(text.size()), max - 1);
  std::copy(text.begin(), text.begin() + n, out);
  out[n] = 0;
  return n;
}

UINT WINAPI EnableMenuItem(HMENU m, UINT id, UINT enable) {
  HMENU holder = nullptr;
  size_t index = 0;
  // The same argument carries MF_BYPOSITION for the lookup and the new gray and disabled bits; the
  // old bits are returned.
  if (!Locate(m, id, enable, &holder, &index)) return static_cast<UINT>(-1);
  UINT& f = Get(holder)->items[index].flags;
  const UINT old = f & (MF_GRAYED | MF_DISABLED);
  f = (f & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

DWORD WINAPI CheckMenuItem(HMENU m, UINT id, UINT check) {
  HMENU holder = nullptr;
  size_t index = 0;
  // As in EnableMenuItem, check both locates the item and supplies the new MF_CHECKED bit.
  if (!Locate(m, id, check, &holder, &index)) return static_cast<DWORD>(-1);
  UINT& f = Get(holder)->items[index].flags;
  const DWORD old = f & MF_CHECKED;
  f = (f & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL WINAPI SetMenuDefaultItem(HMENU m, UINT item, UINT) {
  MenuData* d = Get(m);
  if (!d) return FALSE;
  d->default_item = item;
  return TRUE;
}

BOOL WINAPI TrackPopupMenuEx(HMENU m, UINT flags, int x, int y, HWND owner, LPVOID) {
  return TrackPopupMenu(m, flags, x, y, 0, owner, nullptr);
}

BOOL WINAPI TrackPopupMenu(HMENU m, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  MenuData* d = Get(m);
  // Only one menu is tracked at a time; d is checked first, so the error names the menu when its
  // handle is bad and the window otherwise.
  if (!d || !FindLive(owner) || g_tracking) {
    SetLastError(d ? ERROR_INVALID_WINDOW_HANDLE : 1401);
    return FALSE;
  }
  Send(owner, WM_ENTERMENULOOP, TRUE, 0);
  Send(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m), 0);
  // The owner's WM_INITMENUPOPUP handler may edit or destroy the menu, so it is looked up again
  // and measured only afterwards.
  d = Get(m);
  if (!d) return FALSE;

  // Size from the texts.
  HDC measure = GetDC(nullptr);
  HGDIOBJ old = SelectObject(measure, DefaultFont());
  int width = 60, height = 2;
  Tracking t;
  for (const MenuEntry& e : d->items) {
    const int h = (e.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
    SIZE s{};
    std::string label = Label(e.text);
    GetTextExtentPoint32A(measure, label.c_str(), static_cast<int>(label.size()), &s);
    // Width is at least 60, or the widest label plus 18 px for the check column and 24 px of
    // padding.
    width = std::max<int>(width, s.cx + 18 + 24);
    // Rows start one pixel inside the top border and stack: an item, a separator and an item get
    // tops 1, 21 and 29, and the window is 50 high.
    t.rows.push_back(RECT{1, height - 1, 0, height - 1 + h});
    height += h;
  }
  SelectObject(measure, old);
  ReleaseDC(nullptr, measure);
  // Right edges are set once the widest label is known.
  for (RECT& r : t.rows) r.right = width - 1;
  // Two pixels of border are added to the width; the height already includes them through its
  // starting value of 2.
  const int w = width + 2, h = height;
  if (flags & TPM_RIGHTALIGN) x -= w;
  else if (flags & TPM_CENTERALIGN)
    x -= w / 2;
  if (flags & TPM_BOTTOMALIGN) y -= h;
  else if (flags & TPM_VCENTERALIGN)
    y -= h / 2;
  // Alignment flags move the anchor first; PlacePopup then flips and clamps the result.
  const POINT at = PlacePopup(x, y, w, h);
  t.menu = m;
  t.owner = owner;
  t.flags = flags;
  g_tracking = &t;
  t.window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "#32768", "", WS_POPUP | WS_BORDER,
                             at.x, at.y, w, h, nullptr, nullptr, nullptr, nullptr);
  if (!t.window) {
    // Reset because t goes out of scope on return.
    g_tracking = nullptr;
    return FALSE;
  }
  ShowWindow(t.window, SW_SHOWNA);
  // Capture routes all mouse input to the popup, which is how presses outside it are seen and
  // close it.
  SetCapture(t.window);
  RecordEvent("menu", std::to_string(GetMenuItemCount(m)));

  // The loop: the menu takes the keyboard; everything else is dispatched as usual.
  zx::message::ScopedIdleHandler idle([&](unsigned count) {
    // On the idle call with count 0, the owner is told the menu loop is idle and given the popup
    // window.
    if (count == 0 && FindLive(owner)) Send(owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(t.window));
    return false;
  });
  MSG msg{};
  // The loop also ends when the owner or the popup window is destroyed.
  while (!t.done && FindLive(owner) && FindLive(t.window)) {
    BOOL r = GetMessageA(&msg, nullptr, 0, 0);
    if (r == 0) {
      // WM_QUIT is posted again so the caller's own loop still sees it after the menu closes.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (r == -1) break;
    // A message consumed by the message-filter hooks skips both the popup and dispatch.
    if (RunMsgFilter(&msg, MSGF_MENU)) continue;
    if (msg.message == WM_KEYDOWN || msg.message == WM_CHAR || msg.message == WM_SYSKEYDOWN) {
      Send(t.window, msg.message == WM_SYSKEYDOWN ? WM_KEYDOWN : msg.message, msg.wParam, msg.lParam);
      // Letter and digit keydowns are also translated, so the WM_CHAR for a mnemonic comes back
      // through this loop and reaches the popup.
      if (msg.message == WM_KEYDOWN && ((msg.wParam >= 'A' && msg.wParam <= 'Z') || (msg.wParam >= '0' && msg.wParam <= '9')))
        TranslateMessage(&msg);
      continue;
    }
    // Key releases are dropped, neither sent to the popup nor dispatched.
    if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // Cleared first, since t is destroyed when this function returns.
  g_tracking = nullptr;
  if (GetCapture() == t.window) TheDesk().capture = nullptr;
  if (FindLive(t.window)) DestroyWindow(t.window);
  if (FindLive(owner)) {
    Send(owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(m), 0);
    Send(owner, WM_EXITMENULOOP, TRUE, 0);
  }
  RecordEvent("menu-result", std::to_string(t.chosen));
  // With TPM_RETURNCMD the command id is the return value, 0 for no choice, and no WM_COMMAND is
  // posted.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(t.chosen);
  // Posted, so the owner handles the command after this function has returned.
  if (t.chosen && !(flags & TPM_NONOTIFY) && FindLive(owner)) PostMessageA(owner, WM_COMMAND, t.chosen, 0);
  return t.chosen ? TRUE : FALSE;
}

BOOL WINAPI EndMenu() {
  if (!g_tracking) return FALSE;
  g_tracking->done = true;
  // The thread-wide post wakes GetMessageA in the menu loop, so it sees done and exits.
  PostMessageA(nullptr, WM_NULL, 0, 0);
  return TRUE;
}
