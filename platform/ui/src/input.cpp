// The input router: raw mouse and keyboard events become window messages. Mouse events are hit-tested
// from the topmost window down (WM_NCHITTEST, HTTRANSPARENT falls through to what is below), follow the
// capture, make double clicks on the machine clock, move a window dragged by HTCAPTION, and feed the
// mouse-leave and hover tracking; keys go to the focus window.
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "desk.h"
#include "win32/input_source.h"
#include "win32/system.h"
#include "zx/ui/screen.h"

namespace zx::ui::detail {

std::vector<HWND> ZOrder();

namespace {

struct RawQueue {
  std::mutex lock;
  std::deque<present::InputEvent> events;
  int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};
RawQueue& Raw() {
  static RawQueue* q = new RawQueue;
  return *q;
}

struct InputState {
  std::array<bool, 256> keys{};
  // Double clicks.
  HWND last_down = nullptr;
  UINT last_button = 0;
  std::uint64_t last_time = 0;
  POINT last_pt{};
  // Caption drag.
  HWND drag = nullptr;
  POINT grab{};
  // Tracking.
  HWND leave = nullptr;
  HWND hover = nullptr;
  DWORD hover_time = 400;
  POINT hover_anchor{};
  UINT_PTR hover_timer = 0;
  HWND last_target = nullptr;
};
InputState& State() {
  static InputState* s = new InputState;
  return *s;
}

struct Hit {
  HWND hwnd = nullptr;
  LRESULT code = HTNOWHERE;
};

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

Hit HitWindow(Window& w, POINT pt) {
  POINT o = ClientOriginOnScreen(w);
  RECT c = ClientInWindow(w);
  RECT client{o.x, o.y, o.x + (c.right - c.left), o.y + (c.bottom - c.top)};
  if (Contains(client, pt)) {
    std::vector<HWND> children = w.children;
    for (HWND ch : children) {
      Window* child = FindLive(ch);
      if (!child || !child->Visible() || !child->Enabled()) continue;
      RECT r{};
      GetWindowRect(ch, &r);
      if (!Contains(r, pt) || !InShape(*child, pt)) continue;
      Hit h = HitWindow(*child, pt);
      if (h.hwnd) return h;
    }
  }
  LRESULT code = Send(w.hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
  if (code == HTTRANSPARENT) return Hit{};
  return Hit{w.hwnd, code};
}

// `only`: the top-level window the display says the pointer is in (its stacking is the server's).
Hit HitTest(POINT pt, HWND only = nullptr) {
  for (HWND h : ZOrder()) {
    if (only && h != only) continue;
    Window* w = FindLive(h);
    if (!w || !w->Visible() || w->iconic) continue;
    RECT r{};
    GetWindowRect(h, &r);
    if (!Contains(r, pt) || !InShape(*w, pt)) continue;
    Hit hit = HitWindow(*w, pt);
    if (hit.hwnd) return hit;
  }
  return Hit{};
}

WPARAM KeyFlags() {
  const InputState& s = State();
  WPARAM f = 0;
  if (s.keys[VK_LBUTTON]) f |= MK_LBUTTON;
  if (s.keys[VK_RBUTTON]) f |= MK_RBUTTON;
  if (s.keys[VK_MBUTTON]) f |= MK_MBUTTON;
  if (s.keys[VK_SHIFT]) f |= MK_SHIFT;
  if (s.keys[VK_CONTROL]) f |= MK_CONTROL;
  return f;
}

void CALLBACK HoverTimer(HWND, UINT, UINT_PTR id, DWORD) {
  InputState& s = State();
  KillTimer(nullptr, id);
  if (id != s.hover_timer) return;
  s.hover_timer = 0;
  HWND h = s.hover;
  s.hover = nullptr;
  if (!FindLive(h)) return;
  POINT p = TheDesk().cursor;
  ScreenToClient(h, &p);
  PostMessageA(h, WM_MOUSEHOVER, KeyFlags(), MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

void StartHoverTimer() {
  InputState& s = State();
  if (s.hover_timer) KillTimer(nullptr, s.hover_timer);
  s.hover_timer = SetTimer(nullptr, 0, s.hover_time, HoverTimer);
  s.hover_anchor = TheDesk().cursor;
}

void EndLeaveTracking() {
  InputState& s = State();
  HWND h = s.leave;
  s.leave = nullptr;
  if (FindLive(h)) PostMessageA(h, WM_MOUSELEAVE, 0, 0);
  if (s.hover == h) {
    s.hover = nullptr;
    if (s.hover_timer) KillTimer(nullptr, s.hover_timer);
    s.hover_timer = 0;
  }
}

void TrackingAfterMove(HWND target) {
  InputState& s = State();
  if (s.leave && s.leave != target) EndLeaveTracking();
  if (s.hover && s.hover == target) {
    POINT p = TheDesk().cursor;
    if (std::abs(p.x - s.hover_anchor.x) > 2 || std::abs(p.y - s.hover_anchor.y) > 2) StartHoverTimer();
  }
}

UINT ButtonMessage(const present::InputEvent& e, bool down) {
  switch (e.button) {
    case 1: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case 2: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case 3: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default: return 0;
  }
}

int ButtonKey(int button) { return button == 1 ? VK_LBUTTON : button == 3 ? VK_RBUTTON : VK_MBUTTON; }

void Mouse(const present::InputEvent& e) {
  Desk& desk = TheDesk();
  InputState& s = State();
  const POINT pt{e.x, e.y};
  desk.cursor = pt;
  UINT msg = WM_MOUSEMOVE;
  if (e.kind == present::InputEvent::Kind::kButtonDown) {
    msg = ButtonMessage(e, true);
    s.keys[static_cast<size_t>(ButtonKey(e.button))] = true;
  } else if (e.kind == present::InputEvent::Kind::kButtonUp) {
    msg = ButtonMessage(e, false);
    s.keys[static_cast<size_t>(ButtonKey(e.button))] = false;
  } else if (e.kind == present::InputEvent::Kind::kWheel) {
    msg = WM_MOUSEWHEEL;
  }
  if (!msg) return;

  if (s.drag) {
    if (!FindLive(s.drag) || !s.keys[VK_LBUTTON]) {
      HWND h = s.drag;
      s.drag = nullptr;
      if (FindLive(h)) Send(h, WM_EXITSIZEMOVE, 0, 0);
    } else {
      SetWindowPos(s.drag, nullptr, pt.x - s.grab.x, pt.y - s.grab.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return;
    }
    if (msg == WM_LBUTTONUP) return;
  }

  if (e.icon) {
    TrackingAfterMove(nullptr);
    if (msg != WM_MOUSEWHEEL) TrayIconMouse(e.icon, pt, msg);
    return;
  }
  Hit hit;
  if (desk.capture && FindLive(desk.capture)) {
    hit = Hit{desk.capture, HTCLIENT};
  } else {
    if (!DesktopPresenter() && Contains(TaskbarRect(), pt)) {
      TrackingAfterMove(nullptr);
      if (msg != WM_MOUSEWHEEL) TrayMouse(pt, msg);
      return;
    }
    HWND only = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(e.window));
    hit = HitTest(pt, FindLive(only) ? only : nullptr);
  }
  TrackingAfterMove(hit.hwnd);
  if (!hit.hwnd) return;
  HWND root = Root(hit.hwnd);
  Window* top = FindLive(root);
  if (!top) return;
  if (!top->Enabled() && !desk.capture) {
    MouseInputTaken(root);
    // A window disabled by a modal popup: the popup comes forward instead.
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN)
      if (HWND popup = GetWindow(root, GW_ENABLEDPOPUP)) SetForegroundWindow(popup);
    return;
  }
  const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
  if (down && desk.active != root && !IsClass(root, "#32768") && !IsClass(root, "combolbox") &&
      !(top->ex_style & WS_EX_NOACTIVATE)) {
    LRESULT ma = Send(hit.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root), MAKELPARAM(hit.code, msg));
    if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) Activate(root, WA_CLICKACTIVE);
    if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
    if (!FindLive(hit.hwnd)) return;
  }
  if (down) {
    Window* target = FindLive(hit.hwnd);
    const bool dbl_class = target && (target->cls->style & CS_DBLCLKS);
    const std::uint64_t now = zx::clock::Now();
    if (dbl_class && s.last_down == hit.hwnd && s.last_button == msg && now - s.last_time <= GetDoubleClickTime() &&
        std::abs(pt.x - s.last_pt.x) <= 2 && std::abs(pt.y - s.last_pt.y) <= 2) {
      msg = msg + 2;  // WM_xBUTTONDBLCLK
      s.last_down = nullptr;
    } else {
      s.last_down = hit.hwnd;
      s.last_button = msg;
      s.last_time = now;
      s.last_pt = pt;
    }
  }
  if (msg == WM_MOUSEWHEEL) {
    HWND to = desk.focus ? desk.focus : hit.hwnd;
    PostMessageA(to, WM_MOUSEWHEEL, MAKEWPARAM(KeyFlags(), static_cast<WORD>(e.wheel * 120)),
                 MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
    return;
  }
  if (hit.code == HTCLIENT) {
    POINT c = pt;
    ScreenToClient(hit.hwnd, &c);
    PostMessageA(hit.hwnd, msg, KeyFlags(), MAKELPARAM(static_cast<WORD>(c.x), static_cast<WORD>(c.y)));
  } else {
    UINT nc = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    PostMessageA(hit.hwnd, nc, static_cast<WPARAM>(hit.code), MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
  }
}

void Key(const present::InputEvent& e) {
  InputState& s = State();
  s.keys[VK_SHIFT] = (e.modifiers & present::kShift) != 0;
  s.keys[VK_CONTROL] = (e.modifiers & present::kControl) != 0;
  s.keys[VK_MENU] = (e.modifiers & present::kAlt) != 0;
  const bool down = e.kind == present::InputEvent::Kind::kKeyDown;
  if (e.vk < 256) s.keys[e.vk] = down;
  Desk& desk = TheDesk();
  // An open menu takes the keys whichever window owns it (one with no active window of its program too).
  HWND menu = FindLive(desk.capture) && IsClass(Root(desk.capture), "#32768") ? Root(desk.capture) : nullptr;
  HWND target = menu ? menu : FindLive(desk.focus) ? desk.focus : (FindLive(desk.active) ? desk.active : nullptr);
  if (!target) return;
  const bool alt = (e.modifiers & present::kAlt) != 0;
  const LPARAM lp = down ? 1 : static_cast<LPARAM>(0xC0000001u);
  if (e.vk) PostMessageA(target, down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP), e.vk, lp);
  // Text the key made that TranslateMessage cannot make from the key code (other scripts, input methods).
  const bool translatable = (e.vk >= 'A' && e.vk <= 'Z') || (e.vk >= '0' && e.vk <= '9') || e.vk == VK_SPACE ||
                            e.vk == VK_BACK || e.vk == VK_RETURN || e.vk == VK_ESCAPE || e.vk == VK_TAB ||
                            (e.vk >= VK_OEM_1 && e.vk <= VK_OEM_3) || (e.vk >= VK_OEM_4 && e.vk <= VK_OEM_7);
  if (down && !translatable)
    for (unsigned char c : zx::system::InAnsiCodePage(e.text)) PostMessageA(target, WM_CHAR, c, 1);
}

}  // namespace

void StartCaptionDrag(HWND root, POINT screen_pt) {
  InputState& s = State();
  Window* w = FindLive(root);
  if (!w || !s.keys[VK_LBUTTON]) return;
  s.drag = root;
  s.grab = POINT{screen_pt.x - w->rect.left, screen_pt.y - w->rect.top};
  Send(root, WM_ENTERSIZEMOVE, 0, 0);
}

void CancelCaptionDrag() { State().drag = nullptr; }

void MouseInputTaken(HWND hwnd) {
  HWND tracked = State().leave;
  if (tracked && FindLive(hwnd) && (tracked == hwnd || IsChild(hwnd, tracked))) EndLeaveTracking();
}

void MouseCaptured(HWND hwnd) {
  HWND tracked = State().leave;
  if (tracked && tracked != hwnd && !IsChild(hwnd, tracked)) EndLeaveTracking();
}

void ForgetWindowInInput(HWND hwnd) {
  InputState& s = State();
  if (s.last_down == hwnd) s.last_down = nullptr;
  if (s.drag == hwnd) s.drag = nullptr;
  if (s.leave == hwnd) s.leave = nullptr;
  if (s.hover == hwnd) {
    s.hover = nullptr;
    if (s.hover_timer) KillTimer(nullptr, s.hover_timer);
    s.hover_timer = 0;
  }
}

// One event at a time, each once the messages of the one before have been taken: a key goes to the
// window that has the focus after the click before it was handled.
void ProcessRawInputOnThisThread() {
  RawQueue& q = Raw();
  std::uint64_t count = 0;
  [[maybe_unused]] ssize_t n = ::read(q.fd, &count, sizeof count);
  for (;;) {
    present::InputEvent e;
    {
      std::lock_guard<std::mutex> guard(q.lock);
      if (q.events.empty()) return;
      if (zx::message::HasPostedInput()) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t m = ::write(q.fd, &one, sizeof one);  // the rest, once those are taken
        return;
      }
      e = q.events.front();
      q.events.pop_front();
    }
    switch (e.kind) {
      case present::InputEvent::Kind::kKeyDown:
      case present::InputEvent::Kind::kKeyUp: Key(e); break;
      case present::InputEvent::Kind::kClose:
      case present::InputEvent::Kind::kActivate: DesktopInput(e); break;
      case present::InputEvent::Kind::kLeave:
        if (e.window) MouseInputTaken(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(e.window)));
        else
          TrayIconLeft();
        break;
      default: Mouse(e); break;
    }
  }
}

void RegisterInputSource() {
  thread_local bool registered = false;
  if (registered) return;
  registered = true;
  zx::message::AddInputSource(Raw().fd, [] { ProcessRawInputOnThisThread(); });
}

}  // namespace zx::ui::detail

using namespace zx::ui::detail;

namespace zx::ui::screen {

void InjectInput(const present::InputEvent& event) {
  RawQueue& q = Raw();
  {
    std::lock_guard<std::mutex> guard(q.lock);
    q.events.push_back(event);
  }
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(q.fd, &one, sizeof one);
}

}  // namespace zx::ui::screen

BOOL WINAPI GetCursorPos(LPPOINT p) {
  if (!p) return FALSE;
  *p = TheDesk().cursor;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  present::InputEvent e;
  e.kind = present::InputEvent::Kind::kMouseMove;
  e.x = x;
  e.y = y;
  TheDesk().cursor = POINT{x, y};
  zx::ui::screen::InjectInput(e);
  return TRUE;
}

SHORT WINAPI GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return State().keys[static_cast<size_t>(vk)] ? static_cast<SHORT>(0x8000) : 0;
}

SHORT WINAPI GetAsyncKeyState(int vk) { return GetKeyState(vk); }

UINT WINAPI GetDoubleClickTime() { return 500; }

HWND WINAPI WindowFromPoint(POINT pt) {
  for (HWND h : ZOrder()) {
    Window* w = FindLive(h);
    if (!w || !w->Visible() || w->iconic) continue;
    RECT r{};
    GetWindowRect(h, &r);
    if (!Contains(r, pt) || !InShape(*w, pt)) continue;
    HWND found = h;
    for (bool descended = true; descended;) {
      descended = false;
      Window* cur = FindLive(found);
      for (HWND c : cur->children) {
        Window* child = FindLive(c);
        if (!child || !child->Visible() || !child->Enabled()) continue;
        RECT cr{};
        GetWindowRect(c, &cr);
        if (Contains(cr, pt) && InShape(*child, pt)) {
          found = c;
          descended = true;
          break;
        }
      }
    }
    return found;
  }
  return nullptr;
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) {
  Window* w = FindLive(parent);
  if (!w) return nullptr;
  RECT c{};
  GetClientRect(parent, &c);
  if (!Contains(c, pt)) return nullptr;
  for (HWND ch : w->children) {
    Window* child = FindLive(ch);
    POINT screen = pt;
    ClientToScreen(parent, &screen);
    if (child && Contains(child->rect, pt) && InShape(*child, screen)) return ch;
  }
  return parent;
}

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT t) {
  if (!t) return FALSE;
  InputState& s = State();
  if (t->dwFlags & TME_QUERY) {
    t->dwFlags = (s.leave ? TME_LEAVE : 0) | (s.hover ? TME_HOVER : 0);
    t->hwndTrack = s.leave ? s.leave : s.hover;
    t->dwHoverTime = s.hover_time;
    return TRUE;
  }
  if (!FindLive(t->hwndTrack)) return FALSE;
  if (t->dwFlags & TME_CANCEL) {
    if ((t->dwFlags & TME_LEAVE) && s.leave == t->hwndTrack) s.leave = nullptr;
    if ((t->dwFlags & TME_HOVER) && s.hover == t->hwndTrack) {
      s.hover = nullptr;
      if (s.hover_timer) KillTimer(nullptr, s.hover_timer);
      s.hover_timer = 0;
    }
    return TRUE;
  }
  const bool over = WindowFromPoint(TheDesk().cursor) == t->hwndTrack;
  if (t->dwFlags & TME_LEAVE) {
    if (!over) PostMessageA(t->hwndTrack, WM_MOUSELEAVE, 0, 0);
    else
      s.leave = t->hwndTrack;
  }
  if ((t->dwFlags & TME_HOVER) && over) {
    s.hover = t->hwndTrack;
    s.hover_time = (t->dwHoverTime == HOVER_DEFAULT || t->dwHoverTime == 0) ? 400 : t->dwHoverTime;
    StartHoverTimer();
  }
  return TRUE;
}
