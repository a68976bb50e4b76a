// The texts a profile list shows for one station profile key, and the profile keys to list: the views
// that list profiles (the skinned profile frame, the tabbed window's profile page) read them alike.
#pragma once

#include <windows.h>

#include <afxstr.h>

#include <vector>

#define PROFILE_ROW_COLUMNS 13

// One profile's row: column 0 the key's name, then the values as the list shows them. A value the key
// lacks, or one outside its table, leaves its column empty.
struct ProfileRowTexts {
  CString Columns[PROFILE_ROW_COLUMNS];
  const CString& Name() const { return Columns[0]; }
  const CString& Ssid() const { return Columns[1]; }
  const CString& Encryption() const { return Columns[4]; }
  const CString& NetworkType() const { return Columns[5]; }
  const CString& IpSetting() const { return Columns[7]; }
};

// The suffix of the authentication column for a profile that uses 802.1X.
#define PROFILE_ROW_8021X_SUFFIX "- Use 802.1X"

// The driver key's "CurProfile" into `name`; FALSE (name unchanged) when it cannot be read.
BOOL ReadCurrentProfileName(CString& name);

// The names of the profile keys under the driver key's "Profile\Station", in the registry's order, every
// one whatever its length. FALSE (and no names) when that key cannot be opened.
BOOL ListStationProfiles(std::vector<CString>& names);

// Reads the profile key `name` (opened with full access) into its row. A stored channel that the country
// region and wireless mode do not allow becomes the first allowed one, in the row and in the key. FALSE
// when the key cannot be opened.
//   0 name; 1 SSID; 2 "Auto" for an infrastructure profile, else the channel; 3 the authentication
//   ("Open", "Shared", " ", "WPA", "WPA-PSK", "WPA-NONE"; "LEAP" for open with LEAP; an AuthenType
//   outside 0 to 5 counts as open), a blank and the 802.1X suffix when an open or shared profile uses
//   802.1X and the 802.1X library is ready; 4 the encryption ("WEP", "None", "TKIP", "AES"); 5 the
//   network type ("Ad hoc", "Infrastructure", "Auto"); 6 and 7 "On" or "Off" for DHCP and the IP
//   setting; 8 to 12 the addresses, only while the IP setting is on.
BOOL ReadProfileRow(const char* name, ProfileRowTexts& row, const char* suffix8021x = PROFILE_ROW_8021X_SUFFIX);
