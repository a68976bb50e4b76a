// The kernel core of the platform layer: global memory, the machine clock, message queues with timers,
// mutexes and events. Each part has its own header; this one brings them all.
#pragma once

#include "win32/types.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/memory.h"
#include "win32/clock.h"
#include "win32/message.h"
#include "win32/sync.h"
#include "win32/arith.h"
