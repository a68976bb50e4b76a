#include "ProfileActivation.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "AdapterDiscovery.h"
#include "DriverAccess.h"
#include "DriverKeyValues.h"
#include "StationProfile.h"

int ApplyIpOnActivate = 1;

namespace {

const char kCurProfile[] = "CurProfile";
const char kDefaultSubkey[] = "Default";
const DWORD kFirstNameSize = 260;
const DWORD kFirstDataSize = 260;
const DWORD kMaxNameSize = 16384;  // the registry's limit for a value name, its NUL included

BOOL OpenDriverKey(REGSAM access, HKEY* key) {
  return RegOpenKeyExA(HKEY_LOCAL_MACHINE, DriverKeyPath.c_str(), 0, access, key) == ERROR_SUCCESS;
}

// Reads value `index` of the key, growing the buffers until it fits. ERROR_NO_MORE_ITEMS at the end.
LONG EnumValue(HKEY key, DWORD index, std::vector<char>& name, DWORD* type, std::vector<BYTE>& data,
               DWORD* dataSize) {
  for (;;) {
    DWORD nameSize = static_cast<DWORD>(name.size());
    *dataSize = static_cast<DWORD>(data.size());
    const LONG result = RegEnumValueA(key, index, name.data(), &nameSize, NULL, type, data.data(), dataSize);
    if (result != ERROR_MORE_DATA) return result;
    // Either the data (whose size the registry reported) or the name did not fit.
    if (*dataSize > data.size()) {
      data.resize(*dataSize);
    } else if (name.size() < kMaxNameSize) {
      name.resize(std::min<size_t>(name.size() * 2, kMaxNameSize));
    } else {
      return result;
    }
  }
}

}  // namespace

BOOL CopyRegistryValues(HKEY source, HKEY target) {
  std::vector<char> name(kFirstNameSize);
  std::vector<BYTE> data(kFirstDataSize);
  for (DWORD index = 0;; ++index) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    const LONG result = EnumValue(source, index, name, &type, data, &size);
    if (result == ERROR_NO_MORE_ITEMS) return TRUE;
    if (result != ERROR_SUCCESS) return FALSE;
    if (RegSetValueExA(target, name.data(), 0, type, data.data(), size) != ERROR_SUCCESS) return FALSE;
  }
}

BOOL ActivateStationProfile(const char* name, const std::function<void()>& opened,
                            const std::function<void()>& apply) {
  HKEY driverKey = NULL;
  if (!OpenDriverKey(KEY_ALL_ACCESS, &driverKey)) return FALSE;
  WriteDriverKeyText(driverKey, kCurProfile, name);
  HKEY profileKey = NULL;
  if (!IsStorableProfileName(name) ||
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, StationProfileKeyPath(DriverKeyPath.c_str(), name), 0, KEY_ALL_ACCESS,
                    &profileKey) != ERROR_SUCCESS) {
    RegCloseKey(driverKey);
    return FALSE;
  }
  if (opened) opened();
  CopyRegistryValues(profileKey, driverKey);
  RegCloseKey(profileKey);
  RegCloseKey(driverKey);
  if (apply) apply();
  return TRUE;
}

BOOL RestoreDriverKeyDefaults() {
  HKEY driverKey = NULL;
  if (!OpenDriverKey(KEY_ALL_ACCESS, &driverKey)) return FALSE;
  RegDeleteValueA(driverKey, kCurProfile);  // none there is fine
  HKEY defaults = NULL;
  if (RegOpenKeyExA(driverKey, kDefaultSubkey, 0, KEY_QUERY_VALUE, &defaults) != ERROR_SUCCESS) {
    RegCloseKey(driverKey);
    return FALSE;
  }
  CopyRegistryValues(defaults, driverKey);
  RegCloseKey(defaults);
  RegCloseKey(driverKey);
  return TRUE;
}

BOOL IsConnectedToProfile(const char* ssid) {
  ULONG state = NdisMediaStateDisconnected;
  DWORD returned = 0;
  if (!QueryOid(OID_GEN_MEDIA_CONNECT_STATUS, &state, sizeof(state), &returned) ||
      state != NdisMediaStateConnected)
    return FALSE;
  if (ssid == NULL || ssid[0] == '\0') return TRUE;
  NDIS_802_11_SSID current;
  std::memset(&current, 0, sizeof(current));
  QueryOid(OID_802_11_SSID, &current, sizeof(current), &returned);
  const size_t length = std::min<size_t>(current.SsidLength, NDIS_802_11_LENGTH_SSID);
  return std::strlen(ssid) == length && std::memcmp(ssid, current.Ssid, length) == 0;
}
