#include "DriverKeySettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AdapterDiscovery.h"
#include "ChannelValidation.h"
#include "DriverAccess.h"
#include "DriverKeyValues.h"
#include "KeyDerivation.h"
#include "MainFrameEngine.h"
#include "Trace.h"

namespace {

const size_t kWep40Digits = 10;
const size_t kWep104Digits = 26;
const size_t kWpaPskHexDigits = 64;

// Reads the driver key into one record. Every value that cannot be read leaves its field as it was.
class CDriverKeyReader {
 public:
  CDriverKeyReader(HKEY key, ProfileApplyRecord* record, BOOL skinned)
      : m_Key(key), m_Record(record), m_bSkinned(skinned), m_SsidText{} {}

  void ReadNetwork();
  void ReadRadioParameters();
  void ReadLinkSettings();
  void Read8021x();
  void ReadKeys();
  void ReadPowerOrChannel();

 private:
  BOOL Decimal(const char* name, ULONG* field) { return ReadDriverKeyDecimal(m_Key, name, field); }
  void Text(const char* name, CHAR (&field)[PROFILE_TEXT_SIZE]);
  void LeapText(const char* name, CHAR (&field)[ZX_LEAP_TEXT_SIZE], ULONG* length);
  void CertHash(const char* lengthName, const char* dataName, ULONG* length, BYTE (&data)[PROFILE_CERT_DATA_SIZE]);
  void ReadWpaKey();
  void ReadWepKeys();

  HKEY m_Key;
  ProfileApplyRecord* m_Record;
  BOOL m_bSkinned;
  DriverKeyText m_SsidText;  // the SSID as stored, the salt of a WPA pass phrase
};

void CDriverKeyReader::Text(const char* name, CHAR (&field)[PROFILE_TEXT_SIZE]) {
  DriverKeyText value;
  if (!ReadDriverKeyText(m_Key, name, &value)) return;
  size_t length = strnlen(value.Text, PROFILE_TEXT_SIZE - 1);
  std::memset(field, 0, sizeof field);
  std::memcpy(field, value.Text, length);
}

// The length is the reported size less the terminating NUL; an empty value stored without one
// (size 0) has length 0, not -1.
void CDriverKeyReader::LeapText(const char* name, CHAR (&field)[ZX_LEAP_TEXT_SIZE], ULONG* length) {
  DriverKeyText value;
  if (!ReadDriverKeyText(m_Key, name, &value)) return;
  static_assert(sizeof value.Text <= ZX_LEAP_TEXT_SIZE);
  std::memset(field, 0, sizeof field);
  std::memcpy(field, value.Text, DRIVER_KEY_VALUE_SIZE);
  *length = value.Size > 0 ? value.Size - 1 : 0;
}

// A hash length beyond the record's field is refused: the length stays as it was and no bytes are read.
void CDriverKeyReader::CertHash(const char* lengthName, const char* dataName, ULONG* length,
                                BYTE (&data)[PROFILE_CERT_DATA_SIZE]) {
  ULONG stored = 0;
  if (!Decimal(lengthName, &stored)) return;
  if (stored > PROFILE_CERT_DATA_SIZE) {
    EngineTrace("'%hs' %lu is longer than a certificate hash\n", lengthName, static_cast<unsigned long>(stored));
    return;
  }
  *length = stored;
  DriverKeyText hex;
  if (ReadDriverKeyText(m_Key, dataName, &hex)) HexToBytes(hex.Text, data, static_cast<int>(stored));
}

// An SSID longer than the record's 32 bytes does not fit and is refused like any value that does not.
void CDriverKeyReader::ReadNetwork() {
  if (ReadDriverKeyText(m_Key, "SSID", &m_SsidText)) {
    size_t length = std::strlen(m_SsidText.Text);
    if (length > NDIS_802_11_LENGTH_SSID) {
      EngineTrace("SSID of %u bytes refused\n", static_cast<unsigned>(length));
    } else {
      m_Record->Ssid.SsidLength = static_cast<ULONG>(length);
      std::memcpy(m_Record->Ssid.Ssid, m_SsidText.Text, length);
    }
  }
  Decimal("NetworkType", &m_Record->InfrastructureMode);
}

void CDriverKeyReader::ReadRadioParameters() {
  ProfileApplyRecord* r = m_Record;
  r->PhyValid = 1;
  LONG wirelessMode = 0;
  if (ReadDriverKeyDecimal(m_Key, "WirelessMode", &wirelessMode)) PhyMode = UsablePhyMode(wirelessMode);
  if (m_bSkinned) PhyMode = ZX_PHY_MODE_BG;
  ProvisionalDesiredRates(PhyMode, r->DesiredRates);

  // Words 5 to 7 are the driver's; 0 to 4 keep the driver's values until replaced below.
  DWORD returned = 0;
  QueryOid(OID_PRIV_PHY_SETTINGS, &r->Phy, sizeof r->Phy, &returned);
  Decimal("TXBurst", &r->Phy.TxBurst);
  Decimal("TurboRate", &r->Phy.TurboRate);
  ULONG protection = 0;
  if (Decimal("BGProtection", &protection))
    r->Phy.BGProtection = (PhyMode == ZX_PHY_MODE_BG || PhyMode == ZX_PHY_MODE_ABG) ? protection : 0;
  Decimal("ShortSlot", &r->Phy.ShortSlot);
  Decimal("AdhocOfdm", &r->Phy.AdhocOfdm);
  if (m_bSkinned) {
    r->Phy.TxBurst = 0;
    r->Phy.TurboRate = 0;
    r->Phy.BGProtection = 0;
    r->Phy.ShortSlot = 0;
    r->Phy.AdhocOfdm = 1;
  }
  LONG transRate = 0;
  if (ReadDriverKeyDecimal(m_Key, "TransRate", &transRate)) DesiredRatesFor(PhyMode, transRate, r->DesiredRates);
}

void CDriverKeyReader::ReadLinkSettings() {
  ProfileApplyRecord* r = m_Record;
  ULONG preamble = 0;
  if (Decimal("PreambleType", &preamble)) r->Preamble = preamble == 1 ? 2 : preamble;
  Decimal("RtsThresh", &r->RtsThreshold);
  Decimal("FragThresh", &r->FragThreshold);
  ULONG authentication = 0;
  if (Decimal("AuthenType", &authentication))
    r->AuthenticationMode = authentication > Ndis802_11AuthModeWPANone ? ULONG{Ndis802_11AuthModeOpen} : authentication;
  Decimal("Encryption", &r->EncryptionStatus);
  Decimal("LeapEnabled", &r->Leap.LeapEnabled);
  LeapText("LeapUserName", r->Leap.LeapUserName, &r->Leap.LeapUserNameLength);
  LeapText("LeapPassword", r->Leap.LeapPassword, &r->Leap.LeapPasswordLength);
}

void CDriverKeyReader::Read8021x() {
  ProfileApplyRecord* r = m_Record;
  Decimal("Use8021X", &r->Use8021X);
  BOOL ready = MainFrameEngine != NULL && MainFrameEngine->IsSupplicantReady();
  if (!ready || (r->AuthenticationMode != Ndis802_11AuthModeWPA && r->Use8021X == 0)) return;
  Decimal("AuthenProtocol", &r->AuthenProtocol);
  Decimal("TunnelProtocol", &r->TunnelProtocol);
  Text("ID", r->ID);
  Text("Password", r->Password);
  Text("TunnelID", r->TunnelID);
  Text("TunnelPassword", r->TunnelPassword);
  Decimal("UseClientCert", &r->UseClientCert);
  if (r->UseClientCert != 0) CertHash("ClientCertLen", "ClientCertData", &r->ClientCertLen, r->ClientCertData);
  Decimal("UseServerCert", &r->UseServerCert);
  if (r->UseServerCert != 0) CertHash("ServerCertLen", "ServerCertData", &r->ServerCertLen, r->ServerCertData);
  Text("ServerName", r->ServerName);
  Decimal("NameRule", &r->NameRule);
  Decimal("IntermediateCert", &r->IntermediateCert);
}

// 64 characters are the key in hexadecimal; anything else is a pass phrase with the SSID as salt. A pass
// phrase the derivation refuses (over 63 characters, or an SSID over 32 bytes) leaves the key zero.
void CDriverKeyReader::ReadWpaKey() {
  DriverKeyText psk;  // empty when missing
  ReadDriverKeyText(m_Key, "WPAPSK", &psk);
  BYTE key[WPA_PSK_LENGTH] = {};
  if (std::strlen(psk.Text) == kWpaPskHexDigits) {
    HexToBytes(psk.Text, key, WPA_PSK_LENGTH);
  } else {
    BYTE derived[WPA_PSK_OUTPUT_SIZE];
    int ssidLength = static_cast<int>(std::strlen(m_SsidText.Text));
    if (PassphraseToPsk(psk.Text, reinterpret_cast<const BYTE*>(m_SsidText.Text), ssidLength, derived))
      std::memcpy(key, derived, WPA_PSK_LENGTH);
    std::memset(derived, 0, sizeof derived);
  }
  m_Record->WpaKey = NewWpaKeyBlock(key);
  m_Record->WpaKeySize = m_Record->WpaKey != 0 ? WPA_KEY_BLOCK_SIZE : 0;
  std::memset(key, 0, sizeof key);
  std::memset(&psk, 0, sizeof psk);
}

// A key text that is not exactly 10 or 26 hexadecimal digits is no key: its size stays 0, so the queue
// removes that key from the driver instead of sending bytes that were never a key.
void CDriverKeyReader::ReadWepKeys() {
  ULONG transmitKey = 0;
  Decimal("WEPKeyUse", &transmitKey);
  for (int i = 1; i <= 4; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "WEPKey%d", i);
    DriverKeyText text;
    if (!ReadDriverKeyText(m_Key, name, &text)) continue;
    ULONG keyLength = WepKeyLengthOf(text.Text);
    if (keyLength == 0) {
      if (text.Size != 0) EngineTrace("'%hs' is not a WEP key\n", name);
      continue;
    }
    BYTE key[WEP_KEY_104_LENGTH];
    HexToBytes(text.Text, key, static_cast<int>(keyLength));
    DWORD ref = NewWepKeyBlock(i, transmitKey == static_cast<ULONG>(i), key, keyLength);
    if (ref != 0) m_Record->WepKeys[i - 1] = ApplyKeyRef{ref, WEP_KEY_BLOCK_SIZE(keyLength)};
    std::memset(key, 0, sizeof key);
    std::memset(&text, 0, sizeof text);
  }
}

void CDriverKeyReader::ReadKeys() {
  ULONG mode = m_Record->AuthenticationMode;
  if (mode == Ndis802_11AuthModeWPAPSK || mode == Ndis802_11AuthModeWPANone) {
    ReadWpaKey();
  } else if (mode == Ndis802_11AuthModeShared || m_Record->EncryptionStatus == Ndis802_11WEPEnabled) {
    ReadWepKeys();
  }
}

void CDriverKeyReader::ReadPowerOrChannel() {
  ProfileApplyRecord* r = m_Record;
  Decimal("TXPower", &r->TxPowerIndex);
  if (r->InfrastructureMode != Ndis802_11IBSS) {
    ULONG powerSave = 0;
    if (Decimal("PSMode", &powerSave))
      r->PowerMode = (powerSave == 1 || powerSave == 2) ? Ndis802_11PowerModeFast_PSP : Ndis802_11PowerModeCAM;
    if (DriverNdisVersion > 0x0500) Decimal("ACPowerCam", &r->AcPowerCam);
    return;
  }
  ULONG channel = 0;
  if (Decimal("Channel", &channel)) ChannelToFrequency(channel, &r->AdhocFrequency);
}

void Queue(ProfileApplyRecord* record) {
  if (record == NULL) return;
  if (MainFrameEngine == NULL) {
    FreeUnsentApplyRecord(record);
    return;
  }
  if (MainFrameEngine->EnqueueCommand(ApplyCommand{APPLY_COMMAND_RECORD, record}))
    MainFrameEngine->ProcessCommandQueue();
}

void CopyRecordText(CHAR (&field)[PROFILE_TEXT_SIZE], const CString& text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, static_cast<LPCSTR>(text), std::min<size_t>(text.GetLength(), PROFILE_TEXT_SIZE - 1));
}

void CopyCertHash(int length, const BYTE* hash, ULONG* recordLength, BYTE (&recordHash)[PROFILE_CERT_DATA_SIZE]) {
  std::memset(recordHash, 0, sizeof recordHash);
  *recordLength = 0;
  if (length <= 0 || length > PROFILE_CERT_DATA_SIZE) return;
  *recordLength = static_cast<ULONG>(length);
  std::memcpy(recordHash, hash, static_cast<size_t>(length));
}

}  // namespace

void Fill8021xFields(ProfileApplyRecord* record, const Config8021x& config) {
  static_assert(CONFIG8021X_CERT_DATA_SIZE == PROFILE_CERT_DATA_SIZE);
  record->Use8021X = 1;
  record->AuthenProtocol = static_cast<ULONG>(config.AuthenProtocol);
  record->TunnelProtocol = static_cast<ULONG>(config.TunnelProtocol);
  CopyRecordText(record->ID, config.ID);
  CopyRecordText(record->Password, config.Password);
  CopyRecordText(record->TunnelID, config.TunnelID);
  CopyRecordText(record->TunnelPassword, config.TunnelPassword);
  record->UseClientCert = config.UseClientCert ? 1 : 0;
  if (record->UseClientCert)
    CopyCertHash(config.ClientCertLen, config.ClientCertData, &record->ClientCertLen, record->ClientCertData);
  record->UseServerCert = config.UseServerCert ? 1 : 0;
  if (record->UseServerCert) {
    record->IntermediateCert = config.IntermediateCert ? 1 : 0;
    record->NameRule = static_cast<ULONG>(config.NameRule);
    CopyRecordText(record->ServerName, config.ServerName);
    CopyCertHash(config.ServerCertLen, config.ServerCertData, &record->ServerCertLen, record->ServerCertData);
  }
}

ULONG WepKeyLengthOf(const char* text) {
  if (IsHexText(text, kWep40Digits)) return WEP_KEY_40_LENGTH;
  if (IsHexText(text, kWep104Digits)) return WEP_KEY_104_LENGTH;
  return 0;
}

ProfileApplyRecord* BuildDriverKeyRecord(BOOL radioParameters, BOOL skinned) {
  ProfileApplyRecord* record = AllocApplyRecord();
  if (record == NULL) return NULL;
  record->ByBssid = 0;
  HKEY key = NULL;
  // Read only, so that a user without the rights to change the key still gets its settings applied.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DriverKeyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    EngineTrace("RegOpenKeyEx '%hs' failed\n", DriverKeyPath.c_str());
    FreeApplyRecord(record);
    return NULL;
  }
  CDriverKeyReader reader(key, record, skinned);
  reader.ReadNetwork();
  if (radioParameters || skinned)
    reader.ReadRadioParameters();
  else
    record->PhyValid = 0;
  reader.ReadLinkSettings();
  reader.Read8021x();
  reader.ReadKeys();
  reader.ReadPowerOrChannel();
  record->DisassociateFirst = 0;
  RegCloseKey(key);
  return record;
}

void ApplyDriverKeySettings(BOOL radioParameters) { Queue(BuildDriverKeyRecord(radioParameters, FALSE)); }

void ApplyDriverKeySettingsSkinned() { Queue(BuildDriverKeyRecord(TRUE, TRUE)); }
