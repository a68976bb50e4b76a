// The notification area: Shell_NotifyIconA's icons, drawn at the right of the taskbar on the virtual
// screen, with the callback messages a user's clicks make; recorded in the machine root.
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

void TrayMouse(POINT pt, UINT msg) {
  auto& icons = TrayIcons();
  for (size_t i : Shown()) {
    RECT r = TrayIconRect(i);
    if (pt.x < r.left - 3 || pt.x >= r.right + 3 || pt.y < r.top - 3 || pt.y >= r.bottom + 3) continue;
    const TrayIcon icon = icons[i];
    UINT out = msg;
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) {
      const std::uint64_t now = zx::clock::Now();
      if (g_last.icon == i && g_last.button == msg && now - g_last.time <= GetDoubleClickTime()) {
        out = msg + 2;
        g_last = TrayClick{};
      } else {
        g_last = TrayClick{i, msg, now};
      }
    }
    if (icon.callback && FindLive(icon.hwnd)) PostMessageA(icon.hwnd, icon.callback, icon.id, static_cast<LPARAM>(out));
    return;
  }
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
      TrayIcon t;
      t.hwnd = data->hWnd;
      t.id = data->uID;
      apply(t);
      icons.push_back(t);
      break;
    }
    case NIM_MODIFY:
      if (it == icons.end()) return FALSE;
      apply(*it);
      break;
    case NIM_DELETE:
      if (it == icons.end()) return FALSE;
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
