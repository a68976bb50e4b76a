// The texts of a site survey row, made from one entry of the driver's scan list: SSID, signal, BSSID,
// channel, encryption, authentication and network type, with the encryption and authentication the
// entry's WPA element names. The monitor's survey frame and the tabbed window's survey page share them,
// and the row icons that follow from them.
#pragma once

#include "afxwin.h"
#include "win32/ndis.h"

// The list's columns.
enum SiteSurveyColumn {
  SURVEY_COLUMN_SSID,
  SURVEY_COLUMN_SIGNAL,
  SURVEY_COLUMN_BSSID,
  SURVEY_COLUMN_CHANNEL,
  SURVEY_COLUMN_ENCRYPTION,
  SURVEY_COLUMN_AUTHENTICATION,
  SURVEY_COLUMN_NETWORK_TYPE,
  SURVEY_COLUMN_COUNT
};

struct SiteSurveyRow {
  CString texts[SURVEY_COLUMN_COUNT];
};

// The row of one whole entry (as CBssidListWalker returns them), texts in the user's language: the SSID
// up to its length or first NUL; "%d%%" of RssiToPercent; the BSSID as "%02X-..."; the channel of the
// configuration frequency, empty for a frequency outside the channel table; "WEP" or "None", then
// "Unknown", unless a WPA element names its suites; the network type, empty for a mode above 2.
SiteSurveyRow DescribeBssidEntry(const NDIS_WLAN_BSSID_EX& entry);

// The entry a list row shows: the row-th whole entry of a copy of the scan list, size bytes (the rows
// follow its entries in order), NULL without a copy or when the copy has no such entry.
const NDIS_WLAN_BSSID_EX* BssidEntryOfRow(const BYTE* copy, size_t size, int row);

// The WPA element of an entry: the first vendor element of 16 bytes or more decides. Sets *encryption
// to "TKIP", "AES-WRAP" or "AES-CCMP" by its group cipher and *authentication to "WPA", or "WPA-PSK"
// ("WPA-NONE" for an ad hoc entry), by its first key management suite; leaves them as they are for
// anything else. Reads nothing beyond the entry's IEs, the element or the fields present.
void DecodeWpaElement(const NDIS_WLAN_BSSID_EX& entry, CString* encryption, CString* authentication);

// The small icon of a row (index into the twelve-icon list): the station pair for an ad hoc network,
// the access point pair otherwise, the locked icon unless open, the connected ones 2 further.
int SurveyRowIcon(BOOL adHoc, BOOL open, BOOL connected);
// The same from a row's network type and encryption texts, as the list shows them.
int SurveyRowIconForTexts(const CString& networkType, const CString& encryption, BOOL connected);

// The twelve row icons' resource numbers, in image list order.
extern const UINT SurveyRowIconIds[12];
