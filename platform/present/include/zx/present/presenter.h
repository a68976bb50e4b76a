// Presentation of the top-level windows on a desktop: headless (the default) or on an X11 display.
//
// The window layer tells the presenter what each of its top-level windows is (position, size, shape,
// caption, owner...) and hands it the window's pixels with the part that changed; the presenter shows
// each window as a window of its own on the display, and notification-area icons in the display's own
// notification area. Only what changed is sent: the presenter keeps the last pixels of every window and
// sends only the part of the changed area that really differs from them.
//
// Open() chooses: the X11 presenter when this build has one, DISPLAY is set and ZX_HEADLESS is unset
// (or "0"), none otherwise. Input (mouse, keys, a window manager's close, activation, icon clicks)
// is delivered as InputEvents only from Pump, on the thread that calls it, so the window layer stays
// single-threaded.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zx/gdi/surface.h"

namespace zx::present {

inline constexpr const char* kHeadlessVariable = "ZX_HEADLESS";

// Modifier bits of an event (as the keys were at the time of the event).
inline constexpr unsigned kShift = 1;
inline constexpr unsigned kControl = 2;
inline constexpr unsigned kAlt = 4;

// The window layer's name for one of its top-level windows, and for one notification-area icon.
using WindowKey = std::uint64_t;
using IconKey = std::uint64_t;

struct InputEvent {
  // kClose: the window manager asks the window to close; kActivate: the server gave the window the
  // keyboard; kLeave: the pointer left the icon, or the window (to one that is not its child).
  enum class Kind { kMouseMove, kButtonDown, kButtonUp, kWheel, kKeyDown, kKeyUp, kClose, kActivate, kLeave };
  Kind kind = Kind::kMouseMove;
  int x = 0, y = 0;      // pointer position in screen pixels (mouse events, and keys)
  int button = 0;        // 1 left, 2 middle, 3 right (button events)
  int wheel = 0;         // +1 away from the user, -1 towards (wheel events)
  unsigned vk = 0;       // Windows virtual-key code (key events): VK_RETURN, 'A', VK_F1, ...
  std::string text;      // UTF-8 typed by a key press ("" for keys that type nothing)
  unsigned modifiers = 0;
  std::uint32_t time = 0;  // milliseconds, the display's own clock
  WindowKey window = 0;  // the window the event happened in (0: not known, hit-test the screen)
  IconKey icon = 0;      // mouse events over a notification-area icon (window is 0 then)
};

using InputCallback = std::function<void(const InputEvent&)>;

// ARGB pixels (alpha in the top byte), rows top down.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
  bool operator==(const Picture&) const = default;
};

struct WindowState {
  RECT rect{};              // screen coordinates
  bool shown = false;
  bool popup = false;       // menus, drop lists, tips: placed by the program, no window manager
  bool topmost = false;
  bool enabled = true;      // false while the window's modal popup runs: it takes no input
  std::string title;        // UTF-8
  WindowKey owner = 0;      // an owned window stays with its owner (0: none)
  bool shaped = false;      // the window's visible part is `shape` (window coordinates), not its rectangle
  std::vector<RECT> shape;
  Picture icon;             // the class icon (empty: none)
  bool operator==(const WindowState& o) const;
};

bool SameRect(const RECT& a, const RECT& b);

// A plain window shown at `rect` (for tools and tests that make windows of their own).
inline WindowState ShownAt(const RECT& rect) {
  WindowState s;
  s.rect = rect;
  s.shown = true;
  return s;
}

struct TrayIconState {
  Picture picture;  // 16 x 16
  std::string tip;  // UTF-8
  bool operator==(const TrayIconState&) const = default;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual const char* Kind() const = 0;  // "headless" or "x11"

  // A window appears, changes, or goes. Update of an unknown key creates it.
  virtual void Update(WindowKey window, const WindowState& state) = 0;
  virtual void Remove(WindowKey window) = 0;
  // Brings a window to the front and gives it the keyboard (the program activated it).
  virtual void Raise(WindowKey window) = 0;
  // Shows the window's pixels (window coordinates; `pixels` has the window's size), sending only what
  // differs within `changed` from what was shown before.
  virtual void Present(WindowKey window, const gdi::Surface& pixels, const RECT& changed) = 0;
  // The pointer's and the keyboard's events all go to this window until released (0), wherever the
  // pointer is and whichever window had the keyboard (an open menu takes its keys, and closes when a
  // click lands outside it, on the notification area's icon too).
  virtual void GrabInput(WindowKey window) = 0;

  // Notification-area icons.
  virtual void SetIcon(IconKey icon, const TrayIconState& state) = 0;
  virtual void RemoveIcon(IconKey icon) = 0;

  // Handles what the display sent, waiting up to timeout_ms (0: only what is pending; -1: until
  // something arrives); calls the input callback for each event. Returns the number of events.
  virtual int Pump(int timeout_ms) = 0;
  // A file descriptor that is readable whenever input waits for Pump (-1 headless), for loops that wait
  // on several things.
  virtual int WaitDescriptor() const = 0;
  // The display's screen, and its work area (the screen less the panels a window manager reserves).
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual RECT WorkArea() const = 0;

  // How many pictures were sent, and how many bytes of pixels they held (for tests and the benchmark).
  virtual std::uint64_t Frames() const = 0;
  virtual std::uint64_t BytesSent() const = 0;
  // The X11 window of a window or of an icon (0 headless or unknown), for tools that act on it.
  virtual unsigned long NativeWindow(WindowKey window) const = 0;
  virtual unsigned long NativeIcon(IconKey icon) const = 0;

  void SetInputCallback(InputCallback callback) { callback_ = std::move(callback); }

 protected:
  void Deliver(const InputEvent& event) {
    if (callback_) callback_(event);
  }

 private:
  InputCallback callback_;
};

// The smallest rectangle within `area` where `now` differs from `shown` (both of one size); empty when
// nothing does.
RECT ChangedArea(const gdi::Surface& now, const gdi::Surface& shown, const RECT& area);

// The headless presenter keeps what a display would show: every window's state and last pixels, the
// icons, and what was sent. Input comes only from Inject.
class HeadlessPresenter final : public Presenter {
 public:
  HeadlessPresenter(int width, int height, RECT work_area);
  HeadlessPresenter(int width, int height) : HeadlessPresenter(width, height, RECT{0, 0, width, height}) {}
  const char* Kind() const override { return "headless"; }
  void Update(WindowKey window, const WindowState& state) override;
  void Remove(WindowKey window) override;
  void Raise(WindowKey window) override { raised_ = window; }
  void Present(WindowKey window, const gdi::Surface& pixels, const RECT& changed) override;
  void GrabInput(WindowKey window) override { grab_ = window; }
  void SetIcon(IconKey icon, const TrayIconState& state) override { icons_[icon] = state; }
  void RemoveIcon(IconKey icon) override { icons_.erase(icon); }
  int Pump(int) override;
  int WaitDescriptor() const override { return -1; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  RECT WorkArea() const override { return work_; }
  std::uint64_t Frames() const override { return frames_; }
  std::uint64_t BytesSent() const override { return bytes_; }
  unsigned long NativeWindow(WindowKey) const override { return 0; }
  unsigned long NativeIcon(IconKey) const override { return 0; }

  struct Shown {
    WindowState state;
    gdi::Surface pixels;
  };
  const std::map<WindowKey, Shown>& Windows() const { return windows_; }
  const std::map<IconKey, TrayIconState>& Icons() const { return icons_; }
  WindowKey Raised() const { return raised_; }
  WindowKey Grab() const { return grab_; }
  // Queues an event for the next Pump.
  void Inject(const InputEvent& event) { pending_.push_back(event); }

 private:
  int width_, height_;
  RECT work_;
  std::map<WindowKey, Shown> windows_;
  std::map<IconKey, TrayIconState> icons_;
  std::vector<InputEvent> pending_;
  WindowKey raised_ = 0, grab_ = 0;
  std::uint64_t frames_ = 0, bytes_ = 0;
};

// Whether this build has the X11 presenter.
bool HaveX11();
// Whether Open() would choose X11 now (HaveX11, DISPLAY set, not switched off).
bool WantX11();
// The X11 presenter on DISPLAY, or nullptr (with *error) when there is none or the display refuses.
std::unique_ptr<Presenter> OpenX11(std::string* error = nullptr);
// X11 when WantX11 and the display opens, nullptr otherwise (the screen stays headless).
std::unique_ptr<Presenter> Open();

}  // namespace zx::present
