// The ZX3100 (PCI) and ZX3170 (USB) miniport driver model: the state one adapter's driver holds and the
// requests it answers.
//
// The model is pure: it works on a DriverState and a RadioEnvironment in memory at a given time of the
// machine clock. Time-based behaviour (a scan completing, an association, a handshake timing out, a link
// lost) is computed from the timestamps in the state whenever the driver is asked, so no thread or
// daemon is needed; the store (store.h) keeps the state in the machine root between requests.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/adapter/radio.h"

namespace sim::adapter {

// What a scenario fixes about an adapter.
struct Identity {
  std::string id;          // the scenario's adapter id
  bool usb = false;        // ZX3170 (USB) or ZX3100 (PCI)
  Mac mac{};
  std::string guid;        // NetCfgInstanceId, "{...}"
  std::string driver_key;  // the driver key below HKEY_LOCAL_MACHINE
  bool abg = false;        // 802.11a capable
  bool tkip = true, aes = true;
  std::uint16_t ndis_version = 0x0501;
  std::uint8_t eeprom_major = 2, eeprom_minor = 1;
  std::uint8_t eeprom_region = 0;
  std::uint32_t internal_code = 0;
  const char* Family() const { return usb ? "ZX3170" : "ZX3100"; }
};

// Answers the OIDs that only the engineering pages read: fixed unless a scenario or a world event
// presets them.
struct Presets {
  std::optional<std::uint32_t> noise_raw;
  std::optional<std::uint32_t> rx_rate_index;
  std::optional<std::uint32_t> extra_info;
  std::uint32_t tx_count = 0, rx_count = 0;
  std::uint32_t rcv_ok = 0, rcv_no_buffer = 0;
  std::array<std::uint64_t, 12> statistics{};  // NDIS_802_11_STATISTICS counters, in layout order
};

struct WepKey {
  std::string bytes;  // 5 or 13 bytes; empty: no key
};

struct FaultRule {
  std::uint32_t oid = 0;      // query form (set bit cleared)
  enum Kind : std::uint8_t { kAny, kQuery, kSet } kind = kAny;
  std::int32_t remaining = 1;  // -1: always
  std::uint32_t error = 31;    // ERROR_GEN_FAILURE
};

struct OidCounts {
  std::uint32_t queries = 0, sets = 0, refused_queries = 0, refused_sets = 0;
};

enum class LinkState : std::uint8_t {
  kIdle,          // no target, or stopped
  kJoining,       // an attempt is under way
  kAwaitingPort,  // associated; 802.1X must authorise the port
  kConnected,
  kDown,          // the last attempt failed or the link was lost; retried while a target exists
};
const char* LinkStateName(LinkState state);

struct DriverState {
  Identity identity;
  Presets presets;

  // Lifecycle: the device database's start counter and the machine's power generation this driver
  // started under; when either moves, the driver has been restarted.
  bool started = false;
  std::uint32_t start_count = 0;
  std::uint32_t power_generation = 0;
  std::uint32_t fail_open_remaining = 0;  // the next N opens fail (0xFFFFFFFF: all)
  std::uint32_t fail_open_error = 2;      // ERROR_FILE_NOT_FOUND

  // Settings the driver read from its driver key at start, kept for display.
  std::uint32_t selected_channel = 0;

  // Volatile configuration.
  std::uint32_t infrastructure_mode = 1;
  std::uint32_t authentication_mode = 0;
  std::uint32_t encryption_status = 1;
  std::array<WepKey, 4> wep_keys;
  int tx_key = -1;                   // index 0-3 of the transmit key, -1 none
  std::string pmk;                   // 32 bytes from OID_PRIV_WPA_PSK_KEY
  std::string group_key;             // 32 bytes from OID_802_11_ADD_KEY (WPA-None)
  bool leap_enabled = false;
  std::string leap_user, leap_password;
  std::uint32_t preamble = 0;
  std::uint32_t rts_threshold = 2347;
  std::uint32_t frag_threshold = 2346;
  std::int32_t tx_power = -1;
  std::uint32_t power_mode = 0;
  std::uint32_t ac_power_cam = 0;
  std::array<std::uint8_t, 8> desired_rates{};
  std::uint32_t ds_config = 0;       // ad hoc frequency in kHz, 0 none
  std::uint32_t wireless_mode = 0;
  std::array<std::uint32_t, 5> phy{0, 0, 0, 0, 1};
  std::uint32_t country_region = 0;
  bool radio_on = true;
  bool hw_radio_on = true;
  std::array<std::uint8_t, 4> r17{0x20, 0x40, 0x02, 0x3C};
  std::map<std::uint32_t, std::uint32_t> mac_registers;
  std::map<std::uint32_t, std::uint8_t> bbp_registers;
  std::vector<std::uint32_t> rf_writes;  // the last RF register writes, newest last

  // Target: what the driver tries to associate with.
  enum class Target : std::uint8_t { kNone, kSsid, kBssid } target = Target::kNone;
  std::string target_ssid;
  Mac target_bssid{};

  // Link.
  LinkState link = LinkState::kIdle;
  std::uint32_t link_since = 0;  // machine clock of the last link transition
  std::uint32_t extra_info = 1;
  std::string bss_ap;            // access point id of the current BSS, "" for an own ad hoc cell
  Mac bss_bssid{};
  std::string bss_ssid;
  int bss_channel = 0;
  bool port_authorised = false;

  // Scan.
  bool scan_pending = false;
  std::uint32_t scan_started = 0;
  struct ScanEntry {
    std::string ap;
    int rssi = 0;
  };
  using ScanList = std::vector<ScanEntry>;
  // The last scan's list, shared by the copies of a state and replaced whole: the store keeps it in a
  // record of its own, written only when `scan_revision` moved.
  std::shared_ptr<const ScanList> scan_list = std::make_shared<const ScanList>();
  std::uint64_t scan_revision = 0;  // raised with every new list
  std::uint32_t scan_time = 0;

  // What the machine's TCP/IP last heard of the link, and when it wants to hear again.
  bool tcpip_running = false;
  bool tcpip_connected = false;
  std::string tcpip_ap;
  std::uint64_t tcpip_due_ms = 0;

  std::uint32_t traffic_at = 0;  // machine clock up to which the link's traffic is counted

  std::vector<FaultRule> faults;
  std::map<std::uint32_t, OidCounts> counts;  // by OID in query form
};

// Text values of the driver key, as the driver reads them when it starts: name (lower case) -> the
// value's bytes without a trailing NUL.
using DriverParameters = std::map<std::string, std::string>;

// Outcome of one request. error 0: success, `bytes` written (query) or consumed (set); a query refused
// with ERROR_INSUFFICIENT_BUFFER: `bytes` the answer needs.
struct Outcome {
  std::uint32_t error = 0;
  std::uint32_t bytes = 0;
  bool injected = false;
};

class Driver {
 public:
  Driver(DriverState& state, const RadioEnvironment& radio, std::uint32_t now)
      : s_(state), radio_(radio), now_(now) {}

  // The driver starts: every volatile setting goes back to its default, the parameters of the driver key
  // are read, a scan runs and, with an SSID and `autoconnect` (and the knob), an association starts.
  void Start(const DriverParameters& params, bool autoconnect = true);
  // The driver stops: the link drops and the volatile state is lost.
  void Stop();

  // Brings time-based behaviour up to now.
  void Advance();

  // One request. `oid` as the caller sent it (NDIS_OID_SET_BIT marks a set); `data` is the request's
  // buffer (the output buffer's contents also on a query), written only on success.
  Outcome Request(std::uint32_t oid, std::span<std::uint8_t> data);

  // 802.1X: the supplicant reports the result of an authentication with the BSS `bssid`. Success
  // authorises the port of a link that waits for it; a failure drops it. False when the driver has no
  // link to that BSS waiting for its port.
  bool AuthorisePort(const Mac& bssid, bool success);

  // World events that concern one driver directly.
  void SetHardwareRadio(bool on);
  // Moves the link to access point `ap` of the same SSID at once, as a roam the world forces (also under
  // a BSSID lock). False when the adapter has no link or cannot join that access point.
  bool Roam(const AccessPoint& ap);

  // The signal of an access point now (drift included), or nothing when it is out of range.
  std::optional<int> Rssi(const AccessPoint& ap) const;
  // Whether the adapter can see an access point now (radio, region, band, range).
  bool Visible(const AccessPoint& ap) const;
  // The list that OID_802_11_BSSID_LIST answers, in NDIS_802_11_BSSID_LIST_EX layout.
  void BuildBssidList(std::vector<std::uint8_t>& list) const;  // into `list`, its memory kept
  bool Connected() const { return s_.link == LinkState::kConnected; }

 private:
  Outcome Query(std::uint32_t oid, std::span<std::uint8_t> data);
  Outcome Set(std::uint32_t oid, std::span<const std::uint8_t> data);
  Outcome SetKey(std::span<const std::uint8_t> data);
  Outcome SetRemoveKey(std::span<const std::uint8_t> data);
  Outcome SetWpaPskKey(std::span<const std::uint8_t> data);
  Outcome SetLeap(std::span<const std::uint8_t> data);
  Outcome RegisterAccess(bool set, std::span<std::uint8_t> data);

  void ResetVolatile();
  void NewTarget();
  void Disassociate();
  void DropLink(std::uint32_t extra_info);
  void RadioSwitchedOn(bool was_off);
  void ResolveAttempt(std::uint32_t at);
  void JoinBss(const AccessPoint& ap, bool awaits_port, std::uint32_t at);
  void AdvanceLink();
  void RoamToStronger();
  void AccrueTraffic(std::uint32_t from);
  std::uint32_t RawLinkQuality() const;
  bool ChannelCarried(int channel) const;  // by the region and the hardware's bands
  bool ChannelAllowed(int channel) const;  // and by the wireless mode
  bool PhyCompatible(const AccessPoint& ap) const;
  std::uint32_t CheckCandidate(const AccessPoint& ap, bool* awaiting_port) const;
  void JoinOrCreateIbss(std::uint32_t at);
  std::uint32_t TxRate() const;
  int CurrentRssi() const;
  const AccessPoint* CurrentAp() const;
  bool RadioActive() const { return s_.radio_on && s_.hw_radio_on; }

  DriverState& s_;
  const RadioEnvironment& radio_;
  std::uint32_t now_;
};

// The NDIS_WLAN_BSSID_EX entry of an access point (information elements included), as a scan shows it.
std::vector<std::uint8_t> BssEntry(const AccessPoint& ap, int rssi, std::uint32_t timestamp_ms);
// The same entry appended to a list being built.
void AppendBssEntry(std::vector<std::uint8_t>& list, const AccessPoint& ap, int rssi, std::uint32_t timestamp_ms);

// The pre-shared key an access point derives from its pass phrase: PBKDF2-HMAC-SHA1, 4096 rounds,
// the SSID as salt, 32 bytes. Empty when the pass phrase is not 8 to 63 characters.
std::string DerivePmk(const std::string& passphrase, const std::string& ssid);

// The name of an OID for logs ("OID_802_11_SSID"), "" for an unknown one.
const char* OidName(std::uint32_t oid);

}  // namespace sim::adapter
