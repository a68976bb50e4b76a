// Notification-area icons on an X display: docked in the desktop's tray manager (the system tray
// protocol, each icon an embedded window of its own), or, while no manager runs, shown side by side in a
// small window of ours at the bottom right of the work area. A manager that starts later takes the
// icons; one that goes away hands them back to the small window. Only the program that owns an icon has
// its picture and hears its clicks, so each program shows its own icons; a program's small window opens
// to the left of those other programs already show, not over them.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <map>
#include <memory>

#include "x11_common.h"

namespace zx::present::x11 {

class Tray {
 public:
  using Sink = std::function<void(const InputEvent&)>;
  Tray(Display* display, const Atoms& atoms, Visual* visual, int depth, Sink sink);
  ~Tray();

  void Set(IconKey icon, const TrayIconState& state);
  void Remove(IconKey icon);
  // The work area changed: the small window moves to its corner.
  void SetWorkArea(const RECT& area);
  // Handles an event that concerns the icons or the manager; false when it is someone else's.
  bool Handle(const XEvent& event);
  unsigned long NativeIcon(IconKey icon) const;
  unsigned long FallbackWindow() const { return fallback_; }
  std::uint64_t BytesSent() const { return bytes_; }
  std::uint64_t Frames() const { return frames_; }

 private:
  struct Icon {
    TrayIconState state;
    Window window = 0;  // embedded in the manager
    int width = 0, height = 0;
  };

  void FindManager();
  void Dock(Icon& icon);
  void Undock(Icon& icon);
  void DrawIcon(const Icon& icon);
  void DrawFallback();
  void PlaceFallback();
  int OthersLeftEdge() const;
  Window MakeIconWindow();
  Icon* ByWindow(Window window, IconKey* key);
  bool DeliverMouse(const XEvent& event, IconKey key);

  Display* display_;
  const Atoms& atoms_;
  Visual* visual_;
  int depth_;
  Sink sink_;
  Window root_;
  Window manager_ = 0;
  Window fallback_ = 0;
  bool fallback_mapped_ = false;
  int fallback_inset_ = 0;  // from the work area's right edge: other programs' small windows are there
  RECT work_{};
  std::map<IconKey, Icon> icons_;
  GC gc_;
  std::uint64_t bytes_ = 0, frames_ = 0;
};

// The icon's picture on a background of `face`: where it is transparent the face shows.
gdi::Surface IconOn(const Picture& picture, int width, int height, gdi::Pixel face);

}  // namespace zx::present::x11
