// At each start-up of the adapter: the driver key's channel checked against the country region and the
// wireless mode, and the access-point defaults written once for the adapter's access-point mode.
#pragma once

#include <windows.h>

#include <string>

#include "MainFrameEngine.h"
#include "RadioTables.h"

// The country region the driver reports (low byte of OID_PRIV_COUNTRY_REGION), 0 to 7: a code above 7
// counts as region 0. Kept until the next channel check; the channel lists of the views read it.
extern int RegionCode;

// Reads the region from the driver and the wireless mode (PhyMode) from the driver key, and replaces a
// Channel that the region and mode do not allow, or a missing one, by the first allowed channel, in the
// driver key and in its "Default" subkey. FALSE, with RegionCode and PhyMode untouched, when the driver
// key cannot be opened.
BOOL ValidateChannel(CMainFrameEngine* frame);

// Creates the driver key's "ApDefault" subkey with the access-point defaults, or adds those that a subkey
// written only in part lacks: existing values are never overwritten. Failing writes are traced and
// skipped. Always TRUE.
BOOL WriteSoftApDefaults(CMainFrameEngine* frame);

// A wireless mode as the adapter can use it: modes above 1 need 802.11a (Supports11a) and count as 0
// (802.11b/g) without it.
int UsablePhyMode(LONG wirelessMode);

// The profile the profile frame last recorded in the driver key ("LastProfile", "LastProfileBSSID",
// "LastProfileSSID", "LastProfileNetworkType"). Nothing in the engine acts on them.
extern std::string LastProfile;
extern std::string LastProfileBssid;
extern std::string LastProfileSsid;
extern std::string LastProfileNetworkType;

// Reads the four values into their texts; a value that is missing or does not fit, or a driver key that
// cannot be opened, leaves its text as it was.
void ReadLastProfile();
