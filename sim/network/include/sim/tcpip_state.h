// The TCP/IP live state of the machine's network interfaces: one record an adapter, kept in the machine
// root and shared by every process of the machine (IP Helper, the stand-in tools, the control tool).
//
// File: <root>/network/tcpip, a text of "key = value" lines, one "[<adapter id>]" section an interface,
// written whole under the flock of <root>/network/lock (temporary file, flush, rename), so a reader sees
// the state before or after a change, never a mixture, and a process killed mid-change leaves the old
// state. A machine without the file answers as a fresh one: every interface on DHCP at 0.0.0.0.
//
// Addresses are IPv4 in host order (0x0A000001 is 10.0.0.1); 0 is "0.0.0.0", "none".
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sim::network {

using Address = std::uint32_t;
using MacAddress = std::array<std::uint8_t, 6>;

std::string Dotted(Address address);  // "192.168.1.10"
// A dotted address of exactly four decimal parts 0-255 ("010" is 10; blanks, signs, hex refused).
std::optional<Address> ParseDotted(std::string_view text);
// The mask of a prefix length 0-32 (24: 255.255.255.0).
Address PrefixMask(int prefix);

class StateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The addressing a person (netsh, the 98/ME TCP/IP properties) configured for an interface.
struct StaticConfig {
  Address address = 0, mask = 0, gateway = 0;
  std::vector<Address> dns;  // static DNS servers, in order; empty: the lease's servers are used
  bool operator==(const StaticConfig&) const = default;
};

// What a DHCP server granted.
struct Lease {
  Address address = 0, mask = 0, gateway = 0, server = 0;  // server 0: a link-local address, no server
  std::vector<Address> dns;
  std::uint32_t seconds = 0;  // how long it is granted for (0: no end)
  bool operator==(const Lease&) const = default;
};

struct InterfaceState {
  // Who the interface is.
  std::string adapter;      // the scenario's adapter id
  std::string guid;         // NetCfgInstanceId, "{...}" upper case (the adapter name IP Helper gives on NT)
  std::string description;  // the adapter's description (DriverDesc)
  MacAddress mac{};
  bool running = false;     // the adapter's driver runs (IP Helper lists running adapters only)

  // In effect now, as IP Helper shows it. While the medium is disconnected every address reads 0.0.0.0.
  bool media_connected = false;
  bool dhcp = true;
  Address address = 0, mask = 0, gateway = 0;
  std::vector<Address> dns;  // the static servers when any, else the lease's
  Address dhcp_server = 0;
  std::uint64_t lease_obtained_ms = 0, lease_expires_ms = 0;  // machine clock; 0 without a lease

  // Behind the values in effect.
  StaticConfig configured;          // used while `dhcp` is off (its DNS list in both modes)
  Lease lease;                      // the lease held (`lease_obtained_ms` not 0) or asked for (`lease_due_ms`)
  std::string network;              // the DHCP network of the access point the link is up on, "" none
  std::uint64_t link_up_ms = 0;     // when the link came up (machine clock)
  std::uint64_t lease_due_ms = 0;   // when a requested lease (or autonet's address) arrives; 0 none pending

  bool operator==(const InterfaceState&) const = default;
};

struct TcpipState {
  bool iphlp_fail = false;  // IP Helper fails every call (a fault of the machine)
  std::vector<InterfaceState> interfaces;  // in device order

  InterfaceState* Find(std::string_view adapter);
  const InterfaceState* Find(std::string_view adapter) const;
  const InterfaceState* FindByMac(const MacAddress& mac) const;
  bool operator==(const TcpipState&) const = default;
};

// The byte format of the file (bounds-checked: a damaged text throws StateError naming the line).
std::string EncodeTcpip(const TcpipState& state);
TcpipState DecodeTcpip(std::string_view text);

// Recomputes the values in effect of an interface from its configuration, lease and link.
void Recompute(InterfaceState& iface);

// The state file of one machine root.
class TcpipStore {
 public:
  explicit TcpipStore(std::filesystem::path root) : root_(std::move(root)) {}
  static TcpipStore ForMachine();  // zx::machine::Root()

  std::filesystem::path File() const { return root_ / "network" / "tcpip"; }
  bool Exists() const;
  // The state as stored; an empty state (no interface) when the machine has none.
  TcpipState Load() const;
  // Runs `change` on the stored state under the lock and writes it back when it changed; the values in
  // effect are recomputed first. Throws StateError when the state cannot be read or written.
  void Change(const std::function<void(TcpipState&)>& change);

 private:
  std::filesystem::path root_;
};

// What IP Helper answers on this process's machine now: the interfaces of the adapters whose drivers
// run, in device order, each brought up to date with its driver first (a lease that is due is committed
// then). A machine without TCP/IP state answers as a fresh one. Throws StateError for a damaged state.
TcpipState IpHelperView();

}  // namespace sim::network
