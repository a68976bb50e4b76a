// A scenario: the machine and the world around it, as one INI text (the format is described in
// sim/scenarios/README.md).
//
// Parse() reads and validates the whole text into the typed sections below; anything it does not
// understand - an unknown section or key, a bad value, a duplicate id, a reference to an id that no
// section defines - is refused with a ParseError naming the file, the line and the reason, e.g.
// "default.ini:14: ap.cafe: channel 15 is not a channel". Defaults that depend only on the scenario
// (an adapter's MAC, GUID, instance key, hardware ids, device instance id...) are filled in by Parse, so
// every consumer sees the same concrete values; the few that depend on the Windows version a machine
// finally runs (connection name, NDIS version) have helpers below.
//
// `zxsim init` keeps a copy of the scenario in the machine root (scenario.ini), so that every process of
// the machine (the driver model, the services, the supplicant) reads the same world: LoadMachine().
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zx::scenario {

inline constexpr const char* kMachineCopy = "scenario.ini";
// Beside it, what the 802.1X library reads of the world, so that a program's start does not read the
// whole scenario: see SupplicantExcerpt().
inline constexpr const char* kSupplicantCopy = "supplicant.ini";

class ParseError : public std::runtime_error {
 public:
  ParseError(const std::string& file, int line, const std::string& reason);
  const std::string& file() const { return file_; }
  int line() const { return line_; }  // 0 when no single line is at fault
  const std::string& reason() const { return reason_; }

 private:
  std::string file_;
  int line_;
  std::string reason_;
};

struct Mac {
  std::array<std::uint8_t, 6> bytes{};
  std::string Text() const;  // "00-1A-2B-3C-4D-5E"
  bool operator==(const Mac&) const = default;
};

// Channels a radio can name: 1-14 and the 5 GHz channels 34-161 of the adapter's channel table.
bool IsChannel(int channel);
// The centre frequency of a channel in kHz (2407000 + 5000 x n, 2484000 for 14, 5000000 + 5000 x n).
std::uint32_t ChannelFrequencyKHz(int channel);

// One registry value of an [adapter.ID.registry] section (overrides of the driver key).
struct RegistryValue {
  enum class Form {
    kText,           // name = text       REG_SZ as the programs write it: no NUL (empty text: size 0)
    kInstallerText,  // name =! text      REG_SZ with its NUL, as an installer writes it
    kDword,          // name = dword:N
    kMulti,          // name = multi:"a","b"   REG_MULTI_SZ
    kExact,          // name = hex(T):41,42    exact bytes of type T; hex:.. is REG_BINARY (3)
    kDelete,         // -name              the value is removed from the fresh machine
  };
  std::string name;
  Form form = Form::kText;
  std::uint32_t type = 1;          // registry type (REG_SZ 1, REG_DWORD 4, REG_MULTI_SZ 7, ...)
  std::vector<std::uint8_t> data;  // the bytes handed to the registry (kText: the text without NUL)
  int line = 0;
};

enum class Bus { kPci, kUsb };
enum class Bands { kBg, kAbg };
enum class Tool { kSystem, kProgram, kAbsent };  // where a stand-in program is installed
enum class DriverFile { kPresent, kAbsent, kNoVersion };  // the adapter's driver file in the system folder

struct Machine {
  std::string os = "xp";  // an OsProfile name of win32/machine.h (canonical spelling)
  bool admin = true;
  std::uint32_t system_lcid = 1033;
  std::uint32_t user_lcid = 1033;
  std::optional<std::uint32_t> acp;  // ANSI code page; default 950 when user_lcid is 1028, else 1252
  std::string program_dir = "C:\\Program Files\\Marvono\\TAVELIX";
  std::vector<std::string> program_files;  // extra files beside the programs (ApConfig3100.exe, ZeSwap.exe)
  Tool devcon = Tool::kSystem;
  bool netsh = true;
  DriverFile driver_file = DriverFile::kPresent;
  double time_scale = 1.0;
  std::uint32_t seed = 7;
  std::string clock = "real";  // real | virtual
  bool stock_devices = true;   // the wired card (NT) or the dial-up adapter (98/ME) at class instance 0000
  bool nettrans_reversed = false;  // 98/ME: the TCP/IP instances listed in the reverse order of their adapters
  std::vector<std::string> acl_user_writable;  // HKLM key paths a non-administrator may write
  // Version overrides (GetVersionExA answers from the OS profile unless these are given).
  std::optional<std::uint32_t> platform_id, major, minor, build;
  std::optional<std::string> csd;
  std::string version_ex = "auto";  // auto | accept | refuse (the 156-byte record)
  bool version_fails = false;
  std::uint32_t token_groups = 0;   // padding groups in the token (a 1024-byte read then falls short)
  bool psapi = true;
  bool toolhelp = true;
  std::string toolhelp_names = "long";  // long | short83
  int screen_width = 1024, screen_height = 768;  // the headless screen (a display gives its own)
};

struct Adapter {
  std::string id;
  int line = 0;
  Bus bus = Bus::kPci;
  Mac mac;
  std::string instance;   // class instance key, 4 digits ("0001")
  std::string guid;       // NetCfgInstanceId, "{...}" upper case
  std::vector<std::string> hardware_ids;  // first one decides the adapter family
  std::string instance_id;                // device instance id, e.g. "PCI\VEN_1F3A&DEV_0201&...\4&2C5E1F0&0&58F0"
  std::string instance_id_9x;             // the same on 98/ME ("...\BUS_02&DEV_0B&FUNC_00")
  std::optional<std::string> friendly_name;  // absent: Setup API has no friendly name
  std::string description;   // DeviceDesc / DriverDesc
  std::string manufacturer;  // Mfg
  std::string location;      // LocationInformation
  std::optional<std::string> connection_name;  // default per OS: ConnectionName()
  Bands bands = Bands::kBg;
  std::vector<std::string> ciphers = {"wep", "tkip", "aes"};
  std::optional<std::uint16_t> ndis_version;  // default per OS: NdisVersion()
  std::uint8_t eeprom_major = 2, eeprom_minor = 1;
  std::uint32_t eeprom_region = 0;
  std::uint32_t internal_code = 0;
  bool present = true;
  bool enabled = true;
  bool hw_radio = true;
  std::string driver_file_version = "2.1.0.3";
  bool profiles_key = true;  // "Profile\Station" exists in the driver key
  std::map<std::uint32_t, std::uint32_t> mac_registers;  // mac.<hex offset> = <hex>
  std::map<std::uint32_t, std::uint8_t> bbp_registers;   // bbp.<id> = <value>
  std::vector<RegistryValue> registry;                   // [adapter.ID.registry]

  bool Usb() const { return bus == Bus::kUsb; }
  const char* Family() const { return Usb() ? "ZX3170" : "ZX3100"; }  // service and 98/ME device name
};

// The connection name of an adapter on a Windows version: the scenario's, else "Wireless Network
// Connection" ("Local Area Connection 2" on Windows 2000), with " 2", " 3"... for the second and later.
std::string ConnectionName(const Adapter& adapter, size_t ordinal, const std::string& os);
// The NDIS version the driver reports: the scenario's, else 0x0501 on XP and later, 0x0500 before.
std::uint16_t NdisVersion(const Adapter& adapter, const std::string& os);
// The adapter's driver key below HKEY_LOCAL_MACHINE on a machine running `os`.
std::string DriverKeyPath(const Adapter& adapter, const std::string& os);

enum class Security { kOpen, kWep, kWpaPsk, kWpa, kWpaNone, kLeap, k8021xWep, k8021xOpen };
enum class Phy { kB, kG, kGOnly, kA };
enum class WepAuth { kOpen, kShared, kBoth };

struct WepKey {
  enum class Form { kNone, kHex, kAscii, kPhrase64, kPhrase128 };
  Form form = Form::kNone;
  std::string text;  // hex digits, or the ASCII text / pass phrase
};

struct Psk {
  enum class Form { kNone, kPassphrase, kHex };
  Form form = Form::kNone;
  std::string text;  // pass phrase (8-63 characters) or 64 hex digits
};

struct AccessPoint {  // [ap.ID]: an access point or an ad hoc cell
  std::string id;
  int line = 0;
  std::string ssid;  // raw bytes, at most 32, may hold NULs
  Mac bssid;
  int channel = 1;
  Phy phy = Phy::kG;
  bool adhoc = false;
  std::optional<std::uint32_t> mode_raw;  // mode = raw:N forces the InfrastructureMode field
  Security security = Security::kOpen;
  std::array<WepKey, 4> wep_keys{};
  int wep_tx_key = 1;  // 1-4
  WepAuth wep_auth = WepAuth::kOpen;
  Psk psk;
  std::string wpa_group = "tkip";                       // tkip | wrap | ccmp
  std::vector<std::string> wpa_pairwise = {"tkip"};     // tkip | wrap | ccmp
  std::vector<std::string> wpa_akm;                     // 8021x | psk | none; empty: from security
  std::string wpa_ie = "auto";                          // auto | none | raw:<hex>
  bool rsn_ie = false;
  std::vector<std::uint8_t> extra_ies;
  std::string ie_order;                                 // "", or "extra_first"
  bool hidden = false;
  std::uint16_t beacon_period = 100;
  std::vector<std::uint8_t> rates;  // 500 kb/s units, basic rates with 0x80; empty: from phy
  std::string radius;   // [radius.ID] id or ""
  std::string network;  // [network.ID] id or ""
  std::optional<std::uint32_t> link_quality;
  bool powered = true;
};

struct Location {  // [location.ID]
  std::string id;
  int line = 0;
  std::vector<std::pair<std::string, int>> rssi;  // access point id -> dBm, in file order
  int noise_dbm = -92;
  std::optional<int> Rssi(const std::string& ap_id) const;
};

struct Ipv4 {
  std::uint32_t value = 0;  // host order
  std::string Text() const;
  bool operator==(const Ipv4&) const = default;
};

struct Network {  // [network.ID]: DHCP and addressing of the networks behind access points
  std::string id;
  int line = 0;
  bool dhcp = true;
  Ipv4 subnet;
  int prefix = 24;
  std::optional<Ipv4> first_address;
  std::optional<Ipv4> gateway;
  std::vector<Ipv4> dns;
  std::uint32_t lease_s = 86400;
  std::optional<std::uint32_t> delay_ms;  // none: [driver] dhcp_ms
};

struct Radius {  // [radius.ID]
  std::string id;
  int line = 0;
  std::vector<std::string> methods = {"peap", "ttls", "tls", "md5"};  // peap ttls tls md5 leap
  std::vector<int> peap_inner = {3, 5, 6};
  std::vector<int> ttls_inner = {0, 1, 2, 3, 4};
  std::string server_cert;  // [cert.ID]
  std::string ca_cert;      // [cert.ID]
  std::string outer_identity = "any";  // any | match
  bool reachable = true;
};

struct User {  // [user.ID]
  std::string id;
  int line = 0;
  std::string radius;  // [radius.ID], required
  std::string identity;
  std::string password;
  std::optional<std::string> inner_identity, inner_password;  // default identity / password
  std::vector<std::string> methods;  // empty: every method of the server
  std::string client_cert;           // [cert.ID] or ""
  bool leap = false;
};

struct Cert {  // [cert.ID]
  std::string id;
  int line = 0;
  std::string store = "none";  // MY | ROOT | none
  std::optional<std::string> subject_cn;
  std::optional<std::string> issuer_cn;
  std::string issuer;  // [cert.ID] of the issuing CA, or "" (self-signed)
  std::vector<std::pair<std::string, std::string>> other_rdns;  // rdn.O = ..., rdn.OU = ...
  std::string not_before = "2004-01-01T00:00:00Z";
  std::string not_after = "2030-01-01T00:00:00Z";
  std::optional<std::string> friendly_name;
  bool private_key = false;
};

struct Wzc {  // [wzc]
  std::string state = "auto";   // auto (running on XP/2003, absent otherwise) | absent | stopped | running
  std::uint32_t control_flags = 0x00008003;
  std::string flags_type = "dword";       // dword | binary
  std::string interface_key = "present";  // present | absent | no_value
  std::uint32_t scan_ms = 60000;
  std::uint32_t stop_ms = 0;
  std::uint32_t start_ms = 0;
  bool refuse_stop = false;
};

struct Supplicant {  // [supplicant]
  bool available = true;
  std::vector<Mac> extra_adapters;
  std::optional<Mac> mac_override;
  bool strict = false;
  std::string end = "null";  // null | status45
  bool require_trusted_ca = true;
  std::uint32_t assoc_wait_ms = 10000;
  std::uint32_t eap_ms = 800;
};

// [tool.netsh], [tool.devcon]: how a stand-in tool behaves beyond what its command line asks.
struct ToolBehaviour {
  std::string id;  // netsh | devcon
  int line = 0;
  std::optional<int> exit_code;        // none: the tool's own result
  std::optional<std::uint32_t> run_ms;  // none: the tool's own run time
  bool hang = false;
  std::string fail_on;  // a command line holding this text changes nothing and ends with 1; empty: none
};

struct Driver {  // [driver]: behaviour knobs of the driver model
  std::uint32_t scan_ms = 1000;
  std::uint32_t reconnect_ms = 3000;
  std::uint32_t handshake_ms = 1000;
  std::uint32_t eapol_timeout_ms = 10000;
  std::uint32_t restart_ms = 1000;
  std::uint32_t dhcp_ms = 1000;
  int sensitivity_dbm = -95;
  std::string resume_state = "blank";        // blank | registry | keep
  std::string wep_open_wrong_key = "fail";   // fail | associate
  std::string wep_check = "strict";          // strict | tx_only
  bool enforce_rates = true;
  std::string hidden = "empty";              // empty | zeros
  bool list_adds_current = true;             // the associated BSS is added to the list when missing
  std::string bssid_query_disconnected = "fail";  // fail | zero
  std::string ssid_query_disconnected = "empty";  // empty | desired | fail
  std::string infra_set_clears = "keys+link";     // keys+link | nothing
  std::uint32_t frag_min = 256;                   // 256 or 0
  std::string config_zero = "accept";             // accept | refuse
  std::string ac_power_cam_old_driver = "accept";  // accept | refuse
  std::string empty_ssid = "any";                  // any | none
  bool autoconnect = true;
  bool join_hidden_by_bssid = false;
  bool connect_before_8021x = false;
  std::string ibss_connected = "on_create";        // on_create | on_peer
  bool roam = false;
  int roam_hysteresis_db = 10;
  std::uint32_t traffic_tx = 2000;  // bytes per second while connected
  std::uint32_t traffic_rx = 8000;
  bool autonet = false;
  bool iphlp_fail = false;
};

// One [script] line: "@<ms> <operation> <arguments...>".
struct ScriptStep {
  std::uint64_t at_ms = 0;
  std::string operation;
  std::vector<std::string> args;  // words; double-quoted words are unquoted
  int line = 0;
};

struct Scenario {
  std::string file;  // the name errors use
  Machine machine;
  std::vector<Adapter> adapters;  // in file order = device order
  std::vector<AccessPoint> access_points;
  std::vector<Location> locations;
  std::vector<Network> networks;
  std::vector<Radius> radius_servers;
  std::vector<User> users;
  std::vector<Cert> certs;
  Wzc wzc;
  Supplicant supplicant;
  Driver driver;
  std::vector<ScriptStep> script;
  std::vector<ToolBehaviour> tools;

  const Adapter* FindAdapter(std::string_view id) const;
  const AccessPoint* FindAccessPoint(std::string_view id) const;
  const Location* FindLocation(std::string_view id) const;
  const Network* FindNetwork(std::string_view id) const;
  const Radius* FindRadius(std::string_view id) const;
  const User* FindUser(std::string_view id) const;
  const Cert* FindCert(std::string_view id) const;
};

// Parses and validates a scenario text; `file` is the name errors give (usually the base name).
Scenario Parse(std::string_view text, const std::string& file);
// Reads and parses a file (errors name its base name). Throws ParseError, also when it cannot be read.
// With `kinds`, a file that was checked whole before: only its sections of those kinds are read, and
// references are not looked up again (the others are not there to find).
Scenario Load(const std::filesystem::path& path, const std::set<std::string>* kinds = nullptr);
// The scenario of this process's machine (<root>/scenario.ini), checked when the machine was made; a
// machine without one has the defaults of an empty scenario (Windows XP, an administrator, no adapter).
// `kinds` as for Load.
Scenario LoadMachine(const std::set<std::string>* kinds = nullptr);

// The part of a checked scenario the 802.1X library reads, as the scenario's text wrote it: [machine],
// [supplicant], every [adapter.ID], [radius.ID], [user.ID] and [cert.ID], and the [ap.ID] sections of
// the access points that name a radius server (the others mean nothing to 802.1X). Its size follows
// those sections, not the number of access points. `checked` is the scenario Parse made of `text`.
std::string SupplicantExcerpt(const Scenario& checked, std::string_view text);
// The file the 802.1X library reads on this process's machine: <root>/supplicant.ini, or the whole copy
// on a machine made before that file was written.
std::filesystem::path SupplicantFile();
// That file read as LoadMachine reads the copy (its sections of the library's kinds; the machine's
// settings applied).
Scenario LoadSupplicantView();

// The operations a [script] line (and `zxsim`) may name.
bool IsOperation(std::string_view name);

}  // namespace zx::scenario
