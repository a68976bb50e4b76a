// TAVELIX and the Zero Configuration service on simulated machines, driven through the icon and its
// menus: the menu of each mode, the service and the adapter's "ControlFlags" after each hand-over, and
// the switch to access-point mode through the swap tool, which ends the program.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Wzc.h"
#include "main_frame_fixture.h"
#include "sim/programs.h"
#include "sim/wzc.h"
#include "zeswap_run.h"
#include "win32/paths.h"

namespace frame_testing {
namespace {

const char kCardGuid[] = "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";

using MenuItems = std::vector<std::pair<UINT, std::string>>;

const std::pair<UINT, std::string> kLaunch = {ID_LAUNCH_CONFIG_UTILITIES, "  Lanuch Config Utilities "};
const std::pair<UINT, std::string> kUseZeroConfig = {ID_USE_ZERO_CONFIG,
                                                     "  Use Zero Configuration as Configuration utility"};
const std::pair<UINT, std::string> kUseOwnUtility = {ID_USE_OWN_UTILITY, "  Use ZeConfig as Configuration utility"};
const std::pair<UINT, std::string> kSwitchToAp = {ID_SWITCH_TO_AP_MODE, "  Switch to AP Mode"};
const std::pair<UINT, std::string> kExit = {ID_EXIT, "  Exit"};

// The street scenario with the service's settings (and the Windows version) replaced.
std::string WzcScenario(const std::string& wzc, const std::string& os = "xp") {
  std::string text = Replace(StreetScenario(), "[wzc]\nstate = running\ncontrol_flags = 0x00008003\n", "[wzc]\n" + wzc + "\n");
  return Replace(text, "os = xp\n", "os = " + os + "\n");
}

class ZeroConfigFrameTest : public MainFrameTest {
 protected:
  // A program of the machine's program folder, copied from the build (the stand-ins lie beside this test).
  static void InstallProgram(const std::string& image) {
    auto folder = zx::paths::ToHost(zx::paths::ProgramFolder());
    ASSERT_TRUE(folder.has_value());
    std::filesystem::path built = std::filesystem::read_symlink("/proc/self/exe").parent_path() / image;
    ASSERT_TRUE(std::filesystem::exists(built)) << built;
    std::filesystem::copy_file(built, *folder / image, std::filesystem::copy_options::overwrite_existing);
  }

  static std::optional<DWORD> ControlFlags() {
    HKEY key = nullptr;
    std::string path = std::string(WZC_INTERFACES_KEY) + kCardGuid;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    DWORD flags = 0, type = 0, size = sizeof flags;
    LONG read = RegQueryValueExA(key, WZC_CONTROL_FLAGS_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(&flags), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_DWORD || size != 4) return std::nullopt;
    return flags;
  }
  static DWORD ServiceState() { return zx::sim::wzc::State().value_or(0); }

  // The icon menu's items, read from the open menu, which is then closed. Waits a second first, so
  // that a right click never follows the last click closely.
  MenuItems OpenMenuItems() {
    Ui().Advance(1000);
    Ui().TrayRightClick(TRAY_ICON_ID);
    if (!Ui().MenuOpen()) return {};
    MenuItems out;
    for (const auto& item : Ui().MenuItems()) out.emplace_back(item.id, item.text);
    Ui().DismissMenu();
    return out;
  }
  void Choose(UINT command) {
    Ui().Advance(1000);
    Ui().TrayRightClick(TRAY_ICON_ID);
    ASSERT_TRUE(Ui().MenuOpen());
    Ui().ChooseMenuItem(command);
  }
};

TEST_F(ZeroConfigFrameTest, TheIconMenuOfEachZeroConfigurationMode) {
  enum class World { kNothing, kStartsTheService };
  struct Case {
    const char* what;
    std::string os;
    std::string wzc;
    World world;  // what the world does after the start, before the next tick
    bool tool;    // ApConfig3100.exe in the program folder
    int mode;
    MenuItems items;
  };
  const std::string flagClear = "state = running\ncontrol_flags = 0x00000003";
  const std::string flagSet = "state = running\ncontrol_flags = 0x00008003";
  const Case cases[] = {
      {"XP, mode 0", "xp", flagClear, World::kNothing, true, WZC_MODE_OWN, {kLaunch, kUseZeroConfig, kSwitchToAp, kExit}},
      {"XP, mode 0, no tool", "xp", flagClear, World::kNothing, false, WZC_MODE_OWN, {kLaunch, kUseZeroConfig, kExit}},
      {"XP, mode 1", "xp", flagClear, World::kStartsTheService, true, WZC_MODE_RUNNING,
       {kLaunch, kUseZeroConfig, kSwitchToAp, kExit}},
      {"XP, mode 1, no tool", "xp", flagClear, World::kStartsTheService, false, WZC_MODE_RUNNING,
       {kLaunch, kUseZeroConfig, kExit}},
      {"XP, mode 2", "xp", flagSet, World::kStartsTheService, true, WZC_MODE_MANAGED,
       {kLaunch, kUseOwnUtility, kSwitchToAp, kExit}},
      {"XP, mode 2, no tool", "xp", flagSet, World::kStartsTheService, false, WZC_MODE_MANAGED,
       {kLaunch, kUseOwnUtility, kExit}},
      // Windows 2000 leaves a running service alone and never offers it the adapter.
      {"2000, service running", "2000", flagSet, World::kNothing, true, WZC_MODE_OWN, {kLaunch, kSwitchToAp, kExit}},
      {"2000, no tool", "2000", flagSet, World::kNothing, false, WZC_MODE_OWN, {kLaunch, kExit}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeMachine(WzcScenario(c.wzc, c.os));
    if (c.tool) InstallProgram("ApConfig3100.exe");
    StartProgram();
    EXPECT_EQ(WzcMode, WZC_MODE_OWN);
    EXPECT_EQ(ServiceState(), static_cast<DWORD>(c.os == "xp" ? SERVICE_STOPPED : SERVICE_RUNNING));
    if (c.world == World::kStartsTheService) zx::sim::wzc::Start();
    Ui().Advance(2000);
    EXPECT_EQ(WzcMode, c.mode) << "the tick follows the service";
    EXPECT_EQ(OpenMenuItems(), c.items);
    driver_.reset();
  }
}

TEST_F(ZeroConfigFrameTest, TakenAtStartHandedToTheServiceAndTakenBack) {
  MakeMachine(WzcScenario("state = running\ncontrol_flags = 0x00000003"));
  StartProgram();
  // The start stops the service and leaves its flag alone.
  EXPECT_EQ(WzcMode, WZC_MODE_OWN);
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(ControlFlags(), 0x0003u);
  EXPECT_FALSE(zx::sim::wzc::ManagesAdapter(kCardGuid));

  // 32777: the flag set between a stop and a start, the service's own bits kept.
  Choose(ID_USE_ZERO_CONFIG);
  EXPECT_EQ(WzcMode, WZC_MODE_MANAGED);
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(ControlFlags(), 0x8003u);
  EXPECT_TRUE(zx::sim::wzc::ManagesAdapter(kCardGuid));
  Ui().Advance(2000);
  EXPECT_EQ(WzcMode, WZC_MODE_MANAGED);

  // 32780: the service stopped, its flag still set, and the driver key's settings sent with the radio.
  const size_t from = LogSize();
  Choose(ID_USE_OWN_UTILITY);
  EXPECT_EQ(WzcMode, WZC_MODE_OWN);
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(ControlFlags(), 0x8003u);
  EXPECT_FALSE(zx::sim::wzc::ManagesAdapter(kCardGuid));
  auto requests = Requests(from);
  EXPECT_EQ(Only(requests, "S", "OID_PRIV_WIRELESS_MODE").size(), 1u);
  EXPECT_EQ(Only(requests, "S", "OID_802_11_SSID").size(), 1u);
  Ui().Advance(2000);
  EXPECT_EQ(WzcMode, WZC_MODE_OWN);

  // 32777 again with the flag already set: nothing written, the service only started.
  Choose(ID_USE_ZERO_CONFIG);
  EXPECT_EQ(WzcMode, WZC_MODE_MANAGED);
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(ControlFlags(), 0x8003u);

  // A new start takes the adapter again, whatever the flag says.
  Choose(ID_EXIT);
  ASSERT_FALSE(Ui().Running());
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_RUNNING)) << "Exit leaves the service as it is";
  StartProgram();
  EXPECT_EQ(WzcMode, WZC_MODE_OWN);
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(ControlFlags(), 0x8003u);
  Ui().Advance(2000);
  EXPECT_EQ(WzcMode, WZC_MODE_OWN);
}

TEST_F(ZeroConfigFrameTest, SwitchToApModeRunsTheSwapToolAndEndsTavelix) {
  MakeMachine(StreetScenario());
  InstallProgram("ApConfig3100.exe");
  InstallProgram("ZeSwap.exe");
  const size_t runsBefore = zx::sim::programs::ReadToolLog().size();
  StartProgram();
  ASSERT_EQ(OpenMenuItems(), (MenuItems{kLaunch, kUseZeroConfig, kSwitchToAp, kExit}));
  Choose(ID_SWITCH_TO_AP_MODE);
  EXPECT_FALSE(Ui().Running());
  EXPECT_EQ(Ui().ExitCode(), 0);
  EXPECT_TRUE(Ui().TrayIcons().empty());
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_STOPPED));

  zx::engine_testing::ExpectOneSwapRunAfter(runsBefore);
}

}  // namespace
}  // namespace frame_testing
