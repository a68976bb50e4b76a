// Reading a scenario of 50, 500 and 5000 access points, each heard at the machine's one location: the
// whole check `zxsim check` makes, and what the simulated 802.1X library reads at start.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "sim/scenario.h"
#include "win32/machine.h"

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

// What the 802.1X library reads of a machine at start: the file of its sections `zxsim init` writes.
void BM_LoadForSupplicant(benchmark::State& state) {
  const auto root = std::filesystem::temp_directory_path() /
                    ("zx-scenario-bench-" + std::to_string(::getpid()) + "-" + std::to_string(state.range(0)));
  std::filesystem::create_directories(root);
  const std::string text = CrowdedScenario(static_cast<int>(state.range(0)));
  std::ofstream(root / zx::scenario::kSupplicantCopy)
      << zx::scenario::SupplicantExcerpt(zx::scenario::Parse(text, "crowded.ini"), text);
  zx::machine::UseRoot(root);
  for (auto _ : state) benchmark::DoNotOptimize(zx::scenario::LoadSupplicantView());
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_LoadForSupplicant)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
