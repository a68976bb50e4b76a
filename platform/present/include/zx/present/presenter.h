// Presentation of the virtual screen: headless (the default) or in a real X11 window.
//
// Open() chooses: the X11 presenter when this build has one, DISPLAY is set and ZX_HEADLESS is unset
// (or "0"), the headless presenter otherwise. The X11 presenter shows the screen 1:1 in one window and
// turns the window's mouse and keyboard events into InputEvents; they are delivered only from Pump,
// on the thread that calls it, so the window manager stays single-threaded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "zx/gdi/surface.h"

namespace zx::present {

inline constexpr const char* kHeadlessVariable = "ZX_HEADLESS";

// Modifier bits of an event (as the keys were at the time of the event).
inline constexpr unsigned kShift = 1;
inline constexpr unsigned kControl = 2;
inline constexpr unsigned kAlt = 4;

struct InputEvent {
  enum class Kind { kMouseMove, kButtonDown, kButtonUp, kWheel, kKeyDown, kKeyUp, kClose };
  Kind kind = Kind::kMouseMove;
  int x = 0, y = 0;      // pointer position in screen pixels (mouse events, and keys)
  int button = 0;        // 1 left, 2 middle, 3 right (button events)
  int wheel = 0;         // +1 away from the user, -1 towards (wheel events)
  unsigned vk = 0;       // Windows virtual-key code (key events): VK_RETURN, 'A', VK_F1, ...
  std::string text;      // UTF-8 typed by a key press ("" for keys that type nothing)
  unsigned modifiers = 0;
  std::uint32_t time = 0;  // milliseconds, the display's own clock
};

using InputCallback = std::function<void(const InputEvent&)>;

class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual const char* Kind() const = 0;  // "headless" or "x11"
  // Shows `screen` (the whole of it, or only `changed`, in screen coordinates). The screen must have
  // the presenter's size.
  virtual void Present(const gdi::Surface& screen) = 0;
  virtual void Present(const gdi::Surface& screen, const RECT& changed) = 0;
  // Handles what the display sent, waiting up to timeout_ms (0: only what is pending; -1: until
  // something arrives); calls the input callback for each event. Returns the number of events.
  virtual int Pump(int timeout_ms) = 0;
  // A file descriptor that is readable whenever input waits for Pump (-1 headless), for loops that wait
  // on several things.
  virtual int WaitDescriptor() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // How many frames were presented (for tests and the benchmark).
  virtual std::uint64_t Frames() const = 0;
  // The X11 window id (0 headless), for tools that act on the window (xdotool, xwd).
  virtual unsigned long NativeWindow() const = 0;

  void SetInputCallback(InputCallback callback) { callback_ = std::move(callback); }

 protected:
  void Deliver(const InputEvent& event) {
    if (callback_) callback_(event);
  }

 private:
  InputCallback callback_;
};

// The headless presenter keeps a copy of the last frame.
class HeadlessPresenter final : public Presenter {
 public:
  HeadlessPresenter(int width, int height);
  const char* Kind() const override { return "headless"; }
  void Present(const gdi::Surface& screen) override;
  void Present(const gdi::Surface& screen, const RECT& changed) override;
  int Pump(int) override { return 0; }
  int WaitDescriptor() const override { return -1; }
  int Width() const override { return frame_.Width(); }
  int Height() const override { return frame_.Height(); }
  std::uint64_t Frames() const override { return frames_; }
  unsigned long NativeWindow() const override { return 0; }
  const gdi::Surface& LastFrame() const { return frame_; }

 private:
  gdi::Surface frame_;
  std::uint64_t frames_ = 0;
};

// Whether this build has the X11 presenter.
bool HaveX11();
// Whether Open() would choose X11 now (HaveX11, DISPLAY set, not switched off).
bool WantX11();
// The X11 presenter on DISPLAY, or nullptr (with *error) when there is none or the display refuses.
std::unique_ptr<Presenter> OpenX11(int width, int height, const std::string& title, std::string* error = nullptr);
// X11 when WantX11 and the display opens, headless otherwise.
std::unique_ptr<Presenter> Open(int width = gdi::kScreenWidth, int height = gdi::kScreenHeight,
                                const std::string& title = "zx screen");

}  // namespace zx::present
