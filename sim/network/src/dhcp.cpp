/*
 * Computes DHCP and link-local leases and moves an interface's lease through its stages as its
 * link changes. ApplyLink notices a link coming up, going down or moving to another network;
 * RequestLease drops any old lease and schedules the new one; CommitDue turns the pending lease
 * into a held one once the clock reaches its due time. A lease is pending while lease_due_ms is
 * not 0 and held while lease_obtained_ms is not 0. ReportLink runs ApplyLink inside the store's
 * locked change and returns the pending due time, so the driver reports again then.
 */
#include "sim/dhcp.h"

namespace sim::network {
namespace {

// Clears the pending lease and the held one alike, so neither survives a new request or a lost
// link.
void DropLease(InterfaceState& s) {
  s.lease = Lease{};
  s.lease_obtained_ms = s.lease_expires_ms = 0;
  s.lease_due_ms = 0;
}

}  // namespace

Lease LeaseFor(const DhcpNetwork& n, const MacAddress& mac) {
  const Address mask = PrefixMask(n.prefix);
  const Address base = n.subnet & mask;
  const Address hosts = ~mask;  // host part of the broadcast address
  Address first = n.first_address != 0 ? n.first_address : base + std::min<Address>(100, hosts > 1 ? hosts - 1 : 0);
  Lease lease;
  lease.mask = mask;
  lease.gateway = n.gateway;
  // The server reads as the gateway when there is one, else the subnet's first host (base + 1).
  lease.server = n.gateway != 0 ? n.gateway : base + (hosts > 1 ? 1 : 0);
  lease.dns = n.dns;
  lease.seconds = n.lease_s;
  // Room from the first address up to the last host below the broadcast address.
  const Address last = base + (hosts > 1 ? hosts - 1 : hosts);
  const Address room = first <= last ? last - first + 1 : 1;
  // The offset comes from the MAC's last two bytes modulo the room. For a /24 starting at .100,
  // last is .254 and room is 155; a MAC ending 01:02 gives 258 % 155 = 103, so the address is
  // .203, the same each time.
  const Address offset = (Address{mac[4]} << 8 | mac[5]) % room;
  lease.address = first + offset;
  return lease;
}

Lease AutonetFor(const MacAddress& mac) {
  Lease lease;
  // The third byte is mac[4] % 254 + 1, so it stays within 1..254; the fourth is mac[5]. Gateway,
  // server and seconds stay 0, so the lease never ends.
  lease.address = 0xA9FE0000u | Address{static_cast<std::uint8_t>(mac[4] % 254 + 1)} << 8 | mac[5];
  lease.mask = 0xFFFF0000u;
  return lease;
}

void RequestLease(InterfaceState& s, const DhcpNetwork* network, const DhcpKnobs& knobs, std::uint64_t now) {
  DropLease(s);
  // A static, stopped or disconnected interface is left with no lease at all.
  if (!s.dhcp || !s.running || !s.media_connected) return;
  if (network && network->server) {
    s.lease = LeaseFor(*network, s.mac);
    s.lease_due_ms = now + network->delay_ms.value_or(knobs.dhcp_ms);
  } else if (knobs.autonet) {
    s.lease = AutonetFor(s.mac);
    s.lease_due_ms = now + kAutonetMs;
  }
  if (s.lease_due_ms == 0) return;
  // 0 means "nothing pending". A request at time 0 with no delay is raised to 1, so it is not
  // lost.
  s.lease_due_ms = std::max<std::uint64_t>(s.lease_due_ms, 1);
  // A zero delay commits at once.
  CommitDue(s, now);
}

void CommitDue(InterfaceState& s, std::uint64_t now) {
  if (s.lease_due_ms == 0 || now < s.lease_due_ms) return;
  s.lease_obtained_ms = s.lease_due_ms;
  // A lease of 0 seconds gets no expiry time.
  s.lease_expires_ms = s.lease.seconds ? s.lease_obtained_ms + std::uint64_t{s.lease.seconds} * 1000 : 0;
  s.lease_due_ms = 0;
}

void ApplyLink(InterfaceState& s, const LinkReport& link, const DhcpKnobs& knobs, std::uint64_t now) {
  const bool up = link.running && link.connected;
  const std::string network = up && link.network ? link.network->id : "";
  const bool was_up = s.running && s.media_connected;
  s.running = link.running;
  s.media_connected = up;
  if (!up) {
    if (was_up || s.lease_due_ms || s.lease_obtained_ms) DropLease(s);
    s.network.clear();
    s.link_up_ms = 0;
    return;
  }
  if (!was_up || network != s.network) {
    // The request is dated from when the link came up, so it may already be due. With the link up
    // at 1000, now 3000 and dhcp_ms 1000, it is due at 2000 and committed at once, obtained at
    // 2000. A since of 0 or in the future is taken as now.
    const std::uint64_t since = link.since != 0 && link.since <= now ? link.since : now;
    s.network = network;
    s.link_up_ms = since;
    RequestLease(s, link.network, knobs, since);
    CommitDue(s, now);
    return;
  }
  // Same link and network as before: only a lease that has come due is committed.
  CommitDue(s, now);
}

}  // namespace sim::network

namespace sim::network {

std::uint64_t ReportLink(const std::filesystem::path& root, const InterfaceIdentity& who, const LinkReport& link,
                         const DhcpKnobs& knobs, std::uint64_t now) {
  std::uint64_t due = 0;
  TcpipStore(root).Change([&](TcpipState& state) {
    InterfaceState* s = state.Find(who.adapter);
    if (!s) {
      // An adapter the state does not hold yet is appended as a fresh interface, on DHCP.
      state.interfaces.push_back(InterfaceState{});
      s = &state.interfaces.back();
      s->adapter = who.adapter;
    }
    s->guid = who.guid;
    s->mac = who.mac;
    if (!who.description.empty()) s->description = who.description;
    ApplyLink(*s, link, knobs, now);
    // 0 when nothing is pending, which tells the driver no timed change is due.
    due = s->lease_due_ms;
  });
  return due;
}

}  // namespace sim::network
