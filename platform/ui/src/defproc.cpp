// Default window processing, focus and activation, and small system queries.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "desk.h"
#include "zx/ui/screen.h"

namespace zx::ui::detail {

void StartCaptionDrag(HWND root, POINT screen_pt);

HFONT DefaultFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

HFONT FontOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return (w && w->font) ? w->font : DefaultFont();
}

bool IsHollow(HBRUSH brush) { return !brush || brush == static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH)); }

HBRUSH ControlColor(HWND control, UINT msg, HDC dc) {
  Window* w = FindLive(control);
  HWND target = w && w->parent ? w->parent : control;
  HBRUSH b = reinterpret_cast<HBRUSH>(Send(target, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  return b;
}

bool InTree(HWND root, HWND h) { return h && (h == root || ::IsChild(root, h)); }

void Activate(HWND hwnd, int how) {
  Desk& desk = TheDesk();
  Window* w = FindLive(hwnd);
  if (!w || w->IsChild()) return;
  if (desk.active == hwnd) return;
  HWND old = desk.active;
  desk.active = hwnd;
  if (Window* o = FindLive(old)) {
    if (InTree(old, desk.focus)) o->saved_focus = desk.focus;
    Send(old, WM_NCACTIVATE, FALSE, 0);
    InvalidateFrame(*o);
    Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  }
  w = FindLive(hwnd);
  if (!w || desk.active != hwnd) return;
  if (!IsClass(hwnd, "#32768") && !IsClass(hwnd, "combolbox")) {
    // Raising keeps owned windows above.
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  Send(hwnd, WM_NCACTIVATE, TRUE, 0);
  if ((w = FindLive(hwnd))) InvalidateFrame(*w);
  Send(hwnd, WM_ACTIVATE, MAKEWPARAM(how, w && w->iconic ? 1 : 0), reinterpret_cast<LPARAM>(old));
  w = FindLive(hwnd);
  if (w && desk.active == hwnd && !w->iconic && !InTree(hwnd, desk.focus)) SetFocus(hwnd);
  MarkScreenDirty();
}

void FocusLeavingWindow(Window& w) {
  Desk& desk = TheDesk();
  if (!InTree(w.hwnd, desk.focus)) return;
  HWND next = nullptr;
  if (w.IsChild())
    if (Window* p = FindLive(w.parent)) next = p->hwnd;
  HWND old = desk.focus;
  desk.focus = next;
  if (Window* o = FindLive(old)) {
    (void)o;
    Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
  }
  if (next && desk.focus == next) Send(next, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

namespace {

LRESULT HitTestDefault(Window& w, POINT pt) {
  RECT wr{};
  GetWindowRect(w.hwnd, &wr);
  if (pt.x < wr.left || pt.x >= wr.right || pt.y < wr.top || pt.y >= wr.bottom) return HTNOWHERE;
  POINT o = ClientOriginOnScreen(w);
  RECT c = ClientInWindow(w);
  RECT client{o.x, o.y, o.x + (c.right - c.left), o.y + (c.bottom - c.top)};
  if (pt.x >= client.left && pt.x < client.right && pt.y >= client.top && pt.y < client.bottom) return HTCLIENT;
  if ((w.style & WS_CAPTION) == WS_CAPTION && pt.y < client.top && pt.y >= client.top - 18 && pt.x >= client.left &&
      pt.x < client.right) {
    if ((w.style & WS_SYSMENU) && pt.x >= client.right - 18) return HTCLOSE;
    return HTCAPTION;
  }
  return HTBORDER;
}

}  // namespace

}  // namespace zx::ui::detail

using namespace zx::ui::detail;

#define SC_MINIMIZE 0xF020
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_NCHITTEST: return HitTestDefault(*w, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    case WM_NCLBUTTONDOWN:
      if (wp == HTCAPTION) StartCaptionDrag(Root(hwnd), TheDesk().cursor);
      return 0;
    case WM_NCLBUTTONUP:
      if (wp == HTCLOSE) Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSKEYDOWN:
      if (wp == VK_F4) PostMessageA(Root(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_CLOSE: Send(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_ERASEBKGND: {
      HBRUSH b = w->cls->background;
      if (!b) return 0;
      RECT r{};
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, b);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETTEXT: {
      w->text = lp ? reinterpret_cast<const char*>(lp) : "";
      InvalidateFrame(*w);
      MarkScreenDirty();
      if (!w->IsChild()) RecordTopLevelWindows();
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lp || wp == 0) return 0;
      size_t n = std::min(w->text.size(), static_cast<size_t>(wp) - 1);
      // Never cut a UTF-8 sequence.
      while (n > 0 && n < w->text.size() && (static_cast<unsigned char>(w->text[n]) & 0xC0) == 0x80) --n;
      std::memcpy(reinterpret_cast<char*>(lp), w->text.data(), n);
      reinterpret_cast<char*>(lp)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_HELP: return (w->IsChild() && w->parent) ? Send(w->parent, WM_HELP, wp, lp) : 0;
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wp);
      if (lp) Invalidate(*w, nullptr, true, false);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_SETICON: {
      HICON& slot = wp ? w->icon_big : w->icon_small;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: return reinterpret_cast<LRESULT>(wp ? w->icon_big : w->icon_small);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR: {
      HDC dc = reinterpret_cast<HDC>(wp);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_3DFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wp);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_MOUSEACTIVATE:
      if (w->IsChild() && w->parent) {
        LRESULT r = Send(w->parent, WM_MOUSEACTIVATE, wp, lp);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp) && !InTree(hwnd, TheDesk().focus)) SetFocus(hwnd);
      return 0;
    case WM_NCACTIVATE: return TRUE;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
      if (w->IsChild() && w->parent) return Send(w->parent, msg, wp, lp);
      return 0;
    case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(w->cls->icon);
    case WM_SETREDRAW: return 0;
    default: return 0;
  }
}

HWND WINAPI SetFocus(HWND hwnd) {
  Desk& desk = TheDesk();
  if (hwnd && !FindLive(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND old = desk.focus;
  if (hwnd == old) return old;
  if (hwnd) {
    HWND root = Root(hwnd);
    if (desk.active != root) {
      Window* r = FindLive(root);
      if (r && !r->iconic) Activate(root, WA_ACTIVE);
      old = desk.focus;
      if (hwnd == old) return old;
    }
  }
  desk.focus = hwnd;
  if (FindLive(old)) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && desk.focus == hwnd && FindLive(hwnd)) Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND WINAPI GetFocus() { return TheDesk().focus; }

HWND WINAPI SetActiveWindow(HWND hwnd) {
  HWND old = TheDesk().active;
  if (FindLive(hwnd)) Activate(Root(hwnd), WA_ACTIVE);
  return old;
}

HWND WINAPI GetActiveWindow() { return TheDesk().active; }

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
  Window* w = FindLive(Root(hwnd));
  if (!w) return FALSE;
  if (TheDesk().active != w->hwnd) Activate(w->hwnd, WA_ACTIVE);
  else
    SetWindowPos(w->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return TRUE;
}

HWND WINAPI GetForegroundWindow() { return TheDesk().active; }

HWND WINAPI SetCapture(HWND hwnd) {
  Desk& desk = TheDesk();
  HWND old = desk.capture;
  if (!FindLive(hwnd)) return old;
  desk.capture = hwnd;
  if (old && old != hwnd && FindLive(old)) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  MouseCaptured(hwnd);
  return old;
}

BOOL WINAPI ReleaseCapture() {
  Desk& desk = TheDesk();
  HWND old = desk.capture;
  desk.capture = nullptr;
  if (old && FindLive(old)) Send(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture() { return TheDesk().capture; }

// ----- system queries -----

int WINAPI GetSystemMetrics(int index) {
  const RECT work = zx::ui::screen::WorkArea();
  switch (index) {
    case SM_CXSCREEN: return zx::ui::screen::Width();
    case SM_CYSCREEN: return zx::ui::screen::Height();
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED: return work.right - work.left;
    case SM_CYFULLSCREEN:
    case SM_CYMAXIMIZED: return work.bottom - work.top;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 18;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CMOUSEBUTTONS: return 3;
    default: return 0;
  }
}

BOOL WINAPI SystemParametersInfoA(UINT action, UINT, PVOID param, UINT) {
  if (action != SPI_GETWORKAREA || !param) return FALSE;
  *static_cast<RECT*>(param) = zx::ui::screen::WorkArea();
  return TRUE;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR name) {
  return reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name) : 32512));
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  static HCURSOR current = nullptr;
  HCURSOR old = current;
  current = cursor;
  return old;
}

BOOL WINAPI MessageBeep(UINT type) {
  RecordEvent("beep", std::to_string(type));
  return TRUE;
}

BOOL WINAPI WinHelpA(HWND, LPCSTR help, UINT command, ULONG_PTR data) {
  RecordEvent("winhelp", std::string(help ? help : "") + "|" + std::to_string(command) + "|" + std::to_string(data));
  return TRUE;
}

// ----- characters (UTF-8: a byte of a multi-byte sequence counts as a letter) -----

BOOL WINAPI IsCharAlphaA(CHAR ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  return (std::isalpha(c) || c >= 0x80) ? TRUE : FALSE;
}
BOOL WINAPI IsCharAlphaNumericA(CHAR ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  return (std::isalnum(c) || c >= 0x80) ? TRUE : FALSE;
}
BOOL WINAPI IsCharUpperA(CHAR ch) { return (ch >= 'A' && ch <= 'Z') ? TRUE : FALSE; }
BOOL WINAPI IsCharLowerA(CHAR ch) { return (ch >= 'a' && ch <= 'z') ? TRUE : FALSE; }
LPSTR WINAPI CharUpperA(LPSTR s) {
  if (IS_INTRESOURCE(s)) {
    auto c = static_cast<char>(reinterpret_cast<ULONG_PTR>(s));
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<unsigned char>(c)));
  }
  for (char* p = s; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  return s;
}
LPSTR WINAPI CharLowerA(LPSTR s) {
  if (IS_INTRESOURCE(s)) {
    auto c = static_cast<char>(reinterpret_cast<ULONG_PTR>(s));
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<unsigned char>(c)));
  }
  for (char* p = s; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  return s;
}
LPSTR WINAPI CharNextA(LPCSTR s) {
  if (!s || !*s) return const_cast<LPSTR>(s);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s) + 1;
  while ((*p & 0xC0) == 0x80) ++p;
  return reinterpret_cast<LPSTR>(const_cast<unsigned char*>(p));
}
