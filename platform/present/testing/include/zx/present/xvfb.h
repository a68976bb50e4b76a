// For tests that need a real X server: a private Xvfb for the test's lifetime, real X input through
// xdotool, and screenshots taken from the server (xwd), so that they show what the presenter put on
// the screen rather than what the compositor meant to.
#pragma once

#include <span>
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

  // xdotool: moves the pointer to (x, y) of `window` and clicks `button` there.
  bool Click(unsigned long window, int x, int y, int button = 1);
  // xdotool key: key names as xdotool knows them ("Return", "a", "Tab"), to the window under the pointer.
  bool Keys(const std::string& keys);
  // xwd of a window (0: the whole screen), decoded.
  bool Screenshot(unsigned long window, gdi::Surface* out);

 private:
  bool Run(const std::string& command);

  int pid_ = -1;
  std::string display_;
  std::string error_;
  std::string saved_display_, saved_headless_;
  bool had_display_ = false, had_headless_ = false;
};

// Decodes an X window dump (ZPixmap, 24 or 32 bits per pixel, true colour); bounds-checked.
bool ReadXwd(std::span<const unsigned char> bytes, gdi::Surface* out, std::string* error);

}  // namespace zx::present::testing
