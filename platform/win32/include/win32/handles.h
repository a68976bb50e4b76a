// The process's handle table: every kernel object a HANDLE names (files, devices, mutexes, events,
// processes, tokens...) is a KernelObject owned by the table until CloseHandle.
//
// Handle values are small multiples of 4 below 2^31, so a handle fits any 32-bit field of a record.
#pragma once

#include <memory>

#include "win32/types.h"

namespace zx::handles {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Called by CloseHandle before the object is destroyed; false makes CloseHandle fail.
  virtual bool OnClose() { return true; }
};

// Takes ownership; returns the new handle (never NULL, never INVALID_HANDLE_VALUE).
HANDLE Insert(std::unique_ptr<KernelObject> object);

// The object a handle names, or nullptr (with ERROR_INVALID_HANDLE set) when it names none.
KernelObject* Lookup(HANDLE handle);

template <class T>
T* LookupAs(HANDLE handle) {
  return dynamic_cast<T*>(Lookup(handle));
}

// Number of open handles, for tests that check nothing leaks.
size_t OpenCount();

}  // namespace zx::handles

BOOL WINAPI CloseHandle(HANDLE hObject);
