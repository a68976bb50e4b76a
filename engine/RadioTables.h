// The small tables with which the engine converts channels and rates: the centre frequency of each
// channel the driver knows, the desired-rate lists sent with OID_802_11_DESIRED_RATES, and the channels
// each country region allows.
#pragma once

#include <windows.h>

#include "win32/ndis.h"

// ---- channels and centre frequencies ----

struct ChannelFrequency {
  DWORD Channel;
  DWORD Frequency;  // kHz, as the driver's DSConfig
};

#define CHANNEL_FREQUENCY_COUNT 41

// Channels 1 to 14 of the 2.4 GHz band, then the 5 GHz channels from 34 to 161.
extern const ChannelFrequency ChannelFrequencyTable[CHANNEL_FREQUENCY_COUNT];

// Linear lookups from the start of the table; the first match wins. FALSE, and *result untouched, when
// the table has no such entry.
BOOL ChannelToFrequency(DWORD channel, DWORD* frequency);
BOOL FrequencyToChannel(DWORD frequency, DWORD* channel);

// ---- desired rates ----

// A desired-rate list: eight bytes in units of 500 kb/s, unused places 0.
#define DESIRED_RATES_SIZE 8

// The list for a wireless mode (PhyMode) and a TransRate value n: 0 is the mode's full list, n from 1 the
// single rate number n of the mode; a value beyond the mode's count (negative ones included: the field
// is unsigned) counts as 0.
void DesiredRatesFor(int phyMode, LONG transRate, BYTE (&rates)[DESIRED_RATES_SIZE]);

// The list used until TransRate has been read, or when it cannot be: 22, 11, 4, 2 for 802.11b only, and
// the mixed list for every other mode (802.11a only included).
void ProvisionalDesiredRates(int phyMode, BYTE (&rates)[DESIRED_RATES_SIZE]);

// ---- channels of the country regions ----

#define REGION_CODE_COUNT 8          // codes 0 to 7; the driver's codes above 7 count as 0
#define REGION_CHANNELS_MAX 14       // the most 2.4 GHz channels a region has (region 6)
#define CHANNELS_5GHZ_COUNT 12
#define ALLOWED_CHANNELS_MAX (REGION_CHANNELS_MAX + CHANNELS_5GHZ_COUNT)

struct RegionChannels {
  BYTE Count;
  BYTE Channels[REGION_CHANNELS_MAX];
};

// The 2.4 GHz channels of each region code, and the one list of 5 GHz channels of every region.
struct RegionChannelTableType {
  RegionChannels Regions[REGION_CODE_COUNT];
  BYTE Channels5GHz[CHANNELS_5GHZ_COUNT];
};
extern const RegionChannelTableType RegionChannelTable;

// The channels a region code and a wireless mode allow, in list order: the region's 2.4 GHz channels
// unless the mode is 2 (802.11a only), then the twelve 5 GHz channels when the mode is 2 or 3. A code
// outside 0 to 7 counts as 0. Returns the number of channels written.
int BuildAllowedChannels(int regionCode, int phyMode, BYTE (&channels)[ALLOWED_CHANNELS_MAX]);
