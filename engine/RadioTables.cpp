#include "RadioTables.h"

#include <cstring>

#define CH24(n) {n, 2407000 + 5000 * (n)}
#define CH5(n) {n, 5000000 + 5000 * (n)}

const ChannelFrequency ChannelFrequencyTable[CHANNEL_FREQUENCY_COUNT] = {
    CH24(1),   CH24(2),   CH24(3),   CH24(4),   CH24(5),   CH24(6),   CH24(7),   CH24(8),   CH24(9),
    CH24(10),  CH24(11),  CH24(12),  CH24(13),  {14, 2484000},
    CH5(34),   CH5(36),   CH5(38),   CH5(40),   CH5(42),   CH5(44),   CH5(46),   CH5(48),   CH5(52),
    CH5(56),   CH5(60),   CH5(64),   CH5(100),  CH5(104),  CH5(108),  CH5(112),  CH5(116),  CH5(120),
    CH5(124),  CH5(128),  CH5(132),  CH5(136),  CH5(140),  CH5(149),  CH5(153),  CH5(157),  CH5(161),
};

#undef CH24
#undef CH5

BOOL ChannelToFrequency(DWORD channel, DWORD* frequency) {
  for (const ChannelFrequency& entry : ChannelFrequencyTable) {
    if (entry.Channel == channel) {
      *frequency = entry.Frequency;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL FrequencyToChannel(DWORD frequency, DWORD* channel) {
  for (const ChannelFrequency& entry : ChannelFrequencyTable) {
    if (entry.Frequency == frequency) {
      *channel = entry.Channel;
      return TRUE;
    }
  }
  return FALSE;
}

namespace {

// Each mode's single rates, by TransRate number 1 upwards, and its full list for TransRate 0.
struct RateChoice {
  const BYTE* Single;
  DWORD SingleCount;
  BYTE Full[DESIRED_RATES_SIZE];
};

const BYTE kRates11b[] = {2, 4, 11, 22};
const BYTE kRates11a[] = {12, 18, 24, 36, 48, 72, 96, 108};
const BYTE kRatesMixed[] = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};

const RateChoice kChoice11b = {kRates11b, sizeof kRates11b, {22, 11, 4, 2, 0, 0, 0, 0}};
const RateChoice kChoice11a = {kRates11a, sizeof kRates11a, {108, 96, 72, 48, 36, 24, 18, 12}};
const RateChoice kChoiceMixed = {kRatesMixed, sizeof kRatesMixed, {108, 96, 72, 48, 22, 11, 4, 2}};

const RateChoice& ChoiceFor(int phyMode) {
  if (phyMode == ZX_PHY_MODE_B) return kChoice11b;
  if (phyMode == ZX_PHY_MODE_A) return kChoice11a;
  return kChoiceMixed;
}

}  // namespace

void DesiredRatesFor(int phyMode, LONG transRate, BYTE (&rates)[DESIRED_RATES_SIZE]) {
  const RateChoice& choice = ChoiceFor(phyMode);
  DWORD number = static_cast<DWORD>(transRate);
  if (number > choice.SingleCount) number = 0;
  if (number == 0) {
    std::memcpy(rates, choice.Full, DESIRED_RATES_SIZE);
    return;
  }
  std::memset(rates, 0, DESIRED_RATES_SIZE);
  rates[0] = choice.Single[number - 1];
}

void ProvisionalDesiredRates(int phyMode, BYTE (&rates)[DESIRED_RATES_SIZE]) {
  const RateChoice& choice = phyMode == ZX_PHY_MODE_B ? kChoice11b : kChoiceMixed;
  std::memcpy(rates, choice.Full, DESIRED_RATES_SIZE);
}

const RegionChannelTableType RegionChannelTable = {
    {
        {11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {13, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {2, {10, 11}},
        {4, {10, 11, 12, 13}},
        {1, {14}},
        {14, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {7, {3, 4, 5, 6, 7, 8, 9}},
    },
    {36, 40, 44, 48, 52, 56, 60, 64, 149, 153, 157, 161},
};

int BuildAllowedChannels(int regionCode, int phyMode, BYTE (&channels)[ALLOWED_CHANNELS_MAX]) {
  if (regionCode < 0 || regionCode >= REGION_CODE_COUNT) regionCode = 0;
  int count = 0;
  if (phyMode != ZX_PHY_MODE_A) {
    const RegionChannels& region = RegionChannelTable.Regions[regionCode];
    std::memcpy(channels, region.Channels, region.Count);
    count = region.Count;
  }
  if (phyMode == ZX_PHY_MODE_A || phyMode == ZX_PHY_MODE_ABG) {
    std::memcpy(channels + count, RegionChannelTable.Channels5GHz, CHANNELS_5GHZ_COUNT);
    count += CHANNELS_5GHZ_COUNT;
  }
  return count;
}
