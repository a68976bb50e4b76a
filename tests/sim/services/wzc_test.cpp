// The Zero Configuration service of a machine made from a scenario: presence per Windows version, its
// timings, what the world does to it, and which adapters it manages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "sim/machine_setup.h"
#include "sim/wzc.h"
#include "win32/machine.h"
#include "win32/registry.h"

namespace {

constexpr const char* kGuid = "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";

class WzcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() /
            ("zx-wzc-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // A machine with one adapter, its [machine] os and a [wzc] section as given.
  void Make(const std::string& os, const std::string& wzc) {
    std::string text = "[machine]\nos = " + os + "\n\n[adapter.card]\nbus = pci\nguid = " + kGuid + "\n\n[wzc]\n" + wzc;
    zx::sim::InitMachine(root_, text, "t.ini");
    zx::sim::wzc::SetUp(zx::scenario::Parse(text, "t.ini"));
  }

  std::filesystem::path root_;
};

TEST_F(WzcTest, PresentOnTheWindowsVersionsThatHaveIt) {
  struct Case {
    const char* os;
    const char* state;
    std::optional<DWORD> expected;
  } cases[] = {
      {"xp", "auto", SERVICE_RUNNING},   {"2003", "auto", SERVICE_RUNNING}, {"2000", "auto", std::nullopt},
      {"2000", "running", SERVICE_RUNNING}, {"xp", "stopped", SERVICE_STOPPED}, {"xp", "absent", std::nullopt},
      {"vista", "auto", std::nullopt},   {"98se", "running", std::nullopt}, {"nt4", "auto", std::nullopt},
  };
  for (const Case& c : cases) {
    Make(c.os, std::string("state = ") + c.state + "\n");
    EXPECT_EQ(zx::sim::wzc::State(), c.expected) << c.os << " " << c.state;
  }
}

TEST_F(WzcTest, TimingsComeFromTheScenario) {
  Make("xp", "stop_ms = 250\nstart_ms = 100\nrefuse_stop = yes\n");
  auto s = zx::services::Find("WZCSVC");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->stop_ms, 250u);
  EXPECT_EQ(s->start_ms, 100u);
  EXPECT_TRUE(s->refuse_stop);
  EXPECT_EQ(s->start_type, SERVICE_AUTO_START);
}

TEST_F(WzcTest, TheWorldStartsStopsRemovesAndAddsIt) {
  Make("xp", "stop_ms = 5000\n");
  std::ostringstream out;
  auto run = [&](const char* op) {
    out.str("");
    zx::sim::wzc::Command({op}, out);
    return out.str();
  };
  EXPECT_EQ(run("stop"), "WZCSVC: stopped\n");  // at once, whatever the service's own stop time
  EXPECT_EQ(run("start"), "WZCSVC: running\n");
  EXPECT_EQ(run("show"), "WZCSVC: running\n");
  EXPECT_EQ(run("absent"), "WZCSVC: absent\n");
  EXPECT_THROW(zx::sim::wzc::Start(), std::runtime_error);
  EXPECT_EQ(run("present"), "WZCSVC: stopped\n");
  EXPECT_EQ(run("start"), "WZCSVC: running\n");
  EXPECT_EQ(run("present"), "WZCSVC: running\n");  // present already: left as it is
  EXPECT_THROW(zx::sim::wzc::Command({"pause"}, out), std::invalid_argument);
  EXPECT_THROW(zx::sim::wzc::Command({}, out), std::invalid_argument);
  // What the world did, the control manager of every process sees.
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = OpenServiceA(scm, "WZCSVC", SERVICE_QUERY_STATUS);
  SERVICE_STATUS status{};
  ASSERT_TRUE(QueryServiceStatus(service, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
  CloseServiceHandle(service);
  CloseServiceHandle(scm);
}

TEST_F(WzcTest, ControlFlagsBitDecidesWhetherItManagesTheAdapter) {
  struct Case {
    const char* wzc;
    bool running;
    bool manages;
  } cases[] = {
      {"control_flags = 0x00008003\n", true, true},
      {"control_flags = 0x00000003\n", true, false},
      {"control_flags = 0x00008000\nflags_type = binary\n", true, true},
      {"control_flags = 0x00000001\nflags_type = binary\n", true, false},
      {"interface_key = absent\n", true, true},
      {"interface_key = no_value\n", true, false},
      {"control_flags = 0x00008003\n", false, false},
  };
  for (const Case& c : cases) {
    Make("xp", c.wzc);
    if (!c.running) zx::sim::wzc::Stop();
    EXPECT_EQ(zx::sim::wzc::ManagesAdapter(kGuid), c.manages) << c.wzc << (c.running ? "" : " stopped");
  }
  // The bit follows the registry as the programs change it, and the service never rewrites it.
  Make("xp", "control_flags = 0x00008003\n");
  zx::registry::Batch().SetDword(std::string("HKLM\\") + zx::sim::wzc::kInterfacesKey + "\\" + kGuid, "ControlFlags", 3).Commit();
  EXPECT_FALSE(zx::sim::wzc::ManagesAdapter(kGuid));
  EXPECT_NE(zx::registry::Export(std::string("HKLM\\") + zx::sim::wzc::kInterfacesKey).find("dword:00000003"),
            std::string::npos);
}

}  // namespace
