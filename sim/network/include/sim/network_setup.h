// The machine's TCP/IP at boot: every adapter's interface from the scenario, and on 98/ME the TCP/IP
// configuration of the registry, which Windows reads only when it starts.
#pragma once

#include "sim/scenario.h"
#include "sim/tcpip_state.h"

namespace sim::network {

// zxsim init: a fresh interface for every adapter (DHCP, nothing leased), the IP Helper fault of the
// scenario, on 98/ME the registry's configuration, and the stand-in tools' behaviour ([tool.NAME]).
void SetUpMachine(const zx::scenario::Scenario& scenario);

// The machine starts again (zxsim reboot): the links are down, leases are gone, and on 98/ME each
// interface takes the configuration the registry holds now.
void Reboot();

// The 98/ME configuration of an adapter's TCP/IP: the driver key of the TCP/IP instance bound to it
// ("NetTrans\NNNN": IPAddress, IPMask, DefaultGateway; "0.0.0.0" or no address is DHCP) and
// "VxD\MSTCP" (NameServer, used when EnableDNS is "1"). Nothing when no TCP/IP instance is bound to it.
std::optional<StaticConfig> ConfigurationOf9x(const std::string& adapter_id, bool* dhcp);

}  // namespace sim::network
