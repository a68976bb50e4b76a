// A station profile's fields as name and text, to compare profiles and show the difference, and the check
// that every field lies in the domain the editors and the driver accept.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "KeyDerivation.h"
#include "StationProfile.h"

namespace profile_testing {

using FieldMap = std::map<std::string, std::string>;

inline std::string Text(const CString& s) { return std::string(static_cast<LPCSTR>(s)); }

inline FieldMap Fields(const StationProfile& p) {
  FieldMap f;
  auto n = [](int v) { return std::to_string(v); };
  f["ProfileName"] = Text(p.ProfileName);
  f["SSID"] = Text(p.SSID);
  f["TransRate"] = n(p.TransRate);
  f["Channel"] = Text(p.Channel);
  f["NetworkType"] = n(p.NetworkType);
  f["Preamble"] = n(p.Preamble);
  f["ACPowerCam"] = n(p.ACPowerCam);
  f["PSMode"] = n(p.PSMode);
  f["TXPower"] = n(p.TXPower);
  f["RtsEnabled"] = n(p.RtsEnabled);
  f["RtsThresh"] = n(p.RtsThresh);
  f["FragEnabled"] = n(p.FragEnabled);
  f["FragThresh"] = n(p.FragThresh);
  f["AuthenType"] = n(p.AuthenType);
  f["Encryption"] = n(p.Encryption);
  f["LeapEnabled"] = n(p.LeapEnabled);
  f["LeapUserName"] = Text(p.LeapUserName);
  f["LeapPassword"] = Text(p.LeapPassword);
  f["WPAPSK"] = Text(p.WPAPSK);
  f["PassPhraseKeyUse"] = n(p.PassPhraseKeyUse);
  f["PassPhraseKey"] = Text(p.PassPhraseKey);
  f["WEPKeyIndex"] = n(p.WEPKeyIndex);
  for (int i = 0; i < STATION_PROFILE_WEP_KEYS; ++i) {
    const std::string slot = std::to_string(i + 1);
    f["WEPKeyType" + slot] = n(p.WEPKeyType[i]);
    f["AsciiKey" + slot] = Text(p.AsciiKey[i]);
    f["HexKey" + slot] = Text(p.HexKey[i]);
  }
  f["KeyLength"] = Text(p.KeyLength);
  f["Use8021X"] = n(p.Use8021X);
  const Config8021x& c = p.Config;
  f["AuthenProtocol"] = n(c.AuthenProtocol);
  f["TunnelProtocol"] = n(c.TunnelProtocol);
  f["ID"] = Text(c.ID);
  f["Password"] = Text(c.Password);
  f["TunnelID"] = Text(c.TunnelID);
  f["TunnelPassword"] = Text(c.TunnelPassword);
  f["UseClientCert"] = n(c.UseClientCert);
  f["UseServerCert"] = n(c.UseServerCert);
  f["IntermediateCert"] = n(c.IntermediateCert);
  f["ServerName"] = Text(c.ServerName);
  f["NameRule"] = n(c.NameRule);
  f["ClientCertLen"] = n(c.ClientCertLen);
  f["ClientCert"] = BytesToHex(c.ClientCertData, CONFIG8021X_CERT_DATA_SIZE);
  f["ServerCertLen"] = n(c.ServerCertLen);
  f["ServerCert"] = BytesToHex(c.ServerCertData, CONFIG8021X_CERT_DATA_SIZE);
  f["SecurityIndex"] = n(p.SecurityIndex);
  f["IPSetting"] = n(p.IPSetting);
  f["DHCPStatus"] = n(p.DHCPStatus);
  f["IPAddress"] = Text(p.IPAddress);
  f["SubMask"] = Text(p.SubMask);
  f["DefaultGateway"] = Text(p.DefaultGateway);
  f["DNS1"] = Text(p.DNS1);
  f["DNS2"] = Text(p.DNS2);
  return f;
}

inline bool IsHex(const std::string& s) { return s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos; }

// The fields outside their domain, by name; empty when the profile is sound.
inline std::vector<std::string> OutOfDomain(const StationProfile& p) {
  std::vector<std::string> bad;
  auto check = [&](bool ok, const char* name) {
    if (!ok) bad.push_back(name);
  };
  auto in = [](int v, int low, int high) { return v >= low && v <= high; };
  check(in(p.TransRate, 0, 12), "TransRate");
  check(in(p.NetworkType, 0, 1), "NetworkType");
  check(in(p.Preamble, 0, 1), "Preamble");
  check(in(p.ACPowerCam, 0, 1), "ACPowerCam");
  check(in(p.PSMode, 0, 1), "PSMode");
  check(in(p.TXPower, 0, 5), "TXPower");
  check(in(p.RtsThresh, 0, 2312) || (!p.RtsEnabled && p.RtsThresh == 2347), "RtsThresh");
  check(in(p.FragThresh, 256, 2312) || (!p.FragEnabled && p.FragThresh == 2346), "FragThresh");
  check(p.AuthenType == 0 || p.AuthenType == 1 || in(p.AuthenType, 3, 5), "AuthenType");
  check(in(p.Encryption, 0, 1), "Encryption");
  check(in(p.LeapEnabled, 0, 1), "LeapEnabled");
  check(in(p.PassPhraseKeyUse, 0, 1), "PassPhraseKeyUse");
  check(in(p.WEPKeyIndex, 0, 3), "WEPKeyIndex");
  for (int i = 0; i < STATION_PROFILE_WEP_KEYS; ++i) {
    check(in(p.WEPKeyType[i], 0, 1), "WEPKeyType");
    const int ascii = p.AsciiKey[i].GetLength();
    check(ascii == 0 || ascii == 5 || ascii == 13, "AsciiKey");
    const std::string hex = Text(p.HexKey[i]);
    check(hex.empty() || ((hex.size() == 10 || hex.size() == 26) && IsHex(hex)), "HexKey");
  }
  check(in(p.Use8021X, 0, 1), "Use8021X");
  const Config8021x& c = p.Config;
  check(in(c.AuthenProtocol, 0, 3), "AuthenProtocol");
  check(in(c.TunnelProtocol, 0, 6), "TunnelProtocol");
  check(in(c.UseClientCert, 0, 1) && in(c.UseServerCert, 0, 1) && in(c.IntermediateCert, 0, 1), "certificate flags");
  check(in(c.NameRule, 0, 1), "NameRule");
  check(in(c.ClientCertLen, 0, CONFIG8021X_CERT_DATA_SIZE), "ClientCertLen");
  check(in(c.ServerCertLen, 0, CONFIG8021X_CERT_DATA_SIZE), "ServerCertLen");
  check(in(p.IPSetting, 0, 1) && in(p.DHCPStatus, 0, 1), "IP flags");
  return bad;
}

// The differences between two profiles, one "name: a != b" line each.
inline std::string Differences(const StationProfile& a, const StationProfile& b) {
  std::string out;
  FieldMap fa = Fields(a), fb = Fields(b);
  for (const auto& [name, value] : fa)
    if (fb[name] != value) out += name + ": '" + value + "' != '" + fb[name] + "'\n";
  return out;
}

}  // namespace profile_testing
