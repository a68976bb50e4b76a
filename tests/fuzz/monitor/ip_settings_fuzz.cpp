// The network tools' command lines built from a profile's IP settings and the connection's name: what
// passes the checks the profile frame makes before it runs them splits back into the very words it was
// built from, so no text reaches the command line outside its own argument.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "IpSettingsText.h"
#include "win32/process.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// The input's lines, the first `count` of them; those missing are empty.
std::vector<std::string> Lines(std::string_view input, std::size_t count) {
  std::vector<std::string> lines;
  while (lines.size() < count) {
    const std::size_t end = input.find('\n');
    lines.emplace_back(input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  return lines;
}

using Words = std::vector<std::string>;

Words Split(const CString& commandLine) {
  return zx::process::SplitCommandLine(static_cast<LPCSTR>(commandLine));
}

void CheckStatic(const std::vector<IpToolCommand>& commands, const CString& connection, const CString& instanceId,
                 const ProfileIpSettings& s) {
  const std::string name(connection);
  std::size_t at = 0;
  Words gateway = {"gateway=none"};
  if (!s.gateway.IsEmpty() && s.gateway != "0.0.0.0") gateway = {"gateway=" + std::string(s.gateway), "1"};
  Words address = {"netsh.exe", "interface", "ip", "set", "address", name, "source=static",
                   std::string(s.address), std::string(s.mask)};
  address.insert(address.end(), gateway.begin(), gateway.end());
  Check(Split(commands.at(at++).commandLine) == address);
  if (!s.dns1.IsEmpty()) {
    Check(Split(commands.at(at++).commandLine) ==
          Words{"netsh.exe", "interface", "ip", "set", "dns", name, "static", "addr=none"});
    Check(Split(commands.at(at++).commandLine) ==
          Words{"netsh.exe", "interface", "ip", "add", "dns", name, std::string(s.dns1)});
    if (!s.dns2.IsEmpty())
      Check(Split(commands.at(at++).commandLine) ==
            Words{"netsh.exe", "interface", "ip", "add", "dns", name, std::string(s.dns2)});
  }
  Check(Split(commands.at(at++).commandLine) == Words{"devcon.exe", "restart", "@" + std::string(instanceId)});
  Check(at == commands.size());
}

}  // namespace

// The input: the connection's name, the device's instance id, then the address, mask, gateway and the two
// name servers, one a line; DHCP when the instance id's line is "dhcp".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = Lines(std::string_view(reinterpret_cast<const char*>(data), size), 7);
  const CString connection(lines[0].c_str()), instanceId(lines[1].c_str());
  ProfileIpSettings s;
  s.dhcp = lines[1] == "dhcp";
  s.address = lines[2].c_str();
  s.mask = lines[3].c_str();
  s.gateway = lines[4].c_str();
  s.dns1 = lines[5].c_str();
  s.dns2 = lines[6].c_str();

  if (CanApplyTo9x(s)) NameServerList(s);
  if (!IsQuotableText(connection) || (!s.dhcp && !IsQuotableText(instanceId)) || !CanApplyWithNetsh(s)) return 0;
  const std::vector<IpToolCommand> commands = NetshCommands(connection, instanceId, s);
  if (s.dhcp) {
    Check(commands.size() == 2);
    Check(Split(commands[0].commandLine) ==
          Words{"netsh.exe", "interface", "ip", "set", "address", std::string(connection), "source=DHCP"});
    Check(Split(commands[1].commandLine) ==
          Words{"netsh.exe", "interface", "ip", "set", "dns", std::string(connection), "source=DHCP"});
  } else {
    CheckStatic(commands, connection, instanceId, s);
  }
  return 0;
}
