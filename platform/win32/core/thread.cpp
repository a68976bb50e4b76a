#include <unistd.h>

#include "win32/message.h"

DWORD WINAPI GetCurrentThreadId() {
  // Linux thread ids are unique on the host while the thread lives, so they also tell threads of
  // different processes apart.
  thread_local const DWORD id = static_cast<DWORD>(::gettid());
  return id;
}
