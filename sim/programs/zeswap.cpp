// ZeSwap.exe: the access-point swap tool. "ZeSwap.exe ON|OFF <station utility> <access-point utility>
// <vendor> <chip family>" switches the machine's adapters of that family to access-point mode (ON) or
// back to station mode (OFF), which it records for the adapter model (sim/programs.h).
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "sim/programs.h"
#include "win32/clock.h"
#include "win32/process.h"

namespace {

// Utility images, vendor and family are names: nothing that could change what the record says.
bool PlainName(const std::string& word) {
  return !word.empty() && word.size() <= 64 && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  });
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int main() {
  using namespace zx::sim::programs;
  RecordStart();
  std::vector<std::string> words = zx::process::SplitCommandLine(GetCommandLineA());
  std::string mode = words.size() > 1 ? Upper(words[1]) : "";
  bool good = words.size() == 6 && (mode == "ON" || mode == "OFF") &&
              std::all_of(words.begin() + 2, words.end(), PlainName);
  if (!good) {
    RecordEnd(1, "usage: ZeSwap.exe ON|OFF <station utility> <access-point utility> <vendor> <chip family>");
    return 1;
  }
  AccessPointMode record;
  record.on = mode == "ON";
  record.station_utility = words[2];
  record.ap_utility = words[3];
  record.vendor = words[4];
  record.family = words[5];
  record.since_ms = zx::clock::Now();
  record.by_pid = GetCurrentProcessId();
  WriteAccessPointMode(record);
  RecordEnd(0, std::string(record.on ? "access-point" : "station") + " mode for " + record.family);
  return 0;
}
