#include "SiteSurveyRow.h"

#include <cstring>

#include "ApplyRecord.h"
#include "DriverAccess.h"
#include "RadioTables.h"
#include "resource.h"

const UINT SurveyRowIconIds[12] = {IDI_STATION,           IDI_STATION_LOCKED,        IDI_STATION_CONNECTED,
                                   IDI_STATION_CONNECTED_LOCKED, IDI_STATION_CROSSED, IDI_STATION_CROSSED_LOCKED,
                                   IDI_AP,                IDI_AP_LOCKED,             IDI_AP_CONNECTED,
                                   IDI_AP_CONNECTED_LOCKED, IDI_AP_CROSSED,          IDI_AP_CROSSED_LOCKED};

namespace {

const size_t kFixedIeBytes = sizeof(NDIS_802_11_FIXED_IEs);  // timestamp, beacon interval, capability
const BYTE kVendorElement = 0xDD;
const BYTE kWpaOui[3] = {0x00, 0x50, 0xF2};
const size_t kWpaMinLength = 16;

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

USHORT ReadShort(const BYTE* bytes) { return static_cast<USHORT>(bytes[0] | (bytes[1] << 8)); }

bool HasWpaOui(const BYTE* suite) { return std::memcmp(suite, kWpaOui, sizeof(kWpaOui)) == 0; }

// A WPA element's body of `length` bytes (its OUI and type checked).
void DecodeWpaBody(const BYTE* body, size_t length, BOOL adHoc, CString* encryption, CString* authentication) {
  const BYTE* group = body + 6;
  if (!HasWpaOui(group)) return;
  switch (group[3]) {
    case 2: *encryption = "TKIP"; break;
    case 3: *encryption = "AES-WRAP"; break;
    case 4: *encryption = "AES-CCMP"; break;
    default: break;
  }
  const size_t pairwiseCount = ReadShort(body + 10);
  const size_t keyCountAt = 12 + 4 * pairwiseCount;
  if (keyCountAt + 2 > length) return;
  if (ReadShort(body + keyCountAt) == 0) return;
  const size_t keySuiteAt = keyCountAt + 2;
  if (keySuiteAt + 4 > length) return;
  const BYTE* keySuite = body + keySuiteAt;
  if (!HasWpaOui(keySuite)) return;
  if (keySuite[3] == 1) {
    *authentication = "WPA";
  } else if (keySuite[3] == 0 || keySuite[3] == 2) {
    *authentication = adHoc ? "WPA-NONE" : "WPA-PSK";
  }
}

}  // namespace

void DecodeWpaElement(const NDIS_WLAN_BSSID_EX& entry, CString* encryption, CString* authentication) {
  const size_t ieLength = BssidEntryIeLength(&entry);
  if (ieLength <= kFixedIeBytes) return;
  const BYTE* ies = entry.IEs;
  size_t at = kFixedIeBytes;
  while (ieLength - at >= 4) {
    const BYTE id = ies[at];
    const size_t length = ies[at + 1];
    if (at + 2 + length > ieLength) return;
    if (id == kVendorElement && length >= kWpaMinLength) {
      const BYTE* body = ies + at + 2;
      if (HasWpaOui(body) && body[3] == 1)
        DecodeWpaBody(body, length, entry.InfrastructureMode == Ndis802_11IBSS, encryption, authentication);
      return;
    }
    at += 2 + length;
  }
}

SiteSurveyRow DescribeBssidEntry(const NDIS_WLAN_BSSID_EX& entry) {
  SiteSurveyRow row;
  const char* ssid = reinterpret_cast<const char*>(entry.Ssid.Ssid);
  const size_t ssidBytes = BssidEntrySsidLength(&entry);
  row.texts[SURVEY_COLUMN_SSID] = CString(ssid, static_cast<int>(strnlen(ssid, ssidBytes)));
  row.texts[SURVEY_COLUMN_SIGNAL].Format("%d%%", RssiToPercent(entry.Rssi));
  const UCHAR* mac = entry.MacAddress;
  row.texts[SURVEY_COLUMN_BSSID].Format("%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  DWORD channel = 0;
  if (FrequencyToChannel(entry.Configuration.DSConfig, &channel))
    row.texts[SURVEY_COLUMN_CHANNEL].Format("%u", static_cast<unsigned>(channel));
  row.texts[SURVEY_COLUMN_ENCRYPTION] = LoadText(entry.Privacy != 0 ? IDS_WEP : IDS_NONE);
  row.texts[SURVEY_COLUMN_AUTHENTICATION] = LoadText(IDS_UNKNOWN);
  switch (entry.InfrastructureMode) {
    case Ndis802_11IBSS: row.texts[SURVEY_COLUMN_NETWORK_TYPE] = LoadText(IDS_AD_HOC); break;
    case Ndis802_11Infrastructure: row.texts[SURVEY_COLUMN_NETWORK_TYPE] = LoadText(IDS_INFRASTRUCTURE); break;
    case Ndis802_11AutoUnknown: row.texts[SURVEY_COLUMN_NETWORK_TYPE] = LoadText(IDS_AUTO); break;
    default: break;
  }
  DecodeWpaElement(entry, &row.texts[SURVEY_COLUMN_ENCRYPTION], &row.texts[SURVEY_COLUMN_AUTHENTICATION]);
  return row;
}

int SurveyRowIcon(BOOL adHoc, BOOL open, BOOL connected) {
  int icon = adHoc ? 0 : 6;
  if (!open) icon += 1;
  if (connected) icon += 2;
  return icon;
}

int SurveyRowIconForTexts(const CString& networkType, const CString& encryption, BOOL connected) {
  return SurveyRowIcon(networkType == LoadText(IDS_AD_HOC), encryption == LoadText(IDS_NONE), connected);
}

const NDIS_WLAN_BSSID_EX* BssidEntryOfRow(const BYTE* copy, size_t size, int row) {
  if (copy == nullptr || row < 0) return nullptr;
  CBssidListWalker walker(copy, size);
  const NDIS_WLAN_BSSID_EX* entry = walker.Next();
  for (int i = 0; entry != nullptr && i < row; ++i) entry = walker.Next();
  return entry;
}
