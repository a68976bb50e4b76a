// The window manager's own state: classes, windows, focus, activation, capture, the screen.
//
// The state is touched by one thread at a time: the threads that own windows run in lock-step with a
// test driver, or there is one user-interface thread. Window procedures are always called without any
// lock held.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/user.h"
#include "zx/gdi/surface.h"
#include "zx/present/presenter.h"

namespace zx::ui::detail {

// Private messages of the layer (in the registered-message range, which programs never hard-code).
inline constexpr UINT kMsgCrossSend = 0xC7F0;   // lParam: a SentRecord* of this process
inline constexpr UINT kMsgRemoteSend = 0xC7F1;  // lParam: the id of a pending send from another process

struct ClassInfo {
  std::string name;  // as registered
  UINT style = 0;
  WNDPROC proc = nullptr;
  int cls_extra = 0;
  int wnd_extra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON icon_small = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  bool builtin = false;
};

// Per-control state of the built-in classes.
struct ControlState {
  virtual ~ControlState() = default;
};

struct DialogState {
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  int def_id = 0;
  HFONT own_font = nullptr;
  SIZE base{6, 13};
  bool message_box = false;
  UINT box_flags = 0;
  std::string box_text;
};

struct Window {
  HWND hwnd = nullptr;
  DWORD thread = 0;
  std::shared_ptr<ClassInfo> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  std::string text;
  HWND parent = nullptr;  // children only
  HWND owner = nullptr;   // top-level windows only
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  RECT rect{};            // window rectangle: parent client coordinates, or screen for top-level windows
  std::vector<HWND> children;  // z-order, topmost first (a dialog's tab order)
  LONG_PTR user_data = 0;
  std::vector<unsigned char> extra;
  std::map<std::string, HANDLE> props;
  HFONT font = nullptr;
  HICON icon_big = nullptr;
  HICON icon_small = nullptr;
  bool iconic = false;
  bool destroying = false;
  bool created = false;   // WM_CREATE has returned
  // Painting: the update rectangle in client coordinates.
  bool has_update = false;
  bool erase = false;
  RECT update{};
  bool frame_dirty = false;
  std::unique_ptr<gdi::Surface> surface;  // top-level windows: the whole window's pixels
  std::unique_ptr<ControlState> control;
  std::unique_ptr<DialogState> dialog;
  HWND saved_focus = nullptr;  // the focus to give back when a top-level window is activated again
  HMENU menu = nullptr;
  HRGN region = nullptr;  // SetWindowRgn's shape in window coordinates, owned; NULL: the rectangle

  bool IsChild() const { return (style & WS_CHILD) != 0; }
  bool Visible() const { return (style & WS_VISIBLE) != 0; }
  bool Enabled() const { return (style & WS_DISABLED) == 0; }
};

struct Desk {
  std::unordered_map<std::uint64_t, std::unique_ptr<Window>> windows;
  std::vector<HWND> top_levels;  // z-order, front first
  std::map<std::string, std::shared_ptr<ClassInfo>> classes;  // by lower-case name
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  std::uint32_t next_serial = 0x10;
  gdi::Surface screen;
  bool screen_dirty = true;
  POINT cursor{640, 512};
};

Desk& TheDesk();
Window* Find(HWND hwnd);               // a live window of this process (destroying ones included)
Window* FindLive(HWND hwnd);           // a live window that is not being destroyed
HWND Root(HWND hwnd);                  // the top-level window of hwnd
bool IsRemote(HWND hwnd);              // a handle of another process of the machine
std::uint32_t ProcessOf(HWND hwnd);

// Geometry.
RECT ClientInWindow(const Window& w);  // the client area in window coordinates
// Whether a screen point lies within the window's shape (always, for a window without a region).
bool InShape(const Window& w, POINT screen_point);
POINT ClientOriginOnScreen(const Window& w);
POINT WindowOriginOnScreen(const Window& w);
POINT WindowOriginInRoot(const Window& w);  // where a window's top-left sits in its root's surface
RECT VisibleClientInRoot(const Window& w);  // client area clipped by the ancestors, root coordinates
bool ReallyVisible(const Window& w);        // it and its ancestors visible, the root not minimised

// Painting.
void Invalidate(Window& w, const RECT* client_rect, bool erase, bool children);
void InvalidateFrame(Window& w);
void InvalidateParentArea(Window& w);   // what w covered in its parent (after hiding or moving)
void MarkScreenDirty();
void EnsureSurface(Window& w);
void PaintFrame(Window& w);             // the non-client area (frame, caption)
bool FindPendingPaint(HWND filter, MSG* msg);
std::vector<HWND> ZOrder();  // top-level windows, front first (topmost ones ahead)
void PresentIfDirty();

// The desktop presenter (zx/ui/screen.h): what each top-level window painted since it was last
// presented (root window coordinates), the sync of windows and icons, and the presenter's own input.
void Damage(HWND root, const RECT& area);
void SyncDesktop(present::Presenter& presenter);
void ForgetDesktop();
void DesktopInput(const present::InputEvent& event);
present::Presenter* DesktopPresenter();
// Where a popup of `size` opens beside `anchor` (screen coordinates): `below` pixels under its bottom,
// or, when the work area ends first, `above` pixels over its top; kept inside the work area.
// The one placement rule of popups beneath both: at `at` when it fits `area` from top to bottom, else at
// `flipped_y` (the other side of what it opens beside); then moved the least that keeps it inside.
POINT PlaceInside(const RECT& area, POINT at, SIZE size, int flipped_y);
POINT PopupPlace(const RECT& anchor, SIZE size, int below, int above);

// Messages.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CallProc(Window& w, UINT msg, WPARAM wp, LPARAM lp);
void NotifyParent(HWND control, UINT code);  // WM_COMMAND(id, code) to the parent
// WM_NOTIFY to the parent with hdr's sender fields filled in; the parent's answer (0 without a parent).
LRESULT NotifyParent(HWND control, UINT code, NMHDR* hdr);

// Input.
void ProcessRawInputOnThisThread();
void RegisterInputSource();
void ForgetWindowInInput(HWND hwnd);
// The pointer's input is taken from `hwnd` and the windows inside it (hidden, disabled under a modal
// window, the capture gone elsewhere, or the pointer left its window on the screen): a window of them
// that tracks the mouse's leaving gets its WM_MOUSELEAVE now.
void MouseInputTaken(HWND hwnd);
// The pointer is the capturing window's now (a menu, a drop list): no window outside it stays under it.
void MouseCaptured(HWND hwnd);
void CancelCaptionDrag();

// Focus and activation.
void Activate(HWND hwnd, int how);  // WA_ACTIVE, WA_CLICKACTIVE
void FocusLeavingWindow(Window& w);  // w is hidden, disabled or destroyed

// Built-in classes.
void RegisterBuiltinClasses();
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK MenuWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DialogClassProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TooltipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboExProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK IpAddressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabControlProc(HWND, UINT, WPARAM, LPARAM);

// Drawing helpers of the controls.
// A control's WM_PAINT: BeginPaint, paint(window, dc) while the window lives, EndPaint.
template <typename Paint>
LRESULT PaintControl(HWND hwnd, Paint paint) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (Window* w = dc ? FindLive(hwnd) : nullptr) paint(*w, dc);
  EndPaint(hwnd, &ps);
  return 0;
}
int FontHeight(HWND hwnd);  // of the window's font (FontOf)
HFONT FontOf(HWND hwnd);        // the window's font, else the default GUI font
HFONT DefaultFont();
HBRUSH ControlColor(HWND control, UINT ctlcolor_msg, HDC dc);  // asks the parent
bool IsHollow(HBRUSH brush);
std::string ClassNameLower(const Window& w);
bool IsClass(HWND hwnd, const char* lower_name);

// Hooks.
bool RunCbtCreate(HWND hwnd, CREATESTRUCTA* cs);
void RunCbtDestroy(HWND hwnd);
bool RunMsgFilter(MSG* msg, int code);

// Modal loops: runs the thread's messages until `done` (checked after each message). `filter_code` is
// passed to the message-filter hooks, `dialog` (may be NULL) gets IsDialogMessage, `on_idle` runs once
// each time the queue runs empty. Returns false when WM_QUIT arrived (it is posted again).
bool RunModalLoop(const std::function<bool()>& done, int filter_code, HWND dialog,
                  const std::function<void()>& on_idle);

// Test driver hooks.
void RecordEvent(const std::string& kind, const std::string& detail);
bool DriverActiveOnThisThread();
bool DriverSendAcrossThreads(const std::function<bool()>& done);

// Cross-process.
void RecordTopLevelWindows();
void RecordTray();
BOOL PostRemote(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT SendRemote(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void HandleRemoteSend(WPARAM wp, LPARAM lp);
void EnsureInbox();

// Tray (the taskbar draws and hit-tests it).
struct TrayIcon {
  HWND hwnd = nullptr;
  UINT id = 0;
  UINT callback = 0;
  HICON icon = nullptr;
  std::string tip;
  bool hidden = false;
  std::uint64_t key = 0;  // the presenter's name for the icon, unique in the process
};
std::vector<TrayIcon>& TrayIcons();
RECT TaskbarRect();
RECT TrayIconRect(size_t index);
void DrawTaskbar(gdi::Surface& screen);
void TrayMouse(POINT screen_pt, UINT mouse_msg);                   // on the headless taskbar
void TrayIconMouse(std::uint64_t key, POINT screen_pt, UINT mouse_msg);  // on a presenter's icon
void TrayIconLeft();
inline constexpr const char* kTrayTipClass = "zx_traytip";
void RemoveTrayIconsOf(HWND hwnd);

// Combo boxes, for the test driver.
bool ComboListRowRect(HWND combo, int row, RECT* out);
HWND ComboListOf(HWND combo);

// List views, for the test driver: where a user presses a part of the vertical scroll bar (screen
// coordinates); false when the bar or that part is not there.
enum class ListBarSpot { kLineUp, kLineDown, kPageUp, kPageDown };
bool ListBarPoint(HWND list, ListBarSpot spot, POINT* out);

// Extended combo boxes and IP address controls, for the test driver: the combo box inside, the
// four fields as typed (empty when blank).
HWND ComboInsideComboEx(HWND comboex);
std::vector<std::string> IpAddressFields(HWND ip);

// Menus, for the test driver: the open popup menu window and its items.
struct MenuItemView {
  UINT id;
  std::string text;
  bool enabled;
  bool separator;
  RECT rect;  // screen
};
HWND OpenMenuWindow();
std::vector<MenuItemView> OpenMenuItems();

// Dialog base units from a template's font (fixed per face and size).
SIZE BaseUnits(const char* face, int points);

std::string Lower(std::string s);

}  // namespace zx::ui::detail

namespace gdi = zx::gdi;
namespace present = zx::present;
namespace rc = zx::rc;
