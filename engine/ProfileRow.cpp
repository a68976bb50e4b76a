#include "ProfileRow.h"

#include <string>

#include "AdapterDiscovery.h"
#include "ChannelValidation.h"
#include "DriverKeyValues.h"
#include "MainFrameEngine.h"
#include "RadioTables.h"
#include "StationProfile.h"
#include "Supplicant.h"
#include "resource.h"

namespace {

// Profile key names are registry key names: at most 255 characters.
const DWORD kKeyNameSize = 256;

CString StringOf(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// The text of a stored number by its table; empty for a missing value or one outside the table.
struct ValueText {
  LONG value;
  UINT stringId;
};

template <size_t N>
CString TableText(HKEY key, const char* name, const ValueText (&table)[N]) {
  LONG value = 0;
  if (!ReadDriverKeyDecimal(key, name, &value)) return CString();
  for (const ValueText& entry : table)
    if (entry.value == value) return StringOf(entry.stringId);
  return CString();
}

CString TextValue(HKEY key, const char* name) {
  DriverKeyText text;
  return ReadDriverKeyText(key, name, &text) ? CString(text.Text) : CString();
}

BOOL FlagIsOne(HKEY key, const char* name) {
  LONG value = 0;
  return ReadDriverKeyDecimal(key, name, &value) && value == 1;
}

BOOL FlagIsSet(HKEY key, const char* name) {
  LONG value = 0;
  return ReadDriverKeyDecimal(key, name, &value) && value != 0;
}

// The stored channel, replaced in the key by the first allowed one when the region and mode forbid it.
CString ValidatedChannel(HKEY key) {
  LONG channel = 0;
  ReadDriverKeyDecimal(key, "Channel", &channel);
  BYTE allowed[ALLOWED_CHANNELS_MAX];
  const int count = BuildAllowedChannels(RegionCode, PhyMode, allowed);
  BOOL listed = FALSE;
  for (int i = 0; i < count; ++i) listed = listed || allowed[i] == channel;
  CString text;
  if (!listed && count > 0) {
    channel = allowed[0];
    text.Format("%d", static_cast<int>(channel));
    WriteDriverKeyText(key, "Channel", text);
  }
  text.Format("%d", static_cast<int>(channel));
  return text;
}

CString AuthenticationText(HKEY key, const char* suffix8021x) {
  LONG type = 0;
  if (!ReadDriverKeyDecimal(key, "AuthenType", &type)) return CString();
  if (type < PROFILE_AUTH_OPEN || type > PROFILE_AUTH_WPA_NONE) type = PROFILE_AUTH_OPEN;
  static const UINT kNames[] = {IDS_AUTH_OPEN, IDS_AUTH_SHARED, IDS_AUTH_BLANK,
                                IDS_AUTH_WPA,  IDS_AUTH_WPA_PSK, IDS_AUTH_WPA_NONE};
  UINT nameId = kNames[type];
  if (type == PROFILE_AUTH_OPEN && FlagIsSet(key, "LeapEnabled")) nameId = IDS_AUTH_LEAP;
  const BOOL uses8021x = (type == PROFILE_AUTH_OPEN || type == PROFILE_AUTH_SHARED) && SupplicantReady &&
                         FlagIsSet(key, "Use8021X");
  CString text;
  text.Format("%s %s", static_cast<LPCSTR>(StringOf(nameId)), uses8021x ? suffix8021x : "");
  return text;
}

void ReadColumns(HKEY key, ProfileRowTexts& row, const char* suffix8021x) {
  static const ValueText kEncryption[] = {{PROFILE_ENCRYPTION_WEP, IDS_WEP},
                                          {PROFILE_ENCRYPTION_DISABLED, IDS_NONE},
                                          {PROFILE_ENCRYPTION_TKIP, IDS_ENCRYPTION_TKIP},
                                          {PROFILE_ENCRYPTION_AES, IDS_ENCRYPTION_AES}};
  static const ValueText kNetworkType[] = {{0, IDS_AD_HOC}, {1, IDS_INFRASTRUCTURE}, {2, IDS_AUTO}};
  CString* c = row.Columns;
  const CString channel = ValidatedChannel(key);
  c[1] = TextValue(key, "SSID");
  c[3] = AuthenticationText(key, suffix8021x);
  c[4] = TableText(key, "Encryption", kEncryption);
  c[5] = TableText(key, "NetworkType", kNetworkType);
  c[2] = c[5].CompareNoCase(StringOf(IDS_INFRASTRUCTURE)) == 0 ? StringOf(IDS_AUTO) : channel;
  c[6] = FlagIsOne(key, "DHCPStatus") ? "On" : "Off";
  c[7] = FlagIsOne(key, "IPSetting") ? "On" : "Off";
  if (c[7] != "On") return;
  static const char* const kAddresses[] = {"IPAddress", "SubMask", "DefaultGateway", "DNS1", "DNS2"};
  for (int i = 0; i < 5; ++i) c[8 + i] = TextValue(key, kAddresses[i]);
}

}  // namespace

BOOL ReadCurrentProfileName(CString& name) {
  HKEY driverKey = NULL;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DriverKeyPath.c_str(), 0, KEY_READ, &driverKey) != ERROR_SUCCESS) return FALSE;
  DriverKeyText current;
  const BOOL read = ReadDriverKeyText(driverKey, "CurProfile", &current);
  if (read) name = current.Text;
  RegCloseKey(driverKey);
  return read;
}

BOOL ListStationProfiles(std::vector<CString>& names) {
  names.clear();
  HKEY station = NULL;
  const std::string path = DriverKeyPath + STATION_PROFILE_SUBKEY;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.substr(0, path.size() - 1).c_str(), 0, KEY_READ, &station) !=
      ERROR_SUCCESS)
    return FALSE;
  for (DWORD index = 0;; ++index) {
    char name[kKeyNameSize] = "";
    DWORD size = sizeof(name);
    const LONG result = RegEnumKeyExA(station, index, name, &size, NULL, NULL, NULL, NULL);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result == ERROR_SUCCESS) names.push_back(CString(name));
    else if (result != ERROR_MORE_DATA) break;
  }
  RegCloseKey(station);
  return TRUE;
}

BOOL ReadProfileRow(const char* name, ProfileRowTexts& row, const char* suffix8021x) {
  row = ProfileRowTexts();
  HKEY key = NULL;
  if (!IsStorableProfileName(name) ||
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, StationProfileKeyPath(DriverKeyPath.c_str(), name), 0, KEY_ALL_ACCESS,
                    &key) != ERROR_SUCCESS)
    return FALSE;
  row.Columns[0] = name;
  ReadColumns(key, row, suffix8021x);
  RegCloseKey(key);
  return TRUE;
}
