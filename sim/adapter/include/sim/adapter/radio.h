// The radio environment around the machine's adapters: access points and ad hoc cells, the places the
// machine can be at, and the knobs of the driver model. One environment serves every adapter of a
// machine; it lives in <root>/adapters/radio and the world events change it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/dhcp.h"

namespace sim::adapter {

using Mac = std::array<std::uint8_t, 6>;
std::string MacText(const Mac& mac);  // "00-11-22-33-44-55"

enum class Phy : std::uint8_t { kB, kG, kGOnly, kA };
enum class Security : std::uint8_t { kOpen, kWep, kWpaPsk, kWpa, kWpaNone, kLeap, k8021xWep, k8021xOpen };
enum class WepAuth : std::uint8_t { kOpen, kShared, kBoth };

// Cipher suite numbers of the WPA element (00-50-F2-n).
enum Cipher : std::uint8_t { kCipherNone = 0, kCipherWep40 = 1, kCipherTkip = 2, kCipherWrap = 3, kCipherCcmp = 4 };

const char* PhyName(Phy phy);
const char* SecurityName(Security security);

struct LeapUser {
  std::string name;
  std::string password;
};

struct AccessPoint {
  std::string id;
  std::string ssid;  // raw bytes, at most 32
  Mac bssid{};
  int channel = 1;
  Phy phy = Phy::kG;
  bool adhoc = false;
  std::optional<std::uint32_t> mode_raw;  // forces the list entry's InfrastructureMode
  Security security = Security::kOpen;
  WepAuth wep_auth = WepAuth::kBoth;
  std::array<std::string, 4> wep_keys;  // key bytes (5 or 13), empty: no key in that slot
  int wep_tx_key = 1;                   // 1-4
  std::string pmk;                      // 32 bytes: the pre-shared key derived from the pass phrase
  std::uint8_t wpa_group = kCipherTkip;
  std::vector<std::uint8_t> wpa_pairwise = {kCipherTkip};
  std::vector<std::uint8_t> wpa_akm;    // key management suites; empty: from the security
  std::string wpa_ie = "auto";          // auto | none | raw:<hex>
  bool rsn_ie = false;
  std::string extra_ies;                // raw elements
  bool extra_first = false;             // extra elements before the WPA element
  bool hidden = false;
  std::uint16_t beacon_period = 100;
  std::vector<std::uint8_t> rates;      // 500 kb/s units, basic rates with 0x80
  std::vector<LeapUser> leap_users;
  std::optional<std::uint32_t> link_quality;
  bool powered = true;
  std::optional<int> rssi_override;     // set_rssi: beats the location's value
  std::string network;                  // the DHCP network behind it, "" none
};

struct Location {
  std::string id;
  std::map<std::string, int> rssi;  // access point id -> dBm; an access point not listed is out of range
  int noise_dbm = -92;
};

// The most traffic a link is given, in bytes a second each way: more than an 802.11 link carries, and
// small enough that the counters' arithmetic over the whole 32-bit clock stays within 64 bits.
inline constexpr std::uint32_t kMaxTrafficRate = 10000000;

// Behaviour knobs of the driver model (the scenario's [driver] section, the ones the model honours).
struct DriverKnobs {
  std::uint32_t scan_ms = 1000;
  std::uint32_t assoc_ms = 300;
  std::uint32_t handshake_ms = 200;
  std::uint32_t reconnect_ms = 3000;
  std::uint32_t eapol_timeout_ms = 10000;
  int sensitivity_dbm = -95;
  int drift_db = 0;                    // amplitude of the slow signal drift
  std::uint32_t drift_period_ms = 60000;
  bool wep_open_wrong_key_associates = false;
  bool wep_check_tx_only = false;
  bool enforce_rates = true;
  bool list_adds_current = true;
  bool bssid_query_disconnected_zero = false;
  std::string ssid_query_disconnected = "empty";  // empty | desired | fail
  bool infra_set_clears = true;
  std::uint32_t frag_min = 256;
  bool config_zero_accept = true;
  bool ac_power_cam_old_driver_refuse = false;
  bool empty_ssid_any = true;
  bool autoconnect = true;
  bool join_hidden_by_bssid = false;
  bool connect_before_8021x = false;
  bool ibss_connected_on_create = true;
  std::string resume_state = "blank";  // blank | registry | keep
  network::DhcpKnobs dhcp;
  std::uint32_t traffic_tx = 2000;  // bytes a second while connected
  std::uint32_t traffic_rx = 8000;
  std::uint32_t restart_ms = 1000;  // a restarted device's driver is down this long
  bool roam = false;                // move to a stronger access point of the same network
  int roam_hysteresis_db = 10;
};

struct RadioEnvironment {
  std::vector<AccessPoint> access_points;
  std::vector<Location> locations;
  std::string location;  // the machine's current place; "" with no locations: every access point at -60
  DriverKnobs knobs;
  std::vector<network::DhcpNetwork> networks;

  const network::DhcpNetwork* FindNetwork(const std::string& id) const;

  // An access point by its id: through the index of ids that Reindex made, checked against the list,
  // else by a walk over the list (the index is a shortcut, never the truth).
  const AccessPoint* Find(const std::string& id) const;
  AccessPoint* Find(const std::string& id);
  // As Find, trying the access point at `*next` first and leaving `*next` behind the one found: a list
  // made in the radio's order (a scan list) finds each of its entries there, one after the other.
  const AccessPoint* FindFrom(const std::string& id, size_t* next) const;
  // Indexes the access points by id (DecodeRadio does), so that a request finds one in constant time.
  void Reindex();
  const Location* CurrentLocation() const;
  // The signal of an access point at the current place before drift, or nothing when it is out of range
  // (switched off, not listed at the place, or below the sensitivity).
  std::optional<int> BaseRssi(const AccessPoint& ap) const;
  int NoiseDbm() const;

 private:
  std::unordered_map<std::string, size_t> index_;  // id -> place in access_points
};

// The channel's centre frequency in kHz, 0 for a channel the adapter's table does not know.
std::uint32_t ChannelFrequency(int channel);
// The channel of a centre frequency, 0 when no channel has it.
int FrequencyChannel(std::uint32_t khz);

}  // namespace sim::adapter
