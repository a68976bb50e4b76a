// Creating the adapters' driver state from a scenario, at `zxsim init`.
#pragma once

#include "sim/adapter/store.h"
#include "sim/scenario.h"

namespace sim::adapter {

// The radio environment and the adapters' driver state of a scenario, written to the machine root of
// this process (Store::ForMachine). Run after the machine's settings, registry and device database
// exist: the drivers start, reading their driver keys, at their first request.
void SetUpMachine(const zx::scenario::Scenario& scenario);

// The pieces, for tests that build their own machine.
RadioEnvironment RadioOf(const zx::scenario::Scenario& scenario);
DriverState AdapterOf(const zx::scenario::Adapter& adapter, const std::string& os);

// The world's own WEP keys from a pass phrase: the 40-bit generator (four keys, `index` 0-3) and the
// 104-bit one (MD5 of the phrase repeated to 64 bytes).
std::string WepKeyFromPhrase40(const std::string& phrase, int index);
std::string WepKeyFromPhrase104(const std::string& phrase);

}  // namespace sim::adapter
