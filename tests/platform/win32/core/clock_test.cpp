#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "kernel_fixture.h"

namespace {

using zx::test::Child;
using zx::test::KernelTest;
using zx::test::RunHelper;
using ClockTest = KernelTest;

std::uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

TEST_F(ClockTest, RealByDefaultAndVirtualOnlyWhereSwitched) {
  EXPECT_FALSE(zx::clock::IsVirtual());
  std::uint64_t before = MonotonicMs();
  std::uint64_t now = zx::clock::Now();
  EXPECT_GE(now, before);
  EXPECT_LE(now, MonotonicMs());
  EXPECT_FALSE(zx::clock::Advance(10)) << "a real clock cannot be advanced";

  zx::clock::UseVirtual(1000);
  EXPECT_TRUE(zx::clock::IsVirtual());
  EXPECT_EQ(GetTickCount(), 1000u);
  EXPECT_TRUE(zx::clock::Advance(250));
  EXPECT_EQ(zx::clock::Now(), 1250u);
  EXPECT_TRUE(zx::clock::AdvanceTo(1200));
  EXPECT_EQ(zx::clock::Now(), 1250u) << "never back";

  // Another machine keeps its own clock.
  std::filesystem::path other = root_ / "other-machine";
  zx::machine::UseRoot(other);
  EXPECT_FALSE(zx::clock::IsVirtual());
  zx::machine::UseRoot(root_);
  EXPECT_EQ(zx::clock::Now(), 1250u);

  zx::clock::UseReal();
  EXPECT_FALSE(zx::clock::IsVirtual());
  EXPECT_GE(zx::clock::Now(), before);
}

TEST_F(ClockTest, TwoProcessesOfOneMachineReadOneVirtualClock) {
  zx::clock::UseVirtual(5000);
  EXPECT_EQ(RunHelper({"clock"}), "virtual 5000");
  zx::clock::Advance(250);
  EXPECT_EQ(RunHelper({"clock"}), "virtual 5250");
  EXPECT_EQ(RunHelper({"advance", "100"}), "5350");
  EXPECT_EQ(GetTickCount(), 5350u) << "the other process moved our clock too";
  zx::clock::UseReal();
  EXPECT_EQ(RunHelper({"clock"}).rfind("real ", 0), 0u);
}

TEST_F(ClockTest, VirtualSleepEndsAtItsDeadlineWithOrWithoutAHook) {
  zx::clock::UseVirtual(100);
  Sleep(500);
  EXPECT_EQ(zx::clock::Now(), 600u) << "no hook: the sleep advances the clock itself";

  std::vector<zx::clock::WaitRequest> seen;
  zx::clock::SetWaitHook([&](const zx::clock::WaitRequest& r) {
    seen.push_back(r);
    zx::clock::Advance(200);  // the driver does something during the sleep, part of the way
  });
  Sleep(1000);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].reason, zx::clock::WaitReason::kSleep);
  EXPECT_EQ(seen[0].thread_id, GetCurrentThreadId());
  EXPECT_EQ(seen[0].deadline, std::optional<std::uint64_t>(1600));
  EXPECT_EQ(zx::clock::Now(), 1600u);

  Sleep(0);
  EXPECT_EQ(seen.size(), 1u) << "Sleep(0) only yields";
}

// A folder that holds no machine (none at all, or one without machine.ini, as the user's default folder
// before its machine is made) reads the real clock and gets nothing written into it; switching its clock
// is an error.
TEST_F(ClockTest, AFolderWithoutAMachineIsNeverWrittenTo) {
  const std::filesystem::path missing = root_ / "no-such-machine", empty = root_ / "empty-folder";
  std::filesystem::create_directories(empty);
  for (const std::filesystem::path& folder : {missing, empty}) {
    zx::machine::UseRoot(folder);
    EXPECT_FALSE(zx::clock::IsVirtual()) << folder;
    const std::uint64_t before = MonotonicMs();
    EXPECT_GE(zx::clock::Now(), before) << folder;
    zx::clock::UseReal();
    EXPECT_THROW(zx::clock::UseVirtual(1000), std::system_error) << folder;
    EXPECT_FALSE(zx::clock::IsVirtual()) << folder;
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_TRUE(std::filesystem::is_empty(empty));
  zx::machine::UseRoot(root_);
}

TEST_F(ClockTest, RealSleepWaitsOnTheRealClock) {
  std::uint64_t start = zx::clock::Now();
  Sleep(20);
  EXPECT_GE(zx::clock::Now(), start + 20);
}

}  // namespace
