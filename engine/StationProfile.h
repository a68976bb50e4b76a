// One station profile: the working copy that the profile editors fill, and its registry form, one key a
// profile under the driver key's "Profile\Station", every value a REG_SZ text without its NUL.
#pragma once

#include <windows.h>

#include <afxstr.h>

#include "Config8021x.h"

#define STATION_PROFILE_SUBKEY "\\Profile\\Station\\"
#define STATION_PROFILE_WEP_KEYS 4

// NDIS authentication modes as stored in AuthenType.
#define PROFILE_AUTH_OPEN 0
#define PROFILE_AUTH_SHARED 1
#define PROFILE_AUTH_WPA 3
#define PROFILE_AUTH_WPA_PSK 4
#define PROFILE_AUTH_WPA_NONE 5

// NDIS encryption statuses as stored in Encryption.
#define PROFILE_ENCRYPTION_WEP 0
#define PROFILE_ENCRYPTION_DISABLED 1
#define PROFILE_ENCRYPTION_TKIP 4
#define PROFILE_ENCRYPTION_AES 6

#define PROFILE_RTS_DISABLED 2347
#define PROFILE_FRAG_DISABLED 2346
#define PROFILE_THRESHOLD_MAX 2312
#define PROFILE_FRAG_MIN 256
#define PROFILE_TRANS_RATE_MAX 12
#define PROFILE_TX_POWER_MAX 5  // 0 Auto, 1 100 % ... 5 Lowest

struct StationProfile {
  CString ProfileName;  // the key's name; not stored as a value
  CString SSID;
  int TransRate = 0;  // 0 Auto, 1 to 12 the fixed rates
  CString Channel;
  int NetworkType = 0;  // 0 ad hoc, 1 infrastructure
  int Preamble = 0;     // choice: 0 stored as "2", 1 as "0"
  int ACPowerCam = 0;
  int PSMode = 0;
  int TXPower = 0;
  BOOL RtsEnabled = FALSE;
  int RtsThresh = 0;
  BOOL FragEnabled = FALSE;
  int FragThresh = 0;
  int AuthenType = 0;
  // The encryption choice (0 off or TKIP, non-zero WEP or AES); a save writes the NDIS status made from it,
  // and a load turns a status back into the choice.
  int Encryption = 0;
  int LeapEnabled = 0;
  CString LeapUserName;
  CString LeapPassword;
  CString WPAPSK;
  int PassPhraseKeyUse = 0;
  CString PassPhraseKey;
  int WEPKeyIndex = 0;  // 0 to 3, stored plus one as WEPKeyUse
  int WEPKeyType[STATION_PROFILE_WEP_KEYS] = {};  // 0 hex, 1 ASCII
  CString AsciiKey[STATION_PROFILE_WEP_KEYS];      // 5 or 13 characters, or empty
  CString HexKey[STATION_PROFILE_WEP_KEYS];        // 10 or 26 hex digits as typed, or empty
  CString KeyLength;                               // "64 bits", "128 bits", "Disabled" or "WPA"
  int Use8021X = 0;
  Config8021x Config;
  int SecurityIndex = 0;  // the Security step's entry (0 Open ... 4 WPA-PSK); never stored
  int IPSetting = 0;
  int DHCPStatus = 0;
  CString IPAddress;
  CString SubMask;
  CString DefaultGateway;
  CString DNS1;
  CString DNS2;
};

// What a new profile starts from. NetworkType, AuthenType, Encryption and SecurityIndex are left alone:
// whoever starts the editor sets them.
void ResetStationProfile(StationProfile& profile);
// A profile with every field at its default, infrastructure and security off included: the ground a
// load starts from, so that nothing of an earlier profile survives in a value the key lacks.
StationProfile DefaultStationProfile();

// TRUE when the text can be a profile key's name: not empty and no key separator.
BOOL IsStorableProfileName(const char* name);
// "<driver key>\Profile\Station\<name>" below HKEY_LOCAL_MACHINE.
CString StationProfileKeyPath(const char* driverKeyPath, const char* name);

// The authentication type a profile of that network type (0 ad hoc, 1 infrastructure) stores for the given
// one: WPA-PSK in ad hoc is WPA-None, WPA in ad hoc is open, WPA-None in infrastructure is WPA-PSK.
int AdjustedAuthenType(int networkType, int authenType);

// Which values a save writes and a load reads: every one (the wizard's store), or the 40 of the tabbed
// window's edit sheet, which leaves the transfer rate, the pass phrase, the key length, the keys as typed
// and the IP settings to the wizard (a wizard profile edited there keeps them as they are). The edit
// sheet also decodes a hex key into the ASCII text, up to its first zero byte.
enum class StationProfileValues { All, EditSheet };

// Writes the profile's values into the open key in their fixed order. AuthenType is written adjusted to the
// network type (WPA-PSK in ad hoc is WPA-None, WPA in ad hoc is open, WPA-None in infrastructure is
// WPA-PSK), and the encryption choice as the NDIS status made from it. The profile itself is left as it
// was, so that a save that failed can be tried again from the same choices. Every value is attempted;
// FALSE when any write failed.
BOOL WriteStationProfile(HKEY key, const StationProfile& profile,
                         StationProfileValues which = StationProfileValues::All);

// Writes the profile into the key at `path` below HKEY_LOCAL_MACHINE, creating it when needed, all or
// nothing: when a write fails, a key it created is removed again and a key that was there gets back the
// values it had. FALSE when the key could not be created or a write failed.
BOOL SaveStationProfile(const char* path, const StationProfile& profile,
                        StationProfileValues which = StationProfileValues::All);
// Reads the profile's values from the open key into the profile, which the caller has set to the values
// a missing one should leave (DefaultStationProfile for a fresh load). Numbers outside their range and
// malformed keys or hashes load as the value the field had.
void ReadStationProfile(HKEY key, StationProfile& profile, StationProfileValues which = StationProfileValues::All);
