// The class library's own state: which object owns which window, the temporary wrappers, and what
// the current thread is in the middle of (the message being handled, the window being created).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "afxwin.h"

namespace zx::afx {

// Process-wide maps from handles to objects. Window procedures run without the lock held.
class HandleMaps {
 public:
  static HandleMaps& Get();

  CWnd* Permanent(HWND hwnd);
  void Attach(HWND hwnd, CWnd* wnd);
  void Detach(HWND hwnd, const CWnd* wnd);
  // A temporary wrapper for a window that no object owns, made once per handle.
  CWnd* TemporaryWindow(HWND hwnd);
  // The window procedure an object replaced, kept past the object's detachment.
  void SetSuper(HWND hwnd, WNDPROC proc);
  WNDPROC Super(HWND hwnd);

 private:
  std::mutex mutex_;
  std::unordered_map<HWND, CWnd*> permanent_;
  std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary_;
  std::unordered_map<HWND, WNDPROC> supers_;
  std::size_t purge_at_ = 64;
};

struct ThreadState {
  const MSG* current = nullptr;        // the message AfxCallWndProc is handling
  HWND lockout = nullptr;              // UpdateData runs for this window: its notifications are ignored
  CWnd* creating = nullptr;            // the object the next created window is attached to
  HHOOK cbt_hook = nullptr;
  int cbt_depth = 0;
  HHOOK filter_hook = nullptr;
  int modal_depth = 0;                 // CDialog::DoModal loops running on this thread
};
ThreadState& Thread();

// Attaches `wnd` to the window being created and routes its messages through AfxWndProc.
void HookWindowCreate(CWnd* wnd);
void UnhookWindowCreate();
// Runs the class library's pre-translation in the modal loops of this thread.
void InstallMessageFilter();

CWnd* NewWrapperFor(HWND hwnd);

// The owner of a modal window: the parent given (as a top-level window); without one, the window the
// user works in, the main window's last active popup (the main window itself when there is none).
HWND ModalOwner(CWnd* parent);

// Set when the program's entry returns: objects destroyed after that leave the window manager alone.
extern bool g_process_ending;

const char* BuiltinText(UINT id);  // the library's own message texts (data exchange failures)
}  // namespace zx::afx
