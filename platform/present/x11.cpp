// The X11 presenter: one window showing the virtual screen 1:1, its mouse and keyboard as InputEvents.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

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

// XLookupString hands out Latin-1; the layer's text is UTF-8.
std::string Latin1ToUtf8(const char* text, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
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

int Shift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

class X11Presenter final : public Presenter {
 public:
  X11Presenter(Display* display, int width, int height) : display_(display), width_(width), height_(height) {}

  ~X11Presenter() override {
    if (image_) {
      image_->data = nullptr;  // the buffer is ours
      XDestroyImage(image_);
    }
    if (window_) XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
    if (wait_ >= 0) ::close(wait_);
    if (queued_ >= 0) ::close(queued_);
  }

  bool Init(const std::string& title, std::string* error) {
    XSetErrorHandler(IgnoreError);
    if (!MakeWaitDescriptor()) {
      *error = "cannot make the presenter's wait descriptor";
      return false;
    }
    int screen = DefaultScreen(display_);
    Visual* visual = DefaultVisual(display_, screen);
    int depth = DefaultDepth(display_, screen);
    if (visual->c_class != TrueColor || depth < 24) {
      *error = "the X display has no 24-bit true-colour visual";
      return false;
    }
    red_ = Shift(visual->red_mask);
    green_ = Shift(visual->green_mask);
    blue_ = Shift(visual->blue_mask);
    direct_ = visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, static_cast<unsigned>(width_),
                                  static_cast<unsigned>(height_), 0, BlackPixel(display_, screen),
                                  BlackPixel(display_, screen));
    XStoreName(display_, window_, title.c_str());
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width_;
    hints.min_height = hints.max_height = height_;
    XSetWMNormalHints(display_, window_, &hints);
    delete_atom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &delete_atom_, 1);
    XSelectInput(display_, window_,
                 ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     KeyPressMask | KeyReleaseMask);
    buffer_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    image_ = XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                          reinterpret_cast<char*>(buffer_.data()), static_cast<unsigned>(width_),
                          static_cast<unsigned>(height_), 32, width_ * 4);
    if (!image_ || image_->bits_per_pixel != 32) {
      *error = "the X display does not take 32-bit images";
      return false;
    }
    gc_ = DefaultGC(display_, screen);
    XMapWindow(display_, window_);
    // Wait (briefly) until the window is on the screen, so that input and screenshots find it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!mapped_ && std::chrono::steady_clock::now() < deadline) Pump(100);
    if (!mapped_) {
      *error = "the X window did not appear";
      return false;
    }
    return true;
  }

  const char* Kind() const override { return "x11"; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  std::uint64_t Frames() const override { return frames_; }
  unsigned long NativeWindow() const override { return window_; }
  int WaitDescriptor() const override { return wait_; }

  void Present(const gdi::Surface& screen) override { Present(screen, screen.Bounds()); }

  void Present(const gdi::Surface& screen, const RECT& changed) override {
    RECT area = gdi::Intersect(gdi::Intersect(changed, screen.Bounds()), RECT{0, 0, width_, height_});
    if (gdi::IsEmpty(area)) return;
    for (int y = area.top; y < area.bottom; ++y) {
      const gdi::Pixel* from = screen.Row(y) + area.left;
      std::uint32_t* to = buffer_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_) + area.left;
      size_t count = static_cast<size_t>(area.right - area.left);
      if (direct_) {
        std::memcpy(to, from, count * 4);
      } else {
        for (size_t i = 0; i < count; ++i) {
          gdi::Pixel p = from[i];
          to[i] = (((p >> 16) & 0xFF) << red_) | (((p >> 8) & 0xFF) << green_) | ((p & 0xFF) << blue_);
        }
      }
    }
    Put(area);
    ++frames_;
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

  void Put(const RECT& area) {
    XPutImage(display_, window_, gc_, image_, area.left, area.top, area.left, area.top,
              static_cast<unsigned>(area.right - area.left), static_cast<unsigned>(area.bottom - area.top));
    XFlush(display_);
    if (XQLength(display_) > 0) RaiseQueued();
  }

  // Returns 1 when the event became an InputEvent.
  int Handle(XEvent& event) {
    InputEvent in;
    switch (event.type) {
      case MapNotify: mapped_ = true; return 0;
      case UnmapNotify: mapped_ = false; return 0;
      case Expose:
        Put(RECT{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                 event.xexpose.y + event.xexpose.height});
        return 0;
      case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) != delete_atom_) return 0;
        in.kind = InputEvent::Kind::kClose;
        break;
      case MotionNotify:
        in.kind = InputEvent::Kind::kMouseMove;
        in.x = event.xmotion.x;
        in.y = event.xmotion.y;
        in.modifiers = Modifiers(event.xmotion.state);
        in.time = static_cast<std::uint32_t>(event.xmotion.time);
        break;
      case ButtonPress:
      case ButtonRelease: {
        unsigned button = event.xbutton.button;
        in.x = event.xbutton.x;
        in.y = event.xbutton.y;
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
        if (event.type == KeyPress && length > 0) in.text = Latin1ToUtf8(text, length);
        in.x = event.xkey.x;
        in.y = event.xkey.y;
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
  int width_, height_;
  Window window_ = 0;
  GC gc_ = nullptr;
  XImage* image_ = nullptr;
  Atom delete_atom_ = 0;
  int wait_ = -1;    // epoll: the connection and queued_
  int queued_ = -1;  // eventfd: events wait in Xlib's queue
  std::vector<std::uint32_t> buffer_;
  int red_ = 16, green_ = 8, blue_ = 0;
  bool direct_ = true;
  bool mapped_ = false;
  std::uint64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<Presenter> OpenX11(int width, int height, const std::string& title, std::string* error) {
  std::string ignored;
  std::string& why = error ? *error : ignored;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    why = "bad screen size";
    return nullptr;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    why = std::string("cannot open the X display '") + (name ? name : "") + "'";
    return nullptr;
  }
  auto presenter = std::make_unique<X11Presenter>(display, width, height);
  if (!presenter->Init(title, &why)) return nullptr;
  return presenter;
}

}  // namespace zx::present
