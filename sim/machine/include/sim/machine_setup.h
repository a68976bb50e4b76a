// Creating a simulated machine from a scenario, as a fresh installation of Windows, the adapter's
// driver and its utility would leave it, and the other things the control tool does to a machine.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim/scenario.h"

namespace zx::sim {

struct InitOptions {
  std::optional<std::string> os;  // overrides [machine] os
  std::optional<bool> admin;      // overrides [machine] admin
};

// Creates the machine at `root` from a scenario (`scenario_text`, named `scenario_name` in errors):
// machine.ini, the copy of the scenario, the device database, the registry and the machine's folders.
// A folder that already holds a machine is emptied first; a non-empty folder that is not a machine is
// refused. Afterwards this process runs on that machine (zx::machine::UseRoot). Throws
// std::runtime_error (a scenario::ParseError for a bad scenario) and changes nothing it has not begun.
void InitMachine(const std::filesystem::path& root, const std::string& scenario_text,
                 const std::string& scenario_name, const InitOptions& options = {});

// The steps of InitMachine on the machine this process runs on, for tests that build their own.
void WriteSettings(const scenario::Scenario& scenario);
void WriteDevices(const scenario::Scenario& scenario);
void WriteRegistry(const scenario::Scenario& scenario);
void PrepareFolders(const scenario::Scenario& scenario);

// Copies the built programs (*.exe of `bindir`; netsh.exe and devcon.exe where the machine keeps them,
// or nowhere when it has none) and the built skin folder (`bindir`/res, when there is
// one) into the machine's program folder. Returns the names of the files copied.
std::vector<std::string> InstallPrograms(const std::filesystem::path& bindir);

// A readable account of the machine: Windows version and user, adapters and their state, a registry
// summary.
std::string Describe();

// The profile values that hold keys and passwords (WPAPSK, PassPhraseKey, WEPKey1-4, InputKey1-4,
// LeapPassword, Password, TunnelPassword), in any key: a REGEDIT4 text of the registry with each of them
// replaced by a comment that names it and gives its length, so the text can be shown or kept, and
// imported again without touching the values left out. Everything else stays as it was.
std::string MaskSecrets(const std::string& regedit_text);

// The driver key of an adapter below HKEY_LOCAL_MACHINE on a machine running `os`
// ("SYSTEM\CurrentControlSet\Control\Class\{4D36E972-...}\0001" or "...\Services\Class\Net\0001").
std::string DriverKeyPath(const scenario::Adapter& adapter, const std::string& os);

}  // namespace zx::sim
