// The adapter commands of the control tool zxsim, and what `zxsim show` prints of the drivers.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sim/adapter/store.h"

namespace sim::adapter {

// Usage lines of the commands below, in the tool's usage format.
extern const char* const kZxsimUsage;

// Runs an adapter command on the machine of this process; false when `command` is none of them (the
// tool goes on with its own). Prints what it did to `out`; *exit_code is 0 on success, 2 for bad use
// (with the reason on `out`). Failures of the machine throw.
bool RunZxsimCommand(const std::string& command, const std::vector<std::string>& args, std::ostream& out,
                     int* exit_code);

// A readable account of every driver: lifecycle, radio, region, link, target, mode, the keys it holds
// (as fingerprints: key material is never printed), faults, refused requests and the last requests.
std::string Describe(Store& store, size_t log_lines = 12);
// The same for the machine of this process.
std::string DescribeMachine();

}  // namespace sim::adapter
