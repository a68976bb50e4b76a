// The driver store across processes: requests of two processes interleaved keep exact counts, and a
// process killed at any moment leaves every answered request in the state and the interrupted one
// whole or absent.
#include <gtest/gtest.h>

#include <random>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rig.h"
#include "sim/adapter/store.h"
#include "sim/machine_setup.h"

namespace zx::sim {
extern const char* const kDefaultScenarioText;
}

namespace sim::adapter {
namespace {

using namespace sim::adapter::testing;

class StoreProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("zx-store-processes-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    zx::sim::InitMachine(root_, zx::sim::kDefaultScenarioText, "default.ini");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // A query of the media state and a set of the SSID "s<n>", as one driver request each.
  static void QueryAndSet(Store& store, int n) {
    store.WithDriver("card", [&](Driver& driver, DriverState&) {
      Bytes status(4, 0);
      driver.Request(OID_GEN_MEDIA_CONNECT_STATUS, status);
    });
    store.WithDriver("card", [&](Driver& driver, DriverState&) {
      Bytes ssid = SsidBlock(std::string("s").append(std::to_string(n)));
      driver.Request(OID_802_11_SSID | NDIS_OID_SET_BIT, ssid);
    });
  }

  static OidCounts Counts(const DriverState& state, std::uint32_t oid) {
    auto it = state.counts.find(oid);
    return it == state.counts.end() ? OidCounts{} : it->second;
  }

  std::filesystem::path root_;
};

TEST_F(StoreProcesses, TwoProcessesInterleavedKeepExactCounts) {
  constexpr int kEach = 300;
  pid_t children[2];
  for (pid_t& child : children) {
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Store store = Store::ForMachine();
      for (int i = 0; i < kEach; ++i) QueryAndSet(store, i);
      ::_exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  DriverState state = Store::ForMachine().Snapshot("card");
  EXPECT_EQ(Counts(state, OID_GEN_MEDIA_CONNECT_STATUS).queries, 2u * kEach);
  EXPECT_EQ(Counts(state, OID_802_11_SSID).sets, 2u * kEach);
  EXPECT_EQ(state.target_ssid, std::string("s").append(std::to_string(kEach - 1)));
}

TEST_F(StoreProcesses, AKilledProcessLeavesEveryAnsweredRequestAndTheLastWholeOrAbsent) {
  std::mt19937 random(7);
  std::uint32_t sets_before = 0;
  for (int round = 0; round < 25; ++round) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      Store store = Store::ForMachine();
      for (int n = 0;; ++n) {
        QueryAndSet(store, n);
        if (::write(pipe_fds[1], &n, sizeof n) != sizeof n) ::_exit(1);  // answered
      }
    }
    ::close(pipe_fds[1]);
    ::usleep(std::uniform_int_distribution<int>(200, 20000)(random));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    int answered = -1;
    for (int n = 0; ::read(pipe_fds[0], &n, sizeof n) == sizeof n;) answered = n;
    ::close(pipe_fds[0]);

    DriverState state = Store::ForMachine().Snapshot("card");
    const std::uint32_t sets = Counts(state, OID_802_11_SSID).sets - sets_before;
    // Every answered set is in; the interrupted one (number answered + 1) is in whole or not at all.
    ASSERT_TRUE(sets == static_cast<std::uint32_t>(answered + 1) || sets == static_cast<std::uint32_t>(answered + 2))
        << "round " << round << ": " << sets << " sets, " << answered + 1 << " answered";
    const int last = static_cast<int>(sets) - 1;
    if (last >= 0) {
      EXPECT_EQ(state.target_ssid, std::string("s").append(std::to_string(last))) << "round " << round;
    }
    sets_before += sets;
  }
}

}  // namespace
}  // namespace sim::adapter
