// Requests through the device interface, each as the engine makes it: CreateFileA on the device name,
// DeviceIoControl(IOCTL_NDIS_QUERY_GLOBAL_STATS), CloseHandle, against a machine root whose radio
// environment holds 6, 50, 500 or 5000 access points, the card connected to the first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>
#include <unistd.h>

#include "sim/adapter/store.h"
#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/ioctl.h"
#include "win32/machine.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace {

const char* kPath = "\\\\.\\{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";

sim::adapter::RadioEnvironment Crowd(int count) {
  sim::adapter::RadioEnvironment radio;
  radio.knobs.scan_ms = 0;  // the start's scan is there at the first request
  for (int i = 0; i < count; ++i) {
    sim::adapter::AccessPoint ap;
    ap.id = "ap" + std::to_string(i);
    ap.ssid = i == 0 ? "guest" : "net-" + std::to_string(i);
    ap.bssid = {0x00, 0x11, static_cast<std::uint8_t>(i >> 16), static_cast<std::uint8_t>(i >> 8),
                static_cast<std::uint8_t>(i), 0x88};
    ap.channel = 1 + i % 11;
    ap.security = i % 3 == 0 ? sim::adapter::Security::kOpen : sim::adapter::Security::kWep;
    radio.access_points.push_back(ap);
  }
  return radio;
}

struct Machine {
  explicit Machine(int accessPoints) {
    root = std::filesystem::temp_directory_path() /
           ("zx-device-bench-" + std::to_string(::getpid()) + "-" + std::to_string(accessPoints));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // A folder is a machine by its settings file, as every machine a program runs on has one (without
    // it the clock would look for the file at every reading).
    zx::machine::Settings().Save(root / zx::machine::kSettingsFile);
    zx::machine::UseRoot(root);
    zx::device::Install();
    const std::string key = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001";
    zx::registry::Batch()
        .SetTextWithNul("HKEY_LOCAL_MACHINE\\" + key, "CountryRegion", "0")
        .SetTextWithNul("HKEY_LOCAL_MACHINE\\" + key, "SSID", "guest")
        .Commit();
    zx::devices::Device card;
    card.class_name = "Net";
    card.instance_id = "PCI\\VEN_1F3A&DEV_0201&SUBSYS_02011F3A&REV_01\\4&2C5E1F0&0&58F0";
    card.driver = "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001";
    card.adapter = "card";
    zx::devices::Save({card});
    sim::adapter::DriverState state;
    state.identity.id = "card";
    state.identity.guid = "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";
    state.identity.driver_key = key;
    sim::adapter::Store::ForMachine().Create({state}, Crowd(accessPoints));
  }
  ~Machine() { std::filesystem::remove_all(root); }
  std::filesystem::path root;
};

// The machine of a size, made on first use and current from then on.
void UseMachine(int accessPoints) {
  static std::map<int, std::unique_ptr<Machine>> machines;
  std::unique_ptr<Machine>& machine = machines[accessPoints];
  if (!machine) machine = std::make_unique<Machine>(accessPoints);
  zx::machine::UseRoot(machine->root);
}

DWORD Request(std::uint32_t oid, void* data, DWORD size, DWORD* returned) {
  HANDLE h = CreateFileA(kPath, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  *returned = 0;
  BOOL ok = DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, sizeof oid, data, size, returned, nullptr);
  DWORD error = ok ? 0 : GetLastError();
  CloseHandle(h);
  return error;
}

void BM_QueryMediaConnectStatus(benchmark::State& state) {
  UseMachine(static_cast<int>(state.range(0)));
  std::uint32_t status = 0;
  DWORD returned = 0;
  for (auto _ : state) {
    if (Request(OID_GEN_MEDIA_CONNECT_STATUS, &status, 4, &returned) != 0) state.SkipWithError("query failed");
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_QueryMediaConnectStatus)->Arg(6)->Arg(50)->Arg(500)->Arg(5000);

// The scan list as the engine reads it: into a buffer that a too-small answer has grown to the list.
void BM_QueryBssidList(benchmark::State& state) {
  UseMachine(static_cast<int>(state.range(0)));
  std::vector<BYTE> buffer(65536);
  DWORD returned = 0;
  for (auto _ : state) {
    DWORD error = Request(OID_802_11_BSSID_LIST, buffer.data(), static_cast<DWORD>(buffer.size()), &returned);
    while (error == ERROR_INSUFFICIENT_BUFFER && buffer.size() < (16u << 20)) {
      buffer.resize(returned > buffer.size() ? returned : 2 * buffer.size());
      error = Request(OID_802_11_BSSID_LIST, buffer.data(), static_cast<DWORD>(buffer.size()), &returned);
    }
    if (error != 0) state.SkipWithError("the list was not read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["bytes"] = static_cast<double>(returned);
}
BENCHMARK(BM_QueryBssidList)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_SetSsid(benchmark::State& state) {
  UseMachine(6);
  NDIS_802_11_SSID ssid{5, {'g', 'u', 'e', 's', 't'}};
  DWORD returned = 0;
  for (auto _ : state)
    if (Request(OID_802_11_SSID | NDIS_OID_SET_BIT, &ssid, sizeof ssid, &returned) != 0)
      state.SkipWithError("set failed");
}
BENCHMARK(BM_SetSsid);

}  // namespace
