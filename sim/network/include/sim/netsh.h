// What the stand-in netsh.exe does with its command line on the machine: the interface-ip commands
// that change a connection's address and DNS configuration.
//
//   interface ip set address "<name>" source=dhcp
//   interface ip set address "<name>" source=static <address> <mask> gateway=<gateway> <metric> | gateway=none
//   interface ip set dns "<name>" source=dhcp
//   interface ip set dns "<name>" static addr=none
//   interface ip add dns "<name>" <address>
//
// Keywords are case-insensitive; the connection is found by its "Name" under the network connection
// keys. An unknown connection, a wrong address or mask, an unknown command, a user who is not an
// administrator: exit code 1 and nothing changes.
#pragma once

#include <string>
#include <vector>

namespace sim::network {

struct ToolResult {
  int exit_code = 0;
  std::string output;  // what the tool prints
};

// `words`: the command line split as the program receives it (the image name first).
ToolResult RunNetsh(const std::vector<std::string>& words);

}  // namespace sim::network
