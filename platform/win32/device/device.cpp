// CreateFileA on "\\.\NAME" and DeviceIoControl: the device namespace of the simulated machine, served by
// the adapters' driver model against their shared state in the machine root.
#include <atomic>
#include <memory>

#include "sim/adapter/device.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/ioctl.h"

namespace zx::device {
namespace {

std::atomic<size_t> g_open{0};

class DeviceObject : public zx::handles::KernelObject {
 public:
  explicit DeviceObject(sim::adapter::DeviceSession session) : session_(std::move(session)) { ++g_open; }
  ~DeviceObject() override { --g_open; }
  bool OnClose() override {
    sim::adapter::Store store = sim::adapter::Store::ForMachine();
    sim::adapter::CloseDevice(store, session_);
    return true;
  }
  const sim::adapter::DeviceSession& session() const { return session_; }

 private:
  sim::adapter::DeviceSession session_;
};

HANDLE OpenDevice(const std::string& name, DWORD /*access*/, DWORD /*share*/, DWORD creation, DWORD /*flags*/) {
  if (creation != OPEN_EXISTING) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  try {
    sim::adapter::Store store = sim::adapter::Store::ForMachine();
    std::uint32_t error = ERROR_FILE_NOT_FOUND;
    std::optional<sim::adapter::DeviceSession> session = sim::adapter::OpenDevice(store, name, &error);
    if (!session) {
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
    return zx::handles::Insert(std::make_unique<DeviceObject>(std::move(*session)));
  } catch (const std::exception&) {
    SetLastError(ERROR_GEN_FAILURE);  // the machine's driver state cannot be read
    return INVALID_HANDLE_VALUE;
  }
}

// Installed while the process starts, so that the first CreateFileA of a device already finds it.
const bool g_installed = (Install(), true);

}  // namespace

void Install() { zx::files::SetDeviceOpener(OpenDevice); }

size_t OpenDeviceHandles() { return g_open.load(); }

}  // namespace zx::device

BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                            LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                            LPOVERLAPPED lpOverlapped) {
  (void)zx::device::g_installed;
  auto* device = zx::handles::LookupAs<zx::device::DeviceObject>(hDevice);
  if (!device) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpOverlapped) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    sim::adapter::Store store = sim::adapter::Store::ForMachine();
    std::uint32_t returned = 0;
    std::uint32_t error = sim::adapter::DeviceControl(store, device->session(), dwIoControlCode, lpInBuffer,
                                                      nInBufferSize, lpOutBuffer, nOutBufferSize, &returned);
    if (lpBytesReturned) *lpBytesReturned = returned;  // on a buffer too small: the bytes needed
    SetLastError(error);
    return error == 0 ? TRUE : FALSE;
  } catch (const std::exception&) {
    if (lpBytesReturned) *lpBytesReturned = 0;
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
}
