// The window manager's raw input on a thread's message queue: read after the posted messages, as the
// system's input queue is, so that what one input posted is taken before the next input is read.
#pragma once

#include <functional>

namespace zx::message {

// A wake source of raw input: looked at only while the calling thread's posted queue holds no keyboard or
// mouse message. A click's messages are dispatched (and the focus they give is set) before the keys typed
// after it find their window. on_readable should stop while HasPostedInput() and leave `fd` readable for
// the rest. Removed with RemoveWakeSource.
unsigned AddInputSource(int fd, std::function<void()> on_readable);
// Whether the calling thread's posted queue holds a keyboard or mouse message (client or non-client).
bool HasPostedInput();

}  // namespace zx::message
