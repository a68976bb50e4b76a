#include "sim/adapter/setup.h"

#include <cstdlib>

#include <openssl/evp.h>

#include "win32/machine.h"

namespace sim::adapter {
namespace {

namespace sc = zx::scenario;

Mac MacOf(const sc::Mac& mac) { return mac.bytes; }

std::string HexBytes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<char>(std::strtol(text.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

std::uint8_t CipherOf(const std::string& name) {
  if (name == "wep40") return kCipherWep40;
  if (name == "wrap") return kCipherWrap;
  if (name == "ccmp" || name == "aes") return kCipherCcmp;
  return kCipherTkip;
}

std::string WepKeyOf(const sc::WepKey& key, int index) {
  switch (key.form) {
    case sc::WepKey::Form::kHex: return HexBytes(key.text);
    case sc::WepKey::Form::kAscii: return key.text;
    case sc::WepKey::Form::kPhrase64: return WepKeyFromPhrase40(key.text, index);
    case sc::WepKey::Form::kPhrase128: return WepKeyFromPhrase104(key.text);
    case sc::WepKey::Form::kNone: break;
  }
  return {};
}

AccessPoint AccessPointOf(const sc::AccessPoint& in, const sc::Scenario& scenario) {
  AccessPoint ap;
  ap.id = in.id;
  ap.ssid = in.ssid;
  ap.bssid = MacOf(in.bssid);
  ap.channel = in.channel;
  ap.phy = static_cast<Phy>(in.phy);
  ap.adhoc = in.adhoc;
  ap.mode_raw = in.mode_raw;
  ap.security = static_cast<Security>(in.security);
  ap.wep_auth = static_cast<WepAuth>(in.wep_auth);
  for (int i = 0; i < 4; ++i) ap.wep_keys[i] = WepKeyOf(in.wep_keys[i], i);
  ap.wep_tx_key = in.wep_tx_key;
  if (in.psk.form == sc::Psk::Form::kPassphrase) ap.pmk = DerivePmk(in.psk.text, in.ssid);
  if (in.psk.form == sc::Psk::Form::kHex) ap.pmk = HexBytes(in.psk.text);
  ap.wpa_group = CipherOf(in.wpa_group);
  ap.wpa_pairwise.clear();
  for (const std::string& c : in.wpa_pairwise) ap.wpa_pairwise.push_back(CipherOf(c));
  for (const std::string& a : in.wpa_akm) ap.wpa_akm.push_back(a == "8021x" ? 1 : a == "psk" ? 2 : 0);
  ap.wpa_ie = in.wpa_ie;
  ap.rsn_ie = in.rsn_ie;
  ap.extra_ies.assign(in.extra_ies.begin(), in.extra_ies.end());
  ap.extra_first = in.ie_order == "extra_first";
  ap.hidden = in.hidden;
  ap.beacon_period = in.beacon_period;
  ap.rates = in.rates;
  ap.link_quality = in.link_quality;
  ap.powered = in.powered;
  ap.network = in.network;
  if (!in.radius.empty())
    for (const sc::User& user : scenario.users)
      if (user.radius == in.radius && user.leap) ap.leap_users.push_back({user.identity, user.password});
  return ap;
}

}  // namespace

std::string WepKeyFromPhrase40(const std::string& phrase, int index) {
  std::uint8_t seed[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < phrase.size(); ++i) seed[i % 4] ^= static_cast<std::uint8_t>(phrase[i]);
  std::uint32_t x = seed[0] | seed[1] << 8 | seed[2] << 16 | static_cast<std::uint32_t>(seed[3]) << 24;
  std::string keys;
  for (int i = 0; i < 20; ++i) {
    x = x * 0x343FDu + 0x269EC3u;
    keys.push_back(static_cast<char>((x >> 16) & 0xFF));
  }
  return keys.substr(static_cast<size_t>(index) * 5, 5);
}

std::string WepKeyFromPhrase104(const std::string& phrase) {
  if (phrase.empty()) return {};
  std::string buffer;
  while (buffer.size() < 64) buffer += phrase;
  buffer.resize(64);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(buffer.data(), buffer.size(), digest, &size, EVP_md5(), nullptr);
  return std::string(reinterpret_cast<char*>(digest), 13);
}

RadioEnvironment RadioOf(const sc::Scenario& scenario) {
  RadioEnvironment radio;
  for (const sc::AccessPoint& ap : scenario.access_points) radio.access_points.push_back(AccessPointOf(ap, scenario));
  for (const sc::Location& in : scenario.locations) {
    Location place;
    place.id = in.id;
    for (const auto& [ap, rssi] : in.rssi) place.rssi[ap] = rssi;
    place.noise_dbm = in.noise_dbm;
    radio.locations.push_back(std::move(place));
  }
  if (!radio.locations.empty()) radio.location = radio.locations.front().id;
  const sc::Driver& d = scenario.driver;
  DriverKnobs& k = radio.knobs;
  k.scan_ms = d.scan_ms;
  k.reconnect_ms = d.reconnect_ms;
  k.handshake_ms = d.handshake_ms;
  k.eapol_timeout_ms = d.eapol_timeout_ms;
  k.sensitivity_dbm = d.sensitivity_dbm;
  k.wep_open_wrong_key_associates = d.wep_open_wrong_key == "associate";
  k.wep_check_tx_only = d.wep_check == "tx_only";
  k.enforce_rates = d.enforce_rates;
  k.list_adds_current = d.list_adds_current;
  k.bssid_query_disconnected_zero = d.bssid_query_disconnected == "zero";
  k.ssid_query_disconnected = d.ssid_query_disconnected;
  k.infra_set_clears = d.infra_set_clears != "nothing";
  k.frag_min = d.frag_min;
  k.config_zero_accept = d.config_zero != "refuse";
  k.ac_power_cam_old_driver_refuse = d.ac_power_cam_old_driver == "refuse";
  k.empty_ssid_any = d.empty_ssid != "none";
  k.autoconnect = d.autoconnect;
  k.join_hidden_by_bssid = d.join_hidden_by_bssid;
  k.connect_before_8021x = d.connect_before_8021x;
  k.ibss_connected_on_create = d.ibss_connected != "on_peer";
  k.resume_state = d.resume_state;
  k.dhcp.dhcp_ms = d.dhcp_ms;
  k.dhcp.autonet = d.autonet;
  k.traffic_tx = d.traffic_tx;
  k.traffic_rx = d.traffic_rx;
  k.restart_ms = d.restart_ms;
  k.roam = d.roam;
  k.roam_hysteresis_db = d.roam_hysteresis_db;
  for (const sc::Network& in : scenario.networks) {
    network::DhcpNetwork n;
    n.id = in.id;
    n.server = in.dhcp;
    n.subnet = in.subnet.value;
    n.prefix = in.prefix;
    n.first_address = in.first_address ? in.first_address->value : 0;
    n.gateway = in.gateway ? in.gateway->value : 0;
    for (const sc::Ipv4& a : in.dns) n.dns.push_back(a.value);
    n.lease_s = in.lease_s;
    n.delay_ms = in.delay_ms;
    radio.networks.push_back(std::move(n));
  }
  return radio;
}

DriverState AdapterOf(const sc::Adapter& a, const std::string& os) {
  DriverState state;
  Identity& id = state.identity;
  id.id = a.id;
  id.usb = a.Usb();
  id.mac = MacOf(a.mac);
  id.guid = a.guid;
  id.driver_key = zx::scenario::DriverKeyPath(a, os);
  id.abg = a.bands == sc::Bands::kAbg;
  id.tkip = id.aes = false;
  for (const std::string& c : a.ciphers) {
    id.tkip = id.tkip || c == "tkip";
    id.aes = id.aes || c == "aes";
  }
  id.ndis_version = sc::NdisVersion(a, os);
  id.eeprom_major = a.eeprom_major;
  id.eeprom_minor = a.eeprom_minor;
  id.eeprom_region = static_cast<std::uint8_t>(a.eeprom_region);
  id.internal_code = a.internal_code;
  state.hw_radio_on = a.hw_radio;
  state.mac_registers = a.mac_registers;
  state.bbp_registers = a.bbp_registers;
  if (!state.bbp_registers.count(17)) state.bbp_registers[17] = 0x20;
  return state;
}

void SetUpMachine(const sc::Scenario& scenario) {
  const std::string os = zx::machine::CurrentOs().name;
  std::vector<DriverState> adapters;
  for (const sc::Adapter& a : scenario.adapters) adapters.push_back(AdapterOf(a, os));
  Store::ForMachine().Create(adapters, RadioOf(scenario));
}

}  // namespace sim::adapter

static_assert(static_cast<int>(sim::adapter::Security::k8021xOpen) ==
              static_cast<int>(zx::scenario::Security::k8021xOpen));
static_assert(static_cast<int>(sim::adapter::Phy::kA) == static_cast<int>(zx::scenario::Phy::kA));
static_assert(static_cast<int>(sim::adapter::WepAuth::kBoth) == static_cast<int>(zx::scenario::WepAuth::kBoth));
