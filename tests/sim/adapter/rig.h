// Shared pieces of the adapter tests: the radio environment of the default scenario and the requests the
// engine sends, built byte for byte as it builds them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "sim/adapter/driver.h"
#include "win32/ndis.h"

namespace sim::adapter::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Word(std::uint32_t v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

inline std::uint32_t WordAt(const Bytes& b, size_t offset) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + offset, 4);
  return v;
}

inline Bytes SsidBlock(const std::string& ssid) {
  NDIS_802_11_SSID s{};
  s.SsidLength = static_cast<ULONG>(ssid.size());
  std::memcpy(s.Ssid, ssid.data(), ssid.size());
  Bytes b(sizeof s);
  std::memcpy(b.data(), &s, sizeof s);
  return b;
}

inline void Append(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A key block as the engine builds it: Length KeyLength + 39, the BSSID, then the material at byte 32.
inline Bytes KeyBlock(std::uint32_t index, const std::string& key, std::uint8_t bssid_byte) {
  Bytes b;
  Append(b, static_cast<std::uint32_t>(key.size() + 39));
  Append(b, index);
  Append(b, static_cast<std::uint32_t>(key.size()));
  b.insert(b.end(), 6, bssid_byte);
  b.insert(b.end(), 14, 0);
  b.insert(b.end(), key.begin(), key.end());
  b.insert(b.end(), 7, 0);
  return b;
}

inline Bytes WepKeyBlock(int number, const std::string& key, bool transmit) {
  return KeyBlock(static_cast<std::uint32_t>(number - 1) | (transmit ? 0x80000000u : 0), key, 0xFF);
}

// The 71-byte key block of authentication modes 4 and 5.
inline Bytes WpaKeyBlock(const std::string& key32) { return KeyBlock(0x80000000u, key32, 0); }

inline Bytes RemoveKeyBlock(int number) {
  Bytes b;
  Append(b, 16);
  Append(b, static_cast<std::uint32_t>(number - 1));
  b.insert(b.end(), 6, 0xFF);
  b.insert(b.end(), 2, 0);
  return b;
}

inline Bytes LeapBlockOf(bool enabled, const std::string& user, const std::string& password) {
  LeapBlock block{};
  block.LeapEnabled = enabled ? 1 : 0;
  std::memcpy(block.LeapUserName, user.data(), user.size());
  block.LeapUserNameLength = static_cast<ULONG>(user.size());
  std::memcpy(block.LeapPassword, password.data(), password.size());
  block.LeapPasswordLength = static_cast<ULONG>(password.size());
  Bytes b(sizeof block);
  std::memcpy(b.data(), &block, sizeof block);
  return b;
}

inline std::string Raw(std::initializer_list<int> bytes) {
  std::string s;
  for (int v : bytes) s.push_back(static_cast<char>(v));
  return s;
}

// The networks of the default scenario: a WPA-PSK home network, a WPA (802.1X) office, a WEP cafe with
// shared and open authentication, an open ad hoc cell, and an 802.1X network with WEP.
inline RadioEnvironment DefaultRadio() {
  RadioEnvironment radio;
  AccessPoint home;
  home.id = "home-ap";
  home.ssid = "home";
  home.bssid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  home.channel = 6;
  home.phy = Phy::kG;
  home.security = Security::kWpaPsk;
  home.wpa_pairwise = {kCipherTkip, kCipherCcmp};
  home.pmk = DerivePmk("correct horse battery", "home");
  radio.access_points.push_back(home);

  AccessPoint corp;
  corp.id = "corp-ap";
  corp.ssid = "corp";
  corp.bssid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x66};
  corp.channel = 11;
  corp.security = Security::kWpa;
  radio.access_points.push_back(corp);

  AccessPoint cafe;
  cafe.id = "cafe";
  cafe.ssid = "cafe";
  cafe.bssid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x77};
  cafe.channel = 1;
  cafe.phy = Phy::kB;
  cafe.security = Security::kWep;
  cafe.wep_auth = WepAuth::kBoth;
  cafe.wep_keys[0] = Raw({0x0A, 0x1B, 0x2C, 0x3D, 0x4E});
  cafe.wep_tx_key = 1;
  radio.access_points.push_back(cafe);

  AccessPoint lab;
  lab.id = "lab-cell";
  lab.ssid = "lab";
  lab.adhoc = true;
  lab.bssid = {0x02, 0x00, 0x5E, 0x10, 0x00, 0x01};
  lab.channel = 3;
  radio.access_points.push_back(lab);

  AccessPoint open;
  open.id = "guest";
  open.ssid = "guest";
  open.bssid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x88};
  open.channel = 6;
  open.wep_auth = WepAuth::kOpen;
  radio.access_points.push_back(open);

  Location desk;
  desk.id = "desk";
  desk.rssi = {{"home-ap", -55}, {"corp-ap", -70}, {"cafe", -88}, {"lab-cell", -60}, {"guest", -65}};
  Location garden;
  garden.id = "garden";
  garden.rssi = {{"home-ap", -97}, {"cafe", -60}};
  radio.locations = {desk, garden};
  radio.location = "desk";
  return radio;
}

inline Identity CardIdentity() {
  Identity id;
  id.id = "card";
  id.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  id.guid = "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";
  id.driver_key = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001";
  return id;
}

}  // namespace sim::adapter::testing
