#include "sim/netsh.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "sim/adapter/store.h"
#include "sim/dhcp.h"
#include "sim/tcpip_state.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace sim::network {
namespace {

constexpr const char* kConnections = "SYSTEM\\CurrentControlSet\\Control\\Network\\{4d36e972-e325-11ce-bfc1-08002be10318}";

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool Same(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

std::optional<std::string> ReadName(const std::string& guid) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kConnections) + "\\" + guid + "\\Connection").c_str(), 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::nullopt;
  char text[256] = {};
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  // The buffer keeps one byte back, so the value read always ends in a zero; a value that is not
  // REG_SZ counts as no name.
  LONG rc = RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::string(text);
}

// The NetCfgInstanceId of the connection named `name`.
std::optional<std::string> ConnectionGuid(const std::string& name) {
  HKEY root = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConnections, 0, KEY_ENUMERATE_SUB_KEYS, &root) != ERROR_SUCCESS)
    return std::nullopt;
  std::optional<std::string> found;
  // Walks the subkeys until a match is found or RegEnumKeyExA fails at the end. size is reset on
  // each pass because the call overwrites it with the name's length.
  for (DWORD index = 0; !found; ++index) {
    char sub[256];
    DWORD size = sizeof sub;
    if (RegEnumKeyExA(root, index, sub, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::optional<std::string> named = ReadName(sub);
    // The first connection whose name matches, ignoring case, wins.
    if (named && Same(*named, name)) found = std::string(sub, size);
  }
  RegCloseKey(root);
  return found;
}

// Only this type is caught by RunNetsh; its message is what the tool prints.
struct Bad {
  std::string message;
};

// One change to the interface, decided before anything is written.
struct Change {
  // Only the member its kind names is filled: config for a static address, dns for an added
  // server.
  enum Kind { kAddressDhcp, kAddressStatic, kDnsDhcp, kDnsNone, kDnsAdd } kind = kAddressDhcp;
  StaticConfig config;  // kAddressStatic
  Address dns = 0;      // kDnsAdd
};

Address AddressArgument(const std::string& text, const char* what, bool allow_zero) {
  std::optional<Address> a = ParseDotted(text);
  if (!a || (!allow_zero && *a == 0)) throw Bad{std::string("The ") + what + " " + text + " is not valid."};
  return *a;
}

bool ValidMask(Address mask) { return mask != 0 && (~mask & (~mask + 1)) == 0; }

// "interface ip set|add address|dns <name> ..." -> the change and the connection name.
Change Parse(const std::vector<std::string>& w, std::string* name) {
  // A word past the end reads as "", so keyword tests stay in range before the counts are checked.
  auto word = [&](size_t i) { return i < w.size() ? Lower(w[i]) : std::string(); };
  // words[0] is the image name, so "interface" is word 1 and the connection name is word 5; fewer
  // than 6 words cannot name one.
  if (word(1) != "interface" || word(2) != "ip" || w.size() < 6) throw Bad{"The following command was not found."};
  const std::string verb = word(3), what = word(4);
  *name = w[5];
  Change c;
  if (verb == "set" && what == "address" && w.size() == 7 && word(6) == "source=dhcp") {
    c.kind = Change::kAddressDhcp;
  } else if (verb == "set" && what == "address" && w.size() >= 10 && word(6) == "source=static") {
    c.kind = Change::kAddressStatic;
    c.config.address = AddressArgument(w[7], "address", false);
    c.config.mask = AddressArgument(w[8], "subnet mask", false);
    if (!ValidMask(c.config.mask)) throw Bad{"The subnet mask " + w[8] + " is not valid."};
    const std::string gateway = word(9);
    // gateway=none takes no metric, so the line has exactly 10 words.
    if (gateway == "gateway=none" && w.size() == 10) {
      c.config.gateway = 0;
    } else if (gateway.rfind("gateway=", 0) == 0 && w.size() == 11) {
      // substr(8) strips the "gateway=" prefix, whatever its case, before the address is parsed.
      c.config.gateway = AddressArgument(w[9].substr(8), "gateway", false);
      long metric = std::strtol(w[10].c_str(), nullptr, 10);
      // The metric must be digits only, within 1..9999.
      if (w[10].empty() || w[10].find_first_not_of("0123456789") != std::string::npos || metric < 1 || metric > 9999)
        throw Bad{"The gateway metric " + w[10] + " is not valid."};
    } else {
      throw Bad{"The syntax supplied for this command is not valid."};
    }
  } else if (verb == "set" && what == "dns" && w.size() == 7 && word(6) == "source=dhcp") {
    c.kind = Change::kDnsDhcp;
  } else if (verb == "set" && what == "dns" && w.size() == 8 && word(6) == "static" && word(7) == "addr=none") {
    c.kind = Change::kDnsNone;
  } else if (verb == "add" && what == "dns" && w.size() == 7) {
    c.kind = Change::kDnsAdd;
    c.dns = AddressArgument(w[6], "address", false);
  } else {
    throw Bad{"The syntax supplied for this command is not valid."};
  }
  return c;
}

void Apply(InterfaceState& s, const Change& c) {
  switch (c.kind) {
    case Change::kAddressDhcp: {
      // Returning to DHCP clears the static address, mask and gateway but keeps the configured DNS
      // list, then asks for a lease on the link's present network at the host's clock.
      s.dhcp = true;
      s.configured.address = s.configured.mask = s.configured.gateway = 0;
      adapter::Store adapters = adapter::Store::ForMachine();
      std::shared_ptr<const adapter::RadioEnvironment> radio = adapters.Radio();
      RequestLease(s, radio->FindNetwork(s.network), radio->knobs.dhcp, adapters.host().Now());
      break;
    }
    case Change::kAddressStatic: {
      // A static address keeps the DNS servers configured before it.
      const std::vector<Address> dns = s.configured.dns;
      s.dhcp = false;
      s.configured = c.config;
      s.configured.dns = dns;
      break;
    }
    case Change::kDnsDhcp:
    case Change::kDnsNone:
      // Both commands empty the static list, so the lease's servers apply again.
      s.configured.dns.clear();
      break;
    case Change::kDnsAdd:
      // Adding a server already in the list is refused.
      if (std::find(s.configured.dns.begin(), s.configured.dns.end(), c.dns) != s.configured.dns.end())
        throw Bad{"The object is already in the list."};
      s.configured.dns.push_back(c.dns);
      break;
  }
}

}  // namespace

ToolResult RunNetsh(const std::vector<std::string>& words) {
  try {
    // The permission check comes before parsing, so a user who may not change devices gets this
    // message even for a wrong command.
    if (!zx::devices::UserMayChangeDevices()) throw Bad{"The requested operation requires elevation."};
    std::string name;
    const Change change = Parse(words, &name);
    std::optional<std::string> guid = ConnectionGuid(name);
    if (!guid) throw Bad{"The filename, directory name, or volume label syntax is incorrect."};
    // Bring the adapter's driver up to date first, so the change meets the link as it is now.
    adapter::Store adapters = adapter::Store::ForMachine();
    // The adapter is matched by GUID, ignoring case, as the stored interfaces are below.
    for (const std::string& id : adapters.Adapters())
      if (Same(adapters.IdentityOf(id).guid, *guid)) adapters.WithDriver(id, [](adapter::Driver&, adapter::DriverState&) {});
    // A connection named in the registry may still have no interface in the TCP/IP state; found
    // tells the two apart.
    bool found = false;
    TcpipStore::ForMachine().Change([&](TcpipState& state) {
      for (InterfaceState& s : state.interfaces)
        if (Same(s.guid, *guid)) {
          found = true;
          Apply(s, change);
        }
    });
    if (!found) throw Bad{"The interface " + name + " has no TCP/IP configuration."};
    return {0, "Ok.\n"};
  } catch (const Bad& bad) {
    return {1, bad.message + "\n"};
  }
}

}  // namespace sim::network
