// Window pixels in the display's format, and the atoms the presenter uses.
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

#include "x11_common.h"

namespace zx::present::x11 {

namespace {

int Shift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// Shared memory is attached once per image; a refusal (a server on another machine) is only seen
// after a round trip, through the error handler.
int g_shm_errors = 0;
int (*g_previous_handler)(Display*, XErrorEvent*) = nullptr;
int CountShmError(Display* display, XErrorEvent* error) {
  ++g_shm_errors;
  return g_previous_handler ? g_previous_handler(display, error) : 0;
}

}  // namespace

Atoms::Atoms(Display* d) {
  auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
  wm_protocols = atom("WM_PROTOCOLS");
  wm_delete = atom("WM_DELETE_WINDOW");
  wm_state = atom("WM_STATE");
  net_wm_name = atom("_NET_WM_NAME");
  net_wm_icon = atom("_NET_WM_ICON");
  net_wm_state = atom("_NET_WM_STATE");
  net_wm_state_above = atom("_NET_WM_STATE_ABOVE");
  net_wm_window_type = atom("_NET_WM_WINDOW_TYPE");
  net_wm_type_dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
  net_wm_pid = atom("_NET_WM_PID");
  motif_hints = atom("_MOTIF_WM_HINTS");
  utf8 = atom("UTF8_STRING");
  net_workarea = atom("_NET_WORKAREA");
  net_current_desktop = atom("_NET_CURRENT_DESKTOP");
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(d));
  tray_selection = atom(selection.c_str());
  tray_opcode = atom("_NET_SYSTEM_TRAY_OPCODE");
  manager = atom("MANAGER");
  xembed = atom("_XEMBED");
  xembed_info = atom("_XEMBED_INFO");
}

bool ServerHasShm(Display* display) {
  const char* name = DisplayString(display);
  // A display on another host cannot share this machine's memory.
  const bool local = name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
  return local && XShmQueryExtension(display);
}

Image::Image(Display* display, Visual* visual, int depth, bool use_shm)
    : display_(display), visual_(visual), depth_(depth), want_shm_(use_shm) {
  red_ = Shift(visual->red_mask);
  green_ = Shift(visual->green_mask);
  blue_ = Shift(visual->blue_mask);
  direct_ = visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

Image::~Image() { Release(); }

void Image::Release() {
  if (!image_) return;
  if (shm_) {
    auto* info = static_cast<XShmSegmentInfo*>(shm_);
    XShmDetach(display_, info);
    XSync(display_, False);
    shmdt(info->shmaddr);
    delete info;
    shm_ = nullptr;
  }
  image_->data = nullptr;  // the buffer is ours (or the segment's)
  XDestroyImage(image_);
  image_ = nullptr;
}

void Image::Reshape(int width, int height) {
  if (image_ && width == width_ && height == height_) return;
  Release();
  width_ = width;
  height_ = height;
  const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
  if (want_shm_) {
    auto* info = new XShmSegmentInfo{};
    image_ = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, info, w, h);
    const size_t size = image_ ? static_cast<size_t>(image_->bytes_per_line) * h : 0;
    info->shmid = image_ && image_->bits_per_pixel == 32 ? shmget(IPC_PRIVATE, size, IPC_CREAT | 0600) : -1;
    void* at = info->shmid >= 0 ? shmat(info->shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    bool ok = at != reinterpret_cast<void*>(-1);
    if (ok) {
      info->shmaddr = image_->data = static_cast<char*>(at);
      info->readOnly = False;
      const int before = g_shm_errors;
      g_previous_handler = XSetErrorHandler(CountShmError);
      XShmAttach(display_, info);
      XSync(display_, False);
      XSetErrorHandler(g_previous_handler);
      ok = g_shm_errors == before;
      if (!ok) shmdt(at);
    }
    if (info->shmid >= 0) shmctl(info->shmid, IPC_RMID, nullptr);  // freed once both sides let go
    if (ok) {
      shm_ = info;
      return;
    }
    delete info;
    if (image_) {
      image_->data = nullptr;
      XDestroyImage(image_);
      image_ = nullptr;
    }
    want_shm_ = false;  // refused once: plain images from now on
  }
  buffer_.assign(static_cast<size_t>(w) * h, 0);
  image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                        reinterpret_cast<char*>(buffer_.data()), w, h, 32, width * 4);
}

void Image::Take(const gdi::Surface& pixels, const RECT& area) {
  Reshape(pixels.Width(), pixels.Height());
  if (!image_) return;
  const RECT a = gdi::Intersect(area, pixels.Bounds());
  for (int y = a.top; y < a.bottom; ++y) {
    const gdi::Pixel* from = pixels.Row(y) + a.left;
    auto* to = reinterpret_cast<std::uint32_t*>(image_->data + static_cast<size_t>(y) * image_->bytes_per_line) + a.left;
    const size_t count = static_cast<size_t>(a.right - a.left);
    if (direct_) {
      std::memcpy(to, from, count * 4);
    } else {
      for (size_t i = 0; i < count; ++i) {
        const gdi::Pixel p = from[i];
        to[i] = (((p >> 16) & 0xFF) << red_) | (((p >> 8) & 0xFF) << green_) | ((p & 0xFF) << blue_);
      }
    }
  }
}

void Image::Put(Drawable drawable, GC gc, const RECT& area) {
  const RECT a = gdi::Intersect(area, RECT{0, 0, width_, height_});
  if (!image_ || gdi::IsEmpty(a)) return;
  const auto w = static_cast<unsigned>(a.right - a.left), h = static_cast<unsigned>(a.bottom - a.top);
  if (shm_) {
    XShmPutImage(display_, drawable, gc, image_, a.left, a.top, a.left, a.top, w, h, False);
    XSync(display_, False);  // the server has read the segment before it changes again
  } else {
    XPutImage(display_, drawable, gc, image_, a.left, a.top, a.left, a.top, w, h);
  }
}

std::vector<unsigned long> IconProperty(const Picture& picture) {
  std::vector<unsigned long> out;
  if (picture.width <= 0 || picture.height <= 0) return out;
  out.push_back(static_cast<unsigned long>(picture.width));
  out.push_back(static_cast<unsigned long>(picture.height));
  for (std::uint32_t p : picture.argb) out.push_back(p);
  return out;
}

}  // namespace zx::present::x11
