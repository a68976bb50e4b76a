// The Windows API surface of our platform layer: every module that is built so far.
#pragma once

#include "win32/types.h"
#include "win32/errors.h"

#if __has_include("win32/kernel.h")
#include "win32/kernel.h"
#endif
#if __has_include("win32/registry.h")
#include "win32/registry.h"
#endif
#if __has_include("win32/files.h")
#include "win32/files.h"
#endif
#if __has_include("win32/system.h")
#include "win32/system.h"
#endif
#if __has_include("win32/process.h")
#include "win32/process.h"
#endif
#if __has_include("win32/services.h")
#include "win32/services.h"
#endif
#if __has_include("win32/ioctl.h")
#include "win32/ioctl.h"
#endif
#if __has_include("win32/ndis.h")
#include "win32/ndis.h"
#endif
// The window layer's headers, for the programs that link it.
#if __has_include("win32/gdi.h")
#include "win32/gdi.h"
#endif
#if __has_include("win32/resources.h")
#include "win32/resources.h"
#endif
#if __has_include("win32/user.h")
#include "win32/user.h"
#endif
