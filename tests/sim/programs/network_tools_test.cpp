// netsh.exe and devcon.exe as real processes on a machine made from the default scenario, started as
// the profile frame starts them: each command line, the exit codes, the tool log, a missing, failing
// and hanging tool, and a device restart.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <signal.h>
#include <unistd.h>

#include "sim/adapter/store.h"
#include "sim/machine_setup.h"
#include "sim/programs.h"
#include "sim/tcpip_state.h"
#include "sim/tool_knobs.h"
#include "win32/clock.h"
#include "win32/kernel.h"
#include "win32/machine.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace zx::sim {
extern const char* const kDefaultScenarioText;
}

namespace {

using sim::network::Address;
using sim::network::Dotted;

constexpr const char* kName = "Wireless Network Connection";
constexpr const char* kCard = "PCI\\VEN_1F3A&DEV_0201&SUBSYS_02011F3A&REV_01\\4&2C5E1F0&0&58F0";

class NetworkTools : public ::testing::Test {
 protected:
  void SetUp() override { Init(""); }
  void Init(const std::string& machine_lines, const std::string& os = "xp", const std::string& sections = "") {
    root_ = std::filesystem::temp_directory_path() / ("zx-network-tools-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::string text = zx::sim::kDefaultScenarioText;
    text.insert(text.find("[machine]\n") + 10, machine_lines);
    text += sections;
    zx::sim::InitOptions options;
    options.os = os;
    zx::sim::InitMachine(root_, text, "default.ini", options);
    zx::clock::UseVirtual(1000000);
    zx::sim::InstallPrograms(std::filesystem::read_symlink("/proc/self/exe").parent_path());
  }
  void TearDown() override {
    for (DWORD pid : started_) ::kill(static_cast<pid_t>(pid), SIGKILL);
    zx::clock::UseReal();
    std::filesystem::remove_all(root_);
  }

  // Starts a command line as the profile frame does (no application name, SW_HIDE) and waits for its
  // end; its exit code, or nothing when it could not be started (*error then holds why).
  std::optional<DWORD> Run(const std::string& line, DWORD* error = nullptr, bool hidden = true) {
    HANDLE process = Start(line, error, hidden);
    if (!process) return std::nullopt;
    EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0) << line;  // as the profile frame waits
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
  }
  HANDLE Start(const std::string& line, DWORD* error = nullptr, bool hidden = true) {
    STARTUPINFOA si{};
    si.cb = 68;
    si.dwFlags = hidden ? STARTF_USESHOWWINDOW : 0;
    si.wShowWindow = hidden ? SW_HIDE : SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    std::string buffer = line;
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      if (error) *error = GetLastError();
      return nullptr;
    }
    started_.push_back(pi.dwProcessId);
    CloseHandle(pi.hThread);
    return pi.hProcess;
  }
  static sim::network::InterfaceState Card() { return sim::network::TcpipStore::ForMachine().Load().interfaces.at(0); }
  static std::string Registry(const char* name) {
    const std::string key =
        "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return "<no key>";
    char text[256] = {};
    DWORD size = sizeof text - 2;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS) return "<missing>";
    if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(text));
    std::string out(text, size);
    while (!out.empty() && out.back() == '\0') out.pop_back();
    for (char& c : out)
      if (c == '\0') c = '|';  // items of a REG_MULTI_SZ
    return out;
  }

  std::filesystem::path root_;
  std::vector<DWORD> started_;
};

TEST_F(NetworkTools, NetshCommandLinesChangeTheConnection) {
  const std::string q = std::string("\"") + kName + "\"";
  struct Step {
    std::string line;
    DWORD exit_code;
    const char* enable_dhcp;
    const char* address;
    const char* gateway;
    const char* name_server;
  } steps[] = {
      {"netsh.exe interface ip set address " + q + " source=static 192.168.1.10 255.255.255.0 gateway=none", 0, "0",
       "192.168.1.10", "", ""},
      {"netsh.exe interface ip set address " + q + " source=static 192.168.1.10 255.255.255.0 gateway=192.168.1.1 1",
       0, "0", "192.168.1.10", "192.168.1.1", ""},
      {"netsh.exe interface ip set dns " + q + " static addr=none", 0, "0", "192.168.1.10", "192.168.1.1", ""},
      {"netsh.exe interface ip add dns " + q + " 192.168.1.1", 0, "0", "192.168.1.10", "192.168.1.1", "192.168.1.1"},
      {"netsh.exe interface ip add dns " + q + " 8.8.8.8 ", 0, "0", "192.168.1.10", "192.168.1.1",
       "192.168.1.1,8.8.8.8"},
      // Refused, and nothing changes.
      {"netsh.exe interface ip add dns " + q + " 8.8.8.8", 1, "0", "192.168.1.10", "192.168.1.1",
       "192.168.1.1,8.8.8.8"},
      {"netsh.exe interface ip set address \"No Such Connection\" source=DHCP", 1, "0", "192.168.1.10",
       "192.168.1.1", "192.168.1.1,8.8.8.8"},
      {"netsh.exe interface ip set address " + q + " source=static 192.168.1.300 255.255.255.0 gateway=none", 1, "0",
       "192.168.1.10", "192.168.1.1", "192.168.1.1,8.8.8.8"},
      {"netsh.exe interface ip set address " + q + " source=static 192.168.1.11 255.0.255.0 gateway=none", 1, "0",
       "192.168.1.10", "192.168.1.1", "192.168.1.1,8.8.8.8"},
      {"netsh.exe interface ip set address " + q + " source=static   gateway=none", 1, "0", "192.168.1.10",
       "192.168.1.1", "192.168.1.1,8.8.8.8"},
      {"netsh.exe interface ip set colour " + q + " blue", 1, "0", "192.168.1.10", "192.168.1.1",
       "192.168.1.1,8.8.8.8"},
      // Back to DHCP: the static address goes, the DNS list with the second command.
      {"netsh.exe interface ip set address " + q + " source=DHCP", 0, "1", "0.0.0.0", "", "192.168.1.1,8.8.8.8"},
      {"netsh.exe interface ip set dns " + q + " source=DHCP", 0, "1", "0.0.0.0", "", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.line);
    EXPECT_EQ(Run(step.line), step.exit_code);
    EXPECT_EQ(Registry("EnableDHCP"), step.enable_dhcp);
    EXPECT_EQ(Registry("IPAddress"), step.address);
    EXPECT_EQ(Registry("DefaultGateway"), step.gateway);
    EXPECT_EQ(Registry("NameServer"), step.name_server);
    const zx::sim::programs::ToolRun run = zx::sim::programs::ReadToolLog().back();
    EXPECT_EQ(run.image, "netsh.exe");
    EXPECT_EQ(run.command_line, step.line);
    EXPECT_EQ(run.show, static_cast<DWORD>(SW_HIDE));
    EXPECT_EQ(run.exit_code, static_cast<int>(step.exit_code));
  }
  EXPECT_TRUE(Card().dhcp);
  EXPECT_TRUE(Card().configured.dns.empty());
}

TEST_F(NetworkTools, NetshNeedsAnAdministratorAndCanFailOrHang) {
  const std::string line = std::string("netsh.exe interface ip set address \"") + kName +
                           "\" source=static 10.0.0.5 255.0.0.0 gateway=none";
  zx::sim::programs::SetToolKnob("netsh", "exit_code", "5");
  EXPECT_EQ(Run(line), 5u);
  EXPECT_TRUE(Card().dhcp) << "a failing tool changes nothing";
  zx::sim::programs::SetToolKnob("netsh", "exit_code", "default");

  zx::sim::programs::SetToolKnob("netsh", "hang", "yes");
  HANDLE hung = Start(line);
  ASSERT_NE(hung, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // real time: the machine's clock does not move
  EXPECT_EQ(WaitForSingleObject(hung, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(TerminateProcess(hung, 9));
  EXPECT_EQ(WaitForSingleObject(hung, INFINITE), WAIT_OBJECT_0);
  CloseHandle(hung);
  EXPECT_TRUE(Card().dhcp);
  zx::sim::programs::SetToolKnob("netsh", "hang", "no");

  auto settings = zx::machine::Settings::Load(zx::machine::Root() / zx::machine::kSettingsFile);
  settings.Set("admin", "no");
  settings.Save(zx::machine::Root() / zx::machine::kSettingsFile);
  zx::machine::Reload();
  EXPECT_EQ(Run(line), 1u);
  EXPECT_TRUE(Card().dhcp);
  EXPECT_EQ(Run(std::string("devcon.exe restart \"@") + kCard + "\" "), 1u);
  EXPECT_EQ(zx::devices::Find(kCard)->start_count, 1u);
}

TEST_F(NetworkTools, TheScenarioSetsHowEachToolBehaves) {
  TearDown();
  Init("", "xp", "\n[tool.netsh]\nexit_code = 4\n\n[tool.devcon]\nrun_ms = 2500\n");
  EXPECT_EQ(Run(std::string("netsh.exe interface ip set address \"") + kName +
                "\" source=static 10.0.0.5 255.0.0.0 gateway=none"),
            4u);
  EXPECT_TRUE(Card().dhcp) << "a failing tool changes nothing";
  const std::uint64_t before = zx::clock::Now();
  EXPECT_EQ(Run(std::string("devcon.exe restart \"@") + kCard + "\" "), 0u);
  EXPECT_GE(zx::clock::Now() - before, 2500u);
  EXPECT_EQ(zx::devices::Find(kCard)->start_count, 2u);
}

TEST_F(NetworkTools, DevconRestartsTheDeviceAndTheDriverStartsAgain) {
  const std::uint64_t before = zx::clock::Now();
  EXPECT_EQ(Run(std::string("devcon.exe restart \"@") + kCard + "\" "), 0u);
  EXPECT_GE(zx::clock::Now() - before, 1000u) << "it ends once the restart time has passed";
  EXPECT_EQ(zx::devices::Find(kCard)->start_count, 2u);
  EXPECT_EQ(sim::adapter::Store::ForMachine().Snapshot("card").start_count, 2u);
  zx::sim::programs::ToolRun run = zx::sim::programs::ReadToolLog().back();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.result, std::string(kCard) + ": Restarted 1 device(s) restarted.");

  // Lower case finds it too; a device that does not exist and another verb do not.
  std::string lower = kCard;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(Run("devcon.exe restart \"@" + lower + "\" "), 0u);
  EXPECT_EQ(zx::devices::Find(kCard)->start_count, 3u);
  EXPECT_EQ(Run("devcon.exe restart \"@PCI\\VEN_0000\" "), 1u);
  EXPECT_EQ(zx::sim::programs::ReadToolLog().back().result, "No devices restarted.");
  EXPECT_EQ(Run(std::string("devcon.exe disable \"@") + kCard + "\" "), 1u);
  EXPECT_EQ(zx::devices::Find(kCard)->start_count, 3u);
}

// A tool started hidden has no console a person sees: what it says is in its log only. Started from a
// console (not hidden) it prints there as well.
TEST_F(NetworkTools, StartedHiddenTheToolsSayWhatTheyDidOnlyInTheirLog) {
  const std::string netsh = std::string("netsh.exe interface ip set dns \"") + kName + "\" source=dhcp";
  const std::string devcon = std::string("devcon.exe restart \"@") + kCard + "\" ";
  struct Case {
    std::string line;
    bool hidden;
    std::string printed;
    std::string logged;
  } cases[] = {
      {netsh, true, "", "Ok."},
      {devcon, true, "", std::string(kCard) + ": Restarted 1 device(s) restarted."},
      {netsh, false, "Ok.\n", "Ok."},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStdout();
    const std::optional<DWORD> code = Run(c.line, nullptr, c.hidden);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0u) << c.line;
    EXPECT_EQ(printed, c.printed) << c.line << (c.hidden ? " hidden" : " shown");
    EXPECT_EQ(zx::sim::programs::ReadToolLog().back().result, c.logged) << c.line;
  }
}

TEST_F(NetworkTools, WhereTheToolsAreInstalled) {
  struct Case {
    const char* machine;
    const char* os;
    bool netsh, devcon;
  } cases[] = {
      {"", "xp", true, true},
      {"netsh = absent\n", "xp", false, true},
      {"devcon = absent\n", "xp", true, false},
      {"devcon = program\n", "2000", true, true},
      {"", "me", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.os) + " " + c.machine);
    TearDown();
    Init(c.machine, c.os);
    DWORD error = 0;
    std::optional<DWORD> netsh = Run(std::string("netsh.exe interface ip set dns \"") + kName + "\" source=DHCP", &error);
    EXPECT_EQ(netsh.has_value(), c.netsh);
    EXPECT_EQ(error, c.netsh ? 0u : static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    error = 0;
    EXPECT_EQ(Run("devcon.exe restart \"@nothing\" ", &error).has_value(), c.devcon);
    EXPECT_EQ(error, c.devcon ? 0u : static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
}

}  // namespace
