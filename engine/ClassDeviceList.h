// The present devices of one setup class ("Net", "NetTrans"), listed by the Setup API and released with
// the object.
#pragma once

#include <cstring>

#include "win32/setupapi.h"

class CClassDeviceList {
 public:
  explicit CClassDeviceList(LPCSTR className) {
    GUID guid;
    DWORD required = 0;
    if (SetupDiClassGuidsFromNameA(className, &guid, 1, &required) && required >= 1) {
      m_Set = SetupDiGetClassDevsA(&guid, NULL, NULL, DIGCF_PRESENT);
    }
  }
  ~CClassDeviceList() {
    if (IsOpen()) SetupDiDestroyDeviceInfoList(m_Set);
  }
  CClassDeviceList(const CClassDeviceList&) = delete;
  CClassDeviceList& operator=(const CClassDeviceList&) = delete;

  BOOL IsOpen() const { return m_Set != INVALID_HANDLE_VALUE && m_Set != NULL; }
  HDEVINFO Set() const { return m_Set; }
  // The device at a member index; FALSE past the last.
  BOOL Member(DWORD index, SP_DEVINFO_DATA* data) const {
    data->cbSize = sizeof(*data);
    return SetupDiEnumDeviceInfo(m_Set, index, data);
  }
  // Up to size bytes of a text property into buffer, which has room for size + 1 and always ends in a
  // NUL; FALSE when the device has no such property.
  BOOL TextProperty(SP_DEVINFO_DATA* device, DWORD property, char* buffer, DWORD size) const {
    std::memset(buffer, 0, size + 1);
    DWORD type = 0;
    return SetupDiGetDeviceRegistryPropertyA(m_Set, device, property, &type, reinterpret_cast<BYTE*>(buffer), size,
                                             NULL);
  }

 private:
  HDEVINFO m_Set = INVALID_HANDLE_VALUE;
};
