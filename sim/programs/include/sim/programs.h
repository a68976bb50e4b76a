// What the stand-in programs leave in the machine, for the world's other parts and for tests.
//
// Every run of a stand-in is in <root>/log/tools.log: a "start" line when it begins (its start-up flags,
// show state and exact command line, escaped as the machine's logs escape text) and an "end" line with
// its exit code and what it did.
//
// ZeSwap.exe "ON|OFF <station utility> <access-point utility> <vendor> <chip family>" records the mode it
// put the machine's adapters of that family in: <root>/programs/access_point_mode, "key = value" lines
// (mode = on|off, station_utility, ap_utility, vendor, family, since_ms on the machine clock, by_pid).
// The adapter model reads it to act as an access point. A command line of any other shape, or with
// words that are not plain names, changes nothing and ends with exit code 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win32/types.h"

namespace zx::sim::programs {

inline constexpr const char* kToolLog = "tools.log";

struct ToolRun {
  DWORD pid = 0;
  std::string image;
  DWORD flags = 0;  // STARTUPINFO dwFlags its starter gave
  DWORD show = 0;   // and the show state
  std::string command_line;        // exactly as started
  std::optional<int> exit_code;    // from its end line, when it has ended
  std::string result;              // what the end line says it did
};

// Appends this process's start line / end line to the tool log.
void RecordStart();
void RecordEnd(int exit_code, const std::string& result);
// Writes a console tool's output on its standard output, unless it was started hidden.
void Print(const std::string& output);
// Every run in the tool log, in start order.
std::vector<ToolRun> ReadToolLog();

struct AccessPointMode {
  bool on = false;
  std::string station_utility, ap_utility, vendor, family;
  std::uint64_t since_ms = 0;
  DWORD by_pid = 0;
};
std::optional<AccessPointMode> ReadAccessPointMode();
void WriteAccessPointMode(const AccessPointMode& mode);  // crash safe

}  // namespace zx::sim::programs
