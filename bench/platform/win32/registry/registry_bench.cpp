// The registry's costs the programs feel: opening a key and querying a value on a registry no process
// changes (tens of thousands of times a run: one check of the files, no more), and one value set on a
// small and on a large registry (its cost must follow what changes, not the registry's size).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "win32/machine.h"
#include "win32/registry.h"

namespace {

constexpr const char* kClassKey = "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr int kValuesPerKey = 40;

// A machine of its own whose registry holds about `values` values, 40 to an adapter instance key.
class Machine {
 public:
  explicit Machine(int values)
      : root_(std::filesystem::temp_directory_path() /
              ("zx-registry-bench-" + std::to_string(::getpid()) + "-" + std::to_string(values))) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    zx::machine::UseRoot(root_);
    zx::registry::Batch batch;
    for (int i = 0; i * kValuesPerKey < values; ++i) {
      char instance[16];
      std::snprintf(instance, sizeof instance, "%04d", i);
      std::string key = std::string("HKLM\\") + kClassKey + "\\" + instance;
      for (int v = 0; v + 1 < kValuesPerKey; ++v) batch.SetText(key, "Value" + std::to_string(v), "0");
      batch.SetTextWithNul(key, "MatchingDeviceId", "PCI\\VEN_1F3A&DEV_0201");
    }
    batch.Commit();
  }
  ~Machine() { std::filesystem::remove_all(root_); }

 private:
  std::filesystem::path root_;
};

HKEY OpenInstance(const char* instance, REGSAM rights) {
  HKEY key = nullptr;
  std::string path = std::string(kClassKey) + "\\" + instance;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, rights, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

void BM_OpenQueryClose(benchmark::State& state) {
  Machine machine(1600);
  char data[255];
  for (auto _ : state) {
    HKEY key = OpenInstance("0007", KEY_READ);
    if (!key) {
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
}
BENCHMARK(BM_OpenQueryClose);

// One RegSetValueExA that changes the value each time, on a registry of state.range(0) values.
void BM_SetValue(benchmark::State& state) {
  Machine machine(static_cast<int>(state.range(0)));
  HKEY key = OpenInstance("0000", KEY_ALL_ACCESS);
  if (!key) {
    state.SkipWithError("open failed");
    return;
  }
  unsigned n = 0;
  for (auto _ : state) {
    std::string text = std::to_string(++n);
    if (RegSetValueExA(key, "Value1", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                       static_cast<DWORD>(text.size())) != ERROR_SUCCESS) {
      state.SkipWithError("set failed");
      break;
    }
  }
  RegCloseKey(key);
}
BENCHMARK(BM_SetValue)->Arg(200)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
