// Opening a key, querying a value and closing the key again, on a registry no process changes: the
// programs do this tens of thousands of times, so it must not touch the file beyond one check.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "win32/machine.h"
#include "win32/registry.h"

namespace {

constexpr const char* kInstanceKey = "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0007";

class Machine {
 public:
  Machine() : root_(std::filesystem::temp_directory_path() / ("zx-registry-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(root_);
    zx::machine::UseRoot(root_);
    zx::registry::Batch batch;
    for (int i = 0; i < 40; ++i) {  // a registry of a realistic size around the key
      char instance[8];
      std::snprintf(instance, sizeof instance, "%04d", i);
      std::string key = std::string("HKLM\\System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\") + instance;
      for (int v = 0; v < 40; ++v) batch.SetText(key, "Value" + std::to_string(v), "0");
      batch.SetTextWithNul(key, "MatchingDeviceId", "PCI\\VEN_1F3A&DEV_0201");
    }
    batch.Commit();
  }
  ~Machine() { std::filesystem::remove_all(root_); }

 private:
  std::filesystem::path root_;
};

void BM_OpenQueryClose(benchmark::State& state) {
  static Machine machine;
  char data[255];
  for (auto _ : state) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "system\\currentcontrolset\\control\\class\\{4d36e972-e325-11ce-bfc1-08002be10318}\\0007",
                      0, KEY_READ, &key) != ERROR_SUCCESS) {
      state.SkipWithError("open failed");
      break;
    }
    DWORD size = sizeof data;
    LONG r = RegQueryValueExA(key, "MatchingDeviceId", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) {
      state.SkipWithError("query failed");
      break;
    }
    benchmark::DoNotOptimize(data);
  }
  (void)kInstanceKey;
}
BENCHMARK(BM_OpenQueryClose);

}  // namespace
