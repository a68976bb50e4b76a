#include "sim/adapter/radio.h"

#include <cstdio>

#include <openssl/evp.h>

#include "sim/adapter/driver.h"

namespace sim::adapter {

std::string MacText(const Mac& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                mac[5]);
  return text;
}

const char* PhyName(Phy phy) {
  switch (phy) {
    case Phy::kB: return "b";
    case Phy::kG: return "g";
    case Phy::kGOnly: return "g-only";
    case Phy::kA: return "a";
  }
  return "?";
}

const char* SecurityName(Security security) {
  switch (security) {
    case Security::kOpen: return "open";
    case Security::kWep: return "wep";
    case Security::kWpaPsk: return "wpa-psk";
    case Security::kWpa: return "wpa";
    case Security::kWpaNone: return "wpa-none";
    case Security::kLeap: return "leap";
    case Security::k8021xWep: return "8021x-wep";
    case Security::k8021xOpen: return "8021x-open";
  }
  return "?";
}

const AccessPoint* RadioEnvironment::Find(const std::string& id) const {
  if (auto it = index_.find(id); it != index_.end() && it->second < access_points.size() &&
                                 access_points[it->second].id == id)
    return &access_points[it->second];
  // Not indexed: an id the list got since (no request looks for an absent one).
  for (const AccessPoint& ap : access_points)
    if (ap.id == id) return &ap;
  return nullptr;
}

const AccessPoint* RadioEnvironment::FindFrom(const std::string& id, size_t* next) const {
  if (*next < access_points.size() && access_points[*next].id == id) return &access_points[(*next)++];
  const AccessPoint* ap = Find(id);
  if (ap) *next = static_cast<size_t>(ap - access_points.data()) + 1;
  return ap;
}

AccessPoint* RadioEnvironment::Find(const std::string& id) {
  return const_cast<AccessPoint*>(static_cast<const RadioEnvironment*>(this)->Find(id));
}

void RadioEnvironment::Reindex() {
  index_.clear();
  index_.reserve(access_points.size());
  for (size_t i = 0; i < access_points.size(); ++i) index_.emplace(access_points[i].id, i);
}

const network::DhcpNetwork* RadioEnvironment::FindNetwork(const std::string& id) const {
  for (const network::DhcpNetwork& n : networks)
    if (n.id == id) return &n;
  return nullptr;
}

const Location* RadioEnvironment::CurrentLocation() const {
  for (const Location& place : locations)
    if (place.id == location) return &place;
  return nullptr;
}

std::optional<int> RadioEnvironment::BaseRssi(const AccessPoint& ap) const {
  if (!ap.powered) return std::nullopt;
  int rssi = -60;
  if (ap.rssi_override) {
    rssi = *ap.rssi_override;
  } else if (const Location* place = CurrentLocation()) {
    auto it = place->rssi.find(ap.id);
    if (it == place->rssi.end()) return std::nullopt;
    rssi = it->second;
  } else if (!locations.empty()) {
    return std::nullopt;  // somewhere that is none of the scenario's places: nothing in range
  }
  if (rssi < knobs.sensitivity_dbm) return std::nullopt;
  return rssi;
}

int RadioEnvironment::NoiseDbm() const {
  const Location* place = CurrentLocation();
  return place ? place->noise_dbm : -92;
}

std::uint32_t ChannelFrequency(int channel) {
  if (channel >= 1 && channel <= 13) return 2407000u + 5000u * static_cast<std::uint32_t>(channel);
  if (channel == 14) return 2484000u;
  static constexpr int k5GHz[] = {34,  36,  38,  40,  42,  44,  46,  48,  52,  56,  60,  64,  100, 104,
                                  108, 112, 116, 120, 124, 128, 132, 136, 140, 149, 153, 157, 161};
  for (int c : k5GHz)
    if (c == channel) return 5000000u + 5000u * static_cast<std::uint32_t>(channel);
  return 0;
}

int FrequencyChannel(std::uint32_t khz) {
  for (int channel = 1; channel <= 161; ++channel)
    if (ChannelFrequency(channel) == khz && khz != 0) return channel;
  return 0;
}

std::string DerivePmk(const std::string& passphrase, const std::string& ssid) {
  if (passphrase.size() < 8 || passphrase.size() > 63 || ssid.size() > 32) return {};
  unsigned char key[32];
  if (PKCS5_PBKDF2_HMAC_SHA1(passphrase.data(), static_cast<int>(passphrase.size()),
                             reinterpret_cast<const unsigned char*>(ssid.data()), static_cast<int>(ssid.size()),
                             4096, sizeof key, key) != 1)
    return {};
  return std::string(reinterpret_cast<const char*>(key), sizeof key);
}

}  // namespace sim::adapter
