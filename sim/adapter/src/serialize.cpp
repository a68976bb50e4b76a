// Byte formats of the driver state and the radio environment: a magic word, a version, then the fields
// in a fixed order (little-endian integers, texts as a 32-bit length and the bytes). The reader checks
// every length against what is left, so a damaged file is reported, never read past its end.
#include <cstring>

#include "sim/adapter/store.h"

namespace sim::adapter {
namespace {

constexpr std::uint32_t kStateMagic = 0x31445A58;  // "XZD1"
constexpr std::uint32_t kRadioMagic = 0x31525A58;  // "XZR1"
constexpr std::uint32_t kScanMagic = 0x31535A58;   // "XZS1"
constexpr std::uint32_t kVersion = 3;
constexpr std::uint32_t kMaxText = 1 << 20;
constexpr std::uint32_t kMaxItems = 1 << 16;

class Writer {
 public:
  void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>(v >> (8 * i)));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void U64(std::uint64_t v) {
    U32(static_cast<std::uint32_t>(v));
    U32(static_cast<std::uint32_t>(v >> 32));
  }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void Text(const std::string& v) {
    U32(static_cast<std::uint32_t>(v.size()));
    out_ += v;
  }
  void MacAddr(const Mac& m) { out_.append(reinterpret_cast<const char*>(m.data()), m.size()); }
  template <size_t N>
  void Array(const std::array<std::uint8_t, N>& a) {
    out_.append(reinterpret_cast<const char*>(a.data()), N);
  }
  void Count(size_t n) { U32(static_cast<std::uint32_t>(n)); }
  void OptU32(const std::optional<std::uint32_t>& v) {
    Bool(v.has_value());
    U32(v.value_or(0));
  }
  void OptI32(const std::optional<int>& v) {
    Bool(v.has_value());
    I32(v.value_or(0));
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

class Reader {
 public:
  Reader(const std::string& in, const char* what) : in_(in), what_(what) {}
  std::uint8_t U8() {
    Need(1);
    return static_cast<std::uint8_t>(in_[at_++]);
  }
  std::uint32_t U32() {
    Need(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(in_[at_++])) << (8 * i);
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::uint64_t U64() {
    std::uint64_t low = U32();
    return low | static_cast<std::uint64_t>(U32()) << 32;
  }
  bool Bool() {
    std::uint8_t v = U8();
    if (v > 1) Damaged("a flag is neither 0 nor 1");
    return v == 1;
  }
  std::string Text() {
    std::uint32_t n = U32();
    if (n > kMaxText) Damaged("a text is too long");
    Need(n);
    std::string v = in_.substr(at_, n);
    at_ += n;
    return v;
  }
  Mac MacAddr() {
    Mac m;
    for (auto& b : m) b = U8();
    return m;
  }
  template <size_t N>
  void Array(std::array<std::uint8_t, N>& a) {
    for (auto& b : a) b = U8();
  }
  size_t Count() {
    std::uint32_t n = U32();
    if (n > kMaxItems) Damaged("a list is too long");
    return n;
  }
  std::optional<std::uint32_t> OptU32() {
    bool has = Bool();
    std::uint32_t v = U32();
    return has ? std::optional<std::uint32_t>(v) : std::nullopt;
  }
  std::optional<int> OptI32() {
    bool has = Bool();
    int v = I32();
    return has ? std::optional<int>(v) : std::nullopt;
  }
  template <class E>
  E Enum(std::uint8_t max) {
    std::uint8_t v = U8();
    if (v > max) Damaged("a value is out of range");
    return static_cast<E>(v);
  }
  void Header(std::uint32_t magic) {
    if (U32() != magic) Damaged("not a state file of this kind");
    if (U32() != kVersion) Damaged("written by another version");
  }
  void End() {
    if (at_ != in_.size()) Damaged("bytes after the end");
  }
  [[noreturn]] void Damaged(const std::string& why) const {
    throw StoreError(std::string(what_) + " is damaged: " + why + " (at byte " + std::to_string(at_) + ")");
  }

 private:
  void Need(size_t n) const {
    if (in_.size() - at_ < n) Damaged("it ends early");
  }
  const std::string& in_;
  const char* what_;
  size_t at_ = 0;
};

void WriteIdentity(Writer& w, const Identity& id) {
  w.Text(id.id);
  w.Bool(id.usb);
  w.MacAddr(id.mac);
  w.Text(id.guid);
  w.Text(id.driver_key);
  w.Bool(id.abg);
  w.Bool(id.tkip);
  w.Bool(id.aes);
  w.U32(id.ndis_version);
  w.U8(id.eeprom_major);
  w.U8(id.eeprom_minor);
  w.U8(id.eeprom_region);
  w.U32(id.internal_code);
}

Identity ReadIdentity(Reader& r) {
  Identity id;
  id.id = r.Text();
  id.usb = r.Bool();
  id.mac = r.MacAddr();
  id.guid = r.Text();
  id.driver_key = r.Text();
  id.abg = r.Bool();
  id.tkip = r.Bool();
  id.aes = r.Bool();
  id.ndis_version = static_cast<std::uint16_t>(r.U32());
  id.eeprom_major = r.U8();
  id.eeprom_minor = r.U8();
  id.eeprom_region = r.U8();
  id.internal_code = r.U32();
  return id;
}

}  // namespace

std::string EncodeState(const DriverState& s) {
  Writer w;
  w.U32(kStateMagic);
  w.U32(kVersion);
  WriteIdentity(w, s.identity);
  const Presets& p = s.presets;
  w.OptU32(p.noise_raw);
  w.OptU32(p.rx_rate_index);
  w.OptU32(p.extra_info);
  w.U32(p.tx_count);
  w.U32(p.rx_count);
  w.U32(p.rcv_ok);
  w.U32(p.rcv_no_buffer);
  for (std::uint64_t v : p.statistics) w.U64(v);

  w.Bool(s.started);
  w.U32(s.start_count);
  w.U32(s.power_generation);
  w.U32(s.fail_open_remaining);
  w.U32(s.fail_open_error);
  w.U32(s.selected_channel);

  w.U32(s.infrastructure_mode);
  w.U32(s.authentication_mode);
  w.U32(s.encryption_status);
  for (const WepKey& k : s.wep_keys) w.Text(k.bytes);
  w.I32(s.tx_key);
  w.Text(s.pmk);
  w.Text(s.group_key);
  w.Bool(s.leap_enabled);
  w.Text(s.leap_user);
  w.Text(s.leap_password);
  w.U32(s.preamble);
  w.U32(s.rts_threshold);
  w.U32(s.frag_threshold);
  w.I32(s.tx_power);
  w.U32(s.power_mode);
  w.U32(s.ac_power_cam);
  w.Array(s.desired_rates);
  w.U32(s.ds_config);
  w.U32(s.wireless_mode);
  for (std::uint32_t v : s.phy) w.U32(v);
  w.U32(s.country_region);
  w.Bool(s.radio_on);
  w.Bool(s.hw_radio_on);
  w.Array(s.r17);
  w.Count(s.mac_registers.size());
  for (const auto& [offset, value] : s.mac_registers) {
    w.U32(offset);
    w.U32(value);
  }
  w.Count(s.bbp_registers.size());
  for (const auto& [id, value] : s.bbp_registers) {
    w.U32(id);
    w.U8(value);
  }
  w.Count(s.rf_writes.size());
  for (std::uint32_t v : s.rf_writes) w.U32(v);

  w.U8(static_cast<std::uint8_t>(s.target));
  w.Text(s.target_ssid);
  w.MacAddr(s.target_bssid);
  w.U8(static_cast<std::uint8_t>(s.link));
  w.U32(s.link_since);
  w.U32(s.extra_info);
  w.Text(s.bss_ap);
  w.MacAddr(s.bss_bssid);
  w.Text(s.bss_ssid);
  w.I32(s.bss_channel);
  w.Bool(s.port_authorised);

  w.Bool(s.scan_pending);
  w.U32(s.scan_started);
  w.U64(s.scan_revision);
  w.U32(s.scan_time);
  w.Bool(s.tcpip_running);
  w.Bool(s.tcpip_connected);
  w.Text(s.tcpip_ap);
  w.U64(s.tcpip_due_ms);
  w.U32(s.traffic_at);

  w.Count(s.faults.size());
  for (const FaultRule& f : s.faults) {
    w.U32(f.oid);
    w.U8(f.kind);
    w.I32(f.remaining);
    w.U32(f.error);
  }
  w.Count(s.counts.size());
  for (const auto& [oid, c] : s.counts) {
    w.U32(oid);
    w.U32(c.queries);
    w.U32(c.sets);
    w.U32(c.refused_queries);
    w.U32(c.refused_sets);
  }
  return w.Take();
}

DriverState DecodeState(const std::string& bytes) {
  Reader r(bytes, "the driver state");
  r.Header(kStateMagic);
  DriverState s;
  s.identity = ReadIdentity(r);
  Presets& p = s.presets;
  p.noise_raw = r.OptU32();
  p.rx_rate_index = r.OptU32();
  p.extra_info = r.OptU32();
  p.tx_count = r.U32();
  p.rx_count = r.U32();
  p.rcv_ok = r.U32();
  p.rcv_no_buffer = r.U32();
  for (std::uint64_t& v : p.statistics) v = r.U64();

  s.started = r.Bool();
  s.start_count = r.U32();
  s.power_generation = r.U32();
  s.fail_open_remaining = r.U32();
  s.fail_open_error = r.U32();
  s.selected_channel = r.U32();

  s.infrastructure_mode = r.U32();
  s.authentication_mode = r.U32();
  s.encryption_status = r.U32();
  for (WepKey& k : s.wep_keys) {
    k.bytes = r.Text();
    if (k.bytes.size() > 13) r.Damaged("a WEP key is too long");
  }
  s.tx_key = r.I32();
  if (s.tx_key < -1 || s.tx_key > 3) r.Damaged("the transmit key index is out of range");
  s.pmk = r.Text();
  s.group_key = r.Text();
  s.leap_enabled = r.Bool();
  s.leap_user = r.Text();
  s.leap_password = r.Text();
  s.preamble = r.U32();
  s.rts_threshold = r.U32();
  s.frag_threshold = r.U32();
  s.tx_power = r.I32();
  s.power_mode = r.U32();
  s.ac_power_cam = r.U32();
  r.Array(s.desired_rates);
  s.ds_config = r.U32();
  s.wireless_mode = r.U32();
  for (std::uint32_t& v : s.phy) v = r.U32();
  s.country_region = r.U32();
  s.radio_on = r.Bool();
  s.hw_radio_on = r.Bool();
  r.Array(s.r17);
  for (size_t n = r.Count(); n > 0; --n) {
    std::uint32_t offset = r.U32();
    s.mac_registers[offset] = r.U32();
  }
  for (size_t n = r.Count(); n > 0; --n) {
    std::uint32_t id = r.U32();
    s.bbp_registers[id] = r.U8();
  }
  for (size_t n = r.Count(); n > 0; --n) s.rf_writes.push_back(r.U32());

  s.target = r.Enum<DriverState::Target>(2);
  s.target_ssid = r.Text();
  s.target_bssid = r.MacAddr();
  s.link = r.Enum<LinkState>(4);
  s.link_since = r.U32();
  s.extra_info = r.U32();
  s.bss_ap = r.Text();
  s.bss_bssid = r.MacAddr();
  s.bss_ssid = r.Text();
  s.bss_channel = r.I32();
  s.port_authorised = r.Bool();

  s.scan_pending = r.Bool();
  s.scan_started = r.U32();
  s.scan_revision = r.U64();
  s.scan_time = r.U32();
  s.tcpip_running = r.Bool();
  s.tcpip_connected = r.Bool();
  s.tcpip_ap = r.Text();
  s.tcpip_due_ms = r.U64();
  s.traffic_at = r.U32();

  for (size_t n = r.Count(); n > 0; --n) {
    FaultRule f;
    f.oid = r.U32();
    f.kind = r.Enum<FaultRule::Kind>(2);
    f.remaining = r.I32();
    f.error = r.U32();
    s.faults.push_back(f);
  }
  for (size_t n = r.Count(); n > 0; --n) {
    std::uint32_t oid = r.U32();
    OidCounts& c = s.counts[oid];
    c.queries = r.U32();
    c.sets = r.U32();
    c.refused_queries = r.U32();
    c.refused_sets = r.U32();
  }
  r.End();
  return s;
}

std::string EncodeScanList(std::uint64_t revision, const DriverState::ScanList& list) {
  Writer w;
  w.U32(kScanMagic);
  w.U32(kVersion);
  w.U64(revision);
  w.Count(list.size());
  for (const DriverState::ScanEntry& e : list) {
    w.Text(e.ap);
    w.I32(e.rssi);
  }
  return w.Take();
}

ScanRecord DecodeScanList(const std::string& bytes) {
  Reader r(bytes, "the scan list");
  r.Header(kScanMagic);
  ScanRecord record;
  record.revision = r.U64();
  auto list = std::make_shared<DriverState::ScanList>();
  for (size_t n = r.Count(); n > 0; --n) {
    DriverState::ScanEntry e;
    e.ap = r.Text();
    e.rssi = r.I32();
    list->push_back(std::move(e));
  }
  r.End();
  record.list = std::move(list);
  return record;
}

std::string EncodeRadio(const RadioEnvironment& radio) {
  Writer w;
  w.U32(kRadioMagic);
  w.U32(kVersion);
  w.Count(radio.access_points.size());
  for (const AccessPoint& ap : radio.access_points) {
    w.Text(ap.id);
    w.Text(ap.ssid);
    w.MacAddr(ap.bssid);
    w.I32(ap.channel);
    w.U8(static_cast<std::uint8_t>(ap.phy));
    w.Bool(ap.adhoc);
    w.OptU32(ap.mode_raw);
    w.U8(static_cast<std::uint8_t>(ap.security));
    w.U8(static_cast<std::uint8_t>(ap.wep_auth));
    for (const std::string& k : ap.wep_keys) w.Text(k);
    w.I32(ap.wep_tx_key);
    w.Text(ap.pmk);
    w.U8(ap.wpa_group);
    w.Text(std::string(ap.wpa_pairwise.begin(), ap.wpa_pairwise.end()));
    w.Text(std::string(ap.wpa_akm.begin(), ap.wpa_akm.end()));
    w.Text(ap.wpa_ie);
    w.Bool(ap.rsn_ie);
    w.Text(ap.extra_ies);
    w.Bool(ap.extra_first);
    w.Bool(ap.hidden);
    w.U32(ap.beacon_period);
    w.Text(std::string(ap.rates.begin(), ap.rates.end()));
    w.Count(ap.leap_users.size());
    for (const LeapUser& u : ap.leap_users) {
      w.Text(u.name);
      w.Text(u.password);
    }
    w.OptU32(ap.link_quality);
    w.Bool(ap.powered);
    w.OptI32(ap.rssi_override);
    w.Text(ap.network);
  }
  w.Count(radio.locations.size());
  for (const Location& place : radio.locations) {
    w.Text(place.id);
    w.Count(place.rssi.size());
    for (const auto& [ap, rssi] : place.rssi) {
      w.Text(ap);
      w.I32(rssi);
    }
    w.I32(place.noise_dbm);
  }
  w.Text(radio.location);
  const DriverKnobs& k = radio.knobs;
  w.U32(k.scan_ms);
  w.U32(k.assoc_ms);
  w.U32(k.handshake_ms);
  w.U32(k.reconnect_ms);
  w.U32(k.eapol_timeout_ms);
  w.I32(k.sensitivity_dbm);
  w.I32(k.drift_db);
  w.U32(k.drift_period_ms);
  w.Bool(k.wep_open_wrong_key_associates);
  w.Bool(k.wep_check_tx_only);
  w.Bool(k.enforce_rates);
  w.Bool(k.list_adds_current);
  w.Bool(k.bssid_query_disconnected_zero);
  w.Text(k.ssid_query_disconnected);
  w.Bool(k.infra_set_clears);
  w.U32(k.frag_min);
  w.Bool(k.config_zero_accept);
  w.Bool(k.ac_power_cam_old_driver_refuse);
  w.Bool(k.empty_ssid_any);
  w.Bool(k.autoconnect);
  w.Bool(k.join_hidden_by_bssid);
  w.Bool(k.connect_before_8021x);
  w.Bool(k.ibss_connected_on_create);
  w.Text(k.resume_state);
  w.U32(k.dhcp.dhcp_ms);
  w.Bool(k.dhcp.autonet);
  w.U32(k.traffic_tx);
  w.U32(k.traffic_rx);
  w.U32(k.restart_ms);
  w.Bool(k.roam);
  w.I32(k.roam_hysteresis_db);
  w.Count(radio.networks.size());
  for (const network::DhcpNetwork& n : radio.networks) {
    w.Text(n.id);
    w.Bool(n.server);
    w.U32(n.subnet);
    w.I32(n.prefix);
    w.U32(n.first_address);
    w.U32(n.gateway);
    w.Count(n.dns.size());
    for (network::Address a : n.dns) w.U32(a);
    w.U32(n.lease_s);
    w.OptU32(n.delay_ms);
  }
  return w.Take();
}

RadioEnvironment DecodeRadio(const std::string& bytes) {
  Reader r(bytes, "the radio environment");
  r.Header(kRadioMagic);
  RadioEnvironment radio;
  for (size_t n = r.Count(); n > 0; --n) {
    AccessPoint ap;
    ap.id = r.Text();
    ap.ssid = r.Text();
    ap.bssid = r.MacAddr();
    ap.channel = r.I32();
    ap.phy = r.Enum<Phy>(3);
    ap.adhoc = r.Bool();
    ap.mode_raw = r.OptU32();
    ap.security = r.Enum<Security>(7);
    ap.wep_auth = r.Enum<WepAuth>(2);
    for (std::string& k : ap.wep_keys) k = r.Text();
    ap.wep_tx_key = r.I32();
    ap.pmk = r.Text();
    ap.wpa_group = r.U8();
    std::string pairwise = r.Text(), akm = r.Text();
    ap.wpa_pairwise.assign(pairwise.begin(), pairwise.end());
    ap.wpa_akm.assign(akm.begin(), akm.end());
    ap.wpa_ie = r.Text();
    ap.rsn_ie = r.Bool();
    ap.extra_ies = r.Text();
    ap.extra_first = r.Bool();
    ap.hidden = r.Bool();
    ap.beacon_period = static_cast<std::uint16_t>(r.U32());
    std::string rates = r.Text();
    ap.rates.assign(rates.begin(), rates.end());
    for (size_t u = r.Count(); u > 0; --u) {
      LeapUser user;
      user.name = r.Text();
      user.password = r.Text();
      ap.leap_users.push_back(std::move(user));
    }
    ap.link_quality = r.OptU32();
    ap.powered = r.Bool();
    ap.rssi_override = r.OptI32();
    ap.network = r.Text();
    if (ap.ssid.size() > 32 || ap.extra_ies.size() > 2000 || ap.rates.size() > 16)
      r.Damaged("an access point is out of bounds");
    radio.access_points.push_back(std::move(ap));
  }
  for (size_t n = r.Count(); n > 0; --n) {
    Location place;
    place.id = r.Text();
    for (size_t e = r.Count(); e > 0; --e) {
      std::string ap = r.Text();
      place.rssi[ap] = r.I32();
    }
    place.noise_dbm = r.I32();
    radio.locations.push_back(std::move(place));
  }
  radio.location = r.Text();
  DriverKnobs& k = radio.knobs;
  k.scan_ms = r.U32();
  k.assoc_ms = r.U32();
  k.handshake_ms = r.U32();
  k.reconnect_ms = r.U32();
  k.eapol_timeout_ms = r.U32();
  k.sensitivity_dbm = r.I32();
  k.drift_db = r.I32();
  k.drift_period_ms = r.U32();
  k.wep_open_wrong_key_associates = r.Bool();
  k.wep_check_tx_only = r.Bool();
  k.enforce_rates = r.Bool();
  k.list_adds_current = r.Bool();
  k.bssid_query_disconnected_zero = r.Bool();
  k.ssid_query_disconnected = r.Text();
  k.infra_set_clears = r.Bool();
  k.frag_min = r.U32();
  k.config_zero_accept = r.Bool();
  k.ac_power_cam_old_driver_refuse = r.Bool();
  k.empty_ssid_any = r.Bool();
  k.autoconnect = r.Bool();
  k.join_hidden_by_bssid = r.Bool();
  k.connect_before_8021x = r.Bool();
  k.ibss_connected_on_create = r.Bool();
  k.resume_state = r.Text();
  k.dhcp.dhcp_ms = r.U32();
  k.dhcp.autonet = r.Bool();
  k.traffic_tx = r.U32();
  k.traffic_rx = r.U32();
  k.restart_ms = r.U32();
  k.roam = r.Bool();
  k.roam_hysteresis_db = r.I32();
  for (size_t n = r.Count(); n > 0; --n) {
    network::DhcpNetwork net;
    net.id = r.Text();
    net.server = r.Bool();
    net.subnet = r.U32();
    net.prefix = r.I32();
    if (net.prefix < 0 || net.prefix > 32) r.Damaged("a prefix is out of range");
    net.first_address = r.U32();
    net.gateway = r.U32();
    for (size_t d = r.Count(); d > 0; --d) net.dns.push_back(r.U32());
    net.lease_s = r.U32();
    net.delay_ms = r.OptU32();
    radio.networks.push_back(std::move(net));
  }
  r.End();
  radio.Reindex();
  return radio;
}

}  // namespace sim::adapter
