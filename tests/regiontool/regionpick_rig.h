// A simulated machine for regionpick: made from a small scenario, the program run through its real entry
// point in lock-step with the test, the stand-in configuration utility as a real process, and readers of
// what the program leaves in the registry, the device tree and the drivers.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <afxwin.h>

#include "sim/machine_setup.h"
#include "sim/programs.h"
#include "win32/clock.h"
#include "win32/ioctl.h"
#include "win32/machine.h"
#include "win32/ndis.h"
#include "win32/registry.h"
#include "win32/setupapi.h"
#include "zx/gdi/surface.h"
#include "zx/ui/test_driver.h"

extern char** environ;

namespace regionpick_testing {

namespace fs = std::filesystem;

inline constexpr const char* kNtClass =
    "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
inline constexpr const char* k9xClass = "System\\CurrentControlSet\\Services\\Class\\Net";
inline constexpr const char* kChannels = "\\Ndi\\Params\\SelectedChannel\\enum";
inline constexpr const char* kUtilityTitle = "Configuration Utility - Zx3100";
inline constexpr const char* kDialogTitle = "Country Channel Select";
inline constexpr int kCountry = 1000;

inline const std::string kXpOneCard = "[machine]\nos = xp\n[adapter.card]\nbus = pci\n";
inline const std::string kXpTwoAdapters =
    "[machine]\nos = xp\n[adapter.card]\nbus = pci\n[adapter.stick]\nbus = usb\n";

inline fs::path BinDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// A registry text as stored, without its terminating NUL; nothing when the value is missing.
inline std::optional<std::string> Text(const std::string& key, const char* name) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return std::nullopt;
  char data[256];
  DWORD size = sizeof data, type = 0;
  LONG rc = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS || type != REG_SZ || size == 0 || data[size - 1] != '\0') return std::nullopt;
  return std::string(data, size - 1);
}

// Every value of a key as name -> data (REG_SZ texts without their NUL; the NUL must be there).
inline std::map<std::string, std::string> Values(const std::string& key) {
  std::map<std::string, std::string> values;
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    char name[64];
    DWORD name_size = sizeof name;
    char data[64];
    DWORD size = sizeof data, type = 0;
    if (RegEnumValueA(h, i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
      break;
    std::string text(data, size);
    if (type == REG_SZ && !text.empty() && text.back() == '\0') text.pop_back();
    else text = "<not a terminated text>";
    values[std::string(name, name_size)] = text;
  }
  RegCloseKey(h);
  return values;
}

// The channel values a range leaves: "1".."14" named, data two digits below 10.
inline std::map<std::string, std::string> ChannelRange(int first, int last) {
  std::map<std::string, std::string> values;
  for (int c = first; c <= last; ++c) values[std::to_string(c)] = std::string(c < 10 ? "0" : "").append(std::to_string(c));
  return values;
}

inline void SetTexts(const std::string& key, const std::map<std::string, std::string>& values) {
  zx::registry::Batch batch;
  for (const auto& [name, value] : values) batch.SetText("HKEY_LOCAL_MACHINE\\" + key, name, value);
  batch.Commit();
}

inline std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The region the adapter's driver reports (OID_PRIV_COUNTRY_REGION through DeviceIoControl).
inline std::optional<DWORD> DriverRegion(const std::string& device) {
  HANDLE h = CreateFileA(device.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD oid = OID_PRIV_COUNTRY_REGION, region = 0, returned = 0;
  BOOL ok = DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, sizeof oid, &region, sizeof region, &returned,
                            nullptr);
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return region & 0xFF;
}

// The stand-in configuration utility, a real process on the test's machine.
class Utility {
 public:
  Utility() {
    std::string exe = (BinDir() / "ZeConfig3100.exe").string();
    char* args[] = {exe.data(), nullptr};
    if (posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, args, environ) != 0) pid_ = 0;
    for (int i = 0; i < 1000 && pid_ && !FindWindowA(nullptr, kUtilityTitle); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Ends it if it still runs, and waits for its end line (its watcher writes that after a kill), so
  // nothing writes into the machine after the test.
  ~Utility() {
    if (!pid_) return;
    if (!Ended()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    (void)Run();
  }
  Utility(const Utility&) = delete;
  Utility& operator=(const Utility&) = delete;

  DWORD Pid() const { return static_cast<DWORD>(pid_); }
  bool Ended() {
    if (ended_) return true;
    int status = 0;
    if (pid_ && ::waitpid(pid_, &status, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }
  // Its run in the tool log once its end line is there (the watcher writes it after a termination).
  std::optional<zx::sim::programs::ToolRun> Run(bool wait_for_end = true) const {
    for (int i = 0; i < 400; ++i) {
      for (const auto& run : zx::sim::programs::ReadToolLog())
        if (run.pid == Pid() && (run.exit_code || !wait_for_end)) return run;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = 0;
  bool ended_ = false;
};

// What the machine looked like each time the program slept (its waits of the apply sequence).
struct SleepView {
  std::uint64_t at = 0;  // machine clock
  std::uint64_t ms = 0;
  std::string state;     // what the test's probe read
};

class RegionPickMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("zx-regionpick-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ::setenv(zx::machine::kRootVariable, root_.c_str(), 1);
    zx::gdi::UseTestFont(true);
  }
  void TearDown() override {
    driver_.reset();
    zx::clock::UseReal();
    fs::remove_all(root_);
  }

  void MakeMachine(const std::string& scenario, const zx::sim::InitOptions& options = {}) {
    zx::sim::InitMachine(root_, scenario, "test.ini", options);
    zx::device::Install();
  }

  // The program from its entry point, until its dialog (or a message box) waits for the user.
  void StartProgram() {
    driver_ = std::make_unique<zx::ui::test::Driver>();
    driver_->Start([] { return AfxWinMain(nullptr, nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL); });
  }
  zx::ui::test::Driver& D() { return *driver_; }
  HWND Dialog() const { return driver_->FindWindow(kDialogTitle); }

  // Records the machine at every Sleep of the program through `probe`.
  void WatchSleeps(std::function<std::string()> probe) {
    auto previous = std::make_shared<zx::clock::WaitHook>();
    *previous = zx::clock::SetWaitHook([this, previous, probe](const zx::clock::WaitRequest& r) {
      if (r.reason == zx::clock::WaitReason::kSleep && r.deadline) {
        const std::uint64_t now = zx::clock::Now();
        sleeps_.push_back(SleepView{now, *r.deadline - now, probe()});
      }
      if (*previous) (*previous)(r);
    });
  }

  // Picks a country as the user does and presses the visible button.
  void ChooseAndApply(int index) {
    HWND dlg = Dialog();
    ASSERT_NE(dlg, nullptr);
    D().ChooseComboItem(D().Control(dlg, kCountry), index);
    ASSERT_EQ(D().ComboSelection(D().Control(dlg, kCountry)), index);
    D().ClickControl(dlg, IDCANCEL);
  }

  static std::string Instance(const char* class_key, int index) {
    char number[8];
    std::snprintf(number, sizeof number, "\\%04d", index);
    return std::string(class_key) + number;
  }

  fs::path root_;
  std::unique_ptr<zx::ui::test::Driver> driver_;
  std::vector<SleepView> sleeps_;
};

}  // namespace regionpick_testing
