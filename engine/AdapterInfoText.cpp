#include "AdapterInfoText.h"

#include <cstring>
#include <vector>

#include "DriverAccess.h"
#include "iphlpapi.h"
#include "afxtime.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/version.h"

namespace {

const int kPathBufferSize = 261;

CString IpText(const IP_ADDRESS_STRING& address) {
  return CString(address.String, static_cast<int>(strnlen(address.String, sizeof address.String)));
}

}  // namespace

BOOL ReadFileVersionText(LPCSTR path, CString* version) {
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(path, &handle);
  if (size == 0) return FALSE;
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr) return FALSE;
  void* block = ::GlobalLock(memory);
  BOOL found = FALSE;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (block != nullptr && ::GetFileVersionInfoA(path, handle, size, block) &&
      ::VerQueryValueA(block, "\\", reinterpret_cast<LPVOID*>(&fixed), &length) && fixed != nullptr &&
      length >= sizeof(VS_FIXEDFILEINFO)) {
    version->Format("%d.%d.%d.%d", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                    HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    found = TRUE;
  }
  if (block != nullptr) ::GlobalUnlock(memory);
  ::GlobalFree(memory);
  return found;
}

BOOL ReadFileDateText(LPCSTR path, CString* date) {
  CFileStatus status;
  if (!CFile::GetStatus(path, status)) return FALSE;
  *date = status.m_mtime.Format("%m-%d-%Y");
  return TRUE;
}

CString ProgramFilePath() {
  char path[256] = "";
  ::GetModuleFileNameA(nullptr, path, sizeof(path));
  return path;
}

CString DriverFilePath(int osCode) {
  LPCSTR name = nullptr;
  if (osCode >= 7) {
    name = "\\drivers\\zx3100.sys";
  } else if (osCode >= 3) {
    name = "\\zx31009x.sys";
  }
  if (name == nullptr) return CString();
  char system[kPathBufferSize] = "";
  ::GetSystemDirectoryA(system, sizeof(system));
  return CString(system) + name;
}

BOOL QueryEepromVersion(BYTE version[2]) {
  BYTE answer[4] = {};
  DWORD returned = 0;
  const BOOL answered = QueryOid(OID_PRIV_EEPROM_VERSION, answer, sizeof(answer), &returned);
  version[0] = answered ? answer[0] : 0;
  version[1] = answered ? answer[1] : 0;
  return answered;
}

CString EepromVersionText() {
  BYTE version[2] = {};
  QueryEepromVersion(version);
  CString text;
  text.Format("%d.%d", version[0], version[1]);
  return text;
}

void QueryMacAddress(BYTE mac[6]) {
  std::memset(mac, 0, 6);
  DWORD returned = 0;
  QueryOid(OID_802_3_CURRENT_ADDRESS, mac, 6, &returned);
}

CString MacAddressText(const BYTE mac[6]) {
  CString text;
  text.Format("%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

BOOL ReadAdapterIpConfig(const BYTE mac[6], AdapterIpConfig* config) {
  ULONG size = 0;
  if (GetAdaptersInfo(NULL, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return FALSE;
  // Aligned storage for the records the list links together.
  std::vector<IP_ADAPTER_INFO> buffer(size / sizeof(IP_ADAPTER_INFO) + 1);
  size = static_cast<ULONG>(buffer.size() * sizeof(IP_ADAPTER_INFO));
  if (GetAdaptersInfo(buffer.data(), &size) != ERROR_SUCCESS) return FALSE;
  BOOL found = FALSE;
  for (const IP_ADAPTER_INFO* entry = buffer.data(); entry != NULL; entry = entry->Next) {
    if (entry->AddressLength != 6 || std::memcmp(entry->Address, mac, 6) != 0) continue;
    config->address = IpText(entry->IpAddressList.IpAddress);
    config->mask = IpText(entry->IpAddressList.IpMask);
    config->gateway = IpText(entry->GatewayList.IpAddress);
    config->dhcp = entry->DhcpEnabled != 0;
    found = TRUE;
  }
  return found;
}
