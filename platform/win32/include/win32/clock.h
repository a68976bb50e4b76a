// The machine's clock: one millisecond count that every process of a machine follows.
//
// A machine's clock is real by default (CLOCK_MONOTONIC in milliseconds, the same count in every process).
// A test may switch its machine to a virtual clock: the count then lives in the machine root, in the file
// <root>/clock (mapped shared by every process of the machine: a mode word and the virtual count), and only
// moves when someone advances it. GetTickCount, Sleep, timers and timed waits all read this clock.
//
// Waiting on a virtual clock never blocks for ever: whenever a message loop finds nothing ready, Sleep is
// called, or a timed wait would block, the waiting thread calls the process's wait hook (the lock-step test
// driver takes control there: it inspects, acts, advances the clock and returns). Without a hook, Sleep and
// timed waits advance the clock to their deadline themselves and a message loop jumps it to its next timer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "win32/types.h"

// Milliseconds of the machine clock, truncated to 32 bits (wraps after 49.7 days as on Windows).
DWORD WINAPI GetTickCount();
ULONGLONG WINAPI GetTickCount64();
// Blocks the calling thread for dwMilliseconds on the machine clock (see the wait hook); 0 yields.
void WINAPI Sleep(DWORD dwMilliseconds);

namespace zx::clock {

// Switches the machine of this process (and so every process on it) to a virtual clock reading start_ms.
// Creates <root>/clock when needed; throws std::system_error when the root holds no machine (no
// machine.ini: nothing is made there) or the file cannot be made. A root without a machine reads real.
void UseVirtual(std::uint64_t start_ms);
// Switches the machine back to the real clock.
void UseReal();
// (A process maps <root>/clock once per root. If the root is removed and made again while the process
// runs, the process follows the new file from its next UseVirtual or UseReal.)
bool IsVirtual();
// The machine clock in milliseconds.
std::uint64_t Now();
// Moves a virtual clock forward by ms / up to ms (never back). False, and no effect, on a real clock.
bool Advance(std::uint64_t ms);
bool AdvanceTo(std::uint64_t ms);

// Why a thread is about to wait.
enum class WaitReason {
  kMessageLoop,  // GetMessage (or WaitMessage) found nothing ready in the thread's queue
  kSleep,        // Sleep(n), n > 0
  kObject,       // WaitForSingleObject on an object that is not signalled
};

struct WaitRequest {
  WaitReason reason;
  DWORD thread_id;                        // the waiting thread (GetCurrentThreadId)
  std::optional<std::uint64_t> deadline;  // machine-clock ms at which the wait ends by itself: the next
                                          // timer due, the end of the Sleep, the timeout; none: no end
};

// The hook runs on the waiting thread with no lock of the layer held; it may post messages, set timers,
// advance the clock, signal objects. Afterwards the caller looks again: a message loop calls the hook
// again while nothing is ready (so a hook must make progress), Sleep and timed waits advance a virtual
// clock to their deadline if the hook did not, and an infinite object wait then blocks for real.
using WaitHook = std::function<void(const WaitRequest&)>;

// Installs the process's hook (an empty function removes it); returns the previous one.
WaitHook SetWaitHook(WaitHook hook);
// Calls the installed hook; false when there is none.
bool CallWaitHook(const WaitRequest& request);

}  // namespace zx::clock
