// The TCP/IP state file: its text format, the values in effect, and locked, crash-safe changes.
#include <charconv>
#include <map>
#include <sstream>

#include "mirror.h"
#include "sim/common/files.h"
#include "sim/tcpip_state.h"
#include "win32/machine.h"

namespace sim::network {
namespace {

constexpr size_t kMaxInterfaces = 64;
constexpr size_t kMaxServers = 16;

std::string MacText(const MacAddress& mac) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < mac.size(); ++i) {
    if (i) out += '-';
    out += digits[mac[i] >> 4];
    out += digits[mac[i] & 15];
  }
  return out;
}

std::optional<MacAddress> ParseMac(std::string_view text) {
  MacAddress mac{};
  if (text.size() != 17) return std::nullopt;
  for (size_t i = 0; i < 6; ++i) {
    if (i && text[i * 3 - 1] != '-') return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data() + i * 3, text.data() + i * 3 + 2, value, 16);
    if (ec != std::errc() || end != text.data() + i * 3 + 2) return std::nullopt;
    mac[i] = static_cast<std::uint8_t>(value);
  }
  return mac;
}

std::string ListText(const std::vector<Address>& list) {
  std::string out;
  for (Address a : list) out.append(out.empty() ? "" : " ").append(Dotted(a));
  return out;
}

// One "key = value" line of the file, parsed into the record it belongs to.
class Decoder {
 public:
  explicit Decoder(std::string_view text) : text_(text) {}

  TcpipState Run() {
    TcpipState state;
    InterfaceState* current = nullptr;
    size_t at = 0;
    while (at < text_.size()) {
      size_t end = text_.find('\n', at);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view line = Trim(text_.substr(at, end - at));
      at = end + 1;
      ++line_;
      if (line.empty() || line[0] == '#') continue;
      if (line.front() == '[') {
        if (line.back() != ']' || line.size() < 3) Damaged("a section name is not closed");
        if (state.interfaces.size() >= kMaxInterfaces) Damaged("too many interfaces");
        std::string id(line.substr(1, line.size() - 2));
        if (state.Find(id)) Damaged("interface " + id + " twice");
        state.interfaces.push_back(InterfaceState{});
        current = &state.interfaces.back();
        current->adapter = id;
        continue;
      }
      size_t eq = line.find('=');
      if (eq == std::string_view::npos) Damaged("not a \"key = value\" line");
      std::string_view key = Trim(line.substr(0, eq));
      std::string_view value = Trim(line.substr(eq + 1));
      if (!current) {
        if (key != "iphlp_fail") Damaged("unknown key " + std::string(key));
        state.iphlp_fail = Flag(value);
      } else {
        Field(*current, key, value);
      }
    }
    return state;
  }

 private:
  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
  }

  [[noreturn]] void Damaged(const std::string& why) const {
    throw StateError("the TCP/IP state is damaged: line " + std::to_string(line_) + ": " + why);
  }

  bool Flag(std::string_view v) const {
    if (v == "1") return true;
    if (v == "0") return false;
    Damaged("a flag is neither 0 nor 1");
  }
  Address Addr(std::string_view v) const {
    std::optional<Address> a = ParseDotted(v);
    if (!a) Damaged("not an address: " + std::string(v));
    return *a;
  }
  std::vector<Address> List(std::string_view v) const {
    std::vector<Address> out;
    while (!v.empty()) {
      size_t blank = v.find(' ');
      std::string_view word = v.substr(0, blank);
      if (!word.empty()) {
        if (out.size() >= kMaxServers) Damaged("too many servers");
        out.push_back(Addr(word));
      }
      if (blank == std::string_view::npos) break;
      v.remove_prefix(blank + 1);
    }
    return out;
  }
  std::uint64_t Number(std::string_view v) const {
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size()) Damaged("not a number: " + std::string(v));
    return n;
  }

  void Field(InterfaceState& iface, std::string_view key, std::string_view text) const {
    using Setter = void (*)(const Decoder&, InterfaceState&, std::string_view);
    static const std::map<std::string_view, Setter> setters = {
        {"guid", [](const Decoder&, InterfaceState& s, std::string_view v) { s.guid = v; }},
        {"description", [](const Decoder&, InterfaceState& s, std::string_view v) { s.description = v; }},
        {"mac", [](const Decoder& d, InterfaceState& s, std::string_view v) {
           std::optional<MacAddress> m = ParseMac(v);
           if (!m) d.Damaged("not a MAC address: " + std::string(v));
           s.mac = *m;
         }},
        {"running", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.running = d.Flag(v); }},
        {"media_connected", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.media_connected = d.Flag(v); }},
        {"dhcp", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.dhcp = d.Flag(v); }},
        {"address", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.address = d.Addr(v); }},
        {"mask", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.mask = d.Addr(v); }},
        {"gateway", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.gateway = d.Addr(v); }},
        {"dns", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.dns = d.List(v); }},
        {"dhcp_server", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.dhcp_server = d.Addr(v); }},
        {"lease_obtained_ms", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.lease_obtained_ms = d.Number(v); }},
        {"lease_expires_ms", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.lease_expires_ms = d.Number(v); }},
        {"static_address", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.configured.address = d.Addr(v); }},
        {"static_mask", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.configured.mask = d.Addr(v); }},
        {"static_gateway", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.configured.gateway = d.Addr(v); }},
        {"static_dns", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.configured.dns = d.List(v); }},
        {"lease_address", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.lease.address = d.Addr(v); }},
        {"lease_mask", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.lease.mask = d.Addr(v); }},
        {"lease_gateway", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.lease.gateway = d.Addr(v); }},
        {"lease_server", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.lease.server = d.Addr(v); }},
        {"lease_dns", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.lease.dns = d.List(v); }},
        {"lease_s", [](const Decoder& d, InterfaceState& s, std::string_view v) {
           std::uint64_t n = d.Number(v);
           if (n > 0xFFFFFFFFu) d.Damaged("a lease of " + std::string(v) + " seconds");
           s.lease.seconds = static_cast<std::uint32_t>(n);
         }},
        {"network", [](const Decoder&, InterfaceState& s, std::string_view v) { s.network = v; }},
        {"link_up_ms", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.link_up_ms = d.Number(v); }},
        {"lease_due_ms", [](const Decoder& d, InterfaceState& s, std::string_view v) { s.lease_due_ms = d.Number(v); }},
    };
    auto it = setters.find(key);
    if (it == setters.end()) Damaged("unknown key " + std::string(key));
    it->second(*this, iface, text);
  }

  std::string_view text_;
  int line_ = 0;
};

}  // namespace

std::string Dotted(Address a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
         "." + std::to_string(a & 255);
}

std::optional<Address> ParseDotted(std::string_view text) {
  Address out = 0;
  for (int part = 0; part < 4; ++part) {
    size_t digits = 0;
    unsigned value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 3) {
      value = value * 10 + static_cast<unsigned>(text[digits] - '0');
      ++digits;
    }
    if (digits == 0 || value > 255) return std::nullopt;
    out = out << 8 | value;
    text.remove_prefix(digits);
    if (part < 3) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
  }
  if (!text.empty()) return std::nullopt;
  return out;
}

Address PrefixMask(int prefix) {
  if (prefix <= 0) return 0;
  if (prefix >= 32) return 0xFFFFFFFFu;
  return ~((Address{1} << (32 - prefix)) - 1);
}

InterfaceState* TcpipState::Find(std::string_view adapter) {
  for (InterfaceState& i : interfaces)
    if (i.adapter == adapter) return &i;
  return nullptr;
}

const InterfaceState* TcpipState::Find(std::string_view adapter) const {
  return const_cast<TcpipState*>(this)->Find(adapter);
}

const InterfaceState* TcpipState::FindByMac(const MacAddress& mac) const {
  for (const InterfaceState& i : interfaces)
    if (i.mac == mac) return &i;
  return nullptr;
}

std::string EncodeTcpip(const TcpipState& state) {
  for (const InterfaceState& s : state.interfaces)
    for (const std::string* text : {&s.adapter, &s.guid, &s.description, &s.network})
      if (text->find_first_of("\r\n") != std::string::npos ||
          (text == &s.adapter && (text->empty() || text->find(']') != std::string::npos)))
        throw StateError("not a text the TCP/IP state can hold: \"" + *text + "\"");
  std::ostringstream out;
  out << "# TCP/IP state of the machine's interfaces (values in effect, then what is behind them)\n";
  out << "iphlp_fail = " << state.iphlp_fail << "\n";
  for (const InterfaceState& s : state.interfaces) {
    out << "\n[" << s.adapter << "]\n"
        << "guid = " << s.guid << "\n"
        << "description = " << s.description << "\n"
        << "mac = " << MacText(s.mac) << "\n"
        << "running = " << s.running << "\n"
        << "media_connected = " << s.media_connected << "\n"
        << "dhcp = " << s.dhcp << "\n"
        << "address = " << Dotted(s.address) << "\n"
        << "mask = " << Dotted(s.mask) << "\n"
        << "gateway = " << Dotted(s.gateway) << "\n"
        << "dns = " << ListText(s.dns) << "\n"
        << "dhcp_server = " << Dotted(s.dhcp_server) << "\n"
        << "lease_obtained_ms = " << s.lease_obtained_ms << "\n"
        << "lease_expires_ms = " << s.lease_expires_ms << "\n"
        << "static_address = " << Dotted(s.configured.address) << "\n"
        << "static_mask = " << Dotted(s.configured.mask) << "\n"
        << "static_gateway = " << Dotted(s.configured.gateway) << "\n"
        << "static_dns = " << ListText(s.configured.dns) << "\n"
        << "lease_address = " << Dotted(s.lease.address) << "\n"
        << "lease_mask = " << Dotted(s.lease.mask) << "\n"
        << "lease_gateway = " << Dotted(s.lease.gateway) << "\n"
        << "lease_server = " << Dotted(s.lease.server) << "\n"
        << "lease_dns = " << ListText(s.lease.dns) << "\n"
        << "lease_s = " << s.lease.seconds << "\n"
        << "network = " << s.network << "\n"
        << "link_up_ms = " << s.link_up_ms << "\n"
        << "lease_due_ms = " << s.lease_due_ms << "\n";
  }
  return out.str();
}

TcpipState DecodeTcpip(std::string_view text) { return Decoder(text).Run(); }

void Recompute(InterfaceState& s) {
  const bool leased = s.lease_obtained_ms != 0;
  const bool up = s.running && s.media_connected;
  s.address = s.mask = s.gateway = s.dhcp_server = 0;
  s.dns.clear();
  if (up && s.dhcp && leased) {
    s.address = s.lease.address;
    s.mask = s.lease.mask;
    s.gateway = s.lease.gateway;
    s.dhcp_server = s.lease.server;
  } else if (up && !s.dhcp) {
    s.address = s.configured.address;
    s.mask = s.configured.mask;
    s.gateway = s.configured.gateway;
  }
  if (up && !s.configured.dns.empty())
    s.dns = s.configured.dns;
  else if (up && s.dhcp && leased)
    s.dns = s.lease.dns;
  if (!(s.dhcp && (leased || s.lease_due_ms != 0))) {  // a lease is only held or asked for on DHCP
    s.lease_obtained_ms = s.lease_expires_ms = s.lease_due_ms = 0;
    s.lease = Lease{};
  }
}

TcpipStore TcpipStore::ForMachine() { return TcpipStore(zx::machine::Root()); }

bool TcpipStore::Exists() const {
  std::error_code ec;
  return std::filesystem::exists(File(), ec);
}

TcpipState TcpipStore::Load() const {
  try {
    std::optional<std::string> text = files::ReadWhole(File());
    return text ? DecodeTcpip(*text) : TcpipState{};
  } catch (const files::FileError& e) {
    throw StateError(e.what());
  }
}

void TcpipStore::Change(const std::function<void(TcpipState&)>& change) {
  try {
    files::MakeFolder(File().parent_path());
    files::FileLock lock(File().parent_path() / "lock");
    std::optional<std::string> before = files::ReadWhole(File());
    const TcpipState old = before ? DecodeTcpip(*before) : TcpipState{};
    TcpipState state = old;
    change(state);
    for (InterfaceState& s : state.interfaces) Recompute(s);
    std::string after = EncodeTcpip(state);
    if (before && after == *before) return;
    files::Replace(File(), after);
    for (const InterfaceState& s : state.interfaces)
      if (const InterfaceState* was = old.Find(s.adapter); !was || !(*was == s)) MirrorIntoRegistry(s);
  } catch (const files::FileError& e) {
    throw StateError(e.what());
  }
}

}  // namespace sim::network
