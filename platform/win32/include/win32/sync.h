// Mutexes, events and waiting on kernel objects.
//
// A named mutex is visible to every process of the machine: it exists while some process holds a handle to
// it (an advisory lock on a file under <root>/sync/), and goes when the last holder closes it or dies.
// Names are case-sensitive, at most MAX_PATH characters. Ownership (WaitForSingleObject, ReleaseMutex)
// works across processes too; a mutex whose owner died is simply free again (never WAIT_ABANDONED).
// Unnamed mutexes and events live in this process only; named events are not supported.
//
// Every object is a handle of zx::handles (CloseHandle closes it). Waits time out on the machine clock.
// A handle must stay open while a thread waits on it.
#pragma once

#include "win32/handles.h"
#include "win32/access.h"
#include "win32/types.h"

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

#define MUTANT_QUERY_STATE 0x0001u
#define MUTEX_MODIFY_STATE 0x0001u
#define MUTEX_ALL_ACCESS 0x001F0001u
#define EVENT_MODIFY_STATE 0x0002u
#define EVENT_ALL_ACCESS 0x001F0003u

#ifndef ERROR_FILENAME_EXCED_RANGE
#define ERROR_FILENAME_EXCED_RANGE 206L
#endif
#ifndef ERROR_NOT_OWNER
#define ERROR_NOT_OWNER 288L
#endif

// Sets ERROR_ALREADY_EXISTS (and returns a handle to the existing mutex, bInitialOwner ignored) when the
// name exists on this machine, else ERROR_SUCCESS. NULL or "" makes an unnamed mutex.
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
// NULL with ERROR_FILE_NOT_FOUND when no mutex of that name exists on the machine.
HANDLE WINAPI OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// FALSE with ERROR_NOT_OWNER unless the calling thread owns the mutex.
BOOL WINAPI ReleaseMutex(HANDLE hMutex);

// Unnamed events only: a name fails with ERROR_NOT_SUPPORTED.
HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                           LPCSTR lpName);
BOOL WINAPI SetEvent(HANDLE hEvent);
BOOL WINAPI ResetEvent(HANDLE hEvent);

// WAIT_OBJECT_0 once the object is signalled (taking the mutex, or consuming an auto-reset event's signal),
// WAIT_TIMEOUT after dwMilliseconds of the machine clock, WAIT_FAILED (ERROR_INVALID_HANDLE) for a handle
// that names nothing to wait on. On a virtual clock a timed wait hands the wait to the wait hook
// (win32/clock.h) and then, still unsignalled, advances the clock to its deadline; an INFINITE wait calls
// the hook once and then blocks for real (a process handle ends in real time). A timed wait on an object
// that another process signals (a process handle) does not move a virtual clock: it blocks until the
// object is signalled or others (that process's own waits, a test) move the clock past the deadline.
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES a, BOOL owner, LPCSTR name) { return CreateMutexA(a, owner, name); }
inline HANDLE OpenMutex(DWORD access, BOOL inherit, LPCSTR name) { return OpenMutexA(access, inherit, name); }
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES a, BOOL manual, BOOL initial, LPCSTR name) {
  return CreateEventA(a, manual, initial, name);
}

namespace zx::sync {

// A kernel object WaitForSingleObject can wait on. Other modules derive their objects from it (a process
// handle is signalled when the process has ended).
class Waitable : public zx::handles::KernelObject {
 public:
  // Takes the signal if the object is signalled (a mutex becomes owned, an auto-reset event unsignalled);
  // true if it was. Never blocks.
  virtual bool TryWait() = 0;
  // Blocks up to real_ms real milliseconds (-1: no limit) for TryWait to succeed; true if it did. The
  // default polls TryWait every few milliseconds; objects that can be woken override it.
  virtual bool BlockingWait(int real_ms);
  // True for an object signalled by another process in its own time, which a virtual clock's jump to a
  // deadline would leave behind.
  virtual bool SignalledElsewhere() const { return false; }
};

}  // namespace zx::sync
