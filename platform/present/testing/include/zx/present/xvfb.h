// For tests that need a real X server: a private Xvfb for the test's lifetime, real X input through
// xdotool, and screenshots taken from the server (xwd), so that they show what the presenter put on
// the screen rather than what the compositor meant to.
#pragma once

#include <span>
#include <vector>
#include <string>

#include "zx/gdi/surface.h"

namespace zx::present::testing {

// Whether Xvfb, xdotool and xwd are installed; *missing names what is not.
bool XvfbAvailable(std::string* missing);

class XvfbSession {
 public:
  // Starts Xvfb on a free display with one screen of the size given and points DISPLAY at it (and
  // clears ZX_HEADLESS) in this process. Running() tells whether that worked, Error() why not.
  explicit XvfbSession(int width = gdi::kScreenWidth, int height = gdi::kScreenHeight);
  ~XvfbSession();  // stops the server and restores DISPLAY and ZX_HEADLESS
  XvfbSession(const XvfbSession&) = delete;
  XvfbSession& operator=(const XvfbSession&) = delete;

  bool Running() const { return pid_ > 0; }
  const std::string& Error() const { return error_; }
  const std::string& Display() const { return display_; }

  // xdotool: moves the pointer to (x, y) of `window` (0: of the screen) and clicks `button` there
  // (`repeat` times: 2 for a double click).
  bool Click(unsigned long window, int x, int y, int button = 1, int repeat = 1);
  // Moves the pointer to (x, y) of the screen.
  bool MoveTo(int x, int y);
  // Starts a tray manager (trayer) on the server, and waits until it owns the notification area;
  // false when none is installed or it did not come up.
  bool StartTrayManager();
  void StopTrayManager();
  // xdotool key: key names as xdotool knows them ("Return", "a", "Tab"), to the window under the pointer.
  bool Keys(const std::string& keys);
  // xwd of a window (0: the whole screen), decoded.
  bool Screenshot(unsigned long window, gdi::Surface* out);

 private:
  bool Run(const std::string& command);

  int pid_ = -1;
  int tray_pid_ = -1;
  std::string display_;
  std::string error_;
  std::string saved_display_, saved_headless_;
  bool had_display_ = false, had_headless_ = false;
};

// Decodes an X window dump (ZPixmap, 24 or 32 bits per pixel, true colour); bounds-checked.
bool ReadXwd(std::span<const unsigned char> bytes, gdi::Surface* out, std::string* error);

}  // namespace zx::present::testing

namespace zx::present::testing {

// Reads what the server holds about windows, on a connection of its own to DISPLAY (for checks that
// the presenter did what it was asked). Every answer is empty or 0 when the server does not know.
class XInspector {
 public:
  XInspector();
  ~XInspector();
  XInspector(const XInspector&) = delete;
  XInspector& operator=(const XInspector&) = delete;
  bool Open() const { return display_ != nullptr; }
  unsigned long Root();  // the screen's root window

  // The window's rectangle in screen coordinates, whether it is viewable, and its parent.
  RECT Geometry(unsigned long window);
  bool Viewable(unsigned long window);
  unsigned long Parent(unsigned long window);
  // The bounding shape's rectangles (window coordinates); the whole window when it has no shape.
  std::vector<RECT> Shape(unsigned long window);
  // Text and window properties: _NET_WM_NAME (UTF-8), WM_NAME, WM_CLASS's name and class ("name/class"),
  // WM_TRANSIENT_FOR, override-redirect.
  std::string Name(unsigned long window);
  std::string LegacyName(unsigned long window);
  std::string ClassHint(unsigned long window);
  unsigned long TransientFor(unsigned long window);
  bool OverrideRedirect(unsigned long window);
  // The topmost viewable top-level window holding the screen point (x, y): where a click there goes.
  unsigned long TopAt(int x, int y);
  // The first viewable top-level window whose _NET_WM_NAME or WM_NAME is `name`, or 0.
  unsigned long FindByName(const std::string& name);
  // The first viewable window (at any depth) whose WM_CLASS name is `res_name`, or 0.
  unsigned long FindByClass(const std::string& res_name);
  // The owner of the notification area's selection (a running tray manager), or 0.
  unsigned long TrayManager();
  // Sets _NET_WORKAREA on the root window, as a window manager does for its panels.
  void SetWorkArea(const RECT& area);
  // Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
  void Close(unsigned long window);

 private:
  struct _XDisplay* display_ = nullptr;
};

}  // namespace zx::present::testing
