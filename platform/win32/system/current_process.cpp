// The pseudo handle of the current process, kept in a file of its own so that it is linked once
// whichever module of the layer asks for it first.
#include "win32/system.h"

HANDLE WINAPI GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
