// The X11 presenter: every top-level window of the layer an X window of its own at its screen position,
// popups (menus, drop lists, tips) placed by us without the window manager, window regions as shapes;
// their mouse and keyboard, the manager's close and the server's focus as InputEvents.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "x11_common.h"
#include "x11_tray.h"
#include "zx/present/presenter.h"

namespace zx::present {

namespace {

// Windows virtual-key codes of the keys that type nothing or that programs test by code.
unsigned VirtualKey(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<unsigned>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<unsigned>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<unsigned>('0' + (sym - XK_0));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<unsigned>(0x60 + (sym - XK_KP_0));
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<unsigned>(0x70 + (sym - XK_F1));
  switch (sym) {
    case XK_BackSpace: return 0x08;
    case XK_Tab:
    case XK_ISO_Left_Tab: return 0x09;
    case XK_Return:
    case XK_KP_Enter: return 0x0D;
    case XK_Shift_L:
    case XK_Shift_R: return 0x10;
    case XK_Control_L:
    case XK_Control_R: return 0x11;
    case XK_Alt_L:
    case XK_Alt_R: return 0x12;
    case XK_Pause: return 0x13;
    case XK_Caps_Lock: return 0x14;
    case XK_Escape: return 0x1B;
    case XK_space: return 0x20;
    case XK_Page_Up: return 0x21;
    case XK_Page_Down: return 0x22;
    case XK_End: return 0x23;
    case XK_Home: return 0x24;
    case XK_Left: return 0x25;
    case XK_Up: return 0x26;
    case XK_Right: return 0x27;
    case XK_Down: return 0x28;
    case XK_Insert: return 0x2D;
    case XK_Delete: return 0x2E;
    case XK_KP_Multiply: return 0x6A;
    case XK_KP_Add: return 0x6B;
    case XK_KP_Subtract: return 0x6D;
    case XK_KP_Decimal: return 0x6E;
    case XK_KP_Divide: return 0x6F;
    case XK_minus: return 0xBD;
    case XK_period: return 0xBE;
    case XK_comma: return 0xBC;
    default: return 0;
  }
}

// The program's image name without ".exe" (TAVELIX, regionpick).
std::string ProgramName() {
  std::string name = program_invocation_short_name;
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0) name.resize(name.size() - 4);
  return name;
}

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The text a key types, as UTF-8 (the layer's text). XLookupString hands out Latin-1 only; a character
// beyond it comes as its key symbol: a Unicode one (0x1000000 + the code point) or the euro sign's own.
std::string TypedText(KeySym sym, const char* latin1, int length) {
  std::string out;
  if (sym >= 0x1000100 && sym <= 0x110FFFF) {
    AppendUtf8(static_cast<char32_t>(sym - 0x1000000), &out);
  } else if (sym == XK_EuroSign) {
    AppendUtf8(0x20AC, &out);
  } else {
    for (int i = 0; i < length; ++i) AppendUtf8(static_cast<unsigned char>(latin1[i]), &out);
  }
  return out;
}

unsigned Modifiers(unsigned state) {
  return ((state & ShiftMask) ? kShift : 0) | ((state & ControlMask) ? kControl : 0) | ((state & Mod1Mask) ? kAlt : 0);
}

// X errors (a window gone, a bad request) are not fatal to the program; they are only counted.
int g_x_errors = 0;
int IgnoreError(Display*, XErrorEvent*) {
  ++g_x_errors;
  return 0;
}


constexpr long kWindowEvents = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | LeaveWindowMask;

struct XWin {
  Window id = 0;
  WindowState state;
  gdi::Surface shown;  // the pixels last sent
  std::unique_ptr<x11::Image> image;
  bool mapped = false;
  bool focus_when_mapped = false;
};

class X11Presenter final : public Presenter {
 public:
  explicit X11Presenter(Display* display) : display_(display), atoms_(display) {}

  ~X11Presenter() override {
    tray_.reset();
    for (auto& [key, w] : windows_) {
      w.image.reset();
      XDestroyWindow(display_, w.id);
    }
    XCloseDisplay(display_);
    if (wait_ >= 0) ::close(wait_);
    if (queued_ >= 0) ::close(queued_);
  }

  bool Init(std::string* error) {
    XSetErrorHandler(IgnoreError);
    if (!MakeWaitDescriptor()) {
      *error = "cannot make the presenter's wait descriptor";
      return false;
    }
    screen_ = DefaultScreen(display_);
    root_ = RootWindow(display_, screen_);
    visual_ = DefaultVisual(display_, screen_);
    depth_ = DefaultDepth(display_, screen_);
    if (visual_->c_class != TrueColor || depth_ < 24) {
      *error = "the X display has no 24-bit true-colour visual";
      return false;
    }
    int event_base = 0, error_base = 0;
    if (!XShapeQueryExtension(display_, &event_base, &error_base)) {
      *error = "the X display has no shape extension";
      return false;
    }
    shm_ = x11::ServerHasShm(display_);
    gc_ = DefaultGC(display_, screen_);
    XSelectInput(display_, root_, StructureNotifyMask | PropertyChangeMask);
    ReadScreen();
    tray_ = std::make_unique<x11::Tray>(display_, atoms_, visual_, depth_, [this](const InputEvent& e) { Deliver(e); });
    tray_->SetWorkArea(work_);
    XFlush(display_);
    return true;
  }

  const char* Kind() const override { return "x11"; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  RECT WorkArea() const override { return work_; }
  std::uint64_t Frames() const override { return frames_ + tray_->Frames(); }
  std::uint64_t BytesSent() const override { return bytes_ + tray_->BytesSent(); }
  int WaitDescriptor() const override { return wait_; }

  unsigned long NativeWindow(WindowKey key) const override {
    auto it = windows_.find(key);
    return it == windows_.end() ? 0 : it->second.id;
  }
  unsigned long NativeIcon(IconKey icon) const override { return tray_->NativeIcon(icon); }

  void Update(WindowKey key, const WindowState& state) override {
    auto [it, created] = windows_.try_emplace(key);
    XWin& w = it->second;
    if (created) Create(key, w, state);
    const WindowState old = w.state;
    w.state = state;
    if (created || !SameRect(old.rect, state.rect)) Place(w, created);
    if (created || old.title != state.title) Title(w);
    if (created || old.icon != state.icon) IconOf(w);
    if (created || old.owner != state.owner) Owner(w);
    if (created || old.topmost != state.topmost) ApplyAbove(w);
    if (created || old.shaped != state.shaped ||
        !std::equal(old.shape.begin(), old.shape.end(), state.shape.begin(), state.shape.end(), SameRect))
      ApplyShape(w);
    if (created || old.shown != state.shown) Visibility(w);
    Flush();
  }

  void Remove(WindowKey key) override {
    auto it = windows_.find(key);
    if (it == windows_.end()) return;
    if (grab_ == key) GrabInput(0);
    by_id_.erase(it->second.id);
    it->second.image.reset();
    XDestroyWindow(display_, it->second.id);
    windows_.erase(it);
    Flush();
  }

  void Raise(WindowKey key) override {
    auto it = windows_.find(key);
    if (it == windows_.end()) return;
    XWin& w = it->second;
    XRaiseWindow(display_, w.id);
    RaiseOwnedWindows(key);
    if (!w.state.popup) {
      if (w.mapped) XSetInputFocus(display_, w.id, RevertToParent, CurrentTime);
      else w.focus_when_mapped = true;
    }
    Flush();
  }

  void GrabInput(WindowKey key) override {
    if (key == grab_) return;
    grab_ = 0;
    XUngrabPointer(display_, CurrentTime);
    XUngrabKeyboard(display_, CurrentTime);
    auto it = windows_.find(key);
    if (key && it != windows_.end() && it->second.mapped) {
      // Not owner events: a click on another window of this program (the tray icon's) is reported to the
      // grabbing window as well, which closes on it.
      const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
      const ::Window id = it->second.id;
      if (XGrabPointer(display_, id, False, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess) {
        if (XGrabKeyboard(display_, id, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess)
          grab_ = key;
        else
          XUngrabPointer(display_, CurrentTime);  // tried again at the next change, both together
      }
    }
    Flush();
  }

  void Present(WindowKey key, const gdi::Surface& pixels, const RECT& changed) override {
    auto it = windows_.find(key);
    if (it == windows_.end()) return;
    XWin& w = it->second;
    RECT area = ChangedArea(pixels, w.shown, changed);
    if (w.shown.Width() != pixels.Width() || w.shown.Height() != pixels.Height()) {
      w.shown = gdi::Surface::ForOverwrite(pixels.Width(), pixels.Height());  // the whole picture is copied next
      area = pixels.Bounds();
    }
    if (gdi::IsEmpty(area)) return;
    w.shown.Blit(pixels, area, POINT{area.left, area.top});
    w.image->Take(pixels, area);
    Put(w, area);
    ++frames_;
    bytes_ += static_cast<std::uint64_t>(area.right - area.left) * static_cast<std::uint64_t>(area.bottom - area.top) * 4;
  }

  void SetIcon(IconKey icon, const TrayIconState& state) override {
    tray_->Set(icon, state);
    Flush();
  }
  void RemoveIcon(IconKey icon) override {
    tray_->Remove(icon);
    Flush();
  }

  int Pump(int timeout_ms) override {
    int delivered = 0;
    bool waited = false;
    for (;;) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        delivered += Handle(event);
      }
      LowerQueued();  // Xlib's queue is empty now
      if (delivered > 0 || waited || timeout_ms == 0) return delivered;
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      if (poll(&fd, 1, timeout_ms) <= 0) return delivered;
      waited = true;
    }
  }

 private:
  // Xlib reads the connection whenever it flushes, so events can sit in its queue with nothing left on
  // the socket to wake a loop that waits on it (a quick click's release, read while the press's redraw
  // went out). Loops wait on an epoll set of the socket and a flag raised whenever that happens.
  bool MakeWaitDescriptor() {
    wait_ = ::epoll_create1(EPOLL_CLOEXEC);
    queued_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wait_ < 0 || queued_ < 0) return false;
    for (int fd : {ConnectionNumber(display_), queued_}) {
      epoll_event watch{};
      watch.events = EPOLLIN;
      watch.data.fd = fd;
      if (::epoll_ctl(wait_, EPOLL_CTL_ADD, fd, &watch) != 0) return false;
    }
    return true;
  }
  void RaiseQueued() {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(queued_, &one, sizeof one);
  }
  void LowerQueued() {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(queued_, &count, sizeof count);
  }
  void Flush() {
    XFlush(display_);
    if (XQLength(display_) > 0) RaiseQueued();
  }

  // The screen's size and the work area a window manager announces (_NET_WORKAREA of the current
  // desktop), else the whole screen.
  void ReadScreen() {
    width_ = DisplayWidth(display_, screen_);
    height_ = DisplayHeight(display_, screen_);
    work_ = RECT{0, 0, width_, height_};
    long desktop = 0;
    std::vector<long> current = Cardinals(atoms_.net_current_desktop);
    if (!current.empty()) desktop = current[0];
    std::vector<long> areas = Cardinals(atoms_.net_workarea);
    const size_t at = static_cast<size_t>(desktop) * 4;
    if (desktop >= 0 && areas.size() >= at + 4 && areas[at + 2] > 0 && areas[at + 3] > 0) {
      RECT r{static_cast<LONG>(areas[at]), static_cast<LONG>(areas[at + 1]),
             static_cast<LONG>(areas[at] + areas[at + 2]), static_cast<LONG>(areas[at + 1] + areas[at + 3])};
      r = gdi::Intersect(r, RECT{0, 0, width_, height_});
      if (!gdi::IsEmpty(r)) work_ = r;
    }
  }

  std::vector<long> Cardinals(Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(display_, root_, property, 0, 1024, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
      const long* values = reinterpret_cast<const long*>(data);
      out.assign(values, values + count);
    }
    if (data) XFree(data);
    return out;
  }

  void Create(WindowKey key, XWin& w, const WindowState& state) {
    XSetWindowAttributes a{};
    a.override_redirect = state.popup ? True : False;
    a.background_pixmap = None;
    a.border_pixel = 0;
    a.event_mask = kWindowEvents;
    const unsigned width = static_cast<unsigned>(std::max<LONG>(1, state.rect.right - state.rect.left));
    const unsigned height = static_cast<unsigned>(std::max<LONG>(1, state.rect.bottom - state.rect.top));
    w.id = XCreateWindow(display_, root_, state.rect.left, state.rect.top, width, height, 0, depth_, InputOutput,
                         visual_, CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWEventMask, &a);
    w.image = std::make_unique<x11::Image>(display_, visual_, depth_, shm_);
    by_id_[w.id] = key;
    if (state.popup) return;
    XSetWMProtocols(display_, w.id, &atoms_.wm_delete, 1);
    // Our own frame is drawn with the window: no decorations from the window manager.
    const long motif[5] = {2, 0, 0, 0, 0};  // flags: decorations; decorations: none
    XChangeProperty(display_, w.id, atoms_.motif_hints, atoms_.motif_hints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif), 5);
    const long pid = static_cast<long>(::getpid());
    XChangeProperty(display_, w.id, atoms_.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // Task switchers and window rules know a program's windows by its name.
    std::string name = ProgramName();
    XClassHint cls{name.data(), name.data()};
    XSetClassHint(display_, w.id, &cls);
  }

  void Place(XWin& w, bool created) {
    const RECT& r = w.state.rect;
    const unsigned width = static_cast<unsigned>(std::max<LONG>(1, r.right - r.left));
    const unsigned height = static_cast<unsigned>(std::max<LONG>(1, r.bottom - r.top));
    if (!w.state.popup) {
      // The program chose the place and the size; the user resizes nothing the program did not draw.
      XSizeHints hints{};
      hints.flags = USPosition | PPosition | PMinSize | PMaxSize;
      hints.x = r.left;
      hints.y = r.top;
      hints.min_width = hints.max_width = static_cast<int>(width);
      hints.min_height = hints.max_height = static_cast<int>(height);
      XSetWMNormalHints(display_, w.id, &hints);
    }
    if (!created) XMoveResizeWindow(display_, w.id, r.left, r.top, width, height);
  }

  // A window without a caption text (the skinned ones) shows as the program in task switchers.
  void Title(XWin& w) {
    const std::string t = w.state.title.empty() && !w.state.popup ? ProgramName() : w.state.title;
    XChangeProperty(display_, w.id, atoms_.net_wm_name, atoms_.utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(t.data()), static_cast<int>(t.size()));
    XStoreName(display_, w.id, t.c_str());
  }

  void IconOf(XWin& w) {
    if (w.state.popup) return;
    std::vector<unsigned long> data = x11::IconProperty(w.state.icon);
    if (data.empty()) XDeleteProperty(display_, w.id, atoms_.net_wm_icon);
    else
      XChangeProperty(display_, w.id, atoms_.net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  }

  // Owned windows stay above their owner, as the program stacks them: raised after it, in the order
  // the server stacks them now.
  void RaiseOwnedWindows(WindowKey owner) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, root_, &root, &parent, &children, &count)) return;
    const std::vector<Window> stacked(children, children + count);
    if (children) XFree(children);
    for (Window id : stacked)
      if (OwnedBy(KeyOf(id), owner)) XRaiseWindow(display_, id);
  }
  bool OwnedBy(WindowKey key, WindowKey owner) const {
    for (int depth = 0; key && depth < 64; ++depth) {
      auto it = windows_.find(key);
      if (it == windows_.end()) return false;
      key = it->second.state.owner;
      if (key == owner) return true;
    }
    return false;
  }

  void Owner(XWin& w) {
    if (w.state.popup) return;
    auto it = windows_.find(w.state.owner);
    if (it != windows_.end()) XSetTransientForHint(display_, w.id, it->second.id);
    else
      XDeleteProperty(display_, w.id, XA_WM_TRANSIENT_FOR);
  }

  void ApplyAbove(XWin& w) {
    if (w.state.popup) return;
    if (w.state.topmost)
      XChangeProperty(display_, w.id, atoms_.net_wm_state, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&atoms_.net_wm_state_above), 1);
    else
      XDeleteProperty(display_, w.id, atoms_.net_wm_state);
  }

  void ApplyShape(XWin& w) {
    if (!w.state.shaped) {
      XShapeCombineMask(display_, w.id, ShapeBounding, 0, 0, None, ShapeSet);
      return;
    }
    std::vector<XRectangle> rects;
    for (const RECT& r : w.state.shape) {
      if (gdi::IsEmpty(r)) continue;
      rects.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                 static_cast<unsigned short>(r.right - r.left),
                                 static_cast<unsigned short>(r.bottom - r.top)});
    }
    XShapeCombineRectangles(display_, w.id, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                            ShapeSet, Unsorted);
  }

  void Visibility(XWin& w) {
    if (w.state.shown) {
      XMapRaised(display_, w.id);
    } else if (w.state.popup) {
      XUnmapWindow(display_, w.id);
    } else {
      XWithdrawWindow(display_, w.id, screen_);
      w.mapped = false;
    }
  }

  void Put(XWin& w, const RECT& area) {
    w.image->Put(w.id, gc_, area);
    Flush();
  }

  WindowKey KeyOf(Window id) const {
    auto it = by_id_.find(id);
    return it == by_id_.end() ? 0 : it->second;
  }

  // Returns 1 when the event became an InputEvent.
  int Handle(XEvent& event) {
    if (tray_->Handle(event)) return 1;
    if (event.xany.window == root_) {
      if (event.type == PropertyNotify || event.type == ConfigureNotify) {
        ReadScreen();
        tray_->SetWorkArea(work_);
      }
      return 0;
    }
    const WindowKey key = KeyOf(event.xany.window);
    if (!key) return 0;
    XWin& w = windows_[key];
    InputEvent in;
    in.window = key;
    switch (event.type) {
      case MapNotify:
        w.mapped = true;
        if (w.focus_when_mapped) {
          w.focus_when_mapped = false;
          XSetInputFocus(display_, w.id, RevertToParent, CurrentTime);
        }
        return 0;
      case UnmapNotify: w.mapped = false; return 0;
      case Expose: {
        RECT r{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
               event.xexpose.y + event.xexpose.height};
        if (w.image->Width() > 0) {
          Put(w, r);
          bytes_ += static_cast<std::uint64_t>(event.xexpose.width) * static_cast<std::uint64_t>(event.xexpose.height) * 4;
        }
        return 0;
      }
      case FocusIn:
        if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab) return 0;
        if (event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior) return 0;
        in.kind = InputEvent::Kind::kActivate;
        break;
      case ClientMessage:
        if (event.xclient.message_type != atoms_.wm_protocols ||
            static_cast<Atom>(event.xclient.data.l[0]) != atoms_.wm_delete)
          return 0;
        in.kind = InputEvent::Kind::kClose;
        break;
      case LeaveNotify:
        // The pointer went to another window or off the program's (not into a child, not by a grab).
        if (event.xcrossing.mode != NotifyNormal || event.xcrossing.detail == NotifyInferior) return 0;
        in.kind = InputEvent::Kind::kLeave;
        in.x = event.xcrossing.x_root;
        in.y = event.xcrossing.y_root;
        break;
      case MotionNotify:
        in.kind = InputEvent::Kind::kMouseMove;
        in.x = event.xmotion.x_root;
        in.y = event.xmotion.y_root;
        in.modifiers = Modifiers(event.xmotion.state);
        in.time = static_cast<std::uint32_t>(event.xmotion.time);
        break;
      case ButtonPress:
      case ButtonRelease: {
        unsigned button = event.xbutton.button;
        in.x = event.xbutton.x_root;
        in.y = event.xbutton.y_root;
        in.modifiers = Modifiers(event.xbutton.state);
        in.time = static_cast<std::uint32_t>(event.xbutton.time);
        if (button == Button4 || button == Button5) {
          if (event.type == ButtonRelease) return 0;
          in.kind = InputEvent::Kind::kWheel;
          in.wheel = button == Button4 ? 1 : -1;
        } else if (button >= Button1 && button <= Button3) {
          in.kind = event.type == ButtonPress ? InputEvent::Kind::kButtonDown : InputEvent::Kind::kButtonUp;
          in.button = static_cast<int>(button);
        } else {
          return 0;
        }
        break;
      }
      case KeyPress:
      case KeyRelease: {
        char text[16];
        KeySym sym = NoSymbol;
        int length = XLookupString(&event.xkey, text, sizeof text, &sym, nullptr);
        in.kind = event.type == KeyPress ? InputEvent::Kind::kKeyDown : InputEvent::Kind::kKeyUp;
        in.vk = VirtualKey(sym);
        if (event.type == KeyPress) in.text = TypedText(sym, text, std::max(length, 0));
        in.x = event.xkey.x_root;
        in.y = event.xkey.y_root;
        in.modifiers = Modifiers(event.xkey.state);
        in.time = static_cast<std::uint32_t>(event.xkey.time);
        if (in.vk == 0 && in.text.empty()) return 0;
        break;
      }
      default: return 0;
    }
    Deliver(in);
    return 1;
  }

  Display* display_;
  x11::Atoms atoms_;
  int screen_ = 0;
  Window root_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 24;
  GC gc_ = nullptr;
  bool shm_ = false;
  int width_ = 0, height_ = 0;
  RECT work_{};
  std::map<WindowKey, XWin> windows_;
  std::map<Window, WindowKey> by_id_;
  std::unique_ptr<x11::Tray> tray_;
  WindowKey grab_ = 0;
  int wait_ = -1;    // epoll: the connection and queued_
  int queued_ = -1;  // eventfd: events wait in Xlib's queue
  std::uint64_t frames_ = 0, bytes_ = 0;
};

}  // namespace

std::unique_ptr<Presenter> OpenX11(std::string* error) {
  std::string ignored;
  std::string& why = error ? *error : ignored;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    why = std::string("cannot open the X display '") + (name ? name : "") + "'";
    return nullptr;
  }
  auto presenter = std::make_unique<X11Presenter>(display);
  if (!presenter->Init(&why)) return nullptr;
  return presenter;
}

}  // namespace zx::present
