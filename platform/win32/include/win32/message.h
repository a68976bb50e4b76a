// Per-thread message queues, windowless and window timers, and the message loop's extension points.
//
// A thread gets its queue at its first call of a message function (PeekMessage(&m, NULL, 0, 0, PM_NOREMOVE)
// forces it); the queue goes when the thread ends. A loop (GetMessage/PeekMessage) takes, in this order:
//   1. posted messages, first in first out;
//   2. WM_QUIT, once PostQuitMessage was called and no posted message is left (whatever the filters);
//   3. WM_PAINT, when the window manager reports a window that needs painting;
//   4. WM_TIMER for the timer due first (earliest due time, ties in creation order). Timers are never
//      queued: a due timer makes one WM_TIMER whenever a loop asks, however late it is, and a removed
//      WM_TIMER re-arms the timer one period after the moment it fired. So timers only fire while some
//      loop (outermost or nested, e.g. a modal loop inside a timer callback) runs.
// DispatchMessage runs a timer's callback (windowless timers, or window timers with a callback) and hands
// every other message that names a window to the window manager.
//
// When GetMessage finds nothing ready it calls the thread's idle handler (while it asks for more), then
// the wait step: the wait hook of win32/clock.h when installed; otherwise a virtual clock jumps to the
// next timer due, and a real clock blocks until that timer is due, another thread posts, or a wake
// source (a file descriptor) becomes readable.
#pragma once

#include <functional>

#include "win32/types.h"

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;
typedef MSG* PMSG;

typedef void(CALLBACK* TIMERPROC)(HWND hwnd, UINT uMsg, UINT_PTR idEvent, DWORD dwTime);

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_SETTINGCHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_POWERBROADCAST 0x0218
#define WM_DEVICECHANGE 0x0219
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
#define WM_USER 0x0400
#define WM_APP 0x8000

// Power events carried by WM_POWERBROADCAST.
#define PBT_APMQUERYSUSPEND 0x0000
#define PBT_APMSUSPEND 0x0004
#define PBT_APMRESUMECRITICAL 0x0006
#define PBT_APMRESUMESUSPEND 0x0007
#define PBT_APMPOWERSTATUSCHANGE 0x000A
#define PBT_APMRESUMEAUTOMATIC 0x0012

// PeekMessage flags. The PM_QS_* selections are accepted and ignored.
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u

// Timer periods below this are raised to it when a timer re-arms (a 0 ms timer still fires at once the
// first time); it keeps a repeating short timer from starving the idle step.
#define USER_TIMER_MINIMUM 0x0000000Au
#define USER_TIMER_MAXIMUM 0x7FFFFFFFu

#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444L
#endif

DWORD WINAPI GetCurrentThreadId();

// hWnd NULL posts a thread message to the calling thread; a window handle goes to the queue of the window's
// thread (through the window manager), or to another process through the window manager.
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// FALSE with ERROR_INVALID_THREAD_ID when the thread has no queue.
BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int nExitCode);
// hWnd NULL: every message of the thread; (HWND)-1: thread messages only (hwnd NULL); a window: that
// window's messages (the window manager may widen it to its children). Both filter bounds 0: every message.
// Returns 0 for WM_QUIT, -1 for a window filter that names no window of the thread, else nonzero.
BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Blocks until a message is ready for the thread (the wait step of GetMessage, without the idle handler).
BOOL WINAPI WaitMessage();
// Asks the window manager (WM_KEYDOWN to WM_CHAR); FALSE without one.
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
// WM_TIMER whose lParam is the callback of a live timer of this thread with that window and id: calls
// the callback (a made-up lParam is never called). Other messages that name a window: the window manager.
// Thread messages (hwnd NULL): nothing, 0.
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);

// hWnd NULL: a windowless timer of the calling thread. nIDEvent naming one of its windowless timers
// restarts that timer, any other value makes a fresh id (never 0), which is returned.
// hWnd a window of the calling thread: timer nIDEvent of that window (same id restarts it), returns
// nIDEvent (1 for id 0). uElapse 0 fires at the next loop; later periods are at least USER_TIMER_MINIMUM.
// With lpTimerFunc the WM_TIMER runs the callback, without it goes to the window (or, windowless, stays
// a thread message for the loop to see).
UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// Stops a timer of the calling thread; safe from the timer's own callback. FALSE when there is none.
BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

inline BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return PostMessageA(hWnd, Msg, wParam, lParam);
}
inline BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return PostThreadMessageA(idThread, Msg, wParam, lParam);
}
inline BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  return GetMessageA(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax);
}
inline BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  return PeekMessageA(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg);
}
inline LRESULT DispatchMessage(const MSG* lpMsg) { return DispatchMessageA(lpMsg); }

namespace zx::message {

// What the user interface layer plugs into the queue. One per process; it is called on the thread that
// runs the loop (or posts), with no lock of the queue held.
class WindowManager {
 public:
  virtual ~WindowManager() = default;
  // The thread that owns `hwnd`, or 0 when it is no live window of this process. Decides where posted
  // messages and window timers go, and which windows SetTimer and a GetMessage filter accept.
  virtual DWORD WindowThread(HWND hwnd) = 0;
  // DispatchMessage of a message that names a window (timer callbacks aside): the window procedure's result.
  virtual LRESULT Dispatch(const MSG& msg) = 0;
  // PostMessage to a handle WindowThread does not know, e.g. a window of another process. Must set the
  // last error when it fails.
  virtual BOOL PostElsewhere(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // Whether a message for `hwnd` passes a GetMessage/PeekMessage window filter (a window of this
  // thread). Exact match by default.
  virtual bool PassesFilter(HWND hwnd, HWND filter) { return hwnd == filter; }
  // Step 3 of the order above: fills a WM_PAINT for a window of the calling thread that needs painting
  // and passes `filter` (NULL: any window). Painting, not retrieval, ends the need.
  virtual bool PendingPaint(HWND filter, MSG* msg);
  // TranslateMessage.
  virtual BOOL Translate(const MSG& msg);
  // The cursor position stamped into messages.
  virtual POINT CursorPos() { return POINT{0, 0}; }
};

// Installs the process's window manager (not owned; nullptr removes it); returns the previous one.
WindowManager* SetWindowManager(WindowManager* manager);
WindowManager* GetWindowManager();

// Stops every timer of a window (a window's timers die with it). Any thread.
void KillWindowTimers(HWND hwnd);

// The idle notification: while the calling thread's GetMessage finds its queue empty, the innermost
// handler is called with 0, 1, 2... for as long as it returns true and nothing arrives; returning false
// ends the idle phase until the next message is taken from the queue. A new handler starts a new phase.
// (The dialog manager sends WM_ENTERIDLE / WM_KICKIDLE from it.)
using IdleHandler = std::function<bool(unsigned idle_count)>;
class ScopedIdleHandler {
 public:
  explicit ScopedIdleHandler(IdleHandler handler);  // pushed on the calling thread's stack
  ~ScopedIdleHandler();                             // popped; must be destroyed on the same thread
  ScopedIdleHandler(const ScopedIdleHandler&) = delete;
  ScopedIdleHandler& operator=(const ScopedIdleHandler&) = delete;

 private:
  unsigned token_;
};

// A wake source of the calling thread: whenever its loop looks for messages (and while a real-clock wait
// blocks), a readable `fd` makes it call on_readable, which must consume what made it readable (e.g. read
// the inbox and post what came). The fd stays the caller's. Returns a token for RemoveWakeSource.
unsigned AddWakeSource(int fd, std::function<void()> on_readable);
void RemoveWakeSource(unsigned token);

// Whether the calling thread has a queue with a timer of that window and id, for tests and the layer.
bool HasTimer(HWND hwnd, UINT_PTR id);

// Gives the calling thread its queue now (without looking at it), e.g. when it creates its first window:
// messages posted to a window whose thread has no queue fail with ERROR_INVALID_THREAD_ID.
void EnsureThreadQueue();

}  // namespace zx::message
