// Reading a scenario of 50, 500 and 5000 access points, each heard at the machine's one location: the
// whole check `zxsim check` makes, and the part of it the simulated 802.1X library reads at start.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

#include "sim/scenario.h"

namespace {

std::string CrowdedScenario(int count) {
  std::string aps, heard;
  for (int i = 0; i < count; ++i) {
    char bssid[18];
    std::snprintf(bssid, sizeof bssid, "00-11-22-%02X-%02X-%02X", (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF);
    const std::string id = "ap" + std::to_string(i);
    aps += "\n[ap." + id + "]\nssid = \"net-" + std::to_string(i) + "\"\nbssid = " + bssid +
           "\nchannel = " + std::to_string(1 + i % 11) + "\nsecurity = open\n";
    heard += id + " = -" + std::to_string(40 + i % 50) + "\n";
  }
  return "[machine]\nos = xp\nadmin = yes\n\n[adapter.card]\nbus = pci\nlocation = desk\n\n[location.desk]\n" + heard +
         aps;
}

void BM_CheckScenario(benchmark::State& state) {
  const std::string text = CrowdedScenario(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(zx::scenario::Parse(text, "crowded.ini"));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_CheckScenario)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The sections the 802.1X library asks of a machine's scenario, read from the machine's copy.
void BM_LoadForSupplicant(benchmark::State& state) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("zx-scenario-bench-" + std::to_string(::getpid()) + "-" + std::to_string(state.range(0)) + ".ini");
  std::ofstream(file) << CrowdedScenario(static_cast<int>(state.range(0)));
  static const std::set<std::string> kRead = {"machine", "adapter", "supplicant", "ap", "radius", "user", "cert"};
  for (auto _ : state) benchmark::DoNotOptimize(zx::scenario::Load(file, &kRead));
  std::filesystem::remove(file);
}
BENCHMARK(BM_LoadForSupplicant)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
