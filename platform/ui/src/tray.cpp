// The notification area and the taskbar.
#include "desk.h"

namespace zx::ui::detail {

std::vector<TrayIcon>& TrayIcons() {
  static std::vector<TrayIcon>* icons = new std::vector<TrayIcon>;
  return *icons;
}

RECT TaskbarRect() { return RECT{0, 0, 0, 0}; }
RECT TrayIconRect(size_t) { return RECT{0, 0, 0, 0}; }
void DrawTaskbar(gdi::Surface&) {}
void TrayMouse(POINT, UINT) {}
void RemoveTrayIconsOf(HWND) {}

}  // namespace zx::ui::detail
