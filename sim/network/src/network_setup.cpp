#include "sim/network_setup.h"

#include <cstring>

#include "sim/tool_knobs.h"
#include "win32/machine.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace sim::network {
namespace {

std::optional<std::string> ReadText(const std::string& path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  char text[512] = {};
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::string(text, strnlen(text, size));
}

// "a,b" or "a b": the addresses that parse, in order.
std::vector<Address> AddressList(const std::string& text) {
  std::vector<Address> out;
  std::string word;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ',' || text[i] == ' ') {
      if (std::optional<Address> a = ParseDotted(word)) out.push_back(*a);
      word.clear();
    } else {
      word += text[i];
    }
  }
  return out;
}

void Configure9x(InterfaceState& s) {
  bool dhcp = true;
  std::optional<StaticConfig> config = ConfigurationOf9x(s.adapter, &dhcp);
  s.dhcp = dhcp;
  s.configured = config.value_or(StaticConfig{});
}

}  // namespace

std::optional<StaticConfig> ConfigurationOf9x(const std::string& adapter_id, bool* dhcp) {
  *dhcp = true;
  std::optional<zx::devices::Device> net = zx::devices::FindByAdapter(adapter_id);
  if (!net) return std::nullopt;
  std::optional<zx::devices::Device> tcpip;
  for (const zx::devices::Device& d : zx::devices::Load())
    if (d.class_name == "NetTrans" && !d.bound_to.empty() && d.bound_to == net->instance_id) tcpip = d;
  if (!tcpip) return std::nullopt;
  const std::string key = zx::devices::ClassRootKey() + "\\" + tcpip->driver;
  StaticConfig config;
  std::optional<Address> address = ParseDotted(ReadText(key, "IPAddress").value_or(""));
  *dhcp = !address || *address == 0;
  if (!*dhcp) {
    config.address = *address;
    config.mask = ParseDotted(ReadText(key, "IPMask").value_or("")).value_or(0);
    config.gateway = ParseDotted(ReadText(key, "DefaultGateway").value_or("")).value_or(0);
  }
  const std::string mstcp = "System\\CurrentControlSet\\Services\\VxD\\MSTCP";
  if (ReadText(mstcp, "EnableDNS").value_or("0") == "1") config.dns = AddressList(ReadText(mstcp, "NameServer").value_or(""));
  return config;
}

void SetUpMachine(const zx::scenario::Scenario& scenario) {
  const bool nt = zx::machine::CurrentOs().NtFamily();
  TcpipState fresh;
  fresh.iphlp_fail = scenario.driver.iphlp_fail;
  for (const zx::scenario::Adapter& a : scenario.adapters) {
    InterfaceState s;
    s.adapter = a.id;
    s.guid = a.guid;
    s.description = a.description;
    s.mac = a.mac.bytes;
    if (!nt) Configure9x(s);
    fresh.interfaces.push_back(std::move(s));
  }
  TcpipStore::ForMachine().Change([&](TcpipState& state) { state = fresh; });
  for (const zx::scenario::ToolBehaviour& t : scenario.tools) {
    if (t.exit_code) zx::sim::programs::SetToolKnob(t.id, "exit_code", std::to_string(*t.exit_code));
    if (t.run_ms) zx::sim::programs::SetToolKnob(t.id, "run_ms", std::to_string(*t.run_ms));
    if (t.hang) zx::sim::programs::SetToolKnob(t.id, "hang", "yes");
    if (!t.fail_on.empty()) zx::sim::programs::SetToolKnob(t.id, "fail_on", t.fail_on);
  }
}

void Reboot() {
  const bool nt = zx::machine::CurrentOs().NtFamily();
  TcpipStore::ForMachine().Change([&](TcpipState& state) {
    for (InterfaceState& s : state.interfaces) {
      s.running = s.media_connected = false;
      s.lease = Lease{};
      s.lease_obtained_ms = s.lease_expires_ms = s.lease_due_ms = s.link_up_ms = 0;
      s.network.clear();
      if (!nt) Configure9x(s);
    }
  });
}

}  // namespace sim::network
