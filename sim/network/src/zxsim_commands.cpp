#include "sim/network_zxsim.h"

#include <sstream>

#include "sim/adapter/store.h"
#include "sim/network_setup.h"
#include "sim/tcpip_state.h"
#include "sim/tool_knobs.h"
#include "win32/setupapi.h"

namespace sim::network {

const char* const kZxsimUsage =
    "  tcpip                                print every interface's TCP/IP state as IP Helper sees it\n"
    "  iphlp_fail on|off                    make IP Helper fail every call, or not\n"
    "  tool netsh|devcon KNOB=VALUE...      exit_code=N, run_ms=N, hang=yes|no, fail_on=TEXT (or =default)\n"
    "  reboot                               the machine starts again: drivers restart, links and leases\n"
    "                                       are gone, 98/ME take their TCP/IP configuration anew\n";

namespace {

std::string List(const std::vector<Address>& list) {
  std::string out;
  for (Address a : list) out += (out.empty() ? "" : ", ") + Dotted(a);
  return out.empty() ? "none" : out;
}

int Bad(std::ostream& out, const std::string& why) {
  out << why << "\n";
  return 2;
}

int Tool(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() < 2 || (args[0] != "netsh" && args[0] != "devcon")) return Bad(out, "tool netsh|devcon KNOB=VALUE...");
  for (size_t i = 1; i < args.size(); ++i) {
    size_t eq = args[i].find('=');
    if (eq == std::string::npos || !zx::sim::programs::SetToolKnob(args[0], args[i].substr(0, eq), args[i].substr(eq + 1)))
      return Bad(out, "tool: '" + args[i] + "' is not exit_code=N, run_ms=N, hang=yes|no or fail_on=TEXT");
  }
  out << args[0] << ": knobs set\n";
  return 0;
}

int Reboot(std::ostream& out) {
  adapter::Store store = adapter::Store::ForMachine();
  for (const zx::devices::Device& d : zx::devices::Load())
    if (d.class_name == "Net" && d.Running()) zx::devices::Restart(d.instance_id);
  network::Reboot();
  for (const std::string& id : store.Adapters()) store.WithDriver(id, [](adapter::Driver&, adapter::DriverState&) {});
  out << "the machine started again\n";
  return 0;
}

}  // namespace

std::string DescribeMachine() {
  std::ostringstream out;
  TcpipState view = IpHelperView();
  TcpipState stored = TcpipStore::ForMachine().Load();
  out << "tcp/ip:" << (view.iphlp_fail ? " (IP Helper fails every call)" : "") << "\n";
  if (stored.interfaces.empty()) out << "  no interfaces\n";
  for (const InterfaceState& s : stored.interfaces) {
    const InterfaceState* live = view.Find(s.adapter);
    const InterfaceState& i = live ? *live : s;
    out << "  " << i.adapter << " " << i.guid << ": " << (live ? (i.media_connected ? "connected" : "disconnected") : "not running")
        << ", " << (i.dhcp ? "DHCP" : "static") << ", address " << Dotted(i.address) << " mask " << Dotted(i.mask)
        << " gateway " << Dotted(i.gateway) << ", DNS " << List(i.dns);
    if (i.lease_obtained_ms) out << ", lease from " << Dotted(i.dhcp_server) << " since " << i.lease_obtained_ms << " ms";
    if (i.lease_due_ms) out << ", lease due at " << i.lease_due_ms << " ms";
    out << "\n";
    if (!i.dhcp || !i.configured.dns.empty())
      out << "    configured: address " << Dotted(i.configured.address) << " mask " << Dotted(i.configured.mask)
          << " gateway " << Dotted(i.configured.gateway) << ", DNS " << List(i.configured.dns) << "\n";
  }
  return out.str();
}

bool RunZxsimCommand(const std::string& command, const std::vector<std::string>& args, std::ostream& out,
                     int* exit_code) {
  if (command == "tcpip") {
    *exit_code = args.empty() ? (out << DescribeMachine(), 0) : Bad(out, "tcpip takes no arguments");
  } else if (command == "iphlp_fail") {
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off")) {
      *exit_code = Bad(out, "iphlp_fail on|off");
      return true;
    }
    TcpipStore::ForMachine().Change([&](TcpipState& s) { s.iphlp_fail = args[0] == "on"; });
    out << "IP Helper " << (args[0] == "on" ? "fails" : "answers") << "\n";
    *exit_code = 0;
  } else if (command == "tool") {
    *exit_code = Tool(args, out);
  } else if (command == "reboot") {
    *exit_code = args.empty() ? Reboot(out) : Bad(out, "reboot takes no arguments");
  } else {
    return false;
  }
  return true;
}

}  // namespace sim::network
