#include "DriverAccess.h"

#include <cmath>
#include <cstring>

#include "AdapterDiscovery.h"
#include "Trace.h"

std::vector<SetRetryEntry> SetRetryQueue;

namespace {

CDeviceIo g_defaultDeviceIo;
CDeviceIo* g_deviceIo = &g_defaultDeviceIo;

BYTE* CopyData(LPCVOID data, DWORD length) {
  if (length == 0 || data == NULL) return NULL;
  HGLOBAL memory = GlobalAlloc(GHND, length);
  if (memory == NULL) return NULL;
  BYTE* copy = static_cast<BYTE*>(GlobalLock(memory));
  if (copy == NULL) {
    GlobalFree(memory);
    return NULL;
  }
  std::memcpy(copy, data, length);
  return copy;
}

void FreeData(BYTE* copy) {
  if (copy == NULL) return;
  HGLOBAL memory = GlobalHandle(copy);
  if (memory == NULL) return;
  GlobalUnlock(memory);
  GlobalFree(memory);
}

void RemoveRetryEntry(size_t index) {
  FreeData(SetRetryQueue[index].data);
  KillTimer(NULL, SetRetryQueue[index].timerId);
  SetRetryQueue.erase(SetRetryQueue.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace

CDeviceIo::~CDeviceIo() = default;

HANDLE CDeviceIo::Open(const char* path) {
  return CreateFileA(path, 0, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
}

BOOL CDeviceIo::Request(HANDLE device, DWORD oid, LPVOID data, DWORD dataLength, LPDWORD bytesReturned) {
  return DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, sizeof(oid), data, dataLength,
                         bytesReturned, NULL);
}

void CDeviceIo::Close(HANDLE device) { CloseHandle(device); }

CDeviceIo* GetDeviceIo() { return g_deviceIo; }

CDeviceIo* SetDeviceIo(CDeviceIo* deviceIo) {
  CDeviceIo* previous = g_deviceIo;
  g_deviceIo = deviceIo != NULL ? deviceIo : &g_defaultDeviceIo;
  return previous;
}

BOOL QueryOid(DWORD oid, LPVOID buffer, DWORD bufferLength, LPDWORD bytesReturned) {
  HANDLE device = g_deviceIo->Open(DevicePath.c_str());
  if (device == INVALID_HANDLE_VALUE) return FALSE;
  *bytesReturned = 0;
  BOOL ok = g_deviceIo->Request(device, oid, buffer, bufferLength, bytesReturned);
  const DWORD error = GetLastError();
  if (!ok) EngineTrace("Query Information Failed!! %d(%08x) \n", error, oid);
  g_deviceIo->Close(device);
  SetLastError(error);  // a caller tells a buffer that is too small from the other refusals
  return ok;
}

BOOL SetOid(DWORD oid, LPCVOID data, DWORD dataLength, LPDWORD bytesReturned, int attempts) {
  HANDLE device = g_deviceIo->Open(DevicePath.c_str());
  if (device == INVALID_HANDLE_VALUE) return FALSE;
  DWORD setOid = oid | NDIS_OID_SET_BIT;
  *bytesReturned = 0;
  int attemptsLeft = attempts - 1;
  // The driver reads the data from the output buffer and does not write it on a set.
  BOOL ok = g_deviceIo->Request(device, setOid, const_cast<LPVOID>(data), dataLength, bytesReturned);
  DWORD error = GetLastError();
  g_deviceIo->Close(device);
  if (ok) return TRUE;
  EngineTrace("Set Information Failed !! %d(%08x) \n", error, setOid);
  if (attemptsLeft > 0) {
    BYTE* copy = CopyData(data, dataLength);
    if (dataLength == 0 || copy != NULL) {
      UINT_PTR timer = SetTimer(NULL, 0, SET_RETRY_INTERVAL_MS, RetryTimerProc);
      if (timer != 0) {
        SetRetryQueue.push_back(SetRetryEntry{setOid, copy, static_cast<LONG>(dataLength), *bytesReturned,
                                              attemptsLeft, timer, DevicePath});
      } else {
        FreeData(copy);
      }
    }
  }
  SetLastError(error);
  return FALSE;
}

void CALLBACK RetryTimerProc(HWND /*hwnd*/, UINT /*message*/, UINT_PTR timerId, DWORD /*time*/) {
  if (SetRetryQueue.empty()) {
    KillTimer(NULL, timerId);
    return;
  }
  size_t index = 0;
  while (index < SetRetryQueue.size() && SetRetryQueue[index].timerId != timerId) ++index;
  if (index == SetRetryQueue.size()) {
    KillTimer(NULL, timerId);
    return;
  }
  if (SetRetryQueue[index].attemptsLeft <= 0) {
    RemoveRetryEntry(index);
    return;
  }
  HANDLE device = g_deviceIo->Open(SetRetryQueue[index].devicePath.c_str());
  if (device == INVALID_HANDLE_VALUE) {
    DrainRetryQueue();
    return;
  }
  SetRetryEntry& entry = SetRetryQueue[index];
  DWORD returned = 0;
  BOOL ok = g_deviceIo->Request(device, entry.oid, entry.data, static_cast<DWORD>(entry.length), &returned);
  g_deviceIo->Close(device);
  if (ok) {
    RemoveRetryEntry(index);
    return;
  }
  --entry.attemptsLeft;
  EngineTrace("Set Information Failed !! %d(%08x) remain retry %d times\n", GetLastError(), entry.oid,
              entry.attemptsLeft);
  if (entry.attemptsLeft <= 0) RemoveRetryEntry(index);
}

void DrainRetryQueue() {
  while (!SetRetryQueue.empty()) RemoveRetryEntry(SetRetryQueue.size() - 1);
}

int RssiToPercent(LONG rssi) {
  if (rssi >= -50) return 100;
  if (rssi >= -80) return static_cast<int>(std::trunc((rssi + 80) * 2.6 + 24));
  if (rssi >= -90) return static_cast<int>(std::trunc((rssi + 90) * 2.6));
  return 0;
}
