// The Zero Configuration hand-over on simulated machines: who configures the card for each Windows
// version, service state and "ControlFlags", the service calls of each command in the order the service
// control manager logs them, and the switch to access-point mode through the swap tool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Wzc.h"
#include "engine_machine_rig.h"
#include "sim/programs.h"
#include "sim/wzc.h"
#include "zeswap_run.h"

namespace engine_testing {
namespace {

const char kCardGuid[] = "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";
const std::string kInterfaceKey = std::string(WZC_INTERFACES_KEY) + kCardGuid;

struct Machine {
  std::string os = "xp";
  std::string admin = "yes";
  std::string wzc = "state = running\ncontrol_flags = 0x00008003";
};

// The default machine with its Windows version, user and Zero Configuration settings replaced.
std::string ScenarioFor(const Machine& m) {
  std::string text = zx::sim::kDefaultScenarioText;
  auto replace = [&text](const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
  };
  replace("os = xp\n", "os = " + m.os + "\n");
  replace("admin = yes\n", "admin = " + m.admin + "\n");
  replace("[wzc]\nstate = running\ncontrol_flags = 0x00008003\n", "[wzc]\n" + m.wzc + "\n");
  return text;
}

int OsCodeOf(const std::string& os) {
  if (os == "98se") return OS_CODE_WIN98SE;
  if (os == "2000") return OS_CODE_WIN2000;
  return OS_CODE_WINXP;
}

class ZeroConfigHandOver : public EngineMachine {
 protected:
  void SetUp() override {
    EngineMachine::SetUp();
    AdapterInstanceId = kCardGuid;
    WzcMode = WZC_MODE_UNKNOWN;
  }
  void TearDown() override {
    AdapterInstanceId.clear();
    EngineMachine::TearDown();
  }
  // Makes the machine again with other settings (the engine's adapter state stays as the rig set it).
  void Remake(const Machine& m) {
    zx::sim::InitMachine(root_, ScenarioFor(m), "wzc.ini");
    zx::clock::UseVirtual(5000000);
    OsCode = OsCodeOf(m.os);
    UserIsAdmin = m.admin == "yes";
    ForgetServiceCalls();
  }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(root_ / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void ForgetServiceCalls() { service_log_start_ = ServiceLog().size(); }
  std::vector<std::string> ServiceLog() const {
    std::vector<std::string> lines;
    std::istringstream log(ReadFile("log/services.log"));
    for (std::string line; std::getline(log, line);) lines.push_back(line.substr(line.find(": ") + 2));
    return lines;
  }
  // The service calls since the last ForgetServiceCalls, each cut before its handle values.
  std::vector<std::string> ServiceCalls() const {
    std::vector<std::string> calls;
    std::vector<std::string> lines = ServiceLog();
    for (size_t i = service_log_start_; i < lines.size(); ++i) {
      std::string call = lines[i];
      if (call.rfind("CloseServiceHandle", 0) == 0) call = "CloseServiceHandle";
      if (call.rfind("OpenSCManagerA", 0) == 0 || call.rfind("OpenServiceA", 0) == 0) {
        size_t ok = call.find("-> OK");
        if (ok != std::string::npos) call = call.substr(0, ok + 5);
      }
      calls.push_back(call);
    }
    return calls;
  }

  static std::optional<DWORD> ControlFlags() {
    std::optional<RegValue> v = ReadValue(kInterfaceKey, WZC_CONTROL_FLAGS_VALUE);
    if (!v || v->data.size() != 4) return std::nullopt;
    DWORD flags = 0;
    std::memcpy(&flags, v->data.data(), 4);
    return flags;
  }
  static DWORD ServiceState() { return zx::sim::wzc::State().value_or(0); }

  size_t service_log_start_ = 0;
};

// Mode follows the Windows version, the service and the adapter's flag.
TEST_F(ZeroConfigHandOver, ModeFollowsVersionServiceAndFlag) {
  struct Case {
    const char* what;
    Machine machine;
    int mode;
  };
  const Case cases[] = {
      {"XP, running, managed", {"xp", "yes", "state = running\ncontrol_flags = 0x00008003"}, WZC_MODE_MANAGED},
      {"XP, running, flag clear", {"xp", "yes", "state = running\ncontrol_flags = 0x00000003"}, WZC_MODE_RUNNING},
      {"XP, stopped, managed", {"xp", "yes", "state = stopped\ncontrol_flags = 0x00008003"}, WZC_MODE_OWN},
      {"XP, no ControlFlags", {"xp", "yes", "state = running\ninterface_key = no_value"}, WZC_MODE_RUNNING},
      {"XP, no interface key", {"xp", "yes", "state = running\ninterface_key = absent"}, WZC_MODE_MANAGED},
      {"XP, managed, flag stored as binary",
       {"xp", "yes", "state = running\ncontrol_flags = 0x00008003\nflags_type = binary"}, WZC_MODE_MANAGED},
      {"2000 with the service running", {"2000", "yes", "state = running\ncontrol_flags = 0x00008003"}, WZC_MODE_OWN},
      {"XP, a user who is not an administrator", {"xp", "no", "state = running\ncontrol_flags = 0x00008003"},
       WZC_MODE_MANAGED},
      {"XP, not an administrator, flag clear", {"xp", "no", "state = running\ncontrol_flags = 0x00000003"},
       WZC_MODE_RUNNING},
      {"98 SE", {"98se", "yes", "state = absent"}, WZC_MODE_OWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Remake(c.machine);
    EXPECT_EQ(GetWzcMode(), c.mode);
  }
}

// StopWzc stops a running service and leaves a stopped one alone.
TEST_F(ZeroConfigHandOver, StopWzcStopsOnlyARunningService) {
  Remake({});
  StopWzc();
  EXPECT_EQ(ServiceState(), SERVICE_STOPPED);
  EXPECT_EQ(ServiceCalls(), (std::vector<std::string>{"OpenSCManagerA NULL NULL 0xF003F -> OK",
                                                      "OpenServiceA \"WZCSVC\" 0xF01FF -> OK",
                                                      "QueryServiceStatus WZCSVC -> OK state=4",
                                                      "ControlService WZCSVC control=1 -> OK state=1",
                                                      "CloseServiceHandle", "CloseServiceHandle"}));
  ForgetServiceCalls();
  StopWzc();
  for (const std::string& call : ServiceCalls()) EXPECT_EQ(call.find("ControlService"), std::string::npos) << call;
  EXPECT_EQ(ControlFlags(), 0x8003u) << "the flag is not the stop's business";
}

TEST_F(ZeroConfigHandOver, UseZeroConfigSetsTheFlagBetweenAStopAndAStart) {
  Remake({"xp", "yes", "state = running\ncontrol_flags = 0x00000003"});
  UseZeroConfig();
  EXPECT_EQ(WzcMode, WZC_MODE_MANAGED);
  EXPECT_EQ(ControlFlags(), 0x8003u) << "bit 0x8000 set, the service's own bits kept";
  EXPECT_EQ(ReadValue(kInterfaceKey, WZC_CONTROL_FLAGS_VALUE)->type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(ServiceState(), SERVICE_RUNNING);
  EXPECT_TRUE(zx::sim::wzc::ManagesAdapter(kCardGuid));
  const std::vector<std::string> expected = {
      "OpenSCManagerA NULL NULL 0xF003F -> OK", "OpenServiceA \"WZCSVC\" 0xF01FF -> OK",
      "QueryServiceStatus WZCSVC -> OK state=4",
      // the stop, with handles of its own, before the value is written
      "OpenSCManagerA NULL NULL 0xF003F -> OK", "OpenServiceA \"WZCSVC\" 0xF01FF -> OK",
      "QueryServiceStatus WZCSVC -> OK state=4", "ControlService WZCSVC control=1 -> OK state=1",
      "CloseServiceHandle", "CloseServiceHandle",
      // after the write, and the state it left
      "QueryServiceStatus WZCSVC -> OK state=1", "StartServiceA WZCSVC args=0 -> OK state=4",
      "QueryServiceStatus WZCSVC -> OK state=4", "CloseServiceHandle", "CloseServiceHandle"};
  EXPECT_EQ(ServiceCalls(), expected);
}

TEST_F(ZeroConfigHandOver, UseZeroConfigWritesNothingWhenTheFlagIsAlreadySet) {
  struct Case {
    const char* what;
    std::string wzc;
    bool starts;
  };
  const Case cases[] = {
      {"running: nothing at all", "state = running\ncontrol_flags = 0x00008003", false},
      {"stopped: only started", "state = stopped\ncontrol_flags = 0x00008003", true},
      {"binary value, stopped", "state = stopped\ncontrol_flags = 0x00008003\nflags_type = binary", true},
      {"no interface key: only started", "state = stopped\ninterface_key = absent", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Remake({"xp", "yes", c.wzc});
    const std::string registry = ReadFile("registry.reg") + ReadFile("registry.journal");
    UseZeroConfig();
    EXPECT_EQ(ReadFile("registry.reg") + ReadFile("registry.journal"), registry) << "nothing written";
    EXPECT_EQ(ServiceState(), SERVICE_RUNNING);
    bool started = false, stopped = false;
    for (const std::string& call : ServiceCalls()) {
      started = started || call.rfind("StartServiceA", 0) == 0;
      stopped = stopped || call.rfind("ControlService", 0) == 0;
    }
    EXPECT_EQ(started, c.starts);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(WzcMode, WZC_MODE_MANAGED);
  }
}

// Use own utility stops the service keeps the flag and applies the driver key.
TEST_F(ZeroConfigHandOver, UseOwnUtility) {
  Remake({});
  ASSERT_EQ(GetWzcMode(), WZC_MODE_MANAGED);
  UseOwnUtility();
  EXPECT_EQ(WzcMode, WZC_MODE_OWN);
  EXPECT_EQ(ServiceState(), SERVICE_STOPPED);
  EXPECT_EQ(ControlFlags(), 0x8003u) << "the flag stays; the stopped service is out of the way";
  EXPECT_EQ(GetWzcMode(), WZC_MODE_OWN);
  std::vector<std::string> requests = Requests();
  EXPECT_NE(std::find(requests.begin(), requests.end(), "S OID_PRIV_WIRELESS_MODE"), requests.end())
      << "the driver key's settings went out with the radio parameters";
  EXPECT_NE(std::find(requests.begin(), requests.end(), "S OID_802_11_SSID"), requests.end());
}

TEST_F(ZeroConfigHandOver, NeitherAUserWithoutRightsNor98SeTouchesTheService) {
  struct Case {
    Machine machine;
    bool seesItRun;  // the status is open to every user of the NT family
  };
  const Case cases[] = {{{"xp", "no", "state = running\ncontrol_flags = 0x00000003"}, true},
                        {{"98se", "yes", "state = absent"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine.os + " admin=" + c.machine.admin);
    Remake(c.machine);
    const std::string registry = ReadFile("registry.reg") + ReadFile("registry.journal");
    const DWORD state = ServiceState();
    EXPECT_FALSE(SetWzcControl(TRUE));
    StopWzc();
    WzcMode = WZC_MODE_OWN;
    EXPECT_FALSE(UseZeroConfig());
    EXPECT_EQ(WzcMode, WZC_MODE_OWN) << "this program stays in charge";
    EXPECT_EQ(ReadFile("registry.reg") + ReadFile("registry.journal"), registry);
    EXPECT_EQ(ServiceState(), state);
    for (const std::string& call : ServiceCalls())
      EXPECT_TRUE(call.rfind("OpenSCManagerA", 0) == 0) << "nothing past the refused manager: " << call;
    EXPECT_EQ(IsWzcRunning(), c.seesItRun);
  }
}

TEST_F(ZeroConfigHandOver, AStatusQueryAsksOnlyForConnectAndStatusRights) {
  Remake({"xp", "no", "state = running\ncontrol_flags = 0x00008003"});
  EXPECT_TRUE(IsWzcRunning());
  EXPECT_EQ(ServiceCalls(), (std::vector<std::string>{"OpenSCManagerA NULL NULL 0x1 -> OK",
                                                      "OpenServiceA \"WZCSVC\" 0x4 -> OK",
                                                      "QueryServiceStatus WZCSVC -> OK state=4",
                                                      "CloseServiceHandle", "CloseServiceHandle"}));
}

// A stop takes the service's stop_ms: the hand-over waits for it, a few seconds at most, before it starts
// the service again. A service that takes longer, or that refuses to stop, is not reported as managing
// the adapter.
TEST_F(ZeroConfigHandOver, TheHandOverWaitsForASlowStop) {
  struct Case {
    const char* what;
    std::string wzc;
    bool stoppingBefore;  // somebody else sent the stop just before
    bool handedOver;
    DWORD state;
  };
  const Case cases[] = {
      {"stops in 3 s", "state = running\ncontrol_flags = 0x00000003\nstop_ms = 3000", false, true, SERVICE_RUNNING},
      {"starts slowly after", "state = running\ncontrol_flags = 0x00000003\nstop_ms = 1000\nstart_ms = 2000", false,
       true, SERVICE_START_PENDING},
      {"stops in 60 s", "state = running\ncontrol_flags = 0x00000003\nstop_ms = 60000", false, false,
       SERVICE_STOP_PENDING},
      {"already stopping", "state = running\ncontrol_flags = 0x00008003\nstop_ms = 2000", true, true,
       SERVICE_RUNNING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Remake({"xp", "yes", c.wzc});
    if (c.stoppingBefore) StopWzc();
    WzcMode = WZC_MODE_RUNNING;
    const std::uint64_t before = zx::clock::Now();
    EXPECT_EQ(UseZeroConfig(), c.handedOver);
    EXPECT_EQ(WzcMode, c.handedOver ? WZC_MODE_MANAGED : WZC_MODE_RUNNING);
    EXPECT_EQ(ServiceState(), c.state);
    EXPECT_LE(zx::clock::Now() - before, 6000u) << "the wait is bounded";
    EXPECT_EQ(ControlFlags(), 0x8003u);
  }
}

TEST_F(ZeroConfigHandOver, SetWzcControlOffClearsTheBitAndRestartsTheService) {
  struct Case {
    const char* what;
    std::string wzc;
    std::optional<DWORD> flags;
  };
  const Case cases[] = {
      {"managed", "state = running\ncontrol_flags = 0x00008003", 0x0003u},
      {"managed, slow stop", "state = running\ncontrol_flags = 0x00008003\nstop_ms = 1500", 0x0003u},
      {"already clear", "state = stopped\ncontrol_flags = 0x00000003", 0x0003u},
      {"no ControlFlags", "state = running\ninterface_key = no_value", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Remake({"xp", "yes", c.wzc});
    EXPECT_TRUE(SetWzcControl(FALSE));
    EXPECT_EQ(ControlFlags(), c.flags);
    EXPECT_EQ(ServiceState(), SERVICE_RUNNING);
    EXPECT_EQ(GetWzcMode(), WZC_MODE_RUNNING);
  }
}

TEST_F(ZeroConfigHandOver, UseZeroConfigWithoutTheAdaptersValueLeavesThisProgramInCharge) {
  Remake({"xp", "yes", "state = stopped\ninterface_key = no_value"});
  const std::string registry = ReadFile("registry.reg") + ReadFile("registry.journal");
  WzcMode = WZC_MODE_OWN;
  EXPECT_FALSE(UseZeroConfig());
  EXPECT_EQ(WzcMode, WZC_MODE_OWN);
  EXPECT_EQ(ReadFile("registry.reg") + ReadFile("registry.journal"), registry) << "the service's own value is not made up";
  EXPECT_EQ(ServiceState(), SERVICE_RUNNING);
  EXPECT_EQ(GetWzcMode(), WZC_MODE_RUNNING) << "the service runs and leaves the adapter alone";
}

// The folder of this test program, where the build puts the stand-ins too.
std::filesystem::path BuiltPrograms() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

TEST_F(ZeroConfigHandOver, SwitchToApModeRunsTheSwapToolThenEndsTheProgram) {
  Remake({"xp", "yes", "state = running\ncontrol_flags = 0x00000003"});
  ASSERT_TRUE(std::filesystem::exists(BuiltPrograms() / "ZeSwap.exe"));
  zx::sim::InstallPrograms(BuiltPrograms());
  zx::clock::UseReal();  // the tool runs in a process of its own on the machine's clock

  int exits = 0;
  size_t runsBefore = zx::sim::programs::ReadToolLog().size();
  SwitchToApMode([&] {
    ++exits;
    EXPECT_EQ(ServiceState(), SERVICE_STOPPED) << "the service was stopped before the tool started";
  });
  EXPECT_EQ(exits, 1);

  zx::engine_testing::ExpectOneSwapRunAfter(runsBefore);
}

TEST_F(ZeroConfigHandOver, SwitchToApModeEndsTheProgramWhenTheToolIsMissing) {
  Remake({});
  int exits = 0;
  SwitchToApMode([&] { ++exits; });
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(zx::sim::programs::ReadAccessPointMode().has_value());
}

}  // namespace
}  // namespace engine_testing
