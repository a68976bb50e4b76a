// The notification area: Shell_NotifyIconA's icons, drawn at the right of the taskbar on the headless
// screen or shown by the desktop presenter, with the callback messages a user's clicks make and the tip
// that shows while the pointer rests on an icon; recorded in the machine root.
#include <algorithm>
#include <cstring>

#include "desk.h"
#include "zx/ui/screen.h"

namespace zx::ui::detail {

namespace {

constexpr int kSlot = 22;
constexpr int kIcon = 16;

struct TrayClick {
  size_t icon = static_cast<size_t>(-1);
  UINT button = 0;
  std::uint64_t time = 0;
};
TrayClick g_last;

std::vector<size_t> Shown() {
  std::vector<size_t> out;
  auto& icons = TrayIcons();
  for (size_t i = 0; i < icons.size(); ++i)
    if (!icons[i].hidden) out.push_back(i);
  return out;
}

bool SameLook(const TrayIcon& a, const TrayIcon& b) {
  return a.callback == b.callback && a.icon == b.icon && a.tip == b.tip && a.hidden == b.hidden;
}

size_t TipLimit(DWORD size) { return size == NOTIFYICONDATAA_V1_SIZE ? 63 : 127; }

std::string CutTip(const char* tip, size_t limit) {
  size_t n = strnlen(tip, limit);
  std::string s(tip, n);
  while (!s.empty() && n == limit && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  if (!s.empty() && n == limit && (static_cast<unsigned char>(s.back()) & 0xC0) == 0xC0) s.pop_back();
  return s;
}

}  // namespace

std::vector<TrayIcon>& TrayIcons() {
  static std::vector<TrayIcon>* icons = new std::vector<TrayIcon>;
  return *icons;
}

RECT TaskbarRect() {
  const int w = zx::ui::screen::Width(), h = zx::ui::screen::Height();
  return RECT{0, h - zx::ui::screen::kTaskbarHeight, w, h};
}

// Icons sit from left to right in the order they were added, the area ends at the right edge.
RECT TrayIconRect(size_t index) {
  std::vector<size_t> shown = Shown();
  auto pos = std::find(shown.begin(), shown.end(), index);
  if (pos == shown.end()) return RECT{0, 0, 0, 0};
  const RECT bar = TaskbarRect();
  const int n = static_cast<int>(shown.size());
  const int left = bar.right - 6 - n * kSlot;
  const int x = left + static_cast<int>(pos - shown.begin()) * kSlot + (kSlot - kIcon) / 2;
  const int y = bar.top + (zx::ui::screen::kTaskbarHeight - kIcon) / 2;
  return RECT{x, y, x + kIcon, y + kIcon};
}

void DrawTaskbar(gdi::Surface& screen) {
  const RECT bar = TaskbarRect();
  HDC dc = gdi::CreateSurfaceDC(screen, POINT{0, 0}, bar);
  RECT r = bar;
  FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
  RECT top{bar.left, bar.top, bar.right, bar.top + 2};
  DrawEdge(dc, &top, BDR_RAISEDINNER, BF_TOP);
  std::vector<size_t> shown = Shown();
  const int n = static_cast<int>(shown.size());
  RECT area{bar.right - 8 - n * kSlot, bar.top + 4, bar.right - 2, bar.bottom - 3};
  DrawEdge(dc, &area, BDR_SUNKENOUTER, BF_RECT);
  for (size_t i : shown) {
    RECT ir = TrayIconRect(i);
    if (TrayIcons()[i].icon) DrawIconEx(dc, ir.left, ir.top, TrayIcons()[i].icon, kIcon, kIcon, 0, nullptr, DI_NORMAL);
  }
  DeleteDC(dc);
}

namespace {

// The tip: a small popup near the pointer, after the pointer rested on the icon for the hover time.
struct TipState {
  std::uint64_t icon = 0;  // the icon the pointer is over (0: none)
  UINT_PTR timer = 0;
  HWND window = nullptr;
};
TipState g_tip;
constexpr UINT kTipDelay = 500;

LRESULT CALLBACK TipProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r{};
    GetClientRect(hwnd, &r);
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
    FillRect(dc, &r, back);
    DeleteObject(back);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    char text[256];
    GetWindowTextA(hwnd, text, sizeof text);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    HGDIOBJ old = SelectObject(dc, DefaultFont());
    RECT t{r.left + 3, r.top + 2, r.right - 3, r.bottom - 2};
    DrawTextA(dc, text, -1, &t, DT_LEFT | DT_NOPREFIX);
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void HideTip() {
  if (g_tip.timer) KillTimer(nullptr, g_tip.timer);
  g_tip.timer = 0;
  if (g_tip.window && FindLive(g_tip.window)) ShowWindow(g_tip.window, SW_HIDE);
}

// Shows the icon's tip below the pointer (above it where the work area ends), kept inside the work area.
void ShowTip(const TrayIcon& icon) {
  if (icon.tip.empty()) return;
  if (!g_tip.window || !FindLive(g_tip.window)) {
    WNDCLASSA wc{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = TipProc;
    wc.lpszClassName = kTrayTipClass;
    RegisterClassA(&wc);
    g_tip.window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kTrayTipClass, "", WS_POPUP,
                                   0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!g_tip.window) return;
  }
  SetWindowTextA(g_tip.window, icon.tip.c_str());
  HDC dc = GetDC(g_tip.window);
  HGDIOBJ old = SelectObject(dc, DefaultFont());
  RECT size{0, 0, 0, 0};
  DrawTextA(dc, icon.tip.c_str(), -1, &size, DT_CALCRECT | DT_LEFT | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(g_tip.window, dc);
  const int width = size.right + 6, height = size.bottom + 4;
  const POINT at = TheDesk().cursor;
  const POINT place = PopupPlace(RECT{at.x, at.y, at.x, at.y}, SIZE{width, height}, 20, 4);
  SetWindowPos(g_tip.window, HWND_TOPMOST, place.x, place.y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(g_tip.window, nullptr, TRUE);
}

void CALLBACK TipTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (id != g_tip.timer) return;
  g_tip.timer = 0;
  for (const TrayIcon& t : TrayIcons())
    if (t.key == g_tip.icon && !t.hidden) ShowTip(t);
}

void Hover(const TrayIcon& icon) {
  if (g_tip.icon == icon.key && (g_tip.timer || (g_tip.window && IsWindowVisible(g_tip.window)))) return;
  HideTip();
  g_tip.icon = icon.key;
  g_tip.timer = SetTimer(nullptr, 0, kTipDelay, TipTimer);
}

// The owner hears of the mouse as the shell tells it: the callback message with the icon's id and the
// mouse message, a second press within the double-click time as the double click.
void IconMouse(size_t index, UINT msg) {
  const TrayIcon icon = TrayIcons()[index];
  if (msg == WM_MOUSEMOVE) {
    Hover(icon);
  } else {
    HideTip();
  }
  UINT out = msg;
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) {
    const std::uint64_t now = zx::clock::Now();
    if (g_last.icon == index && g_last.button == msg && now - g_last.time <= GetDoubleClickTime()) {
      out = msg + 2;
      g_last = TrayClick{};
    } else {
      g_last = TrayClick{index, msg, now};
    }
  }
  if (icon.callback && FindLive(icon.hwnd)) PostMessageA(icon.hwnd, icon.callback, icon.id, static_cast<LPARAM>(out));
}

}  // namespace

void TrayMouse(POINT pt, UINT msg) {
  for (size_t i : Shown()) {
    RECT r = TrayIconRect(i);
    if (pt.x < r.left - 3 || pt.x >= r.right + 3 || pt.y < r.top - 3 || pt.y >= r.bottom + 3) continue;
    IconMouse(i, msg);
    return;
  }
  TrayIconLeft();
}

void TrayIconMouse(std::uint64_t key, POINT, UINT msg) {
  auto& icons = TrayIcons();
  for (size_t i = 0; i < icons.size(); ++i)
    if (icons[i].key == key && !icons[i].hidden) return IconMouse(i, msg);
}

void TrayIconLeft() {
  g_tip.icon = 0;
  HideTip();
}

void RemoveTrayIconsOf(HWND hwnd) {
  auto& icons = TrayIcons();
  const size_t before = icons.size();
  std::erase_if(icons, [&](const TrayIcon& t) { return t.hwnd == hwnd; });
  if (icons.size() != before) {
    MarkScreenDirty();
    RecordTray();
  }
}

}  // namespace zx::ui::detail

using namespace zx::ui::detail;

BOOL WINAPI Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
  if (!data || !FindLive(data->hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto& icons = TrayIcons();
  auto it = std::find_if(icons.begin(), icons.end(),
                         [&](const TrayIcon& t) { return t.hwnd == data->hWnd && t.id == data->uID; });
  const size_t limit = TipLimit(data->cbSize);
  auto apply = [&](TrayIcon& t) {
    if (data->uFlags & NIF_MESSAGE) t.callback = data->uCallbackMessage;
    if (data->uFlags & NIF_ICON) t.icon = data->hIcon;
    if (data->uFlags & NIF_TIP) t.tip = CutTip(data->szTip, limit);
    if (data->uFlags & NIF_STATE) {
      if (data->dwStateMask & NIS_HIDDEN) t.hidden = (data->dwState & NIS_HIDDEN) != 0;
    }
  };
  switch (message) {
    case NIM_ADD: {
      if (it != icons.end()) return FALSE;
      static std::uint64_t next_key = 0;
      TrayIcon t;
      t.hwnd = data->hWnd;
      t.id = data->uID;
      t.key = ++next_key;
      apply(t);
      icons.push_back(t);
      break;
    }
    case NIM_MODIFY: {
      if (it == icons.end()) return FALSE;
      const TrayIcon before = *it;
      apply(*it);
      // A program that sets its icon on every poll mostly sets what is there: nothing to draw or record.
      if (SameLook(before, *it)) return TRUE;
      // A tip on show follows the icon's new text.
      if ((data->uFlags & NIF_TIP) && it->key == g_tip.icon && g_tip.window && IsWindowVisible(g_tip.window))
        ShowTip(*it);
      break;
    }
    case NIM_DELETE:
      if (it == icons.end()) return FALSE;
      if (it->key == g_tip.icon) TrayIconLeft();
      icons.erase(it);
      break;
    case NIM_SETFOCUS:
    case NIM_SETVERSION: return it != icons.end() ? TRUE : FALSE;
    default: return FALSE;
  }
  MarkScreenDirty();
  RecordTray();
  RecordEvent("tray", std::to_string(message) + "|" + std::to_string(data->uID));
  return TRUE;
}
