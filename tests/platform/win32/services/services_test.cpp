// The service control manager over a machine's service database: per Windows version and user, per
// service state, with pending states on the machine clock, and the stop / change / start sequence of the
// Zero Configuration hand-over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "win32/clock.h"
#include "win32/machine.h"
#include "win32/services.h"

namespace {

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("zx-svc-") + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    root_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    zx::machine::UseRoot(root_);
    Set("os", "xp");
  }
  void TearDown() override {
    zx::clock::UseReal();
    std::filesystem::remove_all(root_);
  }
  void Set(const std::string& key, const std::string& value) {
    settings_.Set(key, value);
    settings_.Save(root_ / zx::machine::kSettingsFile);
    zx::machine::Reload();
  }
  // A machine made anew: its service database is written again from its settings on first use.
  void Reset() { std::filesystem::remove_all(root_ / "services"); }

  std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Opens the control manager and WZCSVC, both with full access.
  struct Opened {
    SC_HANDLE scm = nullptr, service = nullptr;
    ~Opened() {
      if (service) CloseServiceHandle(service);
      if (scm) CloseServiceHandle(scm);
    }
  };
  void OpenFull(Opened* o) {
    o->scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(o->scm, nullptr) << GetLastError();
    o->service = OpenServiceA(o->scm, "WZCSVC", SERVICE_ALL_ACCESS);
    ASSERT_NE(o->service, nullptr) << GetLastError();
  }
  DWORD State(SC_HANDLE service) {
    SERVICE_STATUS status{};
    EXPECT_TRUE(QueryServiceStatus(service, &status));
    return status.dwCurrentState;
  }

  std::filesystem::path root_;
  zx::machine::Settings settings_;
};

TEST_F(ServicesTest, OpeningPerWindowsVersionAndUser) {
  struct Case {
    const char* os;
    const char* admin;
    const char* wzc;  // the machine setting, "" unset
    DWORD scm_access;
    DWORD scm_error;  // 0: opens
    DWORD service_access;
    DWORD service_error;
    DWORD state;
  } cases[] = {
      {"95", "yes", "", SC_MANAGER_ALL_ACCESS, ERROR_CALL_NOT_IMPLEMENTED, 0, 0, 0},
      {"98se", "yes", "running", SC_MANAGER_CONNECT, ERROR_CALL_NOT_IMPLEMENTED, 0, 0, 0},
      {"me", "no", "", SC_MANAGER_ALL_ACCESS, ERROR_CALL_NOT_IMPLEMENTED, 0, 0, 0},
      {"nt4", "no", "", SC_MANAGER_ALL_ACCESS, 0, SERVICE_ALL_ACCESS, ERROR_SERVICE_DOES_NOT_EXIST, 0},
      {"2000", "yes", "", SC_MANAGER_ALL_ACCESS, 0, SERVICE_ALL_ACCESS, ERROR_SERVICE_DOES_NOT_EXIST, 0},
      {"2000", "yes", "running", SC_MANAGER_ALL_ACCESS, 0, SERVICE_ALL_ACCESS, 0, SERVICE_RUNNING},
      {"xp", "yes", "", SC_MANAGER_ALL_ACCESS, 0, SERVICE_ALL_ACCESS, 0, SERVICE_RUNNING},
      {"xp", "yes", "stopped", SC_MANAGER_ALL_ACCESS, 0, SERVICE_ALL_ACCESS, 0, SERVICE_STOPPED},
      {"xp", "yes", "absent", SC_MANAGER_ALL_ACCESS, 0, SERVICE_ALL_ACCESS, ERROR_SERVICE_DOES_NOT_EXIST, 0},
      {"xp", "no", "", SC_MANAGER_ALL_ACCESS, ERROR_ACCESS_DENIED, 0, 0, 0},
      {"xp", "no", "", GENERIC_ALL, ERROR_ACCESS_DENIED, 0, 0, 0},
      {"xp", "no", "", SC_MANAGER_CONNECT, 0, SERVICE_ALL_ACCESS, ERROR_ACCESS_DENIED, 0},
      {"xp", "no", "", SC_MANAGER_CONNECT, 0, SERVICE_QUERY_STATUS, 0, SERVICE_RUNNING},
      {"xp", "no", "", GENERIC_READ | SC_MANAGER_CONNECT, 0, GENERIC_READ, 0, SERVICE_RUNNING},
      {"xp", "no", "", SC_MANAGER_CONNECT, 0, SERVICE_START, ERROR_ACCESS_DENIED, 0},
      {"2003", "yes", "", SC_MANAGER_ALL_ACCESS, 0, SERVICE_ALL_ACCESS, 0, SERVICE_RUNNING},
      {"vista", "yes", "", SC_MANAGER_ALL_ACCESS, 0, SERVICE_ALL_ACCESS, ERROR_SERVICE_DOES_NOT_EXIST, 0},
  };
  for (const Case& c : cases) {
    std::string what = std::string(c.os) + " admin=" + c.admin + " wzc=" + c.wzc;
    settings_ = {};
    Set("os", c.os);
    Set("admin", c.admin);
    if (*c.wzc) Set("wzc", c.wzc);
    Reset();
    SetLastError(0);
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, c.scm_access);
    if (c.scm_error) {
      EXPECT_EQ(scm, nullptr) << what;
      EXPECT_EQ(GetLastError(), c.scm_error) << what;
      continue;
    }
    ASSERT_NE(scm, nullptr) << what << ": " << GetLastError();
    SC_HANDLE service = OpenServiceA(scm, "wzcsvc", c.service_access);  // names are case-insensitive
    if (c.service_error) {
      EXPECT_EQ(service, nullptr) << what;
      EXPECT_EQ(GetLastError(), c.service_error) << what;
    } else {
      ASSERT_NE(service, nullptr) << what;
      EXPECT_EQ(State(service), c.state) << what;
      EXPECT_TRUE(CloseServiceHandle(service));
    }
    EXPECT_TRUE(CloseServiceHandle(scm));
  }
  // Only this machine's active database is there.
  EXPECT_EQ(OpenSCManagerA("\\\\OTHER", nullptr, SC_MANAGER_CONNECT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
  EXPECT_EQ(OpenSCManagerA(nullptr, "ServicesFailed", SC_MANAGER_CONNECT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DATABASE_DOES_NOT_EXIST));
}

TEST_F(ServicesTest, StopAndStartPerState) {
  Opened o;
  OpenFull(&o);
  SERVICE_STATUS status{};
  EXPECT_EQ(State(o.service), SERVICE_RUNNING);
  ASSERT_TRUE(ControlService(o.service, SERVICE_CONTROL_INTERROGATE, &status));
  EXPECT_EQ(status.dwControlsAccepted & SERVICE_ACCEPT_STOP, SERVICE_ACCEPT_STOP);
  EXPECT_FALSE(ControlService(o.service, SERVICE_CONTROL_PAUSE, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SERVICE_CONTROL));

  // The stop is complete when the call returns.
  ASSERT_TRUE(ControlService(o.service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  EXPECT_EQ(State(o.service), SERVICE_STOPPED);
  status = {};
  EXPECT_FALSE(ControlService(o.service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);  // refused, with the status all the same

  ASSERT_TRUE(StartServiceA(o.service, 0, nullptr));
  EXPECT_EQ(State(o.service), SERVICE_RUNNING);
  EXPECT_FALSE(StartServiceA(o.service, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));

  // Every other process of the machine sees the same state: it is in the machine root.
  EXPECT_NE(Read(root_ / "services" / "WZCSVC.service").find("state = 4"), std::string::npos);
  auto wzc = zx::services::Find("WZCSVC");
  ASSERT_TRUE(wzc);
  EXPECT_EQ(wzc->starts, 1u);
  EXPECT_EQ(wzc->stops, 1u);
  wzc->refuse_stop = true;
  zx::services::Put(*wzc);
  EXPECT_FALSE(ControlService(o.service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEPENDENT_SERVICES_RUNNING));
  EXPECT_EQ(State(o.service), SERVICE_RUNNING);

  // Each handle keeps its rights; handles of the wrong kind are refused.
  SC_HANDLE query = OpenServiceA(o.scm, "WZCSVC", SERVICE_QUERY_STATUS);
  EXPECT_FALSE(ControlService(query, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(StartServiceA(query, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(QueryServiceStatus(o.scm, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(OpenServiceA(query, "WZCSVC", SERVICE_QUERY_STATUS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(CloseServiceHandle(query));
  EXPECT_FALSE(CloseServiceHandle(query));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(OpenServiceA(o.scm, "NoSuchService", SERVICE_QUERY_STATUS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
}

TEST_F(ServicesTest, PendingStatesFollowTheMachineClock) {
  zx::clock::UseVirtual(1000);
  zx::services::Service wzc = *zx::services::Find("WZCSVC");
  wzc.stop_ms = 500;
  wzc.start_ms = 300;
  zx::services::Put(wzc);
  Opened o;
  OpenFull(&o);
  SERVICE_STATUS status{};
  ASSERT_TRUE(ControlService(o.service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOP_PENDING);
  EXPECT_EQ(status.dwWaitHint, 500u);
  EXPECT_FALSE(StartServiceA(o.service, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));
  EXPECT_FALSE(ControlService(o.service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_CANNOT_ACCEPT_CTRL));
  zx::clock::Advance(499);
  EXPECT_EQ(State(o.service), SERVICE_STOP_PENDING);
  zx::clock::Advance(1);
  EXPECT_EQ(State(o.service), SERVICE_STOPPED);
  ASSERT_TRUE(StartServiceA(o.service, 0, nullptr));
  EXPECT_EQ(State(o.service), SERVICE_START_PENDING);
  EXPECT_FALSE(ControlService(o.service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_CANNOT_ACCEPT_CTRL));
  zx::clock::Advance(300);
  EXPECT_EQ(State(o.service), SERVICE_RUNNING);
}

// The hand-over's flag change: status, stop when running or starting, (the flag is written), status
// again, start when neither running nor starting; both handles closed at the end.
void ChangeFlagAroundRestart() {
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = scm ? OpenServiceA(scm, "WZCSVC", SERVICE_ALL_ACCESS) : nullptr;
  SERVICE_STATUS status{};
  if (service && QueryServiceStatus(service, &status)) {
    if (status.dwCurrentState == SERVICE_RUNNING || status.dwCurrentState == SERVICE_START_PENDING) {
      SERVICE_STATUS stop{};
      if (QueryServiceStatus(service, &stop) && stop.dwCurrentState != SERVICE_STOPPED)
        ControlService(service, SERVICE_CONTROL_STOP, &stop);
    }
    if (QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_RUNNING &&
        status.dwCurrentState != SERVICE_START_PENDING)
      StartServiceA(service, 0, nullptr);
  }
  if (service) CloseServiceHandle(service);
  if (scm) CloseServiceHandle(scm);
}

TEST_F(ServicesTest, HandOverRestartsTheServiceAndLogsEveryCall) {
  ChangeFlagAroundRestart();
  auto wzc = zx::services::Find("WZCSVC");
  EXPECT_EQ(wzc->state, SERVICE_RUNNING);
  EXPECT_EQ(wzc->stops, 1u);
  EXPECT_EQ(wzc->starts, 1u);
  std::istringstream log(Read(root_ / "log" / "services.log"));
  std::vector<std::string> calls;
  for (std::string line; std::getline(log, line);) calls.push_back(line.substr(line.find(": ") + 2));
  std::vector<std::string> expected = {
      "OpenSCManagerA NULL NULL 0xF003F -> OK",
      "OpenServiceA \"WZCSVC\" 0xF01FF -> OK",
      "QueryServiceStatus WZCSVC -> OK state=4",
      "QueryServiceStatus WZCSVC -> OK state=4",
      "ControlService WZCSVC control=1 -> OK state=1",
      "QueryServiceStatus WZCSVC -> OK state=1",
      "StartServiceA WZCSVC args=0 -> OK state=4",
      "CloseServiceHandle",
      "CloseServiceHandle",
  };
  ASSERT_EQ(calls.size(), expected.size()) << Read(root_ / "log" / "services.log");
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].rfind(expected[i], 0), 0u) << calls[i];

  // A stop that takes time makes the start fall into the stop and fail: the service ends stopped.
  zx::clock::UseVirtual(5000);
  wzc = zx::services::Find("WZCSVC");
  wzc->stop_ms = 200;
  zx::services::Put(*wzc);
  ChangeFlagAroundRestart();
  EXPECT_NE(Read(root_ / "log" / "services.log").find("StartServiceA WZCSVC args=0 -> ERR 1056"), std::string::npos);
  zx::clock::Advance(200);
  EXPECT_EQ(zx::services::Find("WZCSVC")->state, SERVICE_STOPPED);

  // For a user who is not an administrator nothing happens at all.
  Set("admin", "no");
  zx::services::SetState("WZCSVC", SERVICE_RUNNING);
  ChangeFlagAroundRestart();
  EXPECT_EQ(zx::services::Find("WZCSVC")->stops, 2u);
}

TEST_F(ServicesTest, ADamagedServiceFileIsReportedAndKept) {
  ASSERT_TRUE(zx::services::Find("WZCSVC"));
  const auto file = root_ / "services" / "WZCSVC.service";
  const std::string damaged = "name = WZCSVC\nstate = 9\n";
  std::ofstream(file, std::ios::trunc) << damaged;
  try {
    zx::services::Find("WZCSVC");
    ADD_FAILURE() << "a damaged file was read";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "WZCSVC.service:2: bad value '9' for state");
  }
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  EXPECT_EQ(OpenServiceA(scm, "WZCSVC", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  CloseServiceHandle(scm);
  EXPECT_EQ(Read(file), damaged);
  for (const char* text : {"name = WZCSVC\nstarts = 12x\n", "name = ../x\n", "state = 1\n", "name = WZCSVC\nbogus = 1\n",
                           "name = WZCSVC\nno equals sign\n", "name = WZCSVC\npending_until_ms = 99999999999999999999999\n"}) {
    std::ofstream(file, std::ios::trunc) << text;
    EXPECT_THROW(zx::services::Find("WZCSVC"), std::runtime_error) << text;
  }
  // A name that is not a service name never reaches the file system.
  EXPECT_FALSE(zx::services::Find("..\\registry"));
}

}  // namespace
