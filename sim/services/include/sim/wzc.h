// The Zero Configuration service WZCSVC of the simulated machine: its set-up from a scenario, what the
// world does to it (zxsim wzc ...), and whether it manages an adapter.
//
// The service's state lives in the machine's service database (win32/services.h), where the service
// control manager of every process reads and changes it. Whether it manages an adapter is state only:
// it runs, and the adapter's "ControlFlags" (under kInterfacesKey, in the subkey named by the adapter's
// NetCfgInstanceId) has bit 0x8000 set. An adapter without an interface key is managed (the service
// takes every wireless adapter it has not been told about); one whose key holds no "ControlFlags" is not.
// The service never writes ControlFlags itself.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/scenario.h"
#include "win32/services.h"

namespace zx::sim::wzc {

inline constexpr std::uint32_t kManagesAdapter = 0x8000;
inline constexpr const char* kInterfacesKey = "SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces";

// Writes the service of a scenario into this machine's service database: present and running or stopped
// as the machine's "wzc" setting says (zxsim init writes it from [wzc] state and the Windows version),
// with [wzc] stop_ms, start_ms and refuse_stop; absent, it is removed. Call it after the settings are
// written. Throws std::runtime_error when the database cannot be written.
void SetUp(const zx::scenario::Scenario& scenario);

// The world's hand, at once and whatever the user's rights: start, stop; absent removes the service,
// present adds it stopped (a service already there is left as it is). Start and Stop throw
// std::runtime_error on a machine without the service.
void Start();
void Stop();
void SetPresent(bool present);

// The service's state (SERVICE_RUNNING, ...), or nullopt when the machine has no such service.
std::optional<DWORD> State();
// Whether the service manages the adapter with that NetCfgInstanceId ("{...}").
bool ManagesAdapter(const std::string& guid);

// `zxsim wzc start|stop|absent|present|show`: acts and writes one line for a person to `out`
// ("WZCSVC: running"). Returns 0; throws std::invalid_argument for a bad use (the message says how) and
// std::runtime_error when it cannot be done.
int Command(const std::vector<std::string>& args, std::ostream& out);

}  // namespace zx::sim::wzc
