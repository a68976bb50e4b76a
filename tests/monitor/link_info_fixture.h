// TAVELIX with its skin and the network tools (netsh.exe, devcon.exe) on a simulated machine whose
// adapter's driver key holds the test's station profiles: the Link Info frame, the profile frame and
// the signal status window read and worked as a user does, the tools' runs read from their log.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "AdapterDiscovery.h"
#include "LinkInfoDlg.h"
#include "ProfileDlg.h"
#include "engine_machine_rig.h"
#include "monitor_fixture.h"
#include "sim/machine_setup.h"
#include "sim/programs.h"
#include "sim/tcpip_state.h"
#include "win32/registry.h"

namespace frame_testing {

using ProfileValues = std::vector<std::pair<std::string, std::string>>;
using Profiles = std::vector<std::pair<std::string, ProfileValues>>;

// An open infrastructure profile of that SSID, with IP settings when `ip` holds them.
inline ProfileValues IpProfile(const std::string& ssid, const ProfileValues& ip = {}) {
  ProfileValues values = {{"SSID", ssid},       {"Channel", "1"},    {"NetworkType", "1"},
                          {"AuthenType", "0"},  {"Encryption", "1"}, {"IPSetting", ip.empty() ? "0" : "1"},
                          {"DHCPStatus", "0"}};
  values.insert(values.end(), ip.begin(), ip.end());
  return values;
}
inline ProfileValues Dhcp() { return {{"DHCPStatus", "1"}}; }
inline ProfileValues Static(const std::string& address, const std::string& mask, const std::string& gateway = "",
                            const std::string& dns1 = "", const std::string& dns2 = "") {
  return {{"DHCPStatus", "0"}, {"IPAddress", address}, {"SubMask", mask}, {"DefaultGateway", gateway},
          {"DNS1", dns1},      {"DNS2", dns2}};
}

class LinkInfoTest : public MonitorTest {
 protected:
  // TAVELIX on the machine, joined to its network, with these profiles ("current" the active one).
  void Open(const Profiles& profiles, const std::string& current, const std::string& scenario = StreetScenario()) {
    MakeMachine(scenario);
    InstallTools();
    StartProgram();
    Ui().Advance(6000);
    zx::registry::Batch batch;
    const std::string driverKey = "HKEY_LOCAL_MACHINE\\" + DriverKeyPath;
    for (const auto& [name, values] : profiles)
      for (const auto& [value, text] : values) batch.SetText(driverKey + "\\Profile\\Station\\" + name, value, text);
    if (!current.empty()) batch.SetText(driverKey, "CurProfile", current);
    batch.Commit();
    Ui().RunOnProgram([] {
      GlobalProfileDlg.LoadProfiles();
      GlobalMonitorDlg.SwitchFrame(MONITOR_FRAME_LINK_INFO);
    });
  }

  // The built stand-in tools where the machine keeps them, and the skin.
  void InstallTools() {
    const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path staged = root_ / "staged";
    std::filesystem::create_directories(staged);
    for (const char* name : {"netsh.exe", "devcon.exe", "res"})
      std::filesystem::create_symlink(bin / name, staged / name);
    zx::sim::InstallPrograms(staged);
  }

  HWND Frame() const { return GlobalLinkInfoDlg.GetSafeHwnd(); }
  HWND Combo() { return Ui().Control(Frame(), IDC_LINKINFO_PROFILE); }
  HWND ProfileList() { return Ui().Control(GlobalProfileDlg.GetSafeHwnd(), IDC_PROFILE_LIST); }
  std::vector<std::string> ListNames() {
    std::vector<std::string> names;
    for (const auto& row : Ui().ListRows(ProfileList())) names.push_back(row.texts[0]);
    return names;
  }
  // Chooses a profile in the Link Info frame's box, as a user does.
  void Choose(const std::string& name) { ASSERT_TRUE(Ui().ChooseComboItem(Combo(), name)) << name; }

  // The tools' command lines from run `from` on.
  static std::vector<std::string> ToolLines(size_t from = 0) {
    std::vector<std::string> lines;
    const auto runs = zx::sim::programs::ReadToolLog();
    for (size_t i = from; i < runs.size(); ++i) lines.push_back(runs[i].command_line);
    return lines;
  }

  // A text value below HKEY_LOCAL_MACHINE ("<none>" when missing), its terminating NUL dropped.
  static std::string Text(const std::string& key, const std::string& name) {
    return engine_testing::StoredText(key, name);
  }
  static std::string Active() { return Text(DriverKeyPath, "CurProfile"); }

  static const sim::network::InterfaceState& Card(const sim::network::TcpipState& state) {
    const sim::network::InterfaceState* card = state.Find("card");
    if (card == nullptr) throw std::runtime_error("no TCP/IP state of the card");
    return *card;
  }
};

}  // namespace frame_testing
