#include "sim/adapter/driver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "win32/errors.h"
#include "win32/ndis.h"

namespace sim::adapter {
namespace {

constexpr std::uint32_t kLoggedRfWrites = 16;

std::uint32_t Get32(std::span<const std::uint8_t> data, size_t offset) {
  std::uint32_t v = 0;
  std::memcpy(&v, data.data() + offset, 4);
  return v;
}

void Put32(std::span<std::uint8_t> data, size_t offset, std::uint32_t v) { std::memcpy(data.data() + offset, &v, 4); }

Outcome Fail(std::uint32_t error) { return Outcome{error, 0, false}; }
// A query buffer shorter than the answer: the error, and the bytes the answer needs, as a driver reports them.
Outcome TooSmall(size_t needed) { return Outcome{ERROR_INSUFFICIENT_BUFFER, static_cast<std::uint32_t>(needed), false}; }
Outcome Done(size_t bytes) { return Outcome{ERROR_SUCCESS, static_cast<std::uint32_t>(bytes), false}; }

// Elapsed machine-clock milliseconds from `since` to `now`, across the 32-bit wrap.
std::uint32_t Elapsed(std::uint32_t since, std::uint32_t now) { return now - since; }

bool Broadcast(const Mac& mac) {
  return std::all_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b == 0xFF; }) ||
         std::all_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b == 0; });
}

std::uint8_t CipherOfStatus(std::uint32_t encryption_status) {
  if (encryption_status == Ndis802_11Encryption2Enabled) return kCipherTkip;
  if (encryption_status == Ndis802_11Encryption3Enabled) return kCipherCcmp;
  return kCipherNone;
}

bool IsValidRate(std::uint8_t rate) {
  static constexpr std::uint8_t kRates[] = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};
  return std::find(std::begin(kRates), std::end(kRates), rate) != std::end(kRates);
}

bool IsCck(std::uint8_t rate) { return rate == 2 || rate == 4 || rate == 11 || rate == 22; }

std::vector<std::uint8_t> RatesOf(const AccessPoint& ap) {
  std::vector<std::uint8_t> rates;
  if (!ap.rates.empty()) {
    for (std::uint8_t r : ap.rates) rates.push_back(r & 0x7F);
  } else if (ap.phy == Phy::kB) {
    rates = {2, 4, 11, 22};
  } else if (ap.phy == Phy::kA) {
    rates = {12, 18, 24, 36, 48, 72, 96, 108};
  } else {
    rates = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};
  }
  return rates;
}

// The region's 2.4 GHz channels.
bool RegionHasChannel(std::uint32_t region, int channel) {
  switch (region > 7 ? 0 : region) {
    case 0:
    case 1: return channel >= 1 && channel <= 11;
    case 2: return channel >= 1 && channel <= 13;
    case 3: return channel >= 10 && channel <= 11;
    case 4: return channel >= 10 && channel <= 13;
    case 5: return channel == 14;
    case 6: return channel >= 1 && channel <= 14;
    case 7: return channel >= 3 && channel <= 9;
  }
  return false;
}

bool Is5GHzChannelServed(int channel) {
  return (channel >= 36 && channel <= 64 && channel % 4 == 0) || (channel >= 149 && channel <= 161 && (channel - 149) % 4 == 0);
}

// C-style decimal: optional blanks and sign, digits up to the first other character; empty gives 0.
long Decimal(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

std::string HexKey(const std::string& text) {
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    char pair[3] = {text[i], text[i + 1], 0};
    char* end = nullptr;
    long v = std::strtol(pair, &end, 16);
    if (end != pair + 2) return {};
    out.push_back(static_cast<char>(v));
  }
  return out;
}

std::int32_t TxPowerPercent(long index) {
  switch (index) {
    case 1: return 100;
    case 2: return 75;
    case 3: return 50;
    case 4: return 25;
    case 5: return 12;
    default: return -1;
  }
}

}  // namespace

const char* LinkStateName(LinkState state) {
  switch (state) {
    case LinkState::kIdle: return "idle";
    case LinkState::kJoining: return "joining";
    case LinkState::kAwaitingPort: return "awaiting 802.1X";
    case LinkState::kConnected: return "connected";
    case LinkState::kDown: return "down";
  }
  return "?";
}

// ---------------------------------------------------------------------------------------------------
// Lifecycle

void Driver::ResetVolatile() {
  DriverState fresh;
  fresh.identity = s_.identity;
  fresh.presets = s_.presets;
  fresh.started = s_.started;
  fresh.start_count = s_.start_count;
  fresh.power_generation = s_.power_generation;
  fresh.fail_open_remaining = s_.fail_open_remaining;
  fresh.fail_open_error = s_.fail_open_error;
  fresh.hw_radio_on = s_.hw_radio_on;
  fresh.mac_registers = std::move(s_.mac_registers);
  fresh.bbp_registers = std::move(s_.bbp_registers);
  fresh.faults = std::move(s_.faults);
  fresh.counts = std::move(s_.counts);
  fresh.country_region = s_.identity.eeprom_region;
  fresh.link_since = now_;
  fresh.scan_revision = s_.scan_revision + 1;  // the list is gone with the rest
  s_ = std::move(fresh);
}

void Driver::Start(const DriverParameters& params, bool autoconnect) {
  ResetVolatile();
  s_.started = true;
  auto text = [&](const char* name) -> const std::string* {
    auto it = params.find(name);
    return it == params.end() ? nullptr : &it->second;
  };
  auto number = [&](const char* name, long fallback) {
    const std::string* t = text(name);
    return t ? Decimal(*t) : fallback;
  };

  s_.country_region = static_cast<std::uint32_t>(number("countryregion", s_.identity.eeprom_region));
  s_.radio_on = number("radio", 0) != 1;
  long mode = number("wirelessmode", 0);
  s_.wireless_mode = (mode < 0 || mode > 3 || (mode >= 2 && !s_.identity.abg)) ? 0 : static_cast<std::uint32_t>(mode);
  s_.infrastructure_mode = number("networktype", 1) == 0 ? 0 : 1;
  long auth = number("authentype", 0);
  s_.authentication_mode = (auth < 0 || auth > 5) ? 0 : static_cast<std::uint32_t>(auth);
  long enc = number("encryption", 1);
  s_.encryption_status = (enc == 0 || enc == 4 || enc == 6) ? static_cast<std::uint32_t>(enc) : 1;
  long tx_key = number("wepkeyuse", 1);
  s_.tx_key = (tx_key >= 1 && tx_key <= 4) ? static_cast<int>(tx_key - 1) : -1;
  for (int i = 0; i < 4; ++i) {
    std::string name = "wepkey" + std::to_string(i + 1);
    const std::string* key = text(name.c_str());
    if (key && (key->size() == 10 || key->size() == 26)) s_.wep_keys[i].bytes = HexKey(*key);
  }
  std::string ssid;
  if (const std::string* t = text("ssid")) ssid = t->substr(0, 32);
  if (const std::string* psk = text("wpapsk")) {
    std::string key = psk->size() == 64 ? HexKey(*psk) : DerivePmk(*psk, ssid);
    if (key.size() == 32) {
      if (s_.authentication_mode == Ndis802_11AuthModeWPANone)
        s_.group_key = key;
      else
        s_.pmk = key;
    }
  }
  s_.leap_enabled = number("leapenabled", 0) != 0;
  if (const std::string* t = text("leapusername")) s_.leap_user = t->substr(0, ZX_LEAP_TEXT_SIZE);
  if (const std::string* t = text("leappassword")) s_.leap_password = t->substr(0, ZX_LEAP_TEXT_SIZE);
  long preamble = number("preambletype", 0);
  s_.preamble = preamble == 1 ? 2 : (preamble == 2 ? 2 : 0);
  long rts = number("rtsthresh", 2347);
  s_.rts_threshold = (rts >= 0 && rts <= 2347) ? static_cast<std::uint32_t>(rts) : 2347;
  long frag = number("fragthresh", 2346);
  s_.frag_threshold = (frag >= 256 && frag <= 2346) ? static_cast<std::uint32_t>(frag) : 2346;
  s_.tx_power = TxPowerPercent(number("txpower", 0));
  long ps = number("psmode", 0);
  s_.power_mode = (ps == 1 || ps == 2) ? 2 : 0;
  s_.ac_power_cam = number("acpowercam", 0) != 0 ? 1 : 0;
  s_.ds_config = ChannelFrequency(static_cast<int>(number("channel", 0)));
  static const char* kPhyNames[5] = {"txburst", "turborate", "bgprotection", "shortslot", "adhocofdm"};
  static const std::uint32_t kPhyMax[5] = {1, 1, 2, 1, 2};
  for (int i = 0; i < 5; ++i) {
    long v = number(kPhyNames[i], s_.phy[i]);
    if (v >= 0 && v <= static_cast<long>(kPhyMax[i])) s_.phy[i] = static_cast<std::uint32_t>(v);
  }
  s_.selected_channel = static_cast<std::uint32_t>(number("selectedchannel", 0));

  s_.scan_pending = true;
  s_.scan_started = now_;
  if (autoconnect && radio_.knobs.autoconnect && !ssid.empty()) {
    s_.target = DriverState::Target::kSsid;
    s_.target_ssid = ssid;
    NewTarget();
  }
}

void Driver::Stop() {
  ResetVolatile();
  s_.started = false;
}

void Driver::SetHardwareRadio(bool on) {
  Advance();
  const bool was_off = !s_.hw_radio_on;
  s_.hw_radio_on = on;
  if (!on)
    DropLink(ZX_EXTRA_HW_RADIO_OFF);
  else
    RadioSwitchedOn(was_off);
}

// The link is down, no longer "radio off", until an attempt says more; a target is tried again.
void Driver::RadioSwitchedOn(bool was_off) {
  if (s_.link == LinkState::kConnected) return;
  if (was_off) s_.extra_info = ZX_EXTRA_LINK_DOWN;
  if (s_.target != DriverState::Target::kNone) NewTarget();
}

// ---------------------------------------------------------------------------------------------------
// Radio view

std::optional<int> Driver::Rssi(const AccessPoint& ap) const {
  std::optional<int> base = radio_.BaseRssi(ap);
  if (!base || radio_.knobs.drift_db == 0 || radio_.knobs.drift_period_ms == 0) return base;
  double phase = 2.0 * 3.14159265358979 * static_cast<double>(now_ % radio_.knobs.drift_period_ms) /
                     static_cast<double>(radio_.knobs.drift_period_ms) +
                 ap.bssid[5];
  int rssi = *base + static_cast<int>(std::lround(radio_.knobs.drift_db * std::sin(phase)));
  if (rssi < radio_.knobs.sensitivity_dbm) return std::nullopt;
  return rssi;
}

bool Driver::ChannelCarried(int channel) const {
  if (channel >= 1 && channel <= 14) return RegionHasChannel(s_.country_region, channel);
  return s_.identity.abg && Is5GHzChannelServed(channel);
}

bool Driver::ChannelAllowed(int channel) const {
  if (!ChannelCarried(channel)) return false;
  if (channel >= 1 && channel <= 14) return s_.wireless_mode != ZX_PHY_MODE_A;
  return s_.wireless_mode == ZX_PHY_MODE_A || s_.wireless_mode == ZX_PHY_MODE_ABG;
}

bool Driver::Visible(const AccessPoint& ap) const {
  return s_.started && RadioActive() && ChannelAllowed(ap.channel) && Rssi(ap).has_value();
}

bool Driver::PhyCompatible(const AccessPoint& ap) const {
  switch (s_.wireless_mode) {
    case ZX_PHY_MODE_B: return ap.phy == Phy::kB || ap.phy == Phy::kG;
    case ZX_PHY_MODE_A: return ap.phy == Phy::kA;
    case ZX_PHY_MODE_ABG: return true;
    default: return ap.phy != Phy::kA;
  }
}

const AccessPoint* Driver::CurrentAp() const { return s_.bss_ap.empty() ? nullptr : radio_.Find(s_.bss_ap); }

int Driver::CurrentRssi() const {
  const AccessPoint* ap = CurrentAp();
  if (!ap) return -50;  // an own ad hoc cell: the peers are close
  return Rssi(*ap).value_or(radio_.knobs.sensitivity_dbm);
}

std::uint32_t Driver::TxRate() const {
  if (s_.link != LinkState::kConnected) return 0;
  const AccessPoint* ap = CurrentAp();
  std::vector<std::uint8_t> rates = ap ? RatesOf(*ap) : std::vector<std::uint8_t>{2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};
  bool any_desired = std::any_of(s_.desired_rates.begin(), s_.desired_rates.end(), [](std::uint8_t r) { return r; });
  std::vector<std::uint8_t> usable;
  for (std::uint8_t r : rates) {
    if (s_.wireless_mode == ZX_PHY_MODE_B && !IsCck(r)) continue;
    if (any_desired && std::find(s_.desired_rates.begin(), s_.desired_rates.end(), r) == s_.desired_rates.end()) continue;
    usable.push_back(r);
  }
  if (usable.empty()) return 2;
  if (usable.size() == 1) return usable.front();
  int rssi = CurrentRssi();
  bool ofdm = std::any_of(usable.begin(), usable.end(), [](std::uint8_t r) { return !IsCck(r); });
  std::uint8_t cap = rssi >= -65 ? 108 : rssi >= -72 ? (ofdm ? 72 : 22) : rssi >= -80 ? (ofdm ? 48 : 11) : rssi >= -87 ? (ofdm ? 24 : 4) : (ofdm ? 12 : 2);
  std::uint8_t best = 0;
  for (std::uint8_t r : usable)
    if (r <= cap) best = std::max(best, r);
  return best ? best : *std::min_element(usable.begin(), usable.end());
}

// ---------------------------------------------------------------------------------------------------
// Association

void Driver::NewTarget() {
  s_.link = LinkState::kJoining;
  s_.link_since = now_;
  s_.port_authorised = false;
  s_.bss_ap.clear();
  s_.bss_ssid.clear();
  s_.bss_bssid = {};
  s_.bss_channel = 0;
}

void Driver::DropLink(std::uint32_t extra_info) {
  if (s_.link == LinkState::kIdle && s_.target == DriverState::Target::kNone) {
    s_.extra_info = extra_info;
    return;
  }
  s_.link = s_.target == DriverState::Target::kNone ? LinkState::kIdle : LinkState::kDown;
  s_.link_since = now_;
  s_.extra_info = extra_info;
  s_.port_authorised = false;
  s_.bss_ap.clear();
  s_.bss_ssid.clear();
  s_.bss_bssid = {};
  s_.bss_channel = 0;
}

void Driver::Disassociate() {
  s_.target = DriverState::Target::kNone;
  DropLink(ZX_EXTRA_LINK_DOWN);
  s_.link = LinkState::kIdle;
}

// 0 when the adapter, as configured now, can join the access point; else the extra status code of the
// failure. Sets *awaiting_port when the link then waits for 802.1X.
std::uint32_t Driver::CheckCandidate(const AccessPoint& ap, bool* awaiting_port) const {
  *awaiting_port = false;
  const DriverKnobs& k = radio_.knobs;
  // 1. Radio capability and rates.
  if (!PhyCompatible(ap)) return ZX_EXTRA_ASSOC_FAIL;
  bool any_desired = std::any_of(s_.desired_rates.begin(), s_.desired_rates.end(), [](std::uint8_t r) { return r; });
  if (k.enforce_rates && any_desired) {
    std::vector<std::uint8_t> rates = RatesOf(ap);
    bool common = std::any_of(rates.begin(), rates.end(), [&](std::uint8_t r) {
      return std::find(s_.desired_rates.begin(), s_.desired_rates.end(), r) != s_.desired_rates.end();
    });
    if (!common) return ZX_EXTRA_ASSOC_FAIL;
  }

  // 2. Privacy and cipher.
  const std::uint32_t mode = s_.authentication_mode;
  const std::uint32_t enc = s_.encryption_status;
  const bool wpa_mode = mode >= Ndis802_11AuthModeWPA;
  auto cipher_ok = [&] {
    std::uint8_t cipher = CipherOfStatus(enc);
    return cipher != kCipherNone &&
           std::find(ap.wpa_pairwise.begin(), ap.wpa_pairwise.end(), cipher) != ap.wpa_pairwise.end();
  };
  bool matches = false;
  switch (ap.security) {
    case Security::kOpen: matches = !wpa_mode && enc == Ndis802_11EncryptionDisabled && !s_.leap_enabled; break;
    case Security::kWep: matches = !wpa_mode && enc == Ndis802_11WEPEnabled && !s_.leap_enabled; break;
    case Security::kWpaPsk: matches = mode == Ndis802_11AuthModeWPAPSK && cipher_ok(); break;
    case Security::kWpa: matches = mode == Ndis802_11AuthModeWPA && cipher_ok(); break;
    case Security::kWpaNone: matches = mode == Ndis802_11AuthModeWPANone && cipher_ok(); break;
    case Security::kLeap: matches = !wpa_mode && s_.leap_enabled; break;
    case Security::k8021xWep: matches = !wpa_mode && enc == Ndis802_11WEPEnabled; break;
    case Security::k8021xOpen: matches = !wpa_mode && enc == Ndis802_11EncryptionDisabled; break;
  }
  if (!matches) return ZX_EXTRA_ASSOC_FAIL;

  // 3. 802.11 authentication (open system or shared key) for the networks without WPA.
  if (!wpa_mode) {
    const bool ap_wep = ap.security == Security::kWep || ap.security == Security::k8021xWep;
    const bool ap_shared = ap_wep && ap.wep_auth != WepAuth::kOpen;
    const bool ap_open = !ap_wep || ap.wep_auth != WepAuth::kShared;
    bool shared = mode == Ndis802_11AuthModeShared || (mode == Ndis802_11AuthModeAutoSwitch && ap_shared);
    if (shared && !ap_shared) return ZX_EXTRA_SHARED_AUTH_FAIL;
    if (!shared && !ap_open) return ZX_EXTRA_OPEN_AUTH_FAIL;
    if (ap.security == Security::kWep) {
      // The station's transmit key must be the access point's key at that index, and (strict check)
      // the station must hold the key the access point transmits with.
      bool tx_equal = s_.tx_key >= 0 && !s_.wep_keys[s_.tx_key].bytes.empty() &&
                      s_.wep_keys[s_.tx_key].bytes == ap.wep_keys[s_.tx_key];
      int ap_tx = ap.wep_tx_key - 1;
      bool rx_equal = k.wep_check_tx_only ||
                      (ap_tx >= 0 && ap_tx < 4 && !ap.wep_keys[ap_tx].empty() && s_.wep_keys[ap_tx].bytes == ap.wep_keys[ap_tx]);
      if (shared && !tx_equal) return ZX_EXTRA_SHARED_AUTH_FAIL;
      if (!(tx_equal && rx_equal) && !(!shared && k.wep_open_wrong_key_associates))
        return shared ? ZX_EXTRA_SHARED_AUTH_FAIL : ZX_EXTRA_OPEN_AUTH_FAIL;
    }
  }

  // 4. Keys and 802.1X.
  switch (ap.security) {
    case Security::kWpaPsk: {
      const std::string& key = s_.pmk.empty() ? s_.group_key : s_.pmk;
      if (ap.pmk.empty() || key != ap.pmk) return ZX_EXTRA_4WAY_TIMEOUT;
      break;
    }
    case Security::kWpaNone: {
      const std::string& key = s_.group_key.empty() ? s_.pmk : s_.group_key;
      if (ap.pmk.empty() || key != ap.pmk) return ZX_EXTRA_LINK_DOWN;
      break;
    }
    case Security::kLeap: {
      bool known = std::any_of(ap.leap_users.begin(), ap.leap_users.end(), [&](const LeapUser& u) {
        return u.name == s_.leap_user && u.password == s_.leap_password;
      });
      if (!known) return ZX_EXTRA_OPEN_AUTH_FAIL;
      break;
    }
    case Security::kWpa:
    case Security::k8021xWep:
    case Security::k8021xOpen: *awaiting_port = !k.connect_before_8021x; break;
    default: break;
  }
  return 0;
}

void Driver::JoinOrCreateIbss(std::uint32_t at) {
  int channel = FrequencyChannel(s_.ds_config);
  if (channel == 0 || !ChannelAllowed(channel)) {
    // The first channel the mode allows, 2.4 GHz before 5 GHz (802.11a only: channel 36).
    channel = 0;
    for (int c = 1; c <= 161 && channel == 0; ++c)
      if (ChannelAllowed(c)) channel = c;
  }
  const Mac& mac = s_.identity.mac;
  s_.bss_ap.clear();
  s_.bss_bssid = {0x02, static_cast<std::uint8_t>(mac[1] ^ 0x5A), mac[2], mac[3], mac[4], mac[5]};
  s_.bss_ssid = s_.target_ssid;
  s_.bss_channel = channel;
  s_.link_since = at;
  if (radio_.knobs.ibss_connected_on_create && channel != 0) {
    s_.link = LinkState::kConnected;
    s_.extra_info = ZX_EXTRA_LINK_UP;
  } else {
    s_.link = LinkState::kDown;
    s_.extra_info = ZX_EXTRA_LINK_DOWN;
  }
}

void Driver::ResolveAttempt(std::uint32_t at) {
  if (!RadioActive()) {
    s_.link = LinkState::kDown;
    s_.link_since = at;
    s_.extra_info = s_.hw_radio_on ? ZX_EXTRA_SW_RADIO_OFF : ZX_EXTRA_HW_RADIO_OFF;
    return;
  }
  const bool adhoc = s_.infrastructure_mode == Ndis802_11IBSS;
  const AccessPoint* best = nullptr;
  const AccessPoint* strongest = nullptr;
  int best_rssi = -1000, strongest_rssi = -1000;
  std::uint32_t strongest_code = ZX_EXTRA_LINK_DOWN;
  bool best_awaits = false;
  for (const AccessPoint& ap : radio_.access_points) {
    if (ap.adhoc != adhoc || !Visible(ap)) continue;
    if (s_.target == DriverState::Target::kSsid) {
      if (s_.target_ssid.empty() ? !(radio_.knobs.empty_ssid_any && !adhoc) : ap.ssid != s_.target_ssid) continue;
    } else if (s_.target == DriverState::Target::kBssid) {
      if (ap.bssid != s_.target_bssid || (ap.hidden && !radio_.knobs.join_hidden_by_bssid)) continue;
    } else {
      continue;
    }
    int rssi = *Rssi(ap);
    bool awaits = false;
    std::uint32_t code = CheckCandidate(ap, &awaits);
    if (rssi > strongest_rssi) {
      strongest = &ap;
      strongest_rssi = rssi;
      strongest_code = code;
    }
    if (code == 0 && rssi > best_rssi) {
      best = &ap;
      best_rssi = rssi;
      best_awaits = awaits;
    }
  }
  if (best) {
    JoinBss(*best, best_awaits, at);
    return;
  }
  if (adhoc && !strongest && s_.target == DriverState::Target::kSsid && !s_.target_ssid.empty()) {
    JoinOrCreateIbss(at);
    return;
  }
  s_.link = LinkState::kDown;
  s_.link_since = at;
  s_.extra_info = strongest ? strongest_code
                  : s_.target == DriverState::Target::kBssid ? ZX_EXTRA_ASSOC_FAIL
                                                             : ZX_EXTRA_LINK_DOWN;
}

void Driver::JoinBss(const AccessPoint& ap, bool awaits_port, std::uint32_t at) {
  s_.bss_ap = ap.id;
  s_.bss_bssid = ap.bssid;
  s_.bss_ssid = ap.ssid;
  s_.bss_channel = ap.channel;
  s_.link_since = at;
  s_.port_authorised = false;
  s_.link = awaits_port ? LinkState::kAwaitingPort : LinkState::kConnected;
  s_.extra_info = ap.security == Security::kLeap ? ZX_EXTRA_EAP_SUCCEED
                  : awaits_port                  ? ZX_EXTRA_LINK_DOWN
                                                 : ZX_EXTRA_LINK_UP;
}

void Driver::Advance() {
  // The traffic of a link that was up is counted before the link can change, and that of a link that
  // came up in between from the moment it came up.
  const bool was_connected = Connected();
  if (was_connected) AccrueTraffic(s_.traffic_at);
  AdvanceLink();
  if (!was_connected) AccrueTraffic(s_.link_since);
  if (Connected()) {
    RoamToStronger();
    s_.traffic_at = now_;  // a link that is down counts nothing, and leaves the state as it is
  }
}

// Connected by SSID with roaming on: an access point of the same SSID and security that the adapter can
// join without a new 802.1X authentication, heard stronger than the present one by more than the
// hysteresis, takes the link over.
void Driver::RoamToStronger() {
  const DriverKnobs& k = radio_.knobs;
  if (!k.roam || s_.target != DriverState::Target::kSsid) return;
  const AccessPoint* current = CurrentAp();
  if (!current) return;
  const AccessPoint* best = nullptr;
  int best_rssi = CurrentRssi() + k.roam_hysteresis_db;
  for (const AccessPoint& ap : radio_.access_points) {
    if (&ap == current || ap.adhoc || ap.ssid != current->ssid || ap.security != current->security || !Visible(ap))
      continue;
    bool awaits = false;
    if (CheckCandidate(ap, &awaits) != 0 || awaits) continue;
    if (const int rssi = *Rssi(ap); rssi > best_rssi) {
      best = &ap;
      best_rssi = rssi;
    }
  }
  if (best) JoinBss(*best, false, now_);
}

bool Driver::Roam(const AccessPoint& ap) {
  Advance();
  if (!Connected() || ap.adhoc || ap.ssid != s_.bss_ssid || !Visible(ap)) return false;
  bool awaits = false;
  if (CheckCandidate(ap, &awaits) != 0) return false;
  JoinBss(ap, awaits, now_);
  return true;
}

// What a connected link carries: the scenario's traffic rates in 500-byte frames. Every counter is a
// function of the machine clock (what it holds at a time, floored), so what a span adds does not
// depend on how often the driver is asked; the counters wrap as the driver's own do.
void Driver::AccrueTraffic(std::uint32_t from) {
  if (!Connected()) return;
  const std::uint32_t begin = Elapsed(s_.link_since, now_) < Elapsed(from, now_) ? s_.link_since : from;
  const std::uint64_t start = begin, end = now_;
  if (end <= start) return;
  const DriverKnobs& k = radio_.knobs;
  const std::uint64_t tx = std::min(k.traffic_tx, kMaxTrafficRate), rx = std::min(k.traffic_rx, kMaxTrafficRate);
  // Events at `per_second` / `divisor` a second from `start` to `end`.
  auto grown = [&](std::uint64_t per_second, std::uint64_t divisor) {
    return per_second * end / (1000 * divisor) - per_second * start / (1000 * divisor);
  };
  constexpr std::uint64_t kFrame = 500;
  const std::uint64_t quality = std::min<std::uint64_t>(100, RawLinkQuality() * 100 / 75);  // 75 shows as 100 %
  const std::uint64_t noise = static_cast<std::uint64_t>(std::max(0, radio_.NoiseDbm() + 100));
  const std::uint64_t tx_frames = grown(tx, kFrame), rx_frames = grown(rx, kFrame);
  Presets& p = s_.presets;
  p.tx_count += static_cast<std::uint32_t>(grown(tx, 1));
  p.rx_count += static_cast<std::uint32_t>(grown(rx, 1));
  p.rcv_ok += static_cast<std::uint32_t>(rx_frames);
  std::array<std::uint64_t, 12>& st = p.statistics;  // NDIS_802_11_STATISTICS order
  st[0] += tx_frames;                                // TransmittedFragmentCount
  st[2] += grown(tx, kFrame * 100);                  // FailedCount: one frame in a hundred
  st[3] += grown(tx * (100 - quality), kFrame * 200);  // RetryCount: more with a weaker link
  if (s_.rts_threshold < kFrame) {
    st[5] += tx_frames;                   // RTSSuccessCount: each frame goes behind an RTS
    st[6] += grown(tx, kFrame * 200);     // RTSFailureCount
  }
  st[7] += grown(tx, kFrame * 50);        // ACKFailureCount
  st[8] += grown(rx, kFrame * 500);       // FrameDuplicateCount
  st[9] += rx_frames;                     // ReceivedFragmentCount
  st[11] += grown(rx * noise, kFrame * 1000);  // FCSErrorCount: more with more noise
}

std::uint32_t Driver::RawLinkQuality() const {
  const AccessPoint* ap = CurrentAp();
  if (ap && ap->link_quality) return *ap->link_quality;
  return static_cast<std::uint32_t>(std::clamp((CurrentRssi() + 95) * 75 / 45, 0, 100));
}

void Driver::AdvanceLink() {
  const DriverKnobs& k = radio_.knobs;
  if (s_.scan_pending && Elapsed(s_.scan_started, now_) >= k.scan_ms) {
    s_.scan_pending = false;
    s_.scan_time = s_.scan_started + k.scan_ms;
    auto list = std::make_shared<DriverState::ScanList>();
    for (const AccessPoint& ap : radio_.access_points)
      if (Visible(ap)) list->push_back({ap.id, *Rssi(ap)});
    s_.scan_list = std::move(list);
    ++s_.scan_revision;
  }
  for (int step = 0; step < 8; ++step) {
    const std::uint32_t elapsed = Elapsed(s_.link_since, now_);
    if (s_.link == LinkState::kJoining) {
      // A pre-shared key network fails only when its 4-way handshake times out.
      std::uint32_t duration = k.assoc_ms;
      if (s_.authentication_mode == Ndis802_11AuthModeWPAPSK) duration += k.handshake_ms;
      if (elapsed < duration) return;
      ResolveAttempt(s_.link_since + duration);
    } else if (s_.link == LinkState::kDown) {
      if (s_.target == DriverState::Target::kNone || !RadioActive() || k.reconnect_ms == 0 ||
          elapsed < k.reconnect_ms)
        return;
      std::uint32_t attempts = elapsed / k.reconnect_ms;
      s_.link_since += attempts * k.reconnect_ms;
      s_.link = LinkState::kJoining;
    } else if (s_.link == LinkState::kAwaitingPort || s_.link == LinkState::kConnected) {
      const AccessPoint* ap = CurrentAp();
      if (!s_.bss_ap.empty() && (!ap || !Visible(*ap))) {
        DropLink(ZX_EXTRA_LINK_DOWN);
        continue;
      }
      if (s_.link == LinkState::kAwaitingPort && elapsed >= k.eapol_timeout_ms) {
        std::uint32_t code = ap && ap->security == Security::kWpa ? ZX_EXTRA_4WAY_TIMEOUT : ZX_EXTRA_LINK_DOWN;
        std::uint32_t at = s_.link_since + k.eapol_timeout_ms;
        DropLink(code);
        s_.link_since = at;
        continue;
      }
      return;
    } else {
      return;
    }
  }
}

bool Driver::AuthorisePort(const Mac& bssid, bool success) {
  Advance();
  if (s_.link != LinkState::kAwaitingPort || s_.bss_bssid != bssid) return false;
  if (success) {
    s_.link = LinkState::kConnected;
    s_.link_since = now_;
    s_.port_authorised = true;
    s_.extra_info = ZX_EXTRA_EAP_SUCCEED;
  } else {
    const AccessPoint* ap = CurrentAp();
    DropLink(ap && ap->security == Security::kWpa ? ZX_EXTRA_4WAY_TIMEOUT : ZX_EXTRA_LINK_DOWN);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Requests

Outcome Driver::Request(std::uint32_t oid, std::span<std::uint8_t> data) {
  const bool set = (oid & NDIS_OID_SET_BIT) != 0;
  const std::uint32_t base = oid & ~NDIS_OID_SET_BIT;
  Advance();
  OidCounts& counts = s_.counts[base];
  (set ? counts.sets : counts.queries)++;

  for (auto it = s_.faults.begin(); it != s_.faults.end(); ++it) {
    if (it->oid != base) continue;
    if ((it->kind == FaultRule::kQuery && set) || (it->kind == FaultRule::kSet && !set)) continue;
    Outcome out{it->error, 0, true};
    if (it->remaining > 0 && --it->remaining == 0) s_.faults.erase(it);
    (set ? counts.refused_sets : counts.refused_queries)++;
    return out;
  }

  Outcome out;
  if (set) {
    out = Set(base, data);
  } else {
    // The answer is built in a copy, so that a refused query leaves the caller's bytes as they were;
    // the scan list, as large as the world, goes straight into the buffer once it is known to fit.
    if (base == OID_802_11_BSSID_LIST) {
      out = Query(base, data);
    } else {
      std::vector<std::uint8_t> work(data.begin(), data.end());
      out = Query(base, work);
      if (out.error == ERROR_SUCCESS) std::copy(work.begin(), work.begin() + out.bytes, data.begin());
    }
  }
  if (out.error != ERROR_SUCCESS) {
    if (set || out.error != ERROR_INSUFFICIENT_BUFFER) out.bytes = 0;
    (set ? counts.refused_sets : counts.refused_queries)++;
  }
  return out;
}

Outcome Driver::Query(std::uint32_t oid, std::span<std::uint8_t> data) {
  auto need = [&](size_t size) { return data.size() >= size; };
  auto word = [&](std::uint32_t v) {
    if (!need(4)) return TooSmall(4);
    Put32(data, 0, v);
    return Done(4);
  };
  const bool associated = s_.link == LinkState::kConnected || s_.link == LinkState::kAwaitingPort;
  switch (oid) {
    case OID_GEN_DRIVER_VERSION: {
      if (!need(2)) return TooSmall(2);
      data[0] = static_cast<std::uint8_t>(s_.identity.ndis_version);
      data[1] = static_cast<std::uint8_t>(s_.identity.ndis_version >> 8);
      return Done(2);
    }
    case OID_GEN_MEDIA_CONNECT_STATUS: return word(Connected() ? NdisMediaStateConnected : NdisMediaStateDisconnected);
    case OID_GEN_RCV_OK: return word(s_.presets.rcv_ok);
    case OID_GEN_RCV_NO_BUFFER: return word(s_.presets.rcv_no_buffer);
    case OID_802_3_CURRENT_ADDRESS: {
      if (!need(6)) return TooSmall(6);
      std::copy(s_.identity.mac.begin(), s_.identity.mac.end(), data.begin());
      return Done(6);
    }
    case OID_802_11_BSSID: {
      if (!need(6)) return TooSmall(6);
      if (!associated && !radio_.knobs.bssid_query_disconnected_zero) return Fail(ERROR_NOT_READY);
      Mac bssid = associated ? s_.bss_bssid : Mac{};
      std::copy(bssid.begin(), bssid.end(), data.begin());
      return Done(6);
    }
    case OID_802_11_SSID: {
      if (!need(sizeof(NDIS_802_11_SSID))) return TooSmall(sizeof(NDIS_802_11_SSID));
      std::string ssid;
      if (associated) {
        ssid = s_.bss_ssid;
      } else if (radio_.knobs.ssid_query_disconnected == "fail") {
        return Fail(ERROR_NOT_READY);
      } else if (radio_.knobs.ssid_query_disconnected == "desired") {
        ssid = s_.target_ssid;
      }
      NDIS_802_11_SSID answer{};  // the bytes after SsidLength are zero
      answer.SsidLength = static_cast<ULONG>(std::min<size_t>(ssid.size(), NDIS_802_11_LENGTH_SSID));
      std::memcpy(answer.Ssid, ssid.data(), answer.SsidLength);
      std::memcpy(data.data(), &answer, sizeof answer);
      return Done(sizeof answer);
    }
    case OID_802_11_NETWORK_TYPES_SUPPORTED: {
      std::vector<std::uint32_t> types = {Ndis802_11DS, Ndis802_11OFDM24};
      if (s_.identity.abg) types.push_back(Ndis802_11OFDM5);
      size_t size = 4 + 4 * types.size();
      if (!need(size)) return TooSmall(size);
      Put32(data, 0, static_cast<std::uint32_t>(types.size()));
      for (size_t i = 0; i < types.size(); ++i) Put32(data, 4 + 4 * i, types[i]);
      return Done(size);
    }
    case OID_802_11_RSSI:
      if (!associated) return need(4) ? Fail(ERROR_NOT_READY) : TooSmall(4);
      return word(static_cast<std::uint32_t>(CurrentRssi()));
    case OID_802_11_CONFIGURATION: {
      if (!need(sizeof(NDIS_802_11_CONFIGURATION))) return TooSmall(sizeof(NDIS_802_11_CONFIGURATION));
      NDIS_802_11_CONFIGURATION config{};
      config.Length = sizeof config;
      const AccessPoint* ap = CurrentAp();
      config.BeaconPeriod = ap ? ap->beacon_period : 100;
      config.DSConfig = associated ? ChannelFrequency(s_.bss_channel) : s_.ds_config;
      config.FHConfig.Length = sizeof(NDIS_802_11_CONFIGURATION_FH);
      std::memcpy(data.data(), &config, sizeof config);
      return Done(sizeof config);
    }
    case OID_802_11_BSSID_LIST: {
      // Built in memory kept from the last list: a fresh megabyte at 5000 access points would be
      // faulted in page by page at every query, and cost more than building the list.
      static thread_local std::vector<std::uint8_t> list;
      BuildBssidList(list);
      if (!need(list.size())) return TooSmall(list.size());
      std::copy(list.begin(), list.end(), data.begin());
      return Done(list.size());
    }
    case OID_802_11_STATISTICS: {
      if (!need(sizeof(NDIS_802_11_STATISTICS))) return TooSmall(sizeof(NDIS_802_11_STATISTICS));
      // Length, its alignment, then the twelve 8-byte counters in layout order.
      std::fill(data.begin(), data.begin() + sizeof(NDIS_802_11_STATISTICS), 0);
      Put32(data, 0, sizeof(NDIS_802_11_STATISTICS));
      for (size_t i = 0; i < s_.presets.statistics.size(); ++i)
        std::memcpy(data.data() + offsetof(NDIS_802_11_STATISTICS, TransmittedFragmentCount) + 8 * i,
                    &s_.presets.statistics[i], 8);
      return Done(sizeof(NDIS_802_11_STATISTICS));
    }
    case OID_PRIV_COUNTERS: {
      if (!need(sizeof(LinkCounters))) return TooSmall(sizeof(LinkCounters));
      LinkCounters c{};
      c.TxRate = TxRate();
      if (Connected()) c.LinkQuality = RawLinkQuality();
      c.TxCount = s_.presets.tx_count;
      c.RxCount = s_.presets.rx_count;
      std::memcpy(data.data(), &c, sizeof c);
      return Done(sizeof c);
    }
    case OID_PRIV_REGISTER_ACCESS: return RegisterAccess(false, data);
    case OID_PRIV_COUNTRY_REGION: return word(s_.country_region & 0xFF);
    case OID_PRIV_RADIO: return word(s_.radio_on ? 1 : 0);
    case OID_PRIV_R17_TUNING: {
      if (!need(4)) return TooSmall(4);
      std::copy(s_.r17.begin(), s_.r17.end(), data.begin());
      return Done(4);
    }
    case OID_PRIV_WIRELESS_MODE: return word(s_.wireless_mode);
    case OID_PRIV_PHY_SETTINGS: {
      if (!need(sizeof(PhySettingsBlock))) return TooSmall(sizeof(PhySettingsBlock));
      PhySettingsBlock phy{s_.phy[0], s_.phy[1], s_.phy[2], s_.phy[3], s_.phy[4],
                           RadioActive() ? 1u : 0u, 1u, s_.identity.internal_code};
      std::memcpy(data.data(), &phy, sizeof phy);
      return Done(sizeof phy);
    }
    case OID_PRIV_EEPROM_VERSION:
      return word(static_cast<std::uint32_t>(s_.identity.eeprom_major) |
                  static_cast<std::uint32_t>(s_.identity.eeprom_minor) << 8);
    case OID_PRIV_NOISE:
      return word(s_.presets.noise_raw.value_or(static_cast<std::uint32_t>(std::max(0, radio_.NoiseDbm() + 143))));
    case OID_PRIV_RX_RATE: {
      if (s_.presets.rx_rate_index) return word(*s_.presets.rx_rate_index);
      static constexpr std::uint8_t kIndex[] = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};
      std::uint32_t rate = TxRate();
      std::uint32_t index = 0;
      for (std::uint32_t i = 0; i < 12; ++i)
        if (kIndex[i] == rate) index = i;
      return word(index);
    }
    case OID_PRIV_EXTRA_INFO: {
      if (s_.presets.extra_info) return word(*s_.presets.extra_info);
      if (!s_.hw_radio_on) return word(ZX_EXTRA_HW_RADIO_OFF);
      if (!s_.radio_on) return word(ZX_EXTRA_SW_RADIO_OFF);
      return word(s_.extra_info);
    }
    default: return Fail(ERROR_NOT_SUPPORTED);  // unknown, or a set-only OID
  }
}

Outcome Driver::Set(std::uint32_t oid, std::span<const std::uint8_t> data) {
  auto word = [&](std::uint32_t* value) {
    if (data.size() < 4) return false;
    *value = Get32(data, 0);
    return true;
  };
  std::uint32_t v = 0;
  switch (oid) {
    case OID_802_11_INFRASTRUCTURE_MODE:
      if (!word(&v)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      if (v > Ndis802_11Infrastructure) return Fail(ERROR_INVALID_PARAMETER);
      s_.infrastructure_mode = v;
      if (radio_.knobs.infra_set_clears) {
        for (WepKey& key : s_.wep_keys) key.bytes.clear();
        s_.tx_key = -1;
        s_.pmk.clear();
        s_.group_key.clear();
        Disassociate();
      }
      return Done(4);
    case OID_802_11_DISASSOCIATE:
      Disassociate();
      return Done(0);
    case OID_802_11_AUTHENTICATION_MODE:
      if (!word(&v)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      if (v > Ndis802_11AuthModeWPANone || (v >= Ndis802_11AuthModeWPA && !s_.identity.tkip))
        return Fail(ERROR_INVALID_PARAMETER);
      s_.authentication_mode = v;
      return Done(4);
    case OID_802_11_BSSID_LIST_SCAN:
      if (!s_.scan_pending) {
        s_.scan_pending = true;
        s_.scan_started = now_;
      }
      return Done(0);
    case OID_802_11_ENCRYPTION_STATUS:
      if (!word(&v)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      if ((v != Ndis802_11WEPEnabled && v != Ndis802_11WEPDisabled && v != Ndis802_11Encryption2Enabled &&
           v != Ndis802_11Encryption3Enabled) ||
          (v == Ndis802_11Encryption2Enabled && !s_.identity.tkip) ||
          (v == Ndis802_11Encryption3Enabled && !s_.identity.aes))
        return Fail(ERROR_INVALID_PARAMETER);
      s_.encryption_status = v;
      return Done(4);
    case OID_802_11_ADD_KEY: return SetKey(data);
    case OID_802_11_REMOVE_KEY: return SetRemoveKey(data);
    case OID_802_11_FRAGMENTATION_THRESHOLD:
      if (!word(&v)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      if (v < radio_.knobs.frag_min || v > 2346) return Fail(ERROR_INVALID_PARAMETER);
      s_.frag_threshold = v;
      return Done(4);
    case OID_802_11_RTS_THRESHOLD:
      if (!word(&v)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      if (v > 2347) return Fail(ERROR_INVALID_PARAMETER);
      s_.rts_threshold = v;
      return Done(4);
    case OID_802_11_DESIRED_RATES: {
      if (data.size() < 8) return Fail(ERROR_INSUFFICIENT_BUFFER);
      bool any = false;
      for (size_t i = 0; i < 8; ++i) {
        if (data[i] != 0 && !IsValidRate(data[i])) return Fail(ERROR_INVALID_PARAMETER);
        any = any || data[i] != 0;
      }
      if (!any) return Fail(ERROR_INVALID_PARAMETER);
      std::copy(data.begin(), data.begin() + 8, s_.desired_rates.begin());
      return Done(8);
    }
    case OID_802_11_CONFIGURATION: {
      if (data.size() < sizeof(NDIS_802_11_CONFIGURATION)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      NDIS_802_11_CONFIGURATION config;
      std::memcpy(&config, data.data(), sizeof config);
      if (config.Length != sizeof config) return Fail(ERROR_INVALID_PARAMETER);
      if (config.DSConfig == 0) {
        if (!radio_.knobs.config_zero_accept) return Fail(ERROR_INVALID_PARAMETER);
      } else {
        // Checked against the region and the hardware, not the wireless mode: the engine sets the
        // configuration before the mode of the same record, and the cell is made under the mode then set.
        int channel = FrequencyChannel(config.DSConfig);
        if (channel == 0 || !ChannelCarried(channel)) return Fail(ERROR_INVALID_PARAMETER);
      }
      s_.ds_config = config.DSConfig;
      return Done(sizeof config);
    }
    case OID_802_11_POWER_MODE:
      if (!word(&v)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      if (v > Ndis802_11PowerModeFast_PSP) return Fail(ERROR_INVALID_PARAMETER);
      s_.power_mode = v;
      return Done(4);
    case OID_802_11_SSID: {
      if (data.size() < sizeof(NDIS_802_11_SSID)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      std::uint32_t length = Get32(data, 0);
      if (length > NDIS_802_11_LENGTH_SSID) return Fail(ERROR_INVALID_PARAMETER);
      s_.target = DriverState::Target::kSsid;
      s_.target_ssid.assign(reinterpret_cast<const char*>(data.data()) + 4, length);
      NewTarget();
      return Done(sizeof(NDIS_802_11_SSID));
    }
    case OID_802_11_BSSID: {
      if (data.size() < 6) return Fail(ERROR_INSUFFICIENT_BUFFER);
      Mac bssid;
      std::copy(data.begin(), data.begin() + 6, bssid.begin());
      if (Broadcast(bssid)) return Fail(ERROR_INVALID_PARAMETER);
      s_.target = DriverState::Target::kBssid;
      s_.target_bssid = bssid;
      NewTarget();
      return Done(6);
    }
    case OID_PRIV_PREAMBLE:
      if (!word(&v)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      if (v > 2) return Fail(ERROR_INVALID_PARAMETER);
      s_.preamble = v;
      return Done(4);
    case OID_PRIV_RESET_COUNTERS:
      s_.presets.statistics.fill(0);
      s_.presets.rcv_ok = 0;
      s_.presets.rcv_no_buffer = 0;
      return Done(0);
    case OID_PRIV_AC_POWER_CAM:
      if (!word(&v)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      if (v > 1) return Fail(ERROR_INVALID_PARAMETER);
      if (radio_.knobs.ac_power_cam_old_driver_refuse && s_.identity.ndis_version < 0x0501)
        return Fail(ERROR_NOT_SUPPORTED);
      s_.ac_power_cam = v;
      return Done(4);
    case OID_PRIV_REGISTER_ACCESS: {
      std::vector<std::uint8_t> copy(data.begin(), data.end());
      return RegisterAccess(true, copy);
    }
    case OID_PRIV_RADIO: {
      if (!word(&v)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      if (v > 1) return Fail(ERROR_INVALID_PARAMETER);
      const bool was_off = !s_.radio_on;
      s_.radio_on = v == 1;
      if (!s_.radio_on)
        DropLink(ZX_EXTRA_SW_RADIO_OFF);
      else
        RadioSwitchedOn(was_off);
      return Done(4);
    }
    case OID_PRIV_R17_TUNING:
      if (data.size() < 4) return Fail(ERROR_INSUFFICIENT_BUFFER);
      std::copy(data.begin(), data.begin() + 4, s_.r17.begin());
      return Done(4);
    case OID_PRIV_WIRELESS_MODE:
      if (!word(&v)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      if (v > ZX_PHY_MODE_ABG || (v >= ZX_PHY_MODE_A && !s_.identity.abg)) return Fail(ERROR_INVALID_PARAMETER);
      s_.wireless_mode = v;
      if (const AccessPoint* ap = CurrentAp(); ap ? !PhyCompatible(*ap) || !ChannelAllowed(ap->channel)
                                                  : s_.bss_channel != 0 && !ChannelAllowed(s_.bss_channel))
        DropLink(ZX_EXTRA_ASSOC_FAIL);  // an access point or the own cell that the new mode cannot carry
      return Done(4);
    case OID_PRIV_PHY_SETTINGS: {
      if (data.size() < sizeof(PhySettingsBlock)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      static const std::uint32_t kMax[5] = {1, 1, 2, 1, 2};
      for (size_t i = 0; i < 5; ++i)
        if (Get32(data, 4 * i) > kMax[i]) return Fail(ERROR_INVALID_PARAMETER);
      for (size_t i = 0; i < 5; ++i) s_.phy[i] = Get32(data, 4 * i);
      return Done(sizeof(PhySettingsBlock));
    }
    case OID_PRIV_WPA_PSK_KEY: return SetWpaPskKey(data);
    case OID_PRIV_TX_POWER: {
      if (!word(&v)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      std::int32_t percent = static_cast<std::int32_t>(v);
      if (percent != -1 && (percent < 1 || percent > 100)) return Fail(ERROR_INVALID_PARAMETER);
      s_.tx_power = percent;
      return Done(4);
    }
    case OID_PRIV_LEAP: return SetLeap(data);
    default: return Fail(ERROR_NOT_SUPPORTED);  // unknown, or a query-only OID
  }
}

Outcome Driver::SetKey(std::span<const std::uint8_t> data) {
  const size_t material = offsetof(NDIS_802_11_KEY, KeyMaterial);
  if (data.size() < material) return Fail(ERROR_INSUFFICIENT_BUFFER);
  const std::uint32_t length = Get32(data, 0);
  const std::uint32_t index = Get32(data, 4);
  const std::uint32_t key_length = Get32(data, 8);
  if (key_length > 32 || length < material + key_length || length > data.size()) return Fail(ERROR_INVALID_PARAMETER);
  std::string key(reinterpret_cast<const char*>(data.data()) + material, key_length);
  const bool transmit = (index & NDIS_802_11_KEY_TRANSMIT) != 0;
  if (key_length == 32) {
    if (!transmit) return Fail(ERROR_INVALID_PARAMETER);
    s_.group_key = key;  // the WPA-None key (also taken as the pre-shared key)
    return Done(length);
  }
  const std::uint32_t slot = index & 0xFF;
  if (slot > 3 || (key_length != 5 && key_length != 13) || (index & NDIS_802_11_KEY_PAIRWISE))
    return Fail(ERROR_INVALID_PARAMETER);
  s_.wep_keys[slot].bytes = key;
  if (transmit) s_.tx_key = static_cast<int>(slot);
  return Done(length);
}

Outcome Driver::SetRemoveKey(std::span<const std::uint8_t> data) {
  if (data.size() < offsetof(NDIS_802_11_REMOVE_KEY, BSSID) + 6) return Fail(ERROR_INSUFFICIENT_BUFFER);
  const std::uint32_t index = Get32(data, 4);
  if ((index & NDIS_802_11_KEY_TRANSMIT) || (index & 0xFF) > 3) return Fail(ERROR_INVALID_PARAMETER);
  const std::uint32_t slot = index & 0xFF;
  s_.wep_keys[slot].bytes.clear();
  if (s_.tx_key == static_cast<int>(slot)) s_.tx_key = -1;
  return Done(std::min<size_t>(data.size(), sizeof(NDIS_802_11_REMOVE_KEY)));
}

Outcome Driver::SetWpaPskKey(std::span<const std::uint8_t> data) {
  const size_t material = offsetof(NDIS_802_11_KEY, KeyMaterial);
  if (data.size() < material + 32) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (Get32(data, 8) != 32) return Fail(ERROR_INVALID_PARAMETER);
  s_.pmk.assign(reinterpret_cast<const char*>(data.data()) + material, 32);
  return Done(std::min<size_t>(data.size(), ZX_WPA_PSK_KEY_BLOCK_SIZE));
}

Outcome Driver::SetLeap(std::span<const std::uint8_t> data) {
  if (data.size() < sizeof(LeapBlock)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  LeapBlock block;
  std::memcpy(&block, data.data(), sizeof block);
  if (block.LeapEnabled == 0) {
    // The lengths mean nothing while LEAP is off (an empty registry text reads as -1).
    s_.leap_enabled = false;
    s_.leap_user.clear();
    s_.leap_password.clear();
    return Done(sizeof block);
  }
  if (block.LeapUserNameLength > ZX_LEAP_TEXT_SIZE || block.LeapPasswordLength > ZX_LEAP_TEXT_SIZE)
    return Fail(ERROR_INVALID_PARAMETER);
  s_.leap_enabled = true;
  s_.leap_user.assign(block.LeapUserName, block.LeapUserNameLength);
  s_.leap_password.assign(block.LeapPassword, block.LeapPasswordLength);
  return Done(sizeof block);
}

Outcome Driver::RegisterAccess(bool set, std::span<std::uint8_t> data) {
  if (data.size() < sizeof(RegAccessRecord)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  RegAccessRecord r;
  std::memcpy(&r, data.data(), sizeof r);
  if (r.Kind > ZX_REG_KIND_RF || (r.Kind == ZX_REG_KIND_BBP && r.Address > 255)) return Fail(ERROR_INVALID_PARAMETER);
  if (set) {
    if (r.Kind == ZX_REG_KIND_MAC) {
      s_.mac_registers[r.Address] = r.Value;
    } else if (r.Kind == ZX_REG_KIND_BBP) {
      s_.bbp_registers[r.Address] = static_cast<std::uint8_t>(r.Value);
    } else {
      s_.rf_writes.push_back(r.Value);
      if (s_.rf_writes.size() > kLoggedRfWrites) s_.rf_writes.erase(s_.rf_writes.begin());
    }
    return Done(sizeof r);
  }
  if (r.Kind == ZX_REG_KIND_RF) return Fail(ERROR_NOT_SUPPORTED);  // the RF register is write-only
  if (r.Kind == ZX_REG_KIND_MAC) {
    auto it = s_.mac_registers.find(r.Address);
    r.Value = it == s_.mac_registers.end() ? 0 : it->second;
  } else {
    auto it = s_.bbp_registers.find(r.Address);
    r.Value = it == s_.bbp_registers.end() ? 0 : it->second;
  }
  std::memcpy(data.data(), &r, sizeof r);
  return Done(sizeof r);
}

void Driver::BuildBssidList(std::vector<std::uint8_t>& list) const {
  constexpr size_t kTypicalEntry = 192;
  list.assign(4, 0);
  list.reserve(4 + (s_.scan_list->size() + 1) * kTypicalEntry);
  std::uint32_t count = 0;
  auto add = [&](const AccessPoint& ap, int rssi) {
    AppendBssEntry(list, ap, rssi, s_.scan_time);
    ++count;
  };
  bool current_listed = false;
  size_t next = 0;
  for (const DriverState::ScanEntry& e : *s_.scan_list) {
    const AccessPoint* ap = radio_.FindFrom(e.ap, &next);
    if (!ap) continue;
    add(*ap, e.ap == s_.bss_ap && Connected() ? CurrentRssi() : e.rssi);
    current_listed = current_listed || e.ap == s_.bss_ap;
  }
  if (radio_.knobs.list_adds_current && !current_listed && Connected())
    if (const AccessPoint* ap = CurrentAp()) add(*ap, CurrentRssi());
  std::memcpy(list.data(), &count, 4);
}

const char* OidName(std::uint32_t oid) {
  switch (oid & ~NDIS_OID_SET_BIT) {
#define ZX_OID_NAME(name) \
  case name: return #name;
    ZX_OID_NAME(OID_GEN_DRIVER_VERSION)
    ZX_OID_NAME(OID_GEN_MEDIA_CONNECT_STATUS)
    ZX_OID_NAME(OID_GEN_RCV_OK)
    ZX_OID_NAME(OID_GEN_RCV_NO_BUFFER)
    ZX_OID_NAME(OID_802_3_CURRENT_ADDRESS)
    ZX_OID_NAME(OID_802_11_BSSID)
    ZX_OID_NAME(OID_802_11_SSID)
    ZX_OID_NAME(OID_802_11_INFRASTRUCTURE_MODE)
    ZX_OID_NAME(OID_802_11_DISASSOCIATE)
    ZX_OID_NAME(OID_802_11_AUTHENTICATION_MODE)
    ZX_OID_NAME(OID_802_11_BSSID_LIST_SCAN)
    ZX_OID_NAME(OID_802_11_ENCRYPTION_STATUS)
    ZX_OID_NAME(OID_802_11_ADD_KEY)
    ZX_OID_NAME(OID_802_11_REMOVE_KEY)
    ZX_OID_NAME(OID_802_11_NETWORK_TYPES_SUPPORTED)
    ZX_OID_NAME(OID_802_11_RSSI)
    ZX_OID_NAME(OID_802_11_FRAGMENTATION_THRESHOLD)
    ZX_OID_NAME(OID_802_11_RTS_THRESHOLD)
    ZX_OID_NAME(OID_802_11_DESIRED_RATES)
    ZX_OID_NAME(OID_802_11_CONFIGURATION)
    ZX_OID_NAME(OID_802_11_POWER_MODE)
    ZX_OID_NAME(OID_802_11_BSSID_LIST)
    ZX_OID_NAME(OID_802_11_STATISTICS)
    ZX_OID_NAME(OID_PRIV_PREAMBLE)
    ZX_OID_NAME(OID_PRIV_COUNTERS)
    ZX_OID_NAME(OID_PRIV_RESET_COUNTERS)
    ZX_OID_NAME(OID_PRIV_AC_POWER_CAM)
    ZX_OID_NAME(OID_PRIV_REGISTER_ACCESS)
    ZX_OID_NAME(OID_PRIV_COUNTRY_REGION)
    ZX_OID_NAME(OID_PRIV_RADIO)
    ZX_OID_NAME(OID_PRIV_R17_TUNING)
    ZX_OID_NAME(OID_PRIV_WIRELESS_MODE)
    ZX_OID_NAME(OID_PRIV_PHY_SETTINGS)
    ZX_OID_NAME(OID_PRIV_WPA_PSK_KEY)
    ZX_OID_NAME(OID_PRIV_TX_POWER)
    ZX_OID_NAME(OID_PRIV_EEPROM_VERSION)
    ZX_OID_NAME(OID_PRIV_NOISE)
    ZX_OID_NAME(OID_PRIV_RX_RATE)
    ZX_OID_NAME(OID_PRIV_LEAP)
    ZX_OID_NAME(OID_PRIV_EXTRA_INFO)
#undef ZX_OID_NAME
    default: return "";
  }
}

}  // namespace sim::adapter
