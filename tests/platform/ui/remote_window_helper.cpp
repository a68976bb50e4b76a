// A second process for the cross-process tests: it opens a top-level window with the title given on
// the command line and a notification-area icon, writes "<root>/helper.ready" and runs its message loop
// on the real clock. Every message that reaches its window from outside is appended to
// "<root>/helper.log"; WM_CLOSE ends it with exit code 7.
#include <cstdio>
#include <fstream>
#include <string>

#include "win32/kernel.h"
#include "win32/machine.h"
#include "win32/user.h"

namespace {

void Log(const std::string& line) {
  std::ofstream out(zx::machine::Root() / "helper.log", std::ios::app);
  out << line << "\n";
}

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CLOSE:
      Log("close");
      DestroyWindow(h);
      return 0;
    case WM_DESTROY: PostQuitMessage(7); return 0;
    case WM_POWERBROADCAST: Log("power " + std::to_string(w)); return TRUE;
    case WM_USER + 9: Log("user " + std::to_string(w) + " " + std::to_string(l)); return 99;
    default: return DefWindowProcA(h, m, w, l);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "ZxRemoteHelper";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "ZxRemoteHelper", argv[1], WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
  if (!h) return 3;
  NOTIFYICONDATAA nid{};
  nid.cbSize = NOTIFYICONDATAA_V2_SIZE;
  nid.hWnd = h;
  nid.uID = 268;
  nid.uFlags = NIF_TIP | NIF_MESSAGE;
  nid.uCallbackMessage = WM_USER + 100;
  std::snprintf(nid.szTip, sizeof nid.szTip, "Helper\ttip");
  Shell_NotifyIconA(NIM_ADD, &nid);
  { std::ofstream(zx::machine::Root() / "helper.ready") << "ready\n"; }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}
