// A simulated machine in a temporary folder with one ZX3100 card on the default radio environment, and
// the engine's two driver calls (open, one request, close) on top of CreateFileA and DeviceIoControl.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#include "../../../sim/adapter/rig.h"
#include "sim/adapter/store.h"
#include "sim/adapter/world.h"
#include "win32/clock.h"
#include "win32/files.h"
#include "win32/ioctl.h"
#include "win32/machine.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace sim::adapter::testing {

inline const std::string kGuid = "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";
inline const std::string kDriverKey =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001";
inline const std::string kInstance = "PCI\\VEN_1F3A&DEV_0201&SUBSYS_02011F3A&REV_01\\4&2C5E1F0&0&58F0";

class MachineRig : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-device-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    zx::machine::Settings settings;
    settings.Set("os", os_);
    settings.Save(root_ / "machine.ini");
    zx::machine::UseRoot(root_);
    zx::clock::UseVirtual(5000000);
    zx::device::Install();  // see zx::device::Install: static initialisation order across modules
    SetRegistry("CountryRegion", "0");
    zx::devices::Device card;
    card.class_name = "Net";
    card.instance_id = kInstance;
    card.hardware_ids = {"PCI\\VEN_1F3A&DEV_0201&SUBSYS_02011F3A&REV_01"};
    card.driver = "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001";
    card.adapter = "card";
    zx::devices::Save({card});
    DriverState state;
    state.identity = CardIdentity();
    state.identity.driver_key = kDriverKey;
    store_.emplace(Store::ForMachine());
    store_->Create({state}, DefaultRadio());
  }
  void TearDown() override {
    zx::clock::UseReal();
    std::filesystem::remove_all(root_);
  }

  static void SetRegistry(const std::string& name, const std::string& value) {
    zx::registry::Batch().SetTextWithNul("HKEY_LOCAL_MACHINE\\" + kDriverKey, name, value).Commit();
  }
  static void Advance(std::uint64_t ms) { zx::clock::Advance(ms); }

  std::string DevicePath() const { return "\\\\.\\" + (device_name_.empty() ? kGuid : device_name_); }
  HANDLE Open() const { return CreateFileA(DevicePath().c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr); }

  // The engine's query and set: every request opens and closes its own handle.
  BOOL QueryOid(std::uint32_t oid, void* buffer, DWORD size, DWORD* returned) const {
    HANDLE h = Open();
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    *returned = 0;
    BOOL ok = DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, sizeof oid, buffer, size, returned, nullptr);
    DWORD error = GetLastError();
    CloseHandle(h);
    SetLastError(error);
    return ok;
  }
  BOOL SetOid(std::uint32_t oid, const void* data, DWORD size) const {
    HANDLE h = Open();
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    oid |= NDIS_OID_SET_BIT;
    DWORD returned = 0;
    BOOL ok = DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, sizeof oid, const_cast<void*>(data), size,
                              &returned, nullptr);
    DWORD error = GetLastError();
    CloseHandle(h);
    SetLastError(error);
    return ok;
  }
  BOOL Set(std::uint32_t oid, const Bytes& data) const {
    return SetOid(oid, data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()));
  }
  BOOL SetWord(std::uint32_t oid, std::uint32_t v) const { return SetOid(oid, &v, 4); }
  std::optional<std::uint32_t> QueryWord(std::uint32_t oid) const {
    std::uint32_t v = 0;
    DWORD returned = 0;
    if (!QueryOid(oid, &v, 4, &returned)) return std::nullopt;
    return v;
  }
  bool MediaConnected() const { return QueryWord(OID_GEN_MEDIA_CONNECT_STATUS) == 0u; }

  std::optional<Store> store_;
  std::filesystem::path root_;
  std::string os_ = "xp";
  std::string device_name_;
};

}  // namespace sim::adapter::testing
