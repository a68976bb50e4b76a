// A simulated machine in a temporary folder for the engine: the default scenario's XP machine with its
// ZX3100 card (or a scenario of the test's own), the card's driver already started, and the engine's
// adapter state pointing at it, with a main frame that has no window.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AdapterDiscovery.h"
#include "ChannelValidation.h"
#include "DriverAccess.h"
#include "MainFrameEngine.h"
#include "sim/adapter/store.h"
#include "sim/machine_setup.h"
#include "win32/clock.h"
#include "win32/ioctl.h"
#include "win32/machine.h"
#include "win32/memory.h"
#include "win32/registry.h"

namespace zx::sim {
extern const char* const kDefaultScenarioText;  // sim/scenarios/default.ini, built into the machine library
}

namespace engine_testing {

inline const char* const kDriverKey =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001";
inline const char* const kCardDevice = "\\\\.\\{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";
inline const std::string kHklmDriverKey = std::string("HKEY_LOCAL_MACHINE\\") + kDriverKey;

// The window half of the main frame as far as the queue needs it.
class CTestFrame : public CMainFrameEngine {
 public:
  void StartScanListTimer() override { ++m_ScanTimerStarts; }
  BOOL IsSupplicantReady() override { return m_bSupplicantReady; }
  void Start8021x(const ProfileApplyRecord& record, BOOL wpa) override {
    m_Started8021x.push_back(record);
    m_StartedWpa.push_back(wpa);
  }
  BOOL m_bSupplicantReady = FALSE;
  int m_ScanTimerStarts = 0;
  std::vector<ProfileApplyRecord> m_Started8021x;  // the records 802.1X was started with
  std::vector<BOOL> m_StartedWpa;
};

// A value as RegQueryValueExA reports it.
struct RegValue {
  std::string name;
  DWORD type = 0;
  std::vector<BYTE> data;
  std::string Text() const { return std::string(data.begin(), data.end()); }
};

inline std::optional<RegValue> ReadValue(const std::string& key_path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  RegValue v;
  v.name = name;
  BYTE buffer[1024];
  DWORD size = sizeof buffer;
  LONG r = RegQueryValueExA(key, name, nullptr, &v.type, buffer, &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return std::nullopt;
  v.data.assign(buffer, buffer + size);
  return v;
}

// A text value as stored, its terminating NUL dropped; "<none>" when the key or the value is missing.
// The key is given below HKEY_LOCAL_MACHINE, with or without that root's name in front.
inline std::string StoredText(const std::string& key_path, const std::string& name) {
  const std::string root = "HKEY_LOCAL_MACHINE\\";
  const std::string below = key_path.compare(0, root.size(), root) == 0 ? key_path.substr(root.size()) : key_path;
  auto value = ReadValue(below, name.c_str());
  if (!value) return "<none>";
  std::string text = value->Text();
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// Every value of a key, in the order the registry enumerates them (creation order).
inline std::vector<RegValue> ReadValues(const std::string& key_path) {
  std::vector<RegValue> values;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD name_size = sizeof name;
    BYTE data[1024];
    DWORD data_size = sizeof data;
    DWORD type = 0;
    if (RegEnumValueA(key, i, name, &name_size, nullptr, &type, data, &data_size) != ERROR_SUCCESS) break;
    values.push_back(RegValue{std::string(name, name_size), type, std::vector<BYTE>(data, data + data_size)});
  }
  RegCloseKey(key);
  return values;
}

inline std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }  // with its NUL

class EngineMachine : public ::testing::Test {
 protected:
  // The scenario of the machine; the default one unless a fixture says otherwise.
  virtual std::string ScenarioText() const { return zx::sim::kDefaultScenarioText; }

  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-engine-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string text = ScenarioText();
    zx::sim::InitMachine(root_, text, "test.ini");  // with the drivers' state
    zx::clock::UseVirtual(5000000);
    zx::device::Install();
    blocks_before_ = zx::memory::LiveBlocks();
    OsCode = OS_CODE_WINXP;
    UserIsAdmin = TRUE;
    DevicePath = kCardDevice;
    DriverKeyPath = kDriverKey;
    DriverNdisVersion = 0x0501;
    Supports11a = FALSE;
    PhyMode = ZX_PHY_MODE_BG;
    RegionCode = 0;
    MainFrameEngine = &frame_;
    // The driver starts at its first request and reads its driver key then; what the tests write into
    // the key afterwards reaches it only through the engine.
    DWORD version = 0, returned = 0;
    ASSERT_TRUE(QueryOid(OID_GEN_DRIVER_VERSION, &version, sizeof version, &returned));
    log_start_ = Log().size();
  }

  void TearDown() override {
    frame_.DrainCommandQueue();
    DrainRetryQueue();
    MainFrameEngine = nullptr;
    EXPECT_EQ(zx::memory::LiveBlocks(), blocks_before_) << "global memory blocks leaked";
    zx::clock::UseReal();
    std::filesystem::remove_all(root_);
  }

  static void SetTexts(const std::vector<std::pair<std::string, std::string>>& values,
                       const std::string& key = kHklmDriverKey) {
    zx::registry::Batch batch;
    for (const auto& [name, value] : values) batch.SetText(key, name, value);
    batch.Commit();
  }
  static void DeleteValues(const std::vector<std::string>& names, const std::string& key = kHklmDriverKey) {
    zx::registry::Batch batch;
    for (const auto& name : names) batch.DeleteValue(key, name);
    batch.Commit();
  }

  static sim::adapter::DriverState Driver() { return sim::adapter::Store::ForMachine().Snapshot("card"); }
  static void ChangeDriver(const std::function<void(sim::adapter::DriverState&)>& change) {
    sim::adapter::Store::ForMachine().WithDriver("card", [&](sim::adapter::Driver&, sim::adapter::DriverState& s) { change(s); });
  }
  static std::vector<std::string> Log() { return sim::adapter::Store::ForMachine().ReadLog("card"); }

  // The requests that reached the driver since SetUp: "S OID_NAME" or "Q OID_NAME", one a request.
  std::vector<std::string> Requests() const {
    std::vector<std::string> requests;
    std::vector<std::string> log = Log();
    for (size_t i = log_start_; i < log.size(); ++i) {
      const std::string& line = log[i];
      size_t kind = line.find(" S 0x");
      if (kind == std::string::npos) kind = line.find(" Q 0x");
      if (kind == std::string::npos) continue;
      size_t name = line.find(' ', kind + 5);
      size_t end = line.find(' ', name + 1);
      requests.push_back(line.substr(kind + 1, 1) + " " + line.substr(name + 1, end - name - 1));
    }
    return requests;
  }

  CTestFrame frame_;
  std::filesystem::path root_;
  size_t blocks_before_ = 0;
  size_t log_start_ = 0;
};

}  // namespace engine_testing
