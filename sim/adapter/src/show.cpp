#include <cstdio>
#include <sstream>

#include <openssl/sha.h>

#include "sim/adapter/zxsim.h"
#include "win32/ndis.h"

namespace sim::adapter {
namespace {

// A key is shown by its length and a fingerprint, never by its bytes.
std::string Fingerprint(const std::string& key) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
  char text[32];
  std::snprintf(text, sizeof text, "sha256:%02x%02x%02x%02x", digest[0], digest[1], digest[2], digest[3]);
  return text;
}

const char* AuthName(std::uint32_t mode) {
  static const char* kNames[] = {"open", "shared", "auto switch", "WPA", "WPA-PSK", "WPA-None"};
  return mode < 6 ? kNames[mode] : "?";
}

const char* EncryptionName(std::uint32_t status) {
  switch (status) {
    case 0: return "WEP";
    case 1: return "disabled";
    case 4: return "TKIP";
    case 6: return "AES";
    default: return "?";
  }
}

const char* ModeName(std::uint32_t mode) {
  static const char* kNames[] = {"B/G", "B", "A", "A/B/G"};
  return mode < 4 ? kNames[mode] : "?";
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    }
  }
  return out + "\"";
}

void DescribeOne(std::ostringstream& out, Store& store, const RadioEnvironment& radio, const std::string& id,
                 size_t log_lines) {
  DriverState s = store.Snapshot(id);
  const Identity& i = s.identity;
  out << "adapter " << id << ": " << i.Family() << " (" << (i.usb ? "USB" : "PCI") << "), MAC " << MacText(i.mac)
      << ", " << i.guid << "\n";
  out << "  driver: " << (s.started ? "started" : "stopped") << " (start " << s.start_count << "), NDIS "
      << (i.ndis_version >> 8) << "." << (i.ndis_version & 0xFF) << ", EEPROM " << int(i.eeprom_major) << "."
      << int(i.eeprom_minor) << ", internal code " << i.internal_code << "\n";
  out << "  radio: " << (s.radio_on ? "on" : "off") << " (hardware switch " << (s.hw_radio_on ? "on" : "off")
      << "), region " << s.country_region << ", wireless mode " << s.wireless_mode << " (" << ModeName(s.wireless_mode)
      << ")\n";
  out << "  link: " << LinkStateName(s.link);
  if (!s.bss_ssid.empty() || s.bss_bssid != Mac{})
    out << " " << Quoted(s.bss_ssid) << " [" << MacText(s.bss_bssid) << "] channel " << s.bss_channel
        << (s.bss_ap.empty() ? " (own ad hoc cell)" : "");
  out << ", extra info " << s.extra_info << "\n";
  out << "  target: "
      << (s.target == DriverState::Target::kSsid    ? "SSID " + Quoted(s.target_ssid)
          : s.target == DriverState::Target::kBssid ? "BSSID " + MacText(s.target_bssid)
                                                    : std::string("none"))
      << "\n";
  out << "  mode: " << (s.infrastructure_mode ? "infrastructure" : "ad hoc") << ", authentication "
      << AuthName(s.authentication_mode) << " (" << s.authentication_mode << "), encryption "
      << EncryptionName(s.encryption_status) << " (" << s.encryption_status << ")\n";
  out << "  keys:";
  bool any = false;
  for (int k = 0; k < 4; ++k) {
    if (s.wep_keys[k].bytes.empty()) continue;
    any = true;
    out << " WEP " << k + 1 << " (" << s.wep_keys[k].bytes.size() << " bytes, " << Fingerprint(s.wep_keys[k].bytes)
        << (s.tx_key == k ? ", transmit" : "") << ")";
  }
  const AccessPoint* target = nullptr;
  for (const AccessPoint& ap : radio.access_points)
    if ((s.target == DriverState::Target::kSsid && ap.ssid == s.target_ssid) ||
        (s.target == DriverState::Target::kBssid && ap.bssid == s.target_bssid))
      target = target ? target : &ap;
  for (const auto* key : {&s.pmk, &s.group_key}) {
    if (key->empty()) continue;
    any = true;
    out << (key == &s.pmk ? " pre-shared key " : " WPA-None key ") << Fingerprint(*key);
    if (target && !target->pmk.empty()) out << (*key == target->pmk ? " (matches " : " (differs from ") << target->id << ")";
  }
  out << (any ? "" : " none") << "\n";
  out << "  LEAP: " << (s.leap_enabled ? "on, user " + Quoted(s.leap_user) : std::string("off")) << "\n";
  out << "  settings: RTS " << s.rts_threshold << ", fragmentation " << s.frag_threshold << ", preamble "
      << s.preamble << ", transmit power " << s.tx_power << ", power mode " << s.power_mode << ", AC power CAM "
      << s.ac_power_cam << ", ad hoc " << s.ds_config << " kHz, PHY";
  for (std::uint32_t w : s.phy) out << " " << w;
  out << ", rates";
  for (std::uint8_t r : s.desired_rates) out << " " << int(r);
  out << "\n";
  for (const FaultRule& f : s.faults)
    out << "  fault: " << OidName(f.oid) << " " << (f.kind == FaultRule::kSet ? "set" : f.kind == FaultRule::kQuery ? "query" : "any")
        << " fails with " << f.error << ", " << (f.remaining < 0 ? std::string("always") : std::to_string(f.remaining) + " more") << "\n";
  if (s.fail_open_remaining) out << "  fault: opening fails with " << s.fail_open_error << "\n";
  for (const auto& [oid, c] : s.counts)
    if (c.refused_sets || c.refused_queries)
      out << "  refused: " << (*OidName(oid) ? OidName(oid) : "unknown") << " " << c.refused_sets << " of " << c.sets
          << " sets, " << c.refused_queries << " of " << c.queries << " queries\n";
  std::vector<std::string> log = store.ReadLog(id, log_lines);
  if (!log.empty()) out << "  last requests:\n";
  for (const std::string& line : log) out << "    " << line << "\n";
}

}  // namespace

std::string Describe(Store& store, size_t log_lines) {
  std::ostringstream out;
  RadioEnvironment radio = store.LoadRadio();
  PowerState power = store.LoadPower();
  out << "radio environment: location " << (radio.location.empty() ? "(none)" : radio.location) << ", "
      << radio.access_points.size() << " network(s); power " << (power.suspended ? "suspended" : "on") << ", "
      << power.resumes << " resume(s)\n";
  for (const AccessPoint& ap : radio.access_points) {
    std::optional<int> rssi = radio.BaseRssi(ap);
    out << "  " << ap.id << ": " << Quoted(ap.ssid) << " [" << MacText(ap.bssid) << "] channel " << ap.channel << " "
        << PhyName(ap.phy) << (ap.adhoc ? " ad hoc" : "") << " " << SecurityName(ap.security)
        << (ap.hidden ? " hidden" : "") << (ap.powered ? "" : " off") << ", "
        << (rssi ? std::to_string(*rssi) + " dBm" : std::string("out of range")) << "\n";
  }
  for (const std::string& id : store.Adapters()) DescribeOne(out, store, radio, id, log_lines);
  return out.str();
}

std::string DescribeMachine() {
  Store store = Store::ForMachine();
  return Describe(store);
}

}  // namespace sim::adapter
