// A profile save (every value of a station profile written into its key) and an activation (every
// value of a profile copied into the driver key), on a registry of a realistic size. Before each
// iteration (untimed) the key written is deleted, so that every value set is a real change.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ProfileActivation.h"
#include "StationProfile.h"
#include "win32/machine.h"
#include "win32/registry.h"

namespace {

constexpr const char* kDriverKey = "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0007";

class Machine {
 public:
  Machine() : root_(std::filesystem::temp_directory_path() / ("zx-profile-bench-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    zx::machine::UseRoot(root_);
    zx::registry::Batch batch;
    for (int i = 0; i < 40; ++i) {  // the other adapter instances around the driver key
      char instance[16];
      std::snprintf(instance, sizeof instance, "%04d", i);
      std::string key = std::string("HKLM\\System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\") + instance;
      for (int v = 0; v < 40; ++v) batch.SetText(key, "Value" + std::to_string(v), "0");
    }
    batch.Commit();
  }
  ~Machine() { std::filesystem::remove_all(root_); }

 private:
  std::filesystem::path root_;
};

HKEY CreateKey(const std::string& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

StationProfile ProfileNamed(const char* ssid) {
  StationProfile profile = DefaultStationProfile();
  profile.SSID = ssid;
  profile.NetworkType = 1;
  profile.Channel = "6";
  profile.WPAPSK = "0123456789abcdef0123456789abcdef";
  return profile;
}

void DeleteKey(const std::string& path, benchmark::State& state) {
  state.PauseTiming();
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
  state.ResumeTiming();
}

void BM_ProfileSave(benchmark::State& state) {
  Machine machine;
  std::string path = std::string(kDriverKey) + "\\Profile\\Station\\Office";
  StationProfile profile = ProfileNamed("Office");
  for (auto _ : state) {
    DeleteKey(path, state);
    HKEY key = CreateKey(path);
    BOOL written = key && WriteStationProfile(key, profile);
    if (key) RegCloseKey(key);
    if (!written) {
      state.SkipWithError("save failed");
      break;
    }
  }
}
BENCHMARK(BM_ProfileSave)->Unit(benchmark::kMillisecond);

void BM_Activation(benchmark::State& state) {
  Machine machine;
  const char* names[] = {"Home", "Office"};
  for (const char* name : names) {
    StationProfile profile = ProfileNamed(name);
    profile.Channel = name[0] == 'H' ? "1" : "11";
    HKEY key = CreateKey(std::string(kDriverKey) + "\\Profile\\Station\\" + name);
    if (!key || !WriteStationProfile(key, profile)) {
      state.SkipWithError("profile set-up failed");
      return;
    }
    RegCloseKey(key);
  }
  int round = 0;
  const std::string driver_path = std::string(kDriverKey) + "\\Driver";  // the values alone, no subkeys
  for (auto _ : state) {
    DeleteKey(driver_path, state);
    HKEY driver = CreateKey(driver_path);
    HKEY profile = CreateKey(std::string(kDriverKey) + "\\Profile\\Station\\" + names[++round % 2]);
    BOOL copied = driver && profile && CopyRegistryValues(profile, driver);
    if (profile) RegCloseKey(profile);
    if (driver) RegCloseKey(driver);
    if (!copied) {
      state.SkipWithError("copy failed");
      break;
    }
  }
}
BENCHMARK(BM_Activation)->Unit(benchmark::kMillisecond);

}  // namespace
