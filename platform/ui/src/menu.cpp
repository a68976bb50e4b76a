// Menus: menu objects, LoadMenuA from the compiled resources, TrackPopupMenu.
#include "desk.h"

namespace zx::ui::detail {
LRESULT CALLBACK MenuWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }
}  // namespace zx::ui::detail
