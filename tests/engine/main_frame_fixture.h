// TAVELIX run in lock-step with the test on a simulated machine of its own: the application object's
// real entry on the program thread, the adapter's driver model behind the device calls, and the
// machine's driver log and tray records to read what the program did.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "AdapterDiscovery.h"
#include "ChannelValidation.h"
#include "ConfigApp.h"
#include "DriverAccess.h"
#include "LinkInfoDlg.h"
#include "MainFrame.h"
#include "ProfileActivation.h"
#include "ProfileDlg.h"
#include "ProfileWizardDlg.h"
#include "SkinAboutDlg.h"
#include "SkinSiteSurveyDlg.h"
#include "resource.h"
#include "sim/adapter/store.h"
#include "sim/adapter/world.h"
#include "sim/machine_setup.h"
#include "win32/ioctl.h"
#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/registry.h"
#include "zx/gdi/surface.h"
#include "zx/ui/machine_windows.h"
#include "zx/ui/test_driver.h"

namespace zx::sim {
extern const char* const kDefaultScenarioText;  // sim/scenarios/default.ini
}

namespace frame_testing {

// One request of the driver log: its time, "Q" or "S", the OID's name and whether it was refused.
struct LoggedRequest {
  std::uint64_t time = 0;
  std::string kind;
  std::string name;
  bool refused = false;
};

inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The default machine with the card's driver key naming the open network "street-free", so the start
// joins it; `card_keys` go into the card's section.
inline std::string StreetScenario(const std::string& card_keys = "") {
  std::string text = Replace(zx::sim::kDefaultScenarioText, "[adapter.card]\n", "[adapter.card]\n" + card_keys);
  return text + "\n[adapter.card.registry]\nSSID = street-free\n";
}

// The tray icon's navy tile, and the yellow of a lit signal bar, as a screenshot shows them.
inline bool IsIconTile(zx::gdi::Pixel p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r < 0x40 && g > 0x28 && g < 0x50 && b > 0x48 && b < 0x78;
}
inline bool IsLitBar(zx::gdi::Pixel p) {
  return ((p >> 16) & 0xFF) > 0xD0 && ((p >> 8) & 0xFF) > 0xB0 && (p & 0xFF) < 0x60;
}

// The Link Info frame's movie from the built skin (beside this test) into the machine's program folder:
// the monitor window, made at TAVELIX's start, plays it, and stops at "Create Animation Error" without
// it. The rest of the skin is there only where a test installs it.
inline void InstallLinkInfoMovie() {
  const std::filesystem::path movie = std::filesystem::path("AVI") / "Marvono_new.avi";
  const std::filesystem::path built =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "res" / "English" / movie;
  auto folder = zx::paths::ToHost(zx::paths::ProgramFolder());
  ASSERT_TRUE(folder.has_value());
  const std::filesystem::path to = *folder / "res" / "English" / movie;
  std::filesystem::create_directories(to.parent_path());
  std::filesystem::copy_file(built, to, std::filesystem::copy_options::overwrite_existing);
}

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-frame-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    zx::gdi::UseTestFont(true);
  }

  void TearDown() override {
    driver_.reset();  // a program still running is ended
    store_.reset();
    zx::gdi::UseTestFont(false);
    std::filesystem::remove_all(root_);
  }

  void MakeMachine(const std::string& scenario) {
    zx::sim::InitMachine(root_, scenario, "test.ini");
    InstallLinkInfoMovie();
    zx::device::Install();
    store_.emplace(sim::adapter::Store::ForMachine());
    // The engine-wide values as a new process has them.
    OsCode = 0;
    UserIsAdmin = FALSE;
    Supports11a = FALSE;
    RadioState = 1;
    ApplyIpOnActivate = 1;
    // The program's window objects, as a new process constructs them.
    Renew(GlobalMonitorDlg);
    Renew(GlobalLinkInfoDlg);
    Renew(GlobalSiteSurveyDlg);
    Renew(GlobalAboutDlg);
    Renew(GlobalProfileDlg);
    Renew(GlobalProfileWizardDlg);
  }

  template <class T>
  static void Renew(T& object) {
    object.~T();
    new (&object) T();
  }

  // Runs TAVELIX's entry until its first wait (the main frame's loop, or a message box of its start).
  // Each run starts its clock far from the last one's, so that the layer's memory of the last click
  // (kept for the process) never makes a first click of this run a double click.
  void StartProgram() {
    static std::uint64_t start_ms = 1000000;
    start_ms += 100000000;
    driver_.emplace(start_ms);
    driver_->Start([this] { return AfxWinMain(nullptr, nullptr, command_line_.data(), SW_SHOWNORMAL); });
  }

  zx::ui::test::Driver& Ui() { return *driver_; }

  std::optional<zx::ui::test::TrayIconInfo> Tray() const { return driver_->TrayIcon(TRAY_ICON_ID); }

  static sim::adapter::Store Store() { return sim::adapter::Store::ForMachine(); }
  sim::adapter::Store& World() { return *store_; }

  // The requests the driver of `adapter` logged from line `from` on.
  static std::vector<LoggedRequest> Requests(size_t from = 0, const std::string& adapter = "card") {
    std::vector<LoggedRequest> out;
    std::vector<std::string> log = Store().ReadLog(adapter);
    for (size_t i = from; i < log.size(); ++i) {
      const std::string& line = log[i];
      size_t kind = line.find(" S 0x");
      if (kind == std::string::npos) kind = line.find(" Q 0x");
      if (line.rfind("t=", 0) != 0 || kind == std::string::npos) continue;
      LoggedRequest r;
      r.time = std::stoull(line.substr(2));
      r.kind = line.substr(kind + 1, 1);
      size_t name = line.find(' ', kind + 5);
      size_t end = line.find(' ', name + 1);
      r.name = line.substr(name + 1, end - name - 1);
      r.refused = line.find("-> ERR") != std::string::npos;
      out.push_back(r);
    }
    return out;
  }
  static size_t LogSize(const std::string& adapter = "card") { return Store().ReadLog(adapter).size(); }

  static std::vector<LoggedRequest> Only(const std::vector<LoggedRequest>& requests, const std::string& kind,
                                         const std::string& name) {
    std::vector<LoggedRequest> out;
    for (const auto& r : requests)
      if (r.kind == kind && r.name == name) out.push_back(r);
    return out;
  }

  CConfigApp app_;
  std::filesystem::path root_;
  std::optional<sim::adapter::Store> store_;
  std::optional<zx::ui::test::Driver> driver_;
  std::string command_line_;  // the program's arguments
};

}  // namespace frame_testing
