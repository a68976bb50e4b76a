// What the X11 presenter's parts share: the connection's atoms and the conversion of pixels.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zx/gdi/surface.h"
#include "zx/present/presenter.h"

namespace zx::present::x11 {

struct Atoms {
  explicit Atoms(Display* display);
  Atom wm_protocols, wm_delete, wm_state, net_wm_name, net_wm_icon, net_wm_state, net_wm_state_above,
      net_wm_window_type, net_wm_type_dock, net_wm_pid, motif_hints, utf8, net_workarea, net_current_desktop,
      tray_selection, tray_opcode, manager, xembed, xembed_info;
};

// An image of a window's pixels in the display's format, sent with XPutImage (or through shared memory
// where the server offers it).
class Image {
 public:
  Image(Display* display, Visual* visual, int depth, bool use_shm);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  // Copies `area` of `pixels` (of the image's size, which it takes on) into the image.
  void Take(const gdi::Surface& pixels, const RECT& area);
  // Sends `area` of the image to the drawable.
  void Put(Drawable drawable, GC gc, const RECT& area);
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Shared() const { return shm_ != nullptr; }

 private:
  void Reshape(int width, int height);
  void Release();

  Display* display_;
  Visual* visual_;
  int depth_;
  bool want_shm_;
  int width_ = 0, height_ = 0;
  XImage* image_ = nullptr;
  void* shm_ = nullptr;  // XShmSegmentInfo when shared
  std::vector<std::uint32_t> buffer_;
  int red_ = 16, green_ = 8, blue_ = 0;
  bool direct_ = true;
};

// Whether the server offers shared-memory images (and the client may use them: same machine).
bool ServerHasShm(Display* display);

// Writes an ARGB picture as the window property _NET_WM_ICON wants it (width, height, pixels).
std::vector<unsigned long> IconProperty(const Picture& picture);

}  // namespace zx::present::x11
