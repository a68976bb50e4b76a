// Device I/O control: DeviceIoControl on a handle that CreateFileA opened in the device namespace
// ("\\.\NAME"). The wireless adapters' driver answers IOCTL_NDIS_QUERY_GLOBAL_STATS (win32/ndis.h).
//
// Requests are synchronous: lpOverlapped must be NULL. A request that fails leaves the output buffer
// exactly as it was and sets *lpBytesReturned to 0; the last error says why (ERROR_INVALID_FUNCTION for
// a control code the device does not know, ERROR_INVALID_PARAMETER for a malformed request,
// ERROR_DEVICE_NOT_CONNECTED for a handle whose device has gone, or the driver's own answer).
#pragma once

#include "win32/handles.h"
#include "win32/ndis.h"
#include "win32/files.h"  // OVERLAPPED
#include "win32/types.h"


BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                            LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                            LPOVERLAPPED lpOverlapped);

namespace zx::device {

// Installs the device namespace's opener in the file calls (zx::files::SetDeviceOpener). The module
// does it during static initialisation; a process whose file module initialises its globals after that
// (the order across modules is not fixed) must call it again before its first CreateFileA of a device.
// Calling it again is harmless.
void Install();

// Number of device handles this process holds open (tests check that every request closes its own).
size_t OpenDeviceHandles();

}  // namespace zx::device
