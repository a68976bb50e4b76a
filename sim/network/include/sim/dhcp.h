// The DHCP side of the machine's TCP/IP: the networks behind the access points, and how an interface's
// addressing follows its link (a lease some time after the link comes up, nothing while it is down).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim/tcpip_state.h"

namespace sim::network {

// A network behind one or more access points.
struct DhcpNetwork {
  std::string id;
  bool server = true;  // a DHCP server answers
  Address subnet = 0;
  int prefix = 24;
  Address first_address = 0;  // 0: the subnet's 100th address
  Address gateway = 0;        // 0: none
  std::vector<Address> dns;
  std::uint32_t lease_s = 86400;
  std::optional<std::uint32_t> delay_ms;  // none: the driver's dhcp_ms
  bool operator==(const DhcpNetwork&) const = default;
};

struct DhcpKnobs {
  std::uint32_t dhcp_ms = 1000;  // how long a server takes to answer when its network does not say
  bool autonet = false;          // without a server, a 169.254.x.y address after kAutonetMs
  bool operator==(const DhcpKnobs&) const = default;
};
inline constexpr std::uint32_t kAutonetMs = 5000;

// The lease a network's server gives an adapter: the first address plus an offset from the MAC address
// (the same adapter always gets the same address; wrapped inside the subnet).
Lease LeaseFor(const DhcpNetwork& network, const MacAddress& mac);
// The link-local address an adapter picks without a server (169.254.1.0 - 169.254.254.255).
Lease AutonetFor(const MacAddress& mac);

// The link of an interface as its driver reports it.
struct LinkReport {
  bool running = false;
  bool connected = false;
  const DhcpNetwork* network = nullptr;  // of the access point the link is up on; none: no DHCP there
  std::uint64_t since = 0;               // when the link came up (machine clock); 0: now
};

// Applies a link to the interface at `now` (machine clock): a link that comes up (or moves to another
// network) asks for a lease, one that goes down drops it; then commits what is due.
void ApplyLink(InterfaceState& iface, const LinkReport& link, const DhcpKnobs& knobs, std::uint64_t now);
// Starts DHCP on the interface's present link (after a switch to DHCP): a lease is asked for anew.
void RequestLease(InterfaceState& iface, const DhcpNetwork* network, const DhcpKnobs& knobs, std::uint64_t now);
// Commits a lease that is due by `now`.
void CommitDue(InterfaceState& iface, std::uint64_t now);

// Who an interface is, for a report of an interface the state does not hold yet.
struct InterfaceIdentity {
  std::string adapter, guid, description;
  MacAddress mac{};
};

// The driver of `who` reports its link: the interface in <root>'s TCP/IP state follows it (locked and
// written when it changed, mirrored into the registry on the NT family). Returns when the next timed
// change of the interface is due (0: none), so the driver reports again then.
std::uint64_t ReportLink(const std::filesystem::path& root, const InterfaceIdentity& who, const LinkReport& link,
                         const DhcpKnobs& knobs, std::uint64_t now);

}  // namespace sim::network
