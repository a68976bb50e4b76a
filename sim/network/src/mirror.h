#pragma once

#include "sim/tcpip_state.h"

namespace sim::network {

// Copies an interface's configuration and lease into "Tcpip\Parameters\Interfaces\{GUID}" on the NT
// family (nothing on 98/ME, whose TCP/IP keys are configuration only).
void MirrorIntoRegistry(const InterfaceState& iface);

}  // namespace sim::network
