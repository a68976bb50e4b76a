// The network commands of the control tool zxsim: the TCP/IP state, the IP Helper fault, the stand-in
// tools' knobs and a restart of the machine.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sim::network {

extern const char* const kZxsimUsage;

// Runs a network command on the machine of this process; false when `command` is none of them. Prints
// what it did to `out`; *exit_code is 0 on success, 2 for bad use (with the reason on `out`).
bool RunZxsimCommand(const std::string& command, const std::vector<std::string>& args, std::ostream& out,
                     int* exit_code);

// A readable account of every interface's TCP/IP state, for `zxsim show`.
std::string DescribeMachine();

}  // namespace sim::network
