// On the NT family Windows keeps each interface's TCP/IP configuration and its DHCP lease in the
// registry; programs read it there (the DNS servers of a connection), so every change is copied at once.
#include "mirror.h"

#include "win32/machine.h"
#include "win32/registry.h"

namespace sim::network {
namespace {

// Builds REG_MULTI_SZ bytes: each string ends in a NUL and the list ends in one more. An empty
// list is a single NUL byte.
std::vector<BYTE> Multi(const std::vector<std::string>& items) {
  std::vector<BYTE> out;
  for (const std::string& s : items) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  }
  out.push_back(0);
  return out;
}

std::vector<std::string> Nonzero(Address a) {
  if (a == 0) return {};
  return {Dotted(a)};
}

std::string Joined(const std::vector<Address>& list, const char* separator) {
  std::string out;
  for (Address a : list) out += (out.empty() ? "" : separator) + Dotted(a);
  return out;
}

}  // namespace

void MirrorIntoRegistry(const InterfaceState& s) {
  // Nothing is written on 98/ME or for an interface without a GUID, since the key is named by it.
  if (!zx::machine::CurrentOs().NtFamily() || s.guid.empty()) return;
  const std::string key =
      "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" + s.guid;
  const bool leased = s.dhcp && s.lease_obtained_ms != 0 && s.media_connected && s.running;
  zx::registry::Batch b;
  b.SetDword(key, "EnableDHCP", s.dhcp ? 1 : 0);
  b.SetValue(key, "IPAddress", REG_MULTI_SZ, Multi({Dotted(s.dhcp ? 0 : s.configured.address)}));
  b.SetValue(key, "SubnetMask", REG_MULTI_SZ, Multi({Dotted(s.dhcp ? 0 : s.configured.mask)}));
  b.SetValue(key, "DefaultGateway", REG_MULTI_SZ, Multi(s.dhcp ? std::vector<std::string>{} : Nonzero(s.configured.gateway)));
  // NameServer lists the static servers separated by commas, while DhcpNameServer separates the
  // lease's servers with spaces.
  b.SetTextWithNul(key, "NameServer", Joined(s.configured.dns, ","));
  b.SetTextWithNul(key, "DhcpIPAddress", Dotted(leased ? s.address : 0));
  b.SetTextWithNul(key, "DhcpSubnetMask", Dotted(leased ? s.mask : 0));
  b.SetValue(key, "DhcpDefaultGateway", REG_MULTI_SZ, Multi(leased ? Nonzero(s.gateway) : std::vector<std::string>{}));
  b.SetTextWithNul(key, "DhcpNameServer", leased ? Joined(s.lease.dns, " ") : "");
  b.SetTextWithNul(key, "DhcpServer", Dotted(leased ? s.dhcp_server : 0));
  // Every value is collected in the batch and written together by Commit.
  b.Commit();
}

}  // namespace sim::network
