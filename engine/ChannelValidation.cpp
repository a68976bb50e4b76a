#include "ChannelValidation.h"

#include <cstdio>
#include <string>
#include <utility>

#include "AdapterDiscovery.h"
#include "DriverAccess.h"
#include "DriverKeyValues.h"
#include "Trace.h"

int RegionCode = 0;
std::string LastProfile;
std::string LastProfileBssid;
std::string LastProfileSsid;
std::string LastProfileNetworkType;

namespace {

BOOL IsAllowed(const BYTE* channels, int count, LONG channel) {
  for (int i = 0; i < count; ++i) {
    if (channels[i] == channel) return TRUE;
  }
  return FALSE;
}

// The profile frame copies the "Default" values into the active ones when the active profile is
// deleted, so its Channel follows every correction of the active one.
void WriteDefaultChannel(HKEY driverKey, const char* channel) {
  HKEY defaults = NULL;
  if (RegOpenKeyExA(driverKey, "Default", 0, KEY_ALL_ACCESS, &defaults) != ERROR_SUCCESS) {
    EngineTrace("RegOpenKeyEx '%hs' failed\n", "Default");
    return;
  }
  WriteDriverKeyText(defaults, "Channel", channel);
  RegCloseKey(defaults);
}

// "ApDefault", in the order the access-point mode's configuration tool expects them.
struct ApDefaultValue {
  const char* Name;
  DWORD Type;
  const char* Text;  // REG_SZ: written without its NUL; REG_MULTI_SZ: an empty list (one NUL byte)
};

const ApDefaultValue kApDefaults[] = {
    {"WirelessMode", REG_SZ, "0"},     {"TXBurst", REG_SZ, "0"},
    {"TransRate", REG_SZ, "0"},        {"TurboRate", REG_SZ, "0"},
    {"BGProtection", REG_SZ, "0"},     {"ShortSlot", REG_SZ, "0"},
    {"Channel", REG_SZ, "0"},          {"PreambleType", REG_SZ, "0"},
    {"TXPower", REG_SZ, "0"},          {"RtsThresh", REG_SZ, "2347"},
    {"FragThresh", REG_SZ, "2346"},    {"AuthenType", REG_SZ, "0"},
    {"Encryption", REG_SZ, "1"},       {"WPAPSK", REG_SZ, ""},
    {"WEPKey1Type", REG_SZ, "0"},      {"WEPKey2Type", REG_SZ, "0"},
    {"WEPKey3Type", REG_SZ, "0"},      {"WEPKey4Type", REG_SZ, "0"},
    {"WEPKeyUse", REG_SZ, "1"},        {"WEPKey1", REG_SZ, ""},
    {"WEPKey2", REG_SZ, ""},           {"WEPKey3", REG_SZ, ""},
    {"WEPKey4", REG_SZ, ""},           {"RekeyInterval", REG_SZ, "60"},
    {"RekeyMethod", REG_SZ, "0"},      {"RadiusIP", REG_SZ, ""},
    {"RadiusPort", REG_SZ, ""},        {"RadiusKey", REG_SZ, ""},
    {"AccessControlPolicy", REG_SZ, "0"}, {"AccessControlList", REG_MULTI_SZ, ""},
    {"WdsEnable", REG_SZ, "0"},        {"WdsList", REG_MULTI_SZ, ""},
    {"AutoChannelSelect", REG_SZ, "0"}, {"NoForwarding", REG_SZ, "0"},
    {"HideSSID", REG_SZ, "0"},         {"BeaconPeriod", REG_SZ, "100"},
};

BOOL HasValue(HKEY key, const char* name) { return RegQueryValueExA(key, name, NULL, NULL, NULL, NULL) == ERROR_SUCCESS; }

void WriteApDefault(HKEY key, const ApDefaultValue& value) {
  if (value.Type == REG_SZ) {
    WriteDriverKeyText(key, value.Name, value.Text);
    return;
  }
  static const BYTE kEmptyList[1] = {0};
  if (RegSetValueExA(key, value.Name, 0, value.Type, kEmptyList, sizeof kEmptyList) != ERROR_SUCCESS)
    EngineTrace("RegSetValueEx '%hs' failed\n", value.Name);
}

}  // namespace

int UsablePhyMode(LONG wirelessMode) {
  if (!Supports11a && wirelessMode > ZX_PHY_MODE_B) return ZX_PHY_MODE_BG;
  return wirelessMode;
}

BOOL ValidateChannel(CMainFrameEngine* /*frame*/) {
  HKEY key = NULL;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DriverKeyPath.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    EngineTrace("RegOpenKeyEx '%hs' failed\n", DriverKeyPath.c_str());
    return FALSE;
  }
  // A failed query leaves the buffer as it was: the region known so far stays.
  DWORD region = static_cast<DWORD>(RegionCode);
  DWORD returned = 0;
  QueryOid(OID_PRIV_COUNTRY_REGION, &region, sizeof region, &returned);
  RegionCode = static_cast<int>(region & 0xFF);

  LONG wirelessMode = 0;
  if (ReadDriverKeyDecimal(key, "WirelessMode", &wirelessMode)) PhyMode = UsablePhyMode(wirelessMode);

  if (RegionCode >= REGION_CODE_COUNT) RegionCode = 0;
  BYTE allowed[ALLOWED_CHANNELS_MAX];
  int count = BuildAllowedChannels(RegionCode, PhyMode, allowed);

  LONG channel = 0;
  if (!ReadDriverKeyDecimal(key, "Channel", &channel) || !IsAllowed(allowed, count, channel)) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", allowed[0]);
    WriteDriverKeyText(key, "Channel", text);
    WriteDefaultChannel(key, text);
  }
  RegCloseKey(key);
  return TRUE;
}

BOOL WriteSoftApDefaults(CMainFrameEngine* /*frame*/) {
  std::string path = DriverKeyPath + "\\ApDefault";
  HKEY key = NULL;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    BOOL complete = HasValue(key, "SSID");
    for (const ApDefaultValue& value : kApDefaults) complete = complete && HasValue(key, value.Name);
    RegCloseKey(key);
    if (complete) return TRUE;  // existing defaults are never overwritten
  }
  // A new subkey, or one whose writing was cut short: the values it lacks are added, in table order.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL,
                      &key, NULL) != ERROR_SUCCESS) {
    EngineTrace("RegCreateKeyEx '%s' failed\n", path.c_str());
    return TRUE;
  }
  if (!HasValue(key, "SSID")) {
    BYTE mac[6] = {0, 0, 0, 0, 0, 0};  // stays zero when the query fails
    DWORD returned = 0;
    QueryOid(OID_802_3_CURRENT_ADDRESS, mac, sizeof mac, &returned);
    char ssid[16];
    std::snprintf(ssid, sizeof ssid, "SoftAP-%02X", mac[5]);
    WriteDriverKeyText(key, "SSID", ssid);
  }
  for (const ApDefaultValue& value : kApDefaults) {
    if (!HasValue(key, value.Name)) WriteApDefault(key, value);
  }
  RegCloseKey(key);
  return TRUE;
}

void ReadLastProfile() {
  HKEY key = NULL;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DriverKeyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    EngineTrace("RegOpenKeyEx '%hs' failed\n", DriverKeyPath.c_str());
    return;
  }
  const std::pair<const char*, std::string*> values[] = {{"LastProfile", &LastProfile},
                                                         {"LastProfileBSSID", &LastProfileBssid},
                                                         {"LastProfileSSID", &LastProfileSsid},
                                                         {"LastProfileNetworkType", &LastProfileNetworkType}};
  for (const auto& [name, text] : values) {
    DriverKeyText value;
    if (ReadDriverKeyText(key, name, &value)) *text = value.Text;
  }
  RegCloseKey(key);
}
