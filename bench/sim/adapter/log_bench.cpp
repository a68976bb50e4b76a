// The adapter's driver log written as fast as one process can: how far it grows past its rotation
// bound (1 MiB) before it is moved aside. growth_beyond_bound_kb is the largest excess seen, over the
// moved-aside files and the current one; lines_per_s the writing speed that drives it.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "sim/adapter/store.h"
#include "win32/machine.h"

namespace {

namespace fs = std::filesystem;
constexpr long long kBound = 1 << 20;

long long SizeOf(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

void BM_DriverLogPastItsBound(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / ("zx-log-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  zx::machine::UseRoot(root);
  sim::adapter::DriverState card;
  card.identity.id = "card";
  card.identity.guid = "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";
  sim::adapter::Store store = sim::adapter::Store::ForMachine();
  store.Create({card}, sim::adapter::RadioEnvironment{});
  const fs::path log = root / "adapters" / "card" / "driver.log", older = root / "adapters" / "card" / "driver.log.1";
  const std::string line(100, 'x');
  long long worst = 0, lines = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Three bounds' worth of lines: at least two rotations.
    for (long long written = 0; written < 3 * kBound; written += static_cast<long long>(line.size()) + 1, ++lines) {
      store.Log("card", line);
      if (lines % 256 == 0) worst = std::max({worst, SizeOf(log) - kBound, SizeOf(older) - kBound});
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  worst = std::max({worst, SizeOf(log) - kBound, SizeOf(older) - kBound});
  state.counters["growth_beyond_bound_kb"] = static_cast<double>(std::max(0LL, worst)) / 1024.0;
  state.counters["lines_per_s"] = seconds > 0 ? static_cast<double>(lines) / seconds : 0;
  fs::remove_all(root);
}
BENCHMARK(BM_DriverLogPastItsBound)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
