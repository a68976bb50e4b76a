// The channel and rate tables, the channel check against the country region and the wireless mode, and
// the access-point defaults, on a simulated machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "ChannelValidation.h"
#include "DriverKeySettings.h"
#include "RadioTables.h"
#include "engine_machine_rig.h"

namespace engine_testing {
namespace {

using Rates = std::array<BYTE, DESIRED_RATES_SIZE>;

// Fills a stack buffer of ALLOWED_CHANNELS_MAX entries and keeps only the first count that
// BuildAllowedChannels reports, so list lengths can be compared as well as contents.
std::vector<int> Allowed(int region, int mode) {
  BYTE channels[ALLOWED_CHANNELS_MAX];
  int count = BuildAllowedChannels(region, mode, channels);
  return std::vector<int>(channels, channels + count);
}

// Counts up from first to last, both included; first greater than last gives an empty list.
std::vector<int> Range(int first, int last) {
  std::vector<int> v;
  for (int c = first; c <= last; ++c) v.push_back(c);
  return v;
}

// Takes a by value, so the caller's vector is left as it was and the joined copy is returned.
std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The 5 GHz list every region is expected to get for modes 2 and 3. It lacks channel 34, the odd
// 38 to 46 and 100 to 140, though these are in the frequency table.
const std::vector<int> k5GHz = {36, 40, 44, 48, 52, 56, 60, 64, 149, 153, 157, 161};

// Holds every channel once in order with its centre frequency.
TEST(ChannelFrequencyTable, EveryChannelOnceInOrder) {
  // 14 channels of the 2.4 GHz band plus 27 of the 5 GHz band, 41 in all. The size assertion stops
  // the loop from indexing past the table if the table is shorter.
  std::vector<int> expected = Concat(Range(1, 14), {34,  36,  38,  40,  42,  44,  46,  48,  52,  56,  60,  64, 100, 104,
                                                    108, 112, 116, 120, 124, 128, 132, 136, 140, 149, 153, 157, 161});
  ASSERT_EQ(expected.size(), static_cast<size_t>(CHANNEL_FREQUENCY_COUNT));
  for (size_t i = 0; i < expected.size(); ++i) {
    DWORD channel = static_cast<DWORD>(expected[i]);
    // Channel 14 is the one exception at 2484000 kHz. Channels 1 to 13 step 5 MHz from 2407 MHz,
    // so 6 gives 2407000 + 30000 = 2437000. 5 GHz channels use 5000000 + 5000 × channel, so 36
    // gives 5180000 and 161 gives 5805000.
    DWORD khz = channel == 14 ? 2484000 : channel < 14 ? 2407000 + 5000 * channel : 5000000 + 5000 * channel;
    EXPECT_EQ(ChannelFrequencyTable[i].Channel, channel) << i;
    EXPECT_EQ(ChannelFrequencyTable[i].Frequency, khz) << "channel " << channel;
  }
}

TEST(ChannelFrequencyTable, LooksUpBothWaysAndMissesLeaveTheResult) {
  // 7 is a sentinel that is not any table frequency, so a lookup that writes on a miss would show.
  DWORD khz = 7;
  EXPECT_TRUE(ChannelToFrequency(36, &khz));
  EXPECT_EQ(khz, 5180000u);
  EXPECT_TRUE(ChannelToFrequency(6, &khz));
  EXPECT_EQ(khz, 2437000u);
  // Misses include 0, 15 just past the 2.4 GHz band, 35 between 34 and 36, 165 just past 161, and
  // the largest DWORD.
  for (DWORD missing : {0u, 15u, 35u, 165u, 0xFFFFFFFFu}) {
    khz = 7;
    EXPECT_FALSE(ChannelToFrequency(missing, &khz)) << missing;
    EXPECT_EQ(khz, 7u);
  }
  DWORD channel = 0;
  EXPECT_TRUE(FrequencyToChannel(2484000, &channel));
  EXPECT_EQ(channel, 14u);
  EXPECT_TRUE(FrequencyToChannel(5805000, &channel));
  EXPECT_EQ(channel, 161u);
  channel = 99;
  // 2437001 is 1 kHz above channel 6, so the reverse lookup needs an exact match and does not
  // round.
  EXPECT_FALSE(FrequencyToChannel(2437001, &channel));
  EXPECT_EQ(channel, 99u);
}

TEST(DesiredRates, FollowTheModeAndTransRate) {
  struct Case {
    int mode;
    LONG transRate;
    Rates rates;
  };
  // Mixed holds the four highest 802.11a rates followed by the four 802.11b rates. Full 11b fills
  // only four of the eight bytes and zeroes the rest.
  const Rates mixed = {108, 96, 72, 48, 22, 11, 4, 2};
  const Rates full11a = {108, 96, 72, 48, 36, 24, 18, 12};
  const Rates full11b = {22, 11, 4, 2, 0, 0, 0, 0};
  // A transmit rate picks one rate, and the remaining bytes are zero. 0 or a value outside the
  // mode's range gives the full list. In mode 1, 1 to 4 select 2, 4, 11, 22 and 5 is already
  // outside. In mode 2, 1 to 8 run from 12 up to 108. Modes 0, 3, 7 and -1 follow the mixed table,
  // where 1 to 12 run from 2 up to 108 and 13 is outside.
  const Case cases[] = {
      {1, 0, full11b},         {1, 1, {2}},           {1, 3, {11}},        {1, 4, {22}},
      {1, 5, full11b},         {1, -1, full11b},      {2, 0, full11a},     {2, 1, {12}},
      {2, 8, {108}},           {2, 9, full11a},       {0, 0, mixed},       {0, 1, {2}},
      {0, 5, {12}},            {0, 12, {108}},        {0, 13, mixed},      {0, -5, mixed},
      {3, 4, {22}},            {3, 12, {108}},        {7, 2, {4}},         {-1, 0, mixed},
  };
  for (const Case& c : cases) {
    BYTE rates[DESIRED_RATES_SIZE];
    // 0xEE in every byte shows whether DesiredRatesFor writes all eight bytes, including the zeros
    // after a single rate.
    std::memset(rates, 0xEE, sizeof rates);
    DesiredRatesFor(c.mode, c.transRate, rates);
    EXPECT_EQ(Rates(std::to_array(rates)), c.rates) << "mode " << c.mode << " TransRate " << c.transRate;
  }
  BYTE rates[DESIRED_RATES_SIZE];
  // The provisional rates use only the mode. Mode 1 gets the 802.11b list, while 0, 2 and 3 all
  // get the mixed list, even mode 2.
  ProvisionalDesiredRates(1, rates);
  EXPECT_EQ(Rates(std::to_array(rates)), full11b);
  for (int mode : {0, 2, 3}) {
    ProvisionalDesiredRates(mode, rates);
    EXPECT_EQ(Rates(std::to_array(rates)), mixed) << mode;
  }
}

TEST(RegionChannelTable, AllowedListsOfEveryRegionAndMode) {
  // 2.4 GHz lists of regions 0 to 7 by index. Region 3 allows only 10 and 11, region 5 only 14,
  // and region 7 allows 3 to 9.
  const std::vector<int> regions[] = {Range(1, 11), Range(1, 11), Range(1, 13), {10, 11},
                                      Range(10, 13), {14},        Range(1, 14), Range(3, 9)};
  for (int region = 0; region < 10; ++region) {
    // Regions 8 and 9 are outside the table and are expected to fall back to region 0's list of 1
    // to 11.
    const std::vector<int>& band24 = regions[region < 8 ? region : 0];
    EXPECT_EQ(Allowed(region, 0), band24) << region;
    EXPECT_EQ(Allowed(region, 1), band24) << region;
    EXPECT_EQ(Allowed(region, 2), k5GHz) << region;
    EXPECT_EQ(Allowed(region, 3), Concat(band24, k5GHz)) << region;
  }
  // A negative region falls back like an oversized one: -3 yields region 0's 1 to 11.
  EXPECT_EQ(Allowed(-3, 0), Range(1, 11));
  // Region 255 in mode 3 gives 11 channels of region 0 plus the 12 of 5 GHz, 23 in all.
  EXPECT_EQ(Allowed(255, 3).size(), 23u);
  // Region 6 in mode 3 gives 14 + 12 = 26 channels, which exactly fills ALLOWED_CHANNELS_MAX, the
  // largest list among the shown regions.
  EXPECT_EQ(Allowed(6, 3).size(), static_cast<size_t>(ALLOWED_CHANNELS_MAX));
}

// ---- the channel check on a machine ----

class ValidateChannelTest : public EngineMachine {
 protected:
  void SetRegion(std::uint32_t region) {
    // Sets the country region that the simulated driver reports when queried.
    ChangeDriver([&](sim::adapter::DriverState& s) { s.country_region = region; });
  }
  // Returns the Channel text of a key, or nullopt when the value does not exist, so a missing
  // value can be told apart from an empty one.
  static std::optional<std::string> Channel(const std::string& key) {
    auto v = ReadValue(key, "Channel");
    if (!v) return std::nullopt;
    return v->Text();
  }
  const std::string kDefaultKey = std::string(kDriverKey) + "\\Default";
};

TEST_F(ValidateChannelTest, CorrectsChannelsOutsideTheRegionOrMode) {
  struct Case {
    std::uint32_t region;      // as the driver reports it
    const char* wirelessMode;  // nullptr: no value
    BOOL supports11a;
    const char* channel;       // nullptr: no value
    const char* result;        // the Channel afterwards
    int regionCode;
    int phyMode;
  };
  // A channel outside the allowed list becomes the list's first entry. Region 3 turns 6 into 10,
  // region 7 turns both 2 and 10 into 3. Regions 8, 9 and 255 end with RegionCode 0. Mode 2 or 3
  // without 802.11a support ends with PhyMode 0, so 6 stays while 149 becomes 1. With support,
  // mode 2 turns 6 into 36, and mode 3 keeps 149 but turns 165 into 1.
  const Case cases[] = {
      {0, "0", FALSE, "11", "11", 0, 0},   {0, "0", FALSE, "12", "1", 0, 0},
      {1, "0", FALSE, "1", "1", 1, 0},     {1, "1", FALSE, "13", "1", 1, 1},
      {2, "0", FALSE, "13", "13", 2, 0},   {2, "0", FALSE, "14", "1", 2, 0},
      {3, "0", FALSE, "6", "10", 3, 0},    {3, "0", FALSE, "11", "11", 3, 0},
      {4, "1", FALSE, "13", "13", 4, 1},   {4, "0", FALSE, "9", "10", 4, 0},
      {5, "0", FALSE, "1", "14", 5, 0},    {5, "0", FALSE, "14", "14", 5, 0},
      {6, "0", FALSE, "14", "14", 6, 0},   {6, "0", FALSE, "36", "1", 6, 0},
      {7, "0", FALSE, "9", "9", 7, 0},     {7, "0", FALSE, "2", "3", 7, 0},
      {7, "0", FALSE, "10", "3", 7, 0},    {8, "0", FALSE, "12", "1", 0, 0},
      {9, "0", FALSE, "11", "11", 0, 0},   {9, "0", FALSE, "13", "1", 0, 0},
      {255, "0", FALSE, "14", "1", 0, 0},
      // 802.11a only and A/B/G, with and without the driver's network type 2.
      {0, "2", TRUE, "6", "36", 0, 2},     {0, "2", FALSE, "6", "6", 0, 0},
      {0, "3", TRUE, "149", "149", 0, 3},  {0, "3", TRUE, "165", "1", 0, 3},
      {5, "3", TRUE, "36", "36", 5, 3},    {3, "3", TRUE, "1", "10", 3, 3},
      {0, "3", FALSE, "149", "1", 0, 0},   {3, "2", TRUE, "10", "36", 3, 2},
      // Texts read as C-style decimals; a missing Channel is created.
      {0, "0", FALSE, " 6 MHz", " 6 MHz", 0, 0}, {0, "0", FALSE, "abc", "1", 0, 0},
      {2, "0", FALSE, nullptr, "1", 2, 0},  {5, "0", FALSE, nullptr, "14", 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "region " << c.region << " mode " << (c.wirelessMode ? c.wirelessMode : "-")
                                    << " 11a " << c.supports11a << " channel " << (c.channel ? c.channel : "-"));
    SetRegion(c.region);
    // Each case resets the Default subkey's Channel to "1", so the final check can tell whether a
    // correction was written there.
    SetTexts({{"Channel", "1"}}, "HKEY_LOCAL_MACHINE\\" + kDefaultKey);
    // The driver key's Channel is either set to the case text or removed, testing the path that
    // creates the value.
    if (c.channel) SetTexts({{"Channel", c.channel}});
    else DeleteValues({"Channel"});
    if (c.wirelessMode) SetTexts({{"WirelessMode", c.wirelessMode}});
    // Supports11a is the global that decides whether modes 2 and 3 are kept or fall back to mode
    // 0.
    Supports11a = c.supports11a;

    // ValidateChannel returns TRUE whenever the driver key opens, whether or not it changed
    // anything.
    EXPECT_TRUE(ValidateChannel(&frame_));
    EXPECT_EQ(RegionCode, c.regionCode);
    EXPECT_EQ(PhyMode, c.phyMode);
    EXPECT_EQ(Channel(kDriverKey), Sz(c.result));
    // A missing Channel counts as corrected because it is created. " 6 MHz" reads as 6, which
    // region 0 allows, so the text stays and Default keeps "1".
    bool corrected = c.channel == nullptr || std::string(c.channel) != c.result;
    // The "Default" subkey follows a correction and is left alone otherwise.
    EXPECT_EQ(Channel(kDefaultKey), Sz(corrected ? c.result : "1"));
  }
}

// Missing wireless mode keeps the mode and a failed region query keeps the region.
TEST_F(ValidateChannelTest, MissingModeOrRegionIsKept) {
  // Without WirelessMode the preset PhyMode 2 stays. With 802.11a support only the 5 GHz list
  // applies, so 6 becomes 36.
  DeleteValues({"WirelessMode"});
  SetTexts({{"Channel", "6"}});
  SetRegion(0);
  PhyMode = 2;
  Supports11a = TRUE;
  EXPECT_TRUE(ValidateChannel(&frame_));
  EXPECT_EQ(PhyMode, 2);
  EXPECT_EQ(Channel(kDriverKey), Sz("36"));

  ChangeDriver([](sim::adapter::DriverState& s) {
    // The fault rule makes the country-region query fail. RegionCode keeps its preset 3, whose
    // list {10, 11} turns 6 into 10.
    s.faults.push_back(sim::adapter::FaultRule{OID_PRIV_COUNTRY_REGION, sim::adapter::FaultRule::kQuery, -1, 31});
  });
  SetTexts({{"WirelessMode", "0"}, {"Channel", "6"}});
  RegionCode = 3;
  EXPECT_TRUE(ValidateChannel(&frame_));
  EXPECT_EQ(RegionCode, 3);
  EXPECT_EQ(Channel(kDriverKey), Sz("10"));
}

TEST_F(ValidateChannelTest, WithoutTheDriverKeyNothingChanges) {
  // Points DriverKeyPath at a key that does not exist. The call returns FALSE before any driver
  // request, and RegionCode and PhyMode keep their presets.
  DriverKeyPath = std::string(kDriverKey) + "9";
  SetRegion(3);
  RegionCode = 5;
  PhyMode = 1;
  EXPECT_FALSE(ValidateChannel(&frame_));
  EXPECT_EQ(RegionCode, 5);
  EXPECT_EQ(PhyMode, 1);
  EXPECT_TRUE(Requests().empty());
}

// Without a default subkey the active channel is still corrected.
TEST_F(ValidateChannelTest, NoDefaultSubkeyStillCorrects) {
  // Removes the Default subkey. Region 5 allows only 14, so 6 is corrected in the driver key and
  // no Default subkey is created for it.
  zx::registry::Batch().DeleteKey("HKEY_LOCAL_MACHINE\\" + kDefaultKey).Commit();
  SetRegion(5);
  SetTexts({{"Channel", "6"}});
  EXPECT_TRUE(ValidateChannel(&frame_));
  EXPECT_EQ(Channel(kDriverKey), Sz("14"));
  EXPECT_FALSE(ReadValue(kDefaultKey, "Channel"));
}

// Last profile values are read and missing ones keep their texts.
TEST_F(ValidateChannelTest, LastProfileValuesAreRead) {
  // Every field starts as "before", so any field the call does not overwrite shows.
  LastProfile = LastProfileBssid = LastProfileSsid = LastProfileNetworkType = "before";
  SetTexts({{"LastProfile", "home"}, {"LastProfileSSID", "street-free"}, {"LastProfileBSSID", std::string(128, 'b')}});
  // A deleted value leaves its field as it was rather than clearing it.
  DeleteValues({"LastProfileNetworkType"});
  ReadLastProfile();
  EXPECT_EQ(LastProfile, "home");
  EXPECT_EQ(LastProfileSsid, "street-free");
  EXPECT_EQ(LastProfileBssid, "before");  // does not fit the 128-byte buffer with its NUL
  EXPECT_EQ(LastProfileNetworkType, "before");
  // With the driver key path pointing nowhere, ReadLastProfile reads nothing and LastProfile keeps
  // "kept".
  DriverKeyPath = std::string(kDriverKey) + "9";
  LastProfile = "kept";
  ReadLastProfile();
  EXPECT_EQ(LastProfile, "kept");
}

// ---- access-point defaults ----

struct Expected {
  const char* name;
  DWORD type;
  std::string data;  // as RegQueryValueExA reports it
};

// Lists every access-point default in the order the subkey's values are expected to be enumerated,
// starting with the SSID that carries the MAC suffix.
std::vector<Expected> ApDefaults(const std::string& ssid) {
  std::vector<Expected> v = {{"SSID", REG_SZ, Sz(ssid)}};
  const std::pair<const char*, const char*> texts[] = {
      {"WirelessMode", "0"}, {"TXBurst", "0"},      {"TransRate", "0"},   {"TurboRate", "0"},
      {"BGProtection", "0"}, {"ShortSlot", "0"},    {"Channel", "0"},     {"PreambleType", "0"},
      {"TXPower", "0"},      {"RtsThresh", "2347"}, {"FragThresh", "2346"}, {"AuthenType", "0"},
      {"Encryption", "1"},   {"WPAPSK", ""},        {"WEPKey1Type", "0"}, {"WEPKey2Type", "0"},
      {"WEPKey3Type", "0"},  {"WEPKey4Type", "0"},  {"WEPKeyUse", "1"},   {"WEPKey1", ""},
      {"WEPKey2", ""},       {"WEPKey3", ""},       {"WEPKey4", ""},      {"RekeyInterval", "60"},
      {"RekeyMethod", "0"},  {"RadiusIP", ""},      {"RadiusPort", ""},   {"RadiusKey", ""},
      {"AccessControlPolicy", "0"},
  };
  // An empty default is expected as data of zero length rather than being passed through Sz.
  for (const auto& [name, text] : texts) v.push_back({name, REG_SZ, *text ? Sz(text) : ""});
  // Each multi-string list is expected as a single NUL byte, an empty list.
  v.push_back({"AccessControlList", REG_MULTI_SZ, std::string(1, '\0')});
  v.push_back({"WdsEnable", REG_SZ, Sz("0")});
  v.push_back({"WdsList", REG_MULTI_SZ, std::string(1, '\0')});
  for (const char* name : {"AutoChannelSelect", "NoForwarding", "HideSSID"}) v.push_back({name, REG_SZ, Sz("0")});
  v.push_back({"BeaconPeriod", REG_SZ, Sz("100")});
  return v;
}

// Compares by position, so both order and count must match. The size assertion ends the test
// before the loop could index past either vector.
void ExpectValues(const std::string& key, const std::vector<Expected>& expected) {
  std::vector<RegValue> values = ReadValues(key);
  ASSERT_EQ(values.size(), expected.size());
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].name, expected[i].name) << i;
    EXPECT_EQ(values[i].type, expected[i].type) << expected[i].name;
    EXPECT_EQ(values[i].Text(), expected[i].data) << expected[i].name;
  }
}

class SoftApDefaultsTest : public EngineMachine {
 protected:
  const std::string kApKey = std::string(kDriverKey) + "\\ApDefault";
};

TEST_F(SoftApDefaultsTest, WrittenOnceInOrderAndNeverAgain) {
  EXPECT_TRUE(WriteSoftApDefaults(&frame_));
  ExpectValues(kApKey, ApDefaults("SoftAP-5E"));  // the card's MAC address ends in 5E

  // Edits two values in the finished subkey, so the second call must leave existing values alone.
  SetTexts({{"SSID", "mine"}, {"BeaconPeriod", "200"}}, "HKEY_LOCAL_MACHINE\\" + kApKey);
  const size_t from = Requests().size();
  EXPECT_TRUE(WriteSoftApDefaults(&frame_));
  std::vector<Expected> changed = ApDefaults("mine");
  // BeaconPeriod is the last entry ApDefaults adds, so back() is its expected data.
  changed.back().data = Sz("200");
  ExpectValues(kApKey, changed);
  // The request count is unchanged, so a complete subkey does not even query the MAC address for
  // the SSID.
  EXPECT_EQ(Requests().size(), from) << "a complete subkey asks the driver nothing";
}

// A subkey whose writing stopped after its first values (the program ended, a write failed) gets the
// values it lacks; the ones it has stay as they are.
TEST_F(SoftApDefaultsTest, ASubkeyWrittenInPartIsCompleted) {
  const std::vector<Expected> all = ApDefaults("SoftAP-5E");
  // Keeps the first 0, 1, 8 or all but one of the values. Keeping 0 leaves an empty subkey that
  // still exists.
  for (size_t kept : {size_t{0}, size_t{1}, size_t{8}, all.size() - 1}) {
    SCOPED_TRACE(kept);
    // Each pass first completes the subkey, so the cut always starts from the full list.
    EXPECT_TRUE(WriteSoftApDefaults(&frame_));
    std::vector<std::string> cut;
    for (size_t i = kept; i < all.size(); ++i) cut.push_back(all[i].name);
    DeleteValues(cut, "HKEY_LOCAL_MACHINE\\" + kApKey);
    // Index 7 is Channel (SSID, then seven texts). When it survives the cut it is changed to "6"
    // to show that kept values are not rewritten.
    if (kept > 7) SetTexts({{"Channel", "6"}}, "HKEY_LOCAL_MACHINE\\" + kApKey);
    EXPECT_TRUE(WriteSoftApDefaults(&frame_));
    std::vector<Expected> expected = all;
    if (kept > 7) expected[7].data = Sz("6");
    ExpectValues(kApKey, expected);
  }
}

TEST_F(SoftApDefaultsTest, MacAddressThatCannotBeReadGivesZero) {
  ChangeDriver([](sim::adapter::DriverState& s) {
    // Query of the current MAC address fails, so the SSID suffix is expected to be 00 and the rest
    // of the defaults are still written.
    s.faults.push_back(sim::adapter::FaultRule{OID_802_3_CURRENT_ADDRESS, sim::adapter::FaultRule::kQuery, -1, 31});
  });
  EXPECT_TRUE(WriteSoftApDefaults(&frame_));
  EXPECT_EQ(ReadValue(kApKey, "SSID")->Text(), Sz("SoftAP-00"));
  EXPECT_EQ(ReadValues(kApKey).size(), ApDefaults("").size());
}

class SoftApDefaultsOtherCard : public SoftApDefaultsTest {
 protected:
  std::string ScenarioText() const override {
    std::string text = zx::sim::kDefaultScenarioText;
    std::string from = "mac = 00-1A-2B-3C-4D-5E";
    // The default scenario must contain this exact text. Otherwise find returns npos and replace
    // throws std::out_of_range.
    text.replace(text.find(from), from.size(), "mac = 00-1A-2B-3C-4D-3C");
    return text;
  }
};

TEST_F(SoftApDefaultsOtherCard, SsidNamesTheLastByteOfTheMacAddress) {
  EXPECT_TRUE(WriteSoftApDefaults(&frame_));
  EXPECT_EQ(ReadValue(kApKey, "SSID")->Text(), Sz("SoftAP-3C"));
}

// A user who is not an administrator cannot open the driver key with full access nor create below it.
class NotAdministrator : public EngineMachine {
 protected:
  std::string ScenarioText() const override {
    std::string text = zx::sim::kDefaultScenarioText;
    std::string from = "admin = yes";
    // The same replacement rule as above applies to the admin line.
    text.replace(text.find(from), from.size(), "admin = no");
    return text;
  }
};

TEST_F(NotAdministrator, NeitherCheckNorDefaultsNorSettingsTouchAnything) {
  SetTexts({{"Channel", "13"}});
  // Without full access the check returns FALSE and Channel 13 stays, even though 13 is outside
  // region 0's 1 to 11.
  EXPECT_FALSE(ValidateChannel(&frame_));
  EXPECT_EQ(ReadValue(kDriverKey, "Channel")->Text(), Sz("13"));
  // WriteSoftApDefaults still returns TRUE, yet the subkey cannot be opened afterwards, so its
  // success does not mean anything was written.
  EXPECT_TRUE(WriteSoftApDefaults(&frame_));
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kDriverKey) + "\\ApDefault").c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
}

// The driver key's settings are only read: they reach the driver for any user.
TEST_F(NotAdministrator, TheDriverKeysSettingsStillReachTheDriver) {
  SetTexts({{"SSID", "street-free"}});
  // The queue is empty afterwards and an SSID set request is in the log, so the settings were sent
  // at once rather than queued. The kept record holds the SSID.
  ApplyDriverKeySettings(TRUE);
  EXPECT_TRUE(CommandQueue.empty());
  std::vector<std::string> requests = Requests();
  EXPECT_NE(std::find(requests.begin(), requests.end(), "S OID_802_11_SSID"), requests.end());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame_.m_KeptRecord.Ssid.Ssid)), "street-free");
}

}  // namespace
}  // namespace engine_testing
