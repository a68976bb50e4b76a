#include <ctime>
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

TEST_F(ClockTest, RealSleepWaitsOnTheRealClock) {
  std::uint64_t start = zx::clock::Now();
  Sleep(20);
  EXPECT_GE(zx::clock::Now(), start + 20);
}

}  // namespace
