// The screen. Headless (no presenter) it is virtual: every visible top-level window's pixels composed
// in z-order, with a taskbar and its notification area drawn at the bottom, for tests and screenshots.
// With a presenter (an X11 display) every top-level window is shown as a window of its own there, the
// notification-area icons go to the display's notification area, and the screen's size and work area
// are the display's.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "win32/user.h"
#include "zx/gdi/surface.h"
#include "zx/present/presenter.h"

namespace zx::ui::screen {

// The size of the headless screen: the machine's `screen` setting (WIDTHxHEIGHT, from the scenario's
// [machine] section; 1024 x 768 when unset) unless SetSize gives another. Its taskbar takes the bottom
// 30 pixels; the rest is the work area.
void SetSize(int width, int height);
int Width();
int Height();
RECT WorkArea();
inline constexpr int kTaskbarHeight = 30;

// Composes the screen now (windows as they were last painted) and returns it.
const gdi::Surface& Compose();
// PNG files of the composed screen, or of one window's own pixels (its top-level window).
bool Screenshot(const std::filesystem::path& file, std::string* error = nullptr);
bool WindowShot(HWND hwnd, const std::filesystem::path& file, std::string* error = nullptr);

// Shows the windows through `presenter` from now on: what changed is presented whenever a message loop
// of the calling thread has painted everything, and the presenter's input arrives as mouse and keyboard
// messages (the presenter is pumped by the calling thread's message loops). nullptr detaches it.
void AttachPresenter(std::unique_ptr<present::Presenter> presenter);
present::Presenter* CurrentPresenter();
void PresentNow();

// Mouse and keyboard input as a user gives it (screen coordinates). Any thread: the input is queued
// and routed by the next message loop of a thread that owns windows (hit testing, capture, focus).
void InjectInput(const present::InputEvent& event);

}  // namespace zx::ui::screen
