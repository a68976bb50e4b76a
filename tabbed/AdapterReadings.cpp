// The version, date, EEPROM, MAC and link-quality readers.
#include "AdapterReadings.h"

#include <cstring>
#include <vector>

#include "AdapterDiscovery.h"
#include "DriverAccess.h"
#include "winver.h"

namespace {

// The file's version block, or empty.
std::vector<BYTE> VersionBlock(LPCSTR path) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  if (size == 0) return {};
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoA(path, handle, size, block.data())) return {};
  return block;
}

}  // namespace

BOOL ReadFileVersion(LPCSTR path, WORD parts[4]) {
  std::vector<BYTE> block = VersionBlock(path);
  if (block.empty()) return FALSE;
  VS_FIXEDFILEINFO* info = NULL;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&info), &length) || info == NULL ||
      length < sizeof(VS_FIXEDFILEINFO))
    return FALSE;
  parts[0] = HIWORD(info->dwFileVersionMS);
  parts[1] = LOWORD(info->dwFileVersionMS);
  parts[2] = HIWORD(info->dwFileVersionLS);
  parts[3] = LOWORD(info->dwFileVersionLS);
  return TRUE;
}

CString FileVersionText(LPCSTR path) {
  WORD parts[4] = {0, 0, 0, 0};
  CString text;
  if (ReadFileVersion(path, parts)) text.Format("%d.%d.%d.%d\n", parts[0], parts[1], parts[2], parts[3]);
  return text;
}

CString FileCopyrightText(LPCSTR path) {
  std::vector<BYTE> block = VersionBlock(path);
  if (block.empty()) return CString();
  LPSTR value = NULL;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\LegalCopyright", reinterpret_cast<LPVOID*>(&value),
                      &length) ||
      value == NULL)
    return CString();
  // The value's length counts its terminating zero; nothing past it is read.
  return CString(std::string(value, strnlen(value, length)).c_str());
}

CString FileDateText(LPCSTR path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  std::memset(&data, 0, sizeof(data));
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return CString();
  SYSTEMTIME time;
  if (!FileTimeToSystemTime(&data.ftLastWriteTime, &time)) return CString();
  CString text;
  text.Format("%02d-%02d-%04d", time.wMonth, time.wDay, time.wYear);
  return text;
}

CString ProgramFilePath() {
  char path[MAX_PATH] = "";
  DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return CString();
  return CString(path);
}

CString DriverFilePath(int osCode) {
  const char* name = NULL;
  if (osCode >= OS_CODE_WIN2000) name = "\\drivers\\zx3100.sys";
  else if (osCode >= OS_CODE_WIN98)
    name = "\\zx31009x.sys";
  if (name == NULL) return CString();
  char folder[MAX_PATH + 1] = "";
  UINT length = GetSystemDirectoryA(folder, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return CString();
  return CString(folder) + name;
}

BOOL QueryEepromVersion(BYTE version[2]) {
  BYTE answer[4] = {0, 0, 0, 0};
  DWORD returned = 0;
  BOOL answered = QueryOid(OID_PRIV_EEPROM_VERSION, answer, sizeof(answer), &returned);
  version[0] = answered ? answer[0] : 0;
  version[1] = answered ? answer[1] : 0;
  return answered;
}

CString EepromVersionText(const BYTE version[2]) {
  CString text;
  text.Format("%d.%d\n", version[0], version[1]);
  return text;
}

BOOL QueryMacAddress(BYTE mac[6]) {
  std::memset(mac, 0, 6);
  DWORD returned = 0;
  BOOL answered = QueryOid(OID_802_3_CURRENT_ADDRESS, mac, 6, &returned);
  if (!answered) std::memset(mac, 0, 6);
  return answered;
}

CString MacAddressText(const BYTE mac[6]) {
  CString text;
  text.Format("%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

int ScaleLinkQuality(ULONG raw) {
  // Compared in floating point first: a raw value beyond the scale cannot overflow the conversion.
  double scaled = raw * 1.2 + 10.0;
  if (scaled >= 101.0) return 100;
  int quality = static_cast<int>(scaled);
  return quality > 100 ? 100 : quality;
}

int AverageLevel(int previous, int current) {
  if (previous == 0) return current;
  return static_cast<int>((previous + current) / 2.0 + 0.5);
}
