#include "StationProfile.h"

#include <cstring>
#include <string>
#include <vector>

#include "DriverKeySettings.h"
#include "DriverKeyValues.h"
#include "KeyDerivation.h"

namespace {

const char* const kWepKeyTypeNames[STATION_PROFILE_WEP_KEYS] = {"WEPKey1Type", "WEPKey2Type", "WEPKey3Type",
                                                                "WEPKey4Type"};
const char* const kInputKeyNames[STATION_PROFILE_WEP_KEYS] = {"InputKey1", "InputKey2", "InputKey3", "InputKey4"};
const char* const kWepKeyNames[STATION_PROFILE_WEP_KEYS] = {"WEPKey1", "WEPKey2", "WEPKey3", "WEPKey4"};

// ---- writing ----

class ProfileWriter {
 public:
  explicit ProfileWriter(HKEY key) : key_(key) {}
  void Text(const char* name, const char* text) {
    if (!WriteDriverKeyText(key_, name, text)) ok_ = FALSE;
  }
  void Number(const char* name, int value) { Text(name, std::to_string(value).c_str()); }
  void Hash(const char* lengthName, const char* dataName, int length, const BYTE* data) {
    if (length < 0 || length > CONFIG8021X_CERT_DATA_SIZE) length = 0;
    Number(lengthName, length);
    Text(dataName, BytesToHex(data, length).c_str());
  }
  BOOL Ok() const { return ok_; }

 private:
  HKEY key_;
  BOOL ok_ = TRUE;
};

}  // namespace

int AdjustedAuthenType(int networkType, int authenType) {
  if (networkType == 0 && authenType == PROFILE_AUTH_WPA_PSK) return PROFILE_AUTH_WPA_NONE;
  if (networkType == 0 && authenType == PROFILE_AUTH_WPA) return PROFILE_AUTH_OPEN;
  if (networkType == 1 && authenType == PROFILE_AUTH_WPA_NONE) return PROFILE_AUTH_WPA_PSK;
  return authenType;
}

namespace {

int EncryptionStatus(int authenType, int choice) {
  const bool wpa = authenType == PROFILE_AUTH_WPA || authenType == PROFILE_AUTH_WPA_PSK ||
                   authenType == PROFILE_AUTH_WPA_NONE;
  if (wpa) return choice == 0 ? PROFILE_ENCRYPTION_TKIP : PROFILE_ENCRYPTION_AES;
  return choice == 0 ? PROFILE_ENCRYPTION_DISABLED : PROFILE_ENCRYPTION_WEP;
}

// The slot's key in hex: a hex key as typed, an ASCII key as two digits a character.
std::string WepKeyHex(const StationProfile& p, int slot) {
  if (p.WEPKeyType[slot] == 0) return std::string(p.HexKey[slot]);
  const CString& ascii = p.AsciiKey[slot];
  return BytesToHex(reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(ascii)), ascii.GetLength());
}

void WriteRadio(ProfileWriter& w, const StationProfile& p, bool all) {
  w.Text("SSID", p.SSID);
  if (all) w.Number("TransRate", p.TransRate);
  w.Text("Channel", p.Channel);
  w.Number("NetworkType", p.NetworkType);
  w.Text("PreambleType", p.Preamble == 1 ? "0" : "2");
  w.Number("ACPowerCam", p.ACPowerCam);
  w.Number("PSMode", p.PSMode);
  w.Number("TXPower", p.TXPower);
  w.Number("RtsThresh", p.RtsEnabled ? p.RtsThresh : PROFILE_RTS_DISABLED);
  w.Number("FragThresh", p.FragEnabled ? p.FragThresh : PROFILE_FRAG_DISABLED);
  const int authenType = AdjustedAuthenType(p.NetworkType, p.AuthenType);
  w.Number("AuthenType", authenType);
  w.Number("Encryption", EncryptionStatus(authenType, p.Encryption));
}

void WriteKeys(ProfileWriter& w, const StationProfile& p, bool all) {
  w.Number("LeapEnabled", p.LeapEnabled);
  w.Text("LeapUserName", p.LeapUserName);
  w.Text("LeapPassword", p.LeapPassword);
  w.Text("WPAPSK", p.WPAPSK);
  if (all) {
    w.Number("PassPhraseKeyUse", p.PassPhraseKeyUse);
    w.Text("PassPhraseKey", p.PassPhraseKey);
  }
  w.Number("WEPKeyUse", p.WEPKeyIndex + 1);
  for (int i = 0; i < STATION_PROFILE_WEP_KEYS; ++i) w.Number(kWepKeyTypeNames[i], p.WEPKeyType[i]);
  if (all) {
    w.Text("KeyLength", p.KeyLength);
    for (int i = 0; i < STATION_PROFILE_WEP_KEYS; ++i)
      w.Text(kInputKeyNames[i], p.WEPKeyType[i] == 0 ? p.HexKey[i] : p.AsciiKey[i]);
  }
  for (int i = 0; i < STATION_PROFILE_WEP_KEYS; ++i) w.Text(kWepKeyNames[i], WepKeyHex(p, i).c_str());
}

void Write8021x(ProfileWriter& w, const StationProfile& p) {
  const Config8021x& c = p.Config;
  w.Number("Use8021X", p.Use8021X);
  w.Number("AuthenProtocol", c.AuthenProtocol);
  w.Number("TunnelProtocol", c.TunnelProtocol);
  w.Text("ID", c.ID);
  w.Text("Password", c.Password);
  w.Text("TunnelID", c.TunnelID);
  w.Text("TunnelPassword", c.TunnelPassword);
  w.Number("UseClientCert", c.UseClientCert);
  w.Number("UseServerCert", c.UseServerCert);
  w.Hash("ClientCertLen", "ClientCertData", c.ClientCertLen, c.ClientCertData);
  w.Hash("ServerCertLen", "ServerCertData", c.ServerCertLen, c.ServerCertData);
  w.Text("ServerName", c.ServerName);
  w.Number("NameRule", c.NameRule);
  w.Number("IntermediateCert", c.IntermediateCert);
}

void WriteAddresses(ProfileWriter& w, const StationProfile& p) {
  w.Number("IPSetting", p.IPSetting);
  w.Number("DHCPStatus", p.DHCPStatus);
  const CString* addresses[] = {&p.IPAddress, &p.SubMask, &p.DefaultGateway, &p.DNS1, &p.DNS2};
  const char* names[] = {"IPAddress", "SubMask", "DefaultGateway", "DNS1", "DNS2"};
  for (int i = 0; i < 5; ++i) w.Text(names[i], addresses[i]->Compare("0.0.0.0") == 0 ? "" : *addresses[i]);
}

// ---- reading ----

class ProfileReader {
 public:
  explicit ProfileReader(HKEY key) : key_(key) {}
  bool Text(const char* name, CString& field) {
    DriverKeyText value;
    if (!Raw(name, value)) return false;
    field = value.Text;
    return true;
  }
  // A text that leaves no room for its terminator in the read buffer counts as missing.
  bool Raw(const char* name, DriverKeyText& value) {
    return ReadDriverKeyText(key_, name, &value) && std::strlen(value.Text) < DRIVER_KEY_VALUE_SIZE;
  }
  // The stored number when it lies in [low, high]; the field keeps its value otherwise.
  bool Number(const char* name, int& field, int low, int high) {
    LONG value = 0;
    if (!ReadDriverKeyDecimal(key_, name, &value) || value < low || value > high) return false;
    field = static_cast<int>(value);
    return true;
  }
  bool Flag(const char* name, int& field) { return Number(name, field, 0, 1); }
  bool AnyNumber(const char* name, LONG& value) { return ReadDriverKeyDecimal(key_, name, &value) != FALSE; }
  // A hash of `length` bytes in 2 x length hex digits; a length beyond the field or the digits, or a
  // digit that is none, loads as no hash.
  void Hash(const char* lengthName, const char* dataName, int& length, BYTE (&data)[CONFIG8021X_CERT_DATA_SIZE]) {
    LONG stored = 0;
    if (!AnyNumber(lengthName, stored)) return;
    DriverKeyText digits;
    const bool haveDigits = Raw(dataName, digits);
    std::memset(data, 0, sizeof data);
    length = 0;
    if (stored <= 0 || stored > CONFIG8021X_CERT_DATA_SIZE || !haveDigits) return;
    if (!IsHexText(digits.Text, size_t(2 * stored))) return;
    HexToBytes(digits.Text, data, static_cast<int>(stored));
    length = static_cast<int>(stored);
  }

 private:
  HKEY key_;
};

void ReadThreshold(ProfileReader& r, const char* name, int disabledFrom, int minimum, BOOL& enabled, int& threshold) {
  LONG value = 0;
  if (!r.AnyNumber(name, value)) return;
  enabled = TRUE;
  if (value >= disabledFrom) {
    threshold = PROFILE_THRESHOLD_MAX;
    enabled = FALSE;
  } else if (value > PROFILE_THRESHOLD_MAX) {
    threshold = PROFILE_THRESHOLD_MAX;
  } else if (value < minimum) {
    threshold = minimum;
  } else {
    threshold = static_cast<int>(value);
  }
}

void ReadRadio(ProfileReader& r, StationProfile& p, bool all) {
  r.Text("SSID", p.SSID);
  if (all) r.Number("TransRate", p.TransRate, 0, PROFILE_TRANS_RATE_MAX);
  int channel = 0;
  if (r.Number("Channel", channel, 1, 255)) p.Channel.Format("%d", channel);
  r.Flag("NetworkType", p.NetworkType);
  LONG value = 0;
  if (r.AnyNumber("PreambleType", value)) p.Preamble = value == 0 ? 1 : 0;
  r.Flag("ACPowerCam", p.ACPowerCam);
  if (r.AnyNumber("PSMode", value)) p.PSMode = value == 1 || value == 2 ? 1 : 0;
  r.Number("TXPower", p.TXPower, 0, PROFILE_TX_POWER_MAX);
  ReadThreshold(r, "RtsThresh", PROFILE_RTS_DISABLED, 0, p.RtsEnabled, p.RtsThresh);
  ReadThreshold(r, "FragThresh", PROFILE_FRAG_DISABLED, PROFILE_FRAG_MIN, p.FragEnabled, p.FragThresh);
  if (r.AnyNumber("AuthenType", value) &&
      (value == PROFILE_AUTH_OPEN || value == PROFILE_AUTH_SHARED ||
       (value >= PROFILE_AUTH_WPA && value <= PROFILE_AUTH_WPA_NONE)))
    p.AuthenType = static_cast<int>(value);
  if (r.AnyNumber("Encryption", value))
    p.Encryption = value == PROFILE_ENCRYPTION_DISABLED || value == PROFILE_ENCRYPTION_TKIP ? 0 : 1;
}

// The wizard decodes only an ASCII slot's key, and refuses one with a zero byte (a NUL would end the text
// early); the edit sheet decodes either slot's key and keeps the characters before a zero byte.
void ReadWepKey(ProfileReader& r, StationProfile& p, int slot, bool all) {
  DriverKeyText stored;
  if (!r.Raw(kWepKeyNames[slot], stored)) return;
  const bool hexSlot = p.WEPKeyType[slot] == 0;
  // The edit sheet shows a hex slot's stored text as it is, so that OK's key check judges it rather than
  // the save erasing it; the wizard takes only a key of 10 or 26 digits.
  if (hexSlot && (!all || stored.Text[0] == '\0' || WepKeyLengthOf(stored.Text) != 0)) p.HexKey[slot] = stored.Text;
  if (hexSlot && all) return;
  const int count = static_cast<int>(WepKeyLengthOf(stored.Text));
  if (count == 0) return;
  BYTE bytes[WEP_KEY_104_LENGTH] = {};
  HexToBytes(stored.Text, bytes, count);
  const void* zero = std::memchr(bytes, 0, size_t(count));
  if (zero != nullptr && all) return;
  const int length = zero != nullptr ? static_cast<int>(static_cast<const BYTE*>(zero) - bytes) : count;
  p.AsciiKey[slot] = CString(reinterpret_cast<const char*>(bytes), length);
}

void ReadKeys(ProfileReader& r, StationProfile& p, bool all) {
  r.Flag("LeapEnabled", p.LeapEnabled);
  r.Text("LeapUserName", p.LeapUserName);
  r.Text("LeapPassword", p.LeapPassword);
  r.Text("WPAPSK", p.WPAPSK);
  if (all) {
    r.Flag("PassPhraseKeyUse", p.PassPhraseKeyUse);
    r.Text("PassPhraseKey", p.PassPhraseKey);
  }
  int keyUse = 0;
  if (r.Number("WEPKeyUse", keyUse, 1, STATION_PROFILE_WEP_KEYS)) p.WEPKeyIndex = keyUse - 1;
  LONG value = 0;
  for (int i = 0; i < STATION_PROFILE_WEP_KEYS; ++i)
    if (r.AnyNumber(kWepKeyTypeNames[i], value)) p.WEPKeyType[i] = value != 0 ? 1 : 0;
  for (int i = 0; i < STATION_PROFILE_WEP_KEYS; ++i) ReadWepKey(r, p, i, all);
}

void Read8021x(ProfileReader& r, StationProfile& p) {
  Config8021x& c = p.Config;
  r.Flag("Use8021X", p.Use8021X);
  r.Number("AuthenProtocol", c.AuthenProtocol, EAP_METHOD_PEAP, EAP_METHOD_MD5);
  r.Number("TunnelProtocol", c.TunnelProtocol, TUNNEL_PROTOCOL_CHAP, TUNNEL_PROTOCOL_GTC);
  r.Text("ID", c.ID);
  r.Text("Password", c.Password);
  r.Text("TunnelID", c.TunnelID);
  r.Text("TunnelPassword", c.TunnelPassword);
  r.Flag("UseClientCert", c.UseClientCert);
  r.Flag("UseServerCert", c.UseServerCert);
  r.Hash("ClientCertLen", "ClientCertData", c.ClientCertLen, c.ClientCertData);
  r.Hash("ServerCertLen", "ServerCertData", c.ServerCertLen, c.ServerCertData);
  r.Text("ServerName", c.ServerName);
  r.Number("NameRule", c.NameRule, NAME_RULE_EXACT, NAME_RULE_DOMAIN_SUFFIX);
  r.Flag("IntermediateCert", c.IntermediateCert);
}

void ReadAddresses(ProfileReader& r, StationProfile& p) {
  r.Flag("IPSetting", p.IPSetting);
  r.Flag("DHCPStatus", p.DHCPStatus);
  r.Text("IPAddress", p.IPAddress);
  r.Text("SubMask", p.SubMask);
  r.Text("DefaultGateway", p.DefaultGateway);
  r.Text("DNS1", p.DNS1);
  r.Text("DNS2", p.DNS2);
}

}  // namespace

void ResetStationProfile(StationProfile& p) {
  p.ProfileName.Empty();
  p.SSID.Empty();
  p.TransRate = 0;
  p.Channel = "1";
  p.Preamble = 0;
  p.ACPowerCam = 0;
  p.PSMode = 0;
  p.TXPower = 0;
  p.RtsEnabled = FALSE;
  p.RtsThresh = PROFILE_RTS_DISABLED;
  p.FragEnabled = FALSE;
  p.FragThresh = PROFILE_FRAG_DISABLED;
  p.LeapEnabled = 0;
  p.LeapUserName.Empty();
  p.LeapPassword.Empty();
  p.WPAPSK.Empty();
  // The pass phrase, the key length and the 802.1X settings belong to one profile as much as the keys do.
  p.PassPhraseKeyUse = 0;
  p.PassPhraseKey.Empty();
  p.WEPKeyIndex = 0;
  for (int i = 0; i < STATION_PROFILE_WEP_KEYS; ++i) {
    p.WEPKeyType[i] = 0;
    p.AsciiKey[i].Empty();
    p.HexKey[i].Empty();
  }
  p.KeyLength = "Disabled";
  p.Use8021X = 0;
  p.Config = Config8021x();
  p.IPSetting = 0;
  p.DHCPStatus = 1;
  p.IPAddress.Empty();
  p.SubMask.Empty();
  p.DefaultGateway.Empty();
  p.DNS1.Empty();
  p.DNS2.Empty();
}

StationProfile DefaultStationProfile() {
  StationProfile p;
  ResetStationProfile(p);
  p.NetworkType = 1;
  p.AuthenType = PROFILE_AUTH_OPEN;
  p.Encryption = 0;
  p.SecurityIndex = 0;
  return p;
}

BOOL IsStorableProfileName(const char* name) {
  return name != nullptr && name[0] != '\0' && std::strchr(name, '\\') == nullptr;
}

CString StationProfileKeyPath(const char* driverKeyPath, const char* name) {
  CString path(driverKeyPath);
  path += STATION_PROFILE_SUBKEY;
  path += name;
  return path;
}

BOOL WriteStationProfile(HKEY key, const StationProfile& profile, StationProfileValues which) {
  const bool all = which == StationProfileValues::All;
  ProfileWriter w(key);
  WriteRadio(w, profile, all);
  WriteKeys(w, profile, all);
  Write8021x(w, profile);
  if (all) WriteAddresses(w, profile);
  return w.Ok();
}

void ReadStationProfile(HKEY key, StationProfile& profile, StationProfileValues which) {
  const bool all = which == StationProfileValues::All;
  ProfileReader r(key);
  ReadRadio(r, profile, all);
  ReadKeys(r, profile, all);  // the key types before the keys: each key is decoded by its slot's type
  Read8021x(r, profile);
  if (all) ReadAddresses(r, profile);
}

namespace {

struct StoredValue {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Every value of the open key, as stored.
std::vector<StoredValue> ReadAllValues(HKEY key) {
  std::vector<StoredValue> values;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameLength = sizeof name;
    DWORD size = 0;
    StoredValue value;
    if (RegEnumValueA(key, index, name, &nameLength, NULL, &value.type, NULL, &size) != ERROR_SUCCESS) break;
    value.name.assign(name, nameLength);
    value.data.resize(size);
    nameLength = sizeof name;
    if (RegEnumValueA(key, index, name, &nameLength, NULL, &value.type, value.data.data(), &size) != ERROR_SUCCESS) break;
    value.data.resize(size);
    values.push_back(std::move(value));
  }
  return values;
}

bool Holds(const std::vector<StoredValue>& values, const std::string& name) {
  for (const StoredValue& v : values)
    if (CString(v.name.c_str()).CompareNoCase(name.c_str()) == 0) return true;
  return false;
}

// Puts the open key back as it was: the values added since go, the others get their old data.
void RestoreValues(HKEY key, const std::vector<StoredValue>& before) {
  for (const StoredValue& now : ReadAllValues(key))
    if (!Holds(before, now.name)) RegDeleteValueA(key, now.name.c_str());
  for (const StoredValue& v : before)
    RegSetValueExA(key, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
}

}  // namespace

BOOL SaveStationProfile(const char* path, const StationProfile& profile, StationProfileValues which) {
  HKEY key = NULL;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL, &key,
                      &disposition) != ERROR_SUCCESS)
    return FALSE;
  const bool created = disposition == REG_CREATED_NEW_KEY;
  const std::vector<StoredValue> before = created ? std::vector<StoredValue>() : ReadAllValues(key);
  const BOOL written = WriteStationProfile(key, profile, which);
  if (!written && !created) RestoreValues(key, before);
  RegCloseKey(key);
  // A key half written would be a profile nobody saved, and would make the next save a duplicate name.
  if (!written && created) RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
  return written;
}
