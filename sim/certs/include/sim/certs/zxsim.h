// `zxsim cert list|add|remove`: the machine's certificate stores from the command line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sim::certs {

// Runs `cert` with its arguments on the machine of this process and writes one line a certificate to
// `out`. Returns 0; throws std::invalid_argument for a bad use (the message says how) and
// std::runtime_error when it cannot be done (a file that is not a certificate, nothing to remove).
int Command(const std::vector<std::string>& args, std::ostream& out);

}  // namespace sim::certs
