// The adapter's driver file in the system folder, with the version information the programs show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/scenario.h"

namespace zx::sim {

// The date of the adapter's driver: the driver key's DriverDate ("6-1-2005") and the file's time.
inline constexpr int kDriverYear = 2005, kDriverMonth = 6, kDriverDay = 1;
std::string DriverDateText();

// Where the machine keeps the driver file ("C:\WINDOWS\system32\drivers\zx3100.sys" on the NT family,
// "C:\WINDOWS\SYSTEM\zx31009x.sys" on 95/98/ME).
std::string DriverFilePath(const std::string& os);

// The file's bytes for the machine's first adapter: an image whose version resource carries the
// adapter's driver file version; with `driver_file = no_version` an image without resources. nullopt
// when the machine has no such file (`driver_file = absent`, or no adapter).
std::optional<std::vector<unsigned char>> DriverFileImage(const scenario::Scenario& s);

// Writes the driver file where DriverFilePath says (or removes it), dated as the driver key's
// DriverDate says.
void WriteDriverFile(const scenario::Scenario& s);

}  // namespace zx::sim
