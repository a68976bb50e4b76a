// Cross-process windows.
#include "desk.h"

namespace zx::ui::detail {
void RecordTopLevelWindows() {}
void RecordTray() {}
BOOL PostRemote(HWND, UINT, WPARAM, LPARAM) { SetLastError(ERROR_INVALID_WINDOW_HANDLE); return FALSE; }
LRESULT SendRemote(HWND, UINT, WPARAM, LPARAM) { SetLastError(ERROR_INVALID_WINDOW_HANDLE); return 0; }
void HandleRemoteSend(WPARAM, LPARAM) {}
void EnsureInbox() {}
}  // namespace zx::ui::detail

HWND WINAPI FindWindowA(LPCSTR cls, LPCSTR title) { return FindWindowExA(nullptr, nullptr, cls, title); }
