// The driver key's settings turned into an apply record, and the record sent through the command queue to
// the simulated driver, whose access points check the keys with their own key derivation.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DriverKeySettings.h"
#include "KeyDerivation.h"
#include "engine_machine_rig.h"
#include "sim/adapter/setup.h"

namespace engine_testing {
namespace {

using Rates = std::array<BYTE, DESIRED_RATES_SIZE>;
// The eight-entry desired-rate lists the tests expect: the mixed list, the full 11b list and the
// full 11a list.
const Rates kMixed = {108, 96, 72, 48, 22, 11, 4, 2};
const Rates kFull11b = {22, 11, 4, 2, 0, 0, 0, 0};
const Rates kFull11a = {108, 96, 72, 48, 36, 24, 18, 12};

// Record owns a built apply record and releases it through FreeUnsentApplyRecord when the test
// drops or reassigns it.
struct RecordDeleter {
  void operator()(ProfileApplyRecord* record) const { FreeUnsentApplyRecord(record); }
};
using Record = std::unique_ptr<ProfileApplyRecord, RecordDeleter>;

// Copies the record's rate array into a std::array so that whole lists compare with ==.
Rates RatesOf(const ProfileApplyRecord& r) { return std::to_array(r.DesiredRates); }

// The bytes of a key block by its reference.
std::string KeyBlock(DWORD ref, DWORD size) {
  // Returns an empty string when the reference is 0 or the block's size differs from the expected
  // one. A missing or wrong-sized key then fails the comparison instead of reading past the block.
  HGLOBAL memory = KeyRefToHandle(ref);
  if (ref == 0 || GlobalSize(memory) != size) return "";
  const char* block = static_cast<const char*>(GlobalLock(memory));
  std::string bytes(block, size);
  GlobalUnlock(memory);
  return bytes;
}

// The four bytes of v in host byte order.
std::string Word(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// NDIS_802_11_KEY as the driver expects it: 32 bytes of head, the key, 7 bytes of zero.
std::string ExpectedKeyBlock(std::uint32_t index, const std::string& key, char bssidByte) {
  // The total length is the key's size plus 39: twelve head bytes, six BSSID bytes, fourteen
  // zeros, then seven trailing zeros. A 5-byte WEP key gives 44, a 13-byte key gives 52 and a
  // 32-byte WPA key gives 71.
  return Word(static_cast<std::uint32_t>(key.size() + 39)) + Word(index) + Word(static_cast<std::uint32_t>(key.size())) +
         std::string(6, bssidByte) + std::string(6 + 8, '\0') + key + std::string(7, '\0');
}

std::string Hex(const std::string& bytes) {
  // Upper-case digits, two for each byte, high nibble first.
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// The 802.11i pass-phrase key computed by OpenSSL, independently of the engine's own derivation.
std::string Pbkdf2Psk(const std::string& passphrase, const std::string& ssid) {
  unsigned char key[32];
  // PBKDF2 with HMAC-SHA1 over the SSID as salt, 4096 iterations and a 32-byte output.
  PKCS5_PBKDF2_HMAC_SHA1(passphrase.data(), static_cast<int>(passphrase.size()),
                         reinterpret_cast<const unsigned char*>(ssid.data()), static_cast<int>(ssid.size()), 4096,
                         sizeof key, key);
  return std::string(reinterpret_cast<const char*>(key), sizeof key);
}

// Settings every test starts from: an open infrastructure network, as a profile activation writes them.
const std::vector<std::pair<std::string, std::string>> kOpenNetwork = {
    {"SSID", "street-free"}, {"NetworkType", "1"},  {"WirelessMode", "0"}, {"TXBurst", "0"},
    {"TurboRate", "0"},      {"BGProtection", "0"}, {"ShortSlot", "0"},    {"AdhocOfdm", "0"},
    {"TransRate", "0"},      {"PreambleType", "0"}, {"RtsThresh", "2347"}, {"FragThresh", "2346"},
    {"AuthenType", "0"},     {"Encryption", "1"},   {"TXPower", "0"},      {"PSMode", "0"},
    {"ACPowerCam", "0"},     {"LeapEnabled", "0"},  {"Use8021X", "0"},     {"WEPKeyUse", "1"},
};

// Every test starts from the open-network settings and changes only the values it is about.
class DriverKeySettingsTest : public EngineMachine {
 protected:
  void SetUp() override {
    EngineMachine::SetUp();
    SetTexts(kOpenNetwork);
  }
  // radio asks the builder to read and fill the radio parameters, and skinned selects the
  // fixed-radio builder. The Record is null when the builder returns none.
  static Record Build(BOOL radio = TRUE, BOOL skinned = FALSE) { return Record(BuildDriverKeyRecord(radio, skinned)); }
  // Stores the text with its terminating NUL counted in the value's size.
  static void SetValueWithNul(const std::string& name, const std::string& text) {
    zx::registry::Batch().SetTextWithNul(kHklmDriverKey, name, text).Commit();
  }
  // The driver's link after the association has had time to complete.
  static sim::adapter::DriverState AfterAssociation() {
    // Ten seconds on the virtual clock lets the simulated association finish before the driver
    // state is read.
    zx::clock::Advance(10000);
    return Driver();
  }
  // The sets every apply sends first, in this order, followed by the caller's tail.
  static std::vector<std::string> SettingsSets(const std::vector<std::string>& tail) {
    std::vector<std::string> sets = {"S OID_802_11_INFRASTRUCTURE_MODE", "S OID_PRIV_PREAMBLE",
                                     "S OID_802_11_RTS_THRESHOLD",        "S OID_802_11_FRAGMENTATION_THRESHOLD",
                                     "S OID_802_11_AUTHENTICATION_MODE",  "S OID_802_11_ENCRYPTION_STATUS",
                                     "S OID_PRIV_TX_POWER",               "S OID_PRIV_LEAP"};
    sets.insert(sets.end(), tail.begin(), tail.end());
    return sets;
  }
  // The radio sets followed by the association request, which is by SSID unless another request is
  // given.
  static std::vector<std::string> RadioAndAssociation(const char* association = "S OID_802_11_SSID") {
    return {"S OID_PRIV_WIRELESS_MODE", "S OID_PRIV_PHY_SETTINGS", "S OID_802_11_DESIRED_RATES", association};
  }
};

// ---- the record ----

TEST_F(DriverKeySettingsTest, OpenNetworkRecordCarriesEveryValue) {
  SetTexts({{"PreambleType", "1"}, {"RtsThresh", "500"}, {"FragThresh", "1000"}, {"TXPower", "3"},
            {"PSMode", "2"}, {"ACPowerCam", "1"}, {"TXBurst", "1"}, {"TurboRate", "1"}, {"BGProtection", "2"},
            {"ShortSlot", "1"}, {"AdhocOfdm", "0"}});
  Record r = Build();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ByBssid, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r->Ssid.Ssid), r->Ssid.SsidLength), "street-free");
  EXPECT_EQ(r->InfrastructureMode, 1u);
  // Any PreambleType other than 0 becomes 2 in the record.
  EXPECT_EQ(r->Preamble, 2u);
  EXPECT_EQ(r->RtsThreshold, 500u);
  EXPECT_EQ(r->FragThreshold, 1000u);
  EXPECT_EQ(r->AuthenticationMode, 0u);
  EXPECT_EQ(r->EncryptionStatus, 1u);
  EXPECT_EQ(r->TxPowerIndex, 3u);
  EXPECT_EQ(r->PowerMode, 2u);
  EXPECT_EQ(r->AcPowerCam, 1u);
  EXPECT_EQ(r->AdhocFrequency, 0u);
  EXPECT_EQ(r->PhyValid, 1u);
  EXPECT_EQ(RatesOf(*r), kMixed);
  EXPECT_EQ(r->Phy.TxBurst, 1u);
  EXPECT_EQ(r->Phy.TurboRate, 1u);
  EXPECT_EQ(r->Phy.BGProtection, 2u);
  EXPECT_EQ(r->Phy.ShortSlot, 1u);
  EXPECT_EQ(r->Phy.AdhocOfdm, 0u);
  EXPECT_EQ(r->Phy.RfActive, 1u);  // the driver's own words come from its PHY block
  EXPECT_EQ(r->DisassociateFirst, 0u);
  EXPECT_EQ(r->WpaKey, 0u);
  for (const ApplyKeyRef& key : r->WepKeys) EXPECT_EQ(key.Size, 0u);
  // Building the record only queries the PHY settings and sends no set.
  EXPECT_EQ(Requests(), std::vector<std::string>{"Q OID_PRIV_PHY_SETTINGS"});
}

TEST_F(DriverKeySettingsTest, ValuesAreConvertedAsTheDriverTakesThem) {
  struct Case {
    const char* name;
    const char* text;
    ULONG ProfileApplyRecord::*field;
    ULONG expected;
  };
  // PreambleType 1 or 2 gives 2. AuthenType above 5 or below 0 gives 0, and PSMode 1 or 2 gives 2
  // while anything else gives 0. Numbers are parsed after leading spaces and a plus sign, and
  // trailing text is ignored. An empty text gives 0, and a value past the LONG range clamps to
  // 0x7FFFFFFF.
  const Case cases[] = {
      {"PreambleType", "0", &ProfileApplyRecord::Preamble, 0},
      {"PreambleType", "1", &ProfileApplyRecord::Preamble, 2},
      {"PreambleType", "2", &ProfileApplyRecord::Preamble, 2},
      {"AuthenType", "5", &ProfileApplyRecord::AuthenticationMode, 5},
      {"AuthenType", "6", &ProfileApplyRecord::AuthenticationMode, 0},
      {"AuthenType", "-1", &ProfileApplyRecord::AuthenticationMode, 0},
      {"PSMode", "0", &ProfileApplyRecord::PowerMode, 0},
      {"PSMode", "1", &ProfileApplyRecord::PowerMode, 2},
      {"PSMode", "2", &ProfileApplyRecord::PowerMode, 2},
      {"PSMode", "3", &ProfileApplyRecord::PowerMode, 0},
      {"PSMode", "-2", &ProfileApplyRecord::PowerMode, 0},
      {"RtsThresh", "  +2000 bytes", &ProfileApplyRecord::RtsThreshold, 2000},
      {"RtsThresh", "", &ProfileApplyRecord::RtsThreshold, 0},
      {"FragThresh", "99999999999", &ProfileApplyRecord::FragThreshold, 0x7FFFFFFF},
      {"TXPower", "7", &ProfileApplyRecord::TxPowerIndex, 7},
  };
  for (const Case& c : cases) {
    SetTexts({{c.name, c.text}});
    Record r = Build();
    // The member pointer picks the one field each case checks.
    EXPECT_EQ((*r).*c.field, c.expected) << c.name << " '" << c.text << "'";
  }
}

TEST_F(DriverKeySettingsTest, AcPowerCamOnlyFromNdis51Drivers) {
  SetTexts({{"ACPowerCam", "1"}});
  // An NDIS version of 0x0500 drops the AC power setting, while 0x0501 keeps it.
  DriverNdisVersion = 0x0500;
  EXPECT_EQ(Build()->AcPowerCam, 0u);
  DriverNdisVersion = 0x0501;
  EXPECT_EQ(Build()->AcPowerCam, 1u);
}

TEST_F(DriverKeySettingsTest, WirelessModeAndTransRateChooseTheRates) {
  struct Case {
    const char* wirelessMode;  // nullptr: no value
    const char* transRate;     // nullptr: no value
    BOOL supports11a;
    int phyMode;
    ULONG bgProtection;  // BGProtection is "1" in the driver key
    Rates rates;
  };
  // WirelessMode 2 without 11a support falls back to PhyMode 0. BGProtection survives only under
  // PhyMode 0 or 3. A missing TransRate gives the full 11b list under mode 1 but the mixed list
  // under mode 2, and an out-of-range rate such as 13 gives the mixed list.
  const Case cases[] = {
      {"3", "0", FALSE, 0, 1, kMixed},    {"1", "3", FALSE, 1, 0, {11}},      {"1", "5", FALSE, 1, 0, kFull11b},
      {"2", "8", TRUE, 2, 0, {108}},      {"2", "0", TRUE, 2, 0, kFull11a},   {"2", nullptr, TRUE, 2, 0, kMixed},
      {"1", nullptr, FALSE, 1, 0, kFull11b}, {"3", "12", TRUE, 3, 1, {108}},  {"0", "13", FALSE, 0, 1, kMixed},
      {"2", "1", FALSE, 0, 1, {2}},       {nullptr, "4", FALSE, 1, 0, {22}},  // PhyMode stays 1
  };
  SetTexts({{"BGProtection", "1"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "WirelessMode " << (c.wirelessMode ? c.wirelessMode : "-") << " TransRate "
                                    << (c.transRate ? c.transRate : "-") << " 11a " << c.supports11a);
    if (c.wirelessMode) {
      SetTexts({{"WirelessMode", c.wirelessMode}});
    } else {
      DeleteValues({"WirelessMode"});
      // PhyMode is preset to 1 so the case can show that a missing WirelessMode leaves it as it
      // was.
      PhyMode = 1;
    }
    if (c.transRate) SetTexts({{"TransRate", c.transRate}});
    else DeleteValues({"TransRate"});
    Supports11a = c.supports11a;
    Record r = Build();
    EXPECT_EQ(PhyMode, c.phyMode);
    EXPECT_EQ(r->Phy.BGProtection, c.bgProtection);
    EXPECT_EQ(RatesOf(*r), c.rates);
  }
}

// Without radio parameters nothing of the radio is read or sent.
TEST_F(DriverKeySettingsTest, NoRadioParametersNoRadioWork) {
  SetTexts({{"WirelessMode", "1"}, {"TransRate", "3"}, {"TXBurst", "1"}});
  PhyMode = 3;
  // Without radio parameters, PhyValid stays 0, PhyMode stays 3, the rates and PHY words stay zero
  // and nothing is sent to the driver.
  Record r = Build(FALSE);
  EXPECT_EQ(r->PhyValid, 0u);
  EXPECT_EQ(PhyMode, 3);
  EXPECT_EQ(RatesOf(*r), Rates{});
  EXPECT_EQ(r->Phy.TxBurst, 0u);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(DriverKeySettingsTest, SkinnedBuilderFixesTheRadioParameters) {
  SetTexts({{"WirelessMode", "2"}, {"TransRate", "12"}, {"TXBurst", "1"}, {"TurboRate", "1"}, {"BGProtection", "1"},
            {"ShortSlot", "1"}, {"AdhocOfdm", "0"}});
  Supports11a = TRUE;
  PhyMode = 2;
  // The skinned builder ignores the key's radio values. It sets PhyMode 0, leaves every PHY word
  // at 0 except AdhocOfdm at 1, and takes the rate for TransRate 12 under mode 0.
  Record r = Build(FALSE, TRUE);
  EXPECT_EQ(PhyMode, 0);
  EXPECT_EQ(r->PhyValid, 1u);
  EXPECT_EQ(r->Phy.TxBurst + r->Phy.TurboRate + r->Phy.BGProtection + r->Phy.ShortSlot, 0u);
  EXPECT_EQ(r->Phy.AdhocOfdm, 1u);
  EXPECT_EQ(RatesOf(*r), Rates{108});  // TransRate 12 of mode 0
}

TEST_F(DriverKeySettingsTest, AdHocFrequencyFromTheChannel) {
  // Channel 3 gives 2422000 kHz, 14 gives 2484000 and 36 gives 5180000. Channel 15 and an empty
  // text give 0.
  const std::pair<const char*, ULONG> cases[] = {{"3", 2422000}, {"14", 2484000}, {"36", 5180000}, {"15", 0}, {"", 0}};
  SetTexts({{"NetworkType", "0"}, {"PSMode", "2"}, {"ACPowerCam", "1"}});
  for (const auto& [channel, khz] : cases) {
    SetTexts({{"Channel", channel}});
    Record r = Build();
    EXPECT_EQ(r->InfrastructureMode, 0u);
    EXPECT_EQ(r->AdhocFrequency, khz) << "channel '" << channel << "'";
    // Ad hoc networks get PowerMode and AcPowerCam 0 even though the key asks for power saving.
    EXPECT_EQ(r->PowerMode, 0u);  // power saving belongs to infrastructure networks
    EXPECT_EQ(r->AcPowerCam, 0u);
  }
}

TEST_F(DriverKeySettingsTest, WepKeysOfBothLengthsWithTheTransmitKey) {
  const std::string key1 = Bytes({0x0A, 0x1B, 0x2C, 0x3D, 0x4E});
  const std::string key2 = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xCD});
  // WEPKeyUse 2 makes key 2 the transmit key, so its index carries the top bit (0x80000001) while
  // key 1 keeps index 0. Lower-case hex is accepted.
  SetTexts({{"Encryption", "0"}, {"WEPKeyUse", "2"}, {"WEPKey1", "0a1b2c3d4e"}, {"WEPKey2", Hex(key2)},
            {"WEPKey4", ""}});
  DeleteValues({"WEPKey3"});
  Record r = Build();
  EXPECT_EQ(r->WepKeys[0].Size, 44u);
  EXPECT_EQ(KeyBlock(r->WepKeys[0].Key, 44), ExpectedKeyBlock(0, key1, '\xFF'));
  EXPECT_EQ(r->WepKeys[1].Size, 52u);
  EXPECT_EQ(KeyBlock(r->WepKeys[1].Key, 52), ExpectedKeyBlock(0x80000001u, key2, '\xFF'));
  // A missing WEPKey3 and an empty WEPKey4 both give size 0 and a reference of 0.
  EXPECT_EQ(r->WepKeys[2].Size, 0u);
  EXPECT_EQ(r->WepKeys[3].Size, 0u);
  EXPECT_EQ(r->WepKeys[3].Key, 0u);

  // Shared authentication reads the keys whatever the encryption says; open without WEP reads none.
  SetTexts({{"AuthenType", "1"}, {"Encryption", "1"}, {"WEPKeyUse", "1"}});
  r = Build();
  // With WEPKeyUse 1 it is key 1 that carries the top bit.
  EXPECT_EQ(KeyBlock(r->WepKeys[0].Key, 44), ExpectedKeyBlock(0x80000000u, key1, '\xFF'));
  SetTexts({{"AuthenType", "0"}});
  r = Build();
  for (const ApplyKeyRef& key : r->WepKeys) EXPECT_EQ(key.Size, 0u);
}

TEST_F(DriverKeySettingsTest, WepKeyTextsThatAreNoKeyGiveNoKey) {
  // Texts that are no key give no key: 9 or 11 digits, a non-hex character, a space on either
  // side, a sign, 25 or 27 digits, or a plain pass phrase.
  const char* texts[] = {"0A1B2C3D4",         "0A1B2C3D4E5",      "0A1B2C3D4G",     "0A1B2C3D4E ",
                         " 0A1B2C3D4E",       "-A1B2C3D4E",       "0102030405060708090A0B0C0",
                         "0138BA51849F201834E8F4AFB0E", "0102030405060708090A0B0CZZ", "passphrase"};
  SetTexts({{"Encryption", "0"}});
  for (const char* text : texts) {
    SetTexts({{"WEPKey1", text}});
    EXPECT_EQ(Build()->WepKeys[0].Size, 0u) << "'" << text << "'";
  }
  SetValueWithNul("WEPKey1", "");  // an empty text stored with its NUL reports one byte
  EXPECT_EQ(Build()->WepKeys[0].Size, 0u);
  SetValueWithNul("WEPKey1", "0A1B2C3D4E");  // installer style: 11 bytes with the NUL
  EXPECT_EQ(Build()->WepKeys[0].Size, 44u);
}

TEST_F(DriverKeySettingsTest, WpaKeyFromHexOrPassPhrase) {
  const std::string phrase63(63, 'p');
  const std::string psk = Pbkdf2Psk("correct horse battery", "home");
  struct Case {
    const char* authen;
    std::string wpapsk;
    std::string ssid;
    std::string key;
  };
  // A 64-character text is read as the raw key in hex, whatever the SSID, so 64 'a' characters
  // give 32 bytes of 0xAA. A shorter text is a pass phrase derived with the SSID. AuthenType 4 and
  // 5 both build the key.
  const Case cases[] = {
      {"4", Hex(psk), "anything", psk},
      {"4", "correct horse battery", "home", psk},
      {"5", phrase63, "lab", Pbkdf2Psk(phrase63, "lab")},
      {"4", std::string(64, 'a'), "home", std::string(32, '\xAA')},
      // A pass phrase of more than 63 characters derives nothing: the key stays zero.
      {"4", std::string(65, 'p'), "home", std::string(32, '\0')},
  };
  for (const Case& c : cases) {
    SetTexts({{"AuthenType", c.authen}, {"Encryption", "4"}, {"WPAPSK", c.wpapsk}, {"SSID", c.ssid}});
    Record r = Build();
    // 71 is the 32-byte key plus the 39 bytes around it.
    EXPECT_EQ(r->WpaKeySize, 71u);
    EXPECT_EQ(KeyBlock(r->WpaKey, 71), ExpectedKeyBlock(0x80000000u, c.key, '\0')) << c.wpapsk;
  }
  DeleteValues({"WPAPSK"});  // missing: the empty pass phrase
  SetTexts({{"SSID", "home"}});
  EXPECT_EQ(KeyBlock(Build()->WpaKey, 71), ExpectedKeyBlock(0x80000000u, Pbkdf2Psk("", "home"), '\0'));
}

TEST_F(DriverKeySettingsTest, Ieee8021xSettingsOnlyWhenTheSupplicantIsReady) {
  const std::string clientHash = Bytes({0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  const std::string serverHash(20, '\x5A');
  // The complete set of 802.1X values, including 20-byte certificate hashes as hex and a server
  // name rule.
  SetTexts({{"AuthenType", "3"},        {"Encryption", "4"},          {"AuthenProtocol", "1"},
            {"TunnelProtocol", "3"},    {"ID", "alice"},              {"Password", "s3cret"},
            {"TunnelID", "inner"},      {"TunnelPassword", "inside"}, {"UseClientCert", "1"},
            {"ClientCertLen", "20"},    {"ClientCertData", Hex(clientHash)}, {"UseServerCert", "1"},
            {"ServerCertLen", "20"},    {"ServerCertData", Hex(serverHash)}, {"ServerName", "radius.corp.example"},
            {"NameRule", "1"},          {"IntermediateCert", "1"}});
  auto expect_full = [&](const ProfileApplyRecord& r) {
    EXPECT_EQ(r.AuthenProtocol, 1u);
    EXPECT_EQ(r.TunnelProtocol, 3u);
    EXPECT_STREQ(r.ID, "alice");
    EXPECT_STREQ(r.Password, "s3cret");
    EXPECT_STREQ(r.TunnelID, "inner");
    EXPECT_STREQ(r.TunnelPassword, "inside");
    EXPECT_EQ(r.UseClientCert, 1u);
    EXPECT_EQ(r.ClientCertLen, 20u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.ClientCertData), 20), clientHash);
    EXPECT_EQ(r.UseServerCert, 1u);
    EXPECT_EQ(r.ServerCertLen, 20u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.ServerCertData), 20), serverHash);
    EXPECT_STREQ(r.ServerName, "radius.corp.example");
    EXPECT_EQ(r.NameRule, 1u);
    EXPECT_EQ(r.IntermediateCert, 1u);
  };
  // With the supplicant ready, the 802.1X values are copied both for AuthenType 3 and for an open
  // network with Use8021X 1.
  frame_.m_bSupplicantReady = TRUE;
  expect_full(*Build());
  SetTexts({{"AuthenType", "0"}, {"Encryption", "1"}, {"Use8021X", "1"}});
  Record open8021x = Build();
  EXPECT_EQ(open8021x->Use8021X, 1u);
  expect_full(*open8021x);

  // Without the certificate flags their lengths and hashes are not read.
  SetTexts({{"UseClientCert", "0"}, {"UseServerCert", "0"}});
  Record noCerts = Build();
  EXPECT_EQ(noCerts->ClientCertLen + noCerts->ServerCertLen, 0u);
  EXPECT_EQ(noCerts->ClientCertData[0] | noCerts->ServerCertData[0], 0);

  // When the supplicant is not ready, Use8021X is still copied but every other 802.1X field stays
  // zero or empty.
  frame_.m_bSupplicantReady = FALSE;
  Record notReady = Build();
  EXPECT_EQ(notReady->Use8021X, 1u);
  EXPECT_EQ(notReady->AuthenProtocol + notReady->TunnelProtocol + notReady->NameRule, 0u);
  EXPECT_STREQ(notReady->ID, "");
  EXPECT_STREQ(notReady->ServerName, "");
}

// Oversized values are refused rather than copied past their fields.
TEST_F(DriverKeySettingsTest, OversizedValuesAreRefused) {
  frame_.m_bSupplicantReady = TRUE;
  const std::string ssid32(32, 's');
  // The 32-byte SSID fills the field. ClientCertLen 152 is accepted, and ServerCertLen 153 is
  // refused, which leaves both its length and data zero.
  SetTexts({{"SSID", ssid32}, {"AuthenType", "3"}, {"UseClientCert", "1"}, {"UseServerCert", "1"},
            {"ClientCertLen", "152"}, {"ClientCertData", std::string(126, 'A')},
            {"ServerCertLen", "153"}, {"ServerCertData", std::string(126, 'B')}});
  Record r = Build();
  EXPECT_EQ(r->Ssid.SsidLength, 32u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r->Ssid.Ssid), 32), ssid32);
  EXPECT_EQ(r->ClientCertLen, 152u);  // the text supplies 63 bytes; the rest of the field stays zero
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r->ClientCertData), 152),
            std::string(63, '\xAA') + std::string(89, '\0'));
  EXPECT_EQ(r->ServerCertLen, 0u);
  EXPECT_EQ(r->ServerCertData[0], 0);

  // A negative length, the largest DWORD and a large number are each refused, leaving both the
  // length and the data at zero.
  for (const char* length : {"-1", "4294967295", "100000"}) {
    SetTexts({{"ClientCertLen", length}});
    Record refused = Build();
    EXPECT_EQ(refused->ClientCertLen, 0u) << length;
    EXPECT_EQ(refused->ClientCertData[0], 0) << length;
  }

  // A 33-byte SSID is refused, leaving SsidLength 0 and the field zero. The WPA key block then
  // holds 32 zero bytes.
  SetTexts({{"SSID", ssid32 + "x"}, {"AuthenType", "4"}, {"WPAPSK", "correct horse battery"}});
  Record longSsid = Build();
  EXPECT_EQ(longSsid->Ssid.SsidLength, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(longSsid->Ssid.Ssid), 32), std::string(32, '\0'));
  EXPECT_EQ(KeyBlock(longSsid->WpaKey, 71), ExpectedKeyBlock(0x80000000u, std::string(32, '\0'), '\0'));

  // Texts fill their 128-byte fields with the NUL kept; one that does not fit leaves the field empty.
  SetTexts({{"AuthenType", "3"}, {"ID", std::string(127, 'i')}, {"Password", std::string(128, 'p')}});
  Record texts = Build();
  EXPECT_EQ(std::string(texts->ID), std::string(127, 'i'));
  EXPECT_STREQ(texts->Password, "");
}

TEST_F(DriverKeySettingsTest, LeapLengthsCountTheTextAndNeverGoBelowZero) {
  struct Case {
    bool with_nul;
    std::string text;
    ULONG length;
  };
  // The lengths count the text without its NUL, whether the value was stored with or without one.
  // An empty text gives 0.
  const Case cases[] = {{false, "bob", 3}, {true, "bob", 3}, {false, "", 0}, {true, "", 0},
                        {false, std::string(127, 'u'), 127}};
  SetTexts({{"LeapEnabled", "1"}});
  for (const Case& c : cases) {
    if (c.with_nul) {
      SetValueWithNul("LeapUserName", c.text);
      SetValueWithNul("LeapPassword", c.text);
    } else {
      SetTexts({{"LeapUserName", c.text}, {"LeapPassword", c.text}});
    }
    Record r = Build();
    EXPECT_EQ(r->Leap.LeapEnabled, 1u);
    EXPECT_EQ(std::string(r->Leap.LeapUserName), c.text);
    EXPECT_EQ(r->Leap.LeapUserNameLength, c.length) << "'" << c.text << "' nul " << c.with_nul;
    EXPECT_EQ(std::string(r->Leap.LeapPassword), c.text);
    EXPECT_EQ(r->Leap.LeapPasswordLength, c.length);
  }
  DeleteValues({"LeapUserName", "LeapPassword"});
  // Missing LEAP values give both lengths 0.
  Record missing = Build();
  EXPECT_EQ(missing->Leap.LeapUserNameLength + missing->Leap.LeapPasswordLength, 0u);
}

TEST_F(DriverKeySettingsTest, MissingValuesLeaveTheirFieldsZero) {
  DeleteValues({"SSID", "NetworkType", "PreambleType", "RtsThresh", "FragThresh", "AuthenType", "Encryption",
                "TXPower", "PSMode", "ACPowerCam", "WirelessMode", "TransRate", "TXBurst"});
  // Every deleted value leaves its field at 0.
  Record r = Build();
  EXPECT_EQ(r->Ssid.SsidLength + r->InfrastructureMode + r->Preamble + r->RtsThreshold + r->FragThreshold +
                r->AuthenticationMode + r->EncryptionStatus + r->TxPowerIndex + r->PowerMode + r->AcPowerCam,
            0u);
  EXPECT_EQ(RatesOf(*r), kMixed);  // the provisional list
  // Even with all values missing, the rates are the provisional mixed list and RfActive is 1.
  EXPECT_EQ(r->Phy.RfActive, 1u);
  // Ad hoc (NetworkType missing reads as 0) with encryption status 0: every WEP key removed.
  for (const ApplyKeyRef& key : r->WepKeys) EXPECT_EQ(key.Size, 0u);
}

TEST_F(DriverKeySettingsTest, WithoutTheDriverKeyNothingIsQueued) {
  DriverKeyPath = std::string(kDriverKey) + "\\Missing";
  // Without the driver key no record is built, and applying queues no command and sends no
  // request.
  EXPECT_FALSE(Build());
  ApplyDriverKeySettings(TRUE);
  EXPECT_TRUE(CommandQueue.empty());
  EXPECT_TRUE(Requests().empty());
}

// ---- through the queue to the driver ----

TEST_F(DriverKeySettingsTest, OpenNetworkReachesTheDriverInOrderAndConnects) {
  SetTexts({{"PreambleType", "1"}, {"RtsThresh", "1500"}, {"TXPower", "2"}, {"PSMode", "1"}, {"TransRate", "4"}});
  // With radio parameters, the queue is run to empty. The PHY query goes first, then the settings
  // with the power sets, then the radio sets and finally the association by SSID.
  ApplyDriverKeySettings(TRUE);
  EXPECT_TRUE(CommandQueue.empty());
  std::vector<std::string> expected = {"Q OID_PRIV_PHY_SETTINGS"};
  for (const std::string& s : SettingsSets({"S OID_802_11_POWER_MODE", "S OID_PRIV_AC_POWER_CAM"})) expected.push_back(s);
  for (const std::string& s : RadioAndAssociation()) expected.push_back(s);
  EXPECT_EQ(Requests(), expected);
  sim::adapter::DriverState d = AfterAssociation();
  EXPECT_EQ(d.preamble, 2u);
  EXPECT_EQ(d.rts_threshold, 1500u);
  // TXPower 2 becomes 75 percent in the driver.
  EXPECT_EQ(d.tx_power, 75);
  EXPECT_EQ(d.power_mode, 2u);
  // TransRate 4 under WirelessMode 0 narrows the desired rates to the single entry 22.
  EXPECT_EQ(d.desired_rates, (std::array<std::uint8_t, 8>{22}));
  EXPECT_EQ(d.target_ssid, "street-free");
  EXPECT_EQ(d.link, sim::adapter::LinkState::kConnected);
  EXPECT_EQ(d.bss_ssid, "street-free");
}

TEST_F(DriverKeySettingsTest, TransmitPowerAndPowerModesReachTheDriver) {
  // Index 1 gives 100 percent, then 75, 50, 25 and finally 12 at index 5. Indexes 0 and 7 leave
  // the driver's value at -1.
  const std::pair<const char*, std::int32_t> powers[] = {{"0", -1}, {"1", 100}, {"2", 75}, {"3", 50},
                                                         {"4", 25}, {"5", 12},  {"7", -1}};
  for (const auto& [index, percent] : powers) {
    SetTexts({{"TXPower", index}});
    ApplyDriverKeySettings(TRUE);
    EXPECT_EQ(Driver().tx_power, percent) << "TXPower " << index;
  }
  // PSMode 1 and 2 reach the driver as 2, and 0 and 3 as 0. The AC power setting is sent each
  // time.
  const std::pair<const char*, std::uint32_t> modes[] = {{"0", 0}, {"1", 2}, {"2", 2}, {"3", 0}};
  for (const auto& [psMode, powerMode] : modes) {
    SetTexts({{"PSMode", psMode}, {"ACPowerCam", "1"}});
    ApplyDriverKeySettings(TRUE);
    EXPECT_EQ(Driver().power_mode, powerMode) << "PSMode " << psMode;
    EXPECT_EQ(Driver().ac_power_cam, 1u);
  }
  // An NDIS 5.0 driver gets no AC power setting.
  DriverNdisVersion = 0x0500;
  size_t before = Requests().size();
  // Without radio parameters, and with an NDIS 5.0 driver, only the settings, the power mode and
  // the SSID are sent.
  ApplyDriverKeySettings(FALSE);
  std::vector<std::string> requests = Requests();
  requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before));
  EXPECT_EQ(requests, SettingsSets({"S OID_802_11_POWER_MODE", "S OID_802_11_SSID"}));
}

// Typed WEP keys reach the driver and keys that are no key are removed.
TEST_F(DriverKeySettingsTest, TypedWepKeysReachTheDriver) {
  // The cafe's key 1 of five bytes; key 2 is one digit short, keys 3 and 4 are empty or missing.
  SetTexts({{"SSID", "cafe"}, {"Encryption", "0"}, {"WEPKeyUse", "1"}, {"WEPKey1", "0A1B2C3D4E"},
            {"WEPKey2", "0A1B2C3D4"}, {"WEPKey3", ""}});
  // A stale key in slot 2 shows that the remove request really clears it.
  ChangeDriver([](sim::adapter::DriverState& s) { s.wep_keys[1].bytes = "stale"; });
  ApplyDriverKeySettings(FALSE);
  // Key 1 is added and keys 2 to 4 are each removed: the short one, the empty one and the missing
  // one.
  EXPECT_EQ(Requests(), SettingsSets({"S OID_802_11_ADD_KEY", "S OID_802_11_REMOVE_KEY", "S OID_802_11_REMOVE_KEY",
                                      "S OID_802_11_REMOVE_KEY", "S OID_802_11_POWER_MODE",
                                      "S OID_PRIV_AC_POWER_CAM", "S OID_802_11_SSID"}));
  sim::adapter::DriverState d = AfterAssociation();
  EXPECT_EQ(d.wep_keys[0].bytes, Bytes({0x0A, 0x1B, 0x2C, 0x3D, 0x4E}));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(d.wep_keys[i].bytes, "") << i;
  EXPECT_EQ(d.tx_key, 0);
  EXPECT_EQ(d.link, sim::adapter::LinkState::kConnected);
  EXPECT_EQ(d.bss_ssid, "cafe");
}

TEST_F(DriverKeySettingsTest, LongWepKeyAsTransmitKeyTwoJoinsTheHiddenNetwork) {
  SetTexts({{"SSID", "attic"}, {"Encryption", "0"}, {"WEPKeyUse", "2"}, {"WEPKey2", "0102030405060708090A0B0C0D"}});
  ApplyDriverKeySettings(TRUE);
  sim::adapter::DriverState d = AfterAssociation();
  EXPECT_EQ(d.wep_keys[1].bytes, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(d.tx_key, 1);
  EXPECT_EQ(d.link, sim::adapter::LinkState::kConnected);

  SetTexts({{"WEPKeyUse", "1"}});  // the same key, but not the one the access point sends with
  ApplyDriverKeySettings(TRUE);
  EXPECT_NE(AfterAssociation().link, sim::adapter::LinkState::kConnected);
}

TEST_F(DriverKeySettingsTest, WepKeysFromAPassPhraseMatchTheWorldsGenerators) {
  // The 40-bit generator gives four keys from the phrase, while the 104-bit generator gives one
  // key, repeated in all four slots. Either way the driver must hold what the simulated world
  // derives for the same phrase.
  for (int keyLength : {WEP_KEY_40_LENGTH, WEP_KEY_104_LENGTH}) {
    SCOPED_TRACE(keyLength);
    std::string keys[4];
    CWepKeyGenerator().Generate(keys, "sesame street", keyLength);
    SetTexts({{"Encryption", "0"}, {"WEPKeyUse", "3"}, {"WEPKey1", keys[0]}, {"WEPKey2", keys[1]},
              {"WEPKey3", keys[2]}, {"WEPKey4", keys[3]}});
    ApplyDriverKeySettings(TRUE);
    sim::adapter::DriverState d = Driver();
    for (int i = 0; i < 4; ++i) {
      std::string expected = keyLength == WEP_KEY_40_LENGTH ? sim::adapter::WepKeyFromPhrase40("sesame street", i)
                                                            : sim::adapter::WepKeyFromPhrase104("sesame street");
      EXPECT_EQ(d.wep_keys[i].bytes, expected) << "key " << i + 1;
    }
    // WEPKeyUse 3 makes the third slot, index 2, the transmit key.
    EXPECT_EQ(d.tx_key, 2);
  }
}

TEST_F(DriverKeySettingsTest, WpaPskFromThePassPhraseOrHexConnects) {
  // The pass phrase and the hex form of its derived key must lead to the same PMK in the driver
  // and to a connection.
  for (const std::string& wpapsk : {std::string("correct horse battery"), Hex(Pbkdf2Psk("correct horse battery", "home"))}) {
    SetTexts({{"SSID", "home"}, {"AuthenType", "4"}, {"Encryption", "4"}, {"WPAPSK", wpapsk}});
    size_t before = Requests().size();
    ApplyDriverKeySettings(TRUE);
    std::vector<std::string> requests = Requests();
    requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before));
    std::vector<std::string> expected = {"Q OID_PRIV_PHY_SETTINGS"};
    // The WPA key goes out after the LEAP set and before the power sets.
    for (const std::string& s : SettingsSets({"S OID_PRIV_WPA_PSK_KEY", "S OID_802_11_POWER_MODE",
                                              "S OID_PRIV_AC_POWER_CAM"}))
      expected.push_back(s);
    for (const std::string& s : RadioAndAssociation()) expected.push_back(s);
    EXPECT_EQ(requests, expected);
    sim::adapter::DriverState d = AfterAssociation();
    EXPECT_EQ(d.pmk, sim::adapter::DerivePmk("correct horse battery", "home"));
    EXPECT_EQ(d.link, sim::adapter::LinkState::kConnected) << wpapsk;
  }
}

TEST_F(DriverKeySettingsTest, WpaWith8021xStartsTheSupplicantAndSendsNoKeys) {
  frame_.m_bSupplicantReady = TRUE;
  SetTexts({{"SSID", "corp"}, {"AuthenType", "3"}, {"Encryption", "4"}, {"AuthenProtocol", "0"},
            {"TunnelProtocol", "3"}, {"ID", "alice"}, {"Password", "s3cret"}, {"WEPKey1", "0A1B2C3D4E"}});
  ApplyDriverKeySettings(TRUE);
  // The supplicant is started once, in WPA mode, with the profile's identity and password.
  ASSERT_EQ(frame_.m_Started8021x.size(), 1u);
  EXPECT_TRUE(frame_.m_StartedWpa[0]);
  EXPECT_STREQ(frame_.m_Started8021x[0].ID, "alice");
  EXPECT_STREQ(frame_.m_Started8021x[0].Password, "s3cret");
  std::vector<std::string> expected = {"Q OID_PRIV_PHY_SETTINGS"};
  for (const std::string& s : SettingsSets({"S OID_802_11_POWER_MODE", "S OID_PRIV_AC_POWER_CAM"})) expected.push_back(s);
  for (const std::string& s : RadioAndAssociation()) expected.push_back(s);
  // No key request is sent, not even for WEPKey1, because the keys are left to the supplicant.
  EXPECT_EQ(Requests(), expected);
  sim::adapter::DriverState d = AfterAssociation();
  EXPECT_EQ(d.authentication_mode, 3u);
  EXPECT_EQ(d.encryption_status, 4u);
  EXPECT_EQ(d.target_ssid, "corp");
}

TEST_F(DriverKeySettingsTest, AdHocCellOnItsChannel) {
  SetTexts({{"SSID", "lab"}, {"NetworkType", "0"}, {"Channel", "3"}, {"WirelessMode", "1"}});
  ApplyDriverKeySettings(TRUE);
  std::vector<std::string> expected = {"Q OID_PRIV_PHY_SETTINGS"};
  // An ad hoc network queries the configuration and then sets it, and sends no power sets.
  for (const std::string& s : SettingsSets({"Q OID_802_11_CONFIGURATION", "S OID_802_11_CONFIGURATION"}))
    expected.push_back(s);
  for (const std::string& s : RadioAndAssociation()) expected.push_back(s);
  EXPECT_EQ(Requests(), expected);
  sim::adapter::DriverState d = AfterAssociation();
  EXPECT_EQ(d.infrastructure_mode, 0u);
  // Channel 3 becomes 2422000 kHz in the configuration, and WirelessMode 1 gives the full 11b
  // list.
  EXPECT_EQ(d.ds_config, 2422000u);
  EXPECT_EQ(d.wireless_mode, 1u);
  EXPECT_EQ(d.desired_rates, (std::array<std::uint8_t, 8>{22, 11, 4, 2}));
  EXPECT_EQ(d.link, sim::adapter::LinkState::kConnected);
  EXPECT_EQ(d.bss_ssid, "lab");
}

TEST_F(DriverKeySettingsTest, SkinnedBuilderSendsWirelessModeZero) {
  SetTexts({{"WirelessMode", "1"}});
  PhyMode = 1;
  // The skinned apply sends wireless mode 0, PHY words that are all zero except the last, and the
  // mixed rate list, whatever the key's WirelessMode.
  ApplyDriverKeySettingsSkinned();
  sim::adapter::DriverState d = Driver();
  EXPECT_EQ(d.wireless_mode, 0u);
  EXPECT_EQ(d.phy, (std::array<std::uint32_t, 5>{0, 0, 0, 0, 1}));
  EXPECT_EQ(d.desired_rates, (std::array<std::uint8_t, 8>{108, 96, 72, 48, 22, 11, 4, 2}));
}

}  // namespace
}  // namespace engine_testing
