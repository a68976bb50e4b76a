// One query and one set through the device interface, each as the engine makes it: CreateFileA on the
// device name, DeviceIoControl(IOCTL_NDIS_QUERY_GLOBAL_STATS), CloseHandle, against a machine root.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "sim/adapter/store.h"
#include "win32/clock.h"
#include "win32/files.h"
#include "win32/ioctl.h"
#include "win32/machine.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace {

const char* kPath = "\\\\.\\{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";

struct Machine {
  Machine() {
    root = std::filesystem::temp_directory_path() / ("zx-device-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    zx::machine::UseRoot(root);
    zx::device::Install();
    const std::string key = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001";
    zx::registry::Batch().SetTextWithNul("HKEY_LOCAL_MACHINE\\" + key, "CountryRegion", "0").Commit();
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
    sim::adapter::RadioEnvironment radio;
    sim::adapter::AccessPoint ap;
    ap.id = "guest";
    ap.ssid = "guest";
    ap.bssid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x88};
    ap.channel = 6;
    radio.access_points.push_back(ap);
    sim::adapter::Store::ForMachine().Create({state}, radio);
  }
  ~Machine() { std::filesystem::remove_all(root); }
  std::filesystem::path root;
};

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

bool Request(std::uint32_t oid, void* data, DWORD size) {
  HANDLE h = CreateFileA(kPath, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  BOOL ok = DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, sizeof oid, data, size, &returned, nullptr);
  CloseHandle(h);
  return ok;
}

void BM_QueryMediaConnectStatus(benchmark::State& state) {
  TheMachine();
  std::uint32_t status = 0;
  for (auto _ : state) {
    if (!Request(OID_GEN_MEDIA_CONNECT_STATUS, &status, 4)) state.SkipWithError("query failed");
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_QueryMediaConnectStatus);

void BM_SetSsid(benchmark::State& state) {
  TheMachine();
  NDIS_802_11_SSID ssid{5, {'g', 'u', 'e', 's', 't'}};
  for (auto _ : state)
    if (!Request(OID_802_11_SSID | NDIS_OID_SET_BIT, &ssid, sizeof ssid)) state.SkipWithError("set failed");
}
BENCHMARK(BM_SetSsid);

}  // namespace
