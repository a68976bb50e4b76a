/*
 * Tests named mutexes that other processes can see, along with ownership, events and timed waits
 * on the machine clock. Other processes take part through helpers: a Child keeps running and
 * writes lines the test reads, and RunHelper runs one to the end and returns its answer, which for
 * a mutex name is "new" or "exists". SyncTest is KernelTest with nothing added.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kernel_fixture.h"

namespace {

using zx::test::Child;
using zx::test::KernelTest;
using zx::test::RunHelper;
using SyncTest = KernelTest;

TEST_F(SyncTest, SecondProcessSeesTheMutexUntilTheFirstHasExited) {
  // The child creates the mutex, reports "new" and keeps its handle open while it runs.
  Child first({"hold", "ZX3100"});
  ASSERT_EQ(first.ReadLine(), "new");
  EXPECT_EQ(RunHelper({"mutex", "ZX3100"}), "exists");

  // Creating a mutex under a name that already exists still returns a handle, and it sets
  // ERROR_ALREADY_EXISTS.
  HANDLE here = CreateMutexA(nullptr, FALSE, "ZX3100");
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(CloseHandle(here));

  // The child is killed without closing its handle, and the name must still be released with it.
  first.Kill();  // dies holding its handle
  EXPECT_EQ(RunHelper({"mutex", "ZX3100"}), "new");
  EXPECT_EQ(RunHelper({"mutex", "zx3100"}), "new") << "names are case-sensitive";
}

TEST_F(SyncTest, MutexOfThisProcessIsSeenByAnotherAndGoesWithItsLastHandle) {
  // The first creation sets ERROR_SUCCESS, which is checked explicitly because a value left from
  // earlier would also pass otherwise.
  HANDLE a = CreateMutexA(nullptr, FALSE, "ZX3100");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // A second creation gives a separate handle to the same mutex. The name lasts until both handles
  // are closed.
  HANDLE b = CreateMutexA(nullptr, FALSE, "ZX3100");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_NE(a, b);
  EXPECT_EQ(RunHelper({"mutex", "ZX3100"}), "exists");
  CloseHandle(a);
  EXPECT_EQ(RunHelper({"mutex", "ZX3100"}), "exists") << "one handle is still open";
  CloseHandle(b);
  EXPECT_EQ(RunHelper({"mutex", "ZX3100"}), "new");

  // Once the last handle is closed the name no longer exists at all, so opening it fails with
  // ERROR_FILE_NOT_FOUND.
  HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, "ZX3100");
  EXPECT_EQ(opened, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(SyncTest, OfProcessesCreatingAtOnceExactlyOneCreates) {
  std::vector<std::unique_ptr<Child>> racers;
  // Six children try to create "race" at once. They keep running until racers is destroyed, so no
  // name is released while the answers are read.
  for (int i = 0; i < 6; ++i) racers.push_back(std::make_unique<Child>(std::vector<std::string>{"hold", "race"}));
  int created = 0, existed = 0;
  for (auto& r : racers) {
    std::string line = r->ReadLine();
    created += line == "new";
    existed += line == "exists";
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(existed, 5);
}

TEST_F(SyncTest, OwnershipIsSharedAcrossProcesses) {
  // The child creates "Owned", owns it and reports "owner".
  Child owner({"own", "Owned"});
  ASSERT_EQ(owner.ReadLine(), "owner");
  HANDLE h = OpenMutexA(SYNCHRONIZE, FALSE, "Owned");
  ASSERT_NE(h, nullptr);
  // A zero timeout on a mutex owned by another process comes back as WAIT_TIMEOUT.
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
  // The child ends after its input is closed, and waiting for it makes sure it is gone before the
  // wait that follows.
  owner.CloseInput();
  owner.Wait();
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0) << "free once its owner has gone";
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
}

TEST_F(SyncTest, MutexOwnershipWithinAProcess) {
  // With initial ownership the creating thread holds the mutex once, and the zero wait on the next
  // line raises that to twice.
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "the owner takes it again";
  std::atomic<int> stage{0};
  std::thread other([&] {
    SetLastError(0);
    // Only the owner may release, so this fails with ERROR_NOT_OWNER and the zero wait times out.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
    stage = 1;
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    stage = 2;
    EXPECT_TRUE(ReleaseMutex(m));
  });
  while (stage < 1) std::this_thread::yield();
  // One of the two holds is given up. The mutex is still owned, so the other thread stays blocked
  // at stage 1.
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(stage.load(), 1) << "still held once";
  // The second release frees the mutex, and the other thread takes it, moves to stage 2 and
  // releases it.
  EXPECT_TRUE(ReleaseMutex(m));
  other.join();
  EXPECT_EQ(stage.load(), 2);
  CloseHandle(m);
}

TEST_F(SyncTest, EventsResetAsCreated) {
  // Auto-reset and not signalled to begin with. The manual-reset event on the next line starts
  // signalled.
  HANDLE automatic = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(automatic, nullptr);
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
  SetEvent(automatic);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  // An auto-reset event is reset by the wait that succeeds.
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT) << "one waiter took the signal";
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0) << "stays set";
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  // The event is set from another thread while this thread waits with no timeout.
  std::thread setter([&] { SetEvent(automatic); });
  EXPECT_EQ(WaitForSingleObject(automatic, INFINITE), WAIT_OBJECT_0);
  setter.join();
  EXPECT_TRUE(CloseHandle(automatic));
  EXPECT_TRUE(CloseHandle(manual));
  // After CloseHandle the handle is invalid, so SetEvent fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(SetEvent(manual));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(SyncTest, TimedWaitsRunOnTheMachineClock) {
  // The clock starts at 0, so with no hook a wait of 5000 times out and leaves the clock at
  // exactly 5000.
  zx::clock::UseVirtual(0);
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 5000), WAIT_TIMEOUT);
  EXPECT_EQ(zx::clock::Now(), 5000u) << "no hook: the wait moved the virtual clock to its deadline";

  std::vector<zx::clock::WaitRequest> seen;
  // The hook receives the wait's deadline, 5000 + 5000 = 10000. It moves the clock by 10 and sets
  // the event, so the wait returns signalled with the clock at 5010 instead of jumping to the
  // deadline.
  zx::clock::SetWaitHook([&](const zx::clock::WaitRequest& r) {
    seen.push_back(r);
    zx::clock::Advance(10);
    SetEvent(e);
  });
  EXPECT_EQ(WaitForSingleObject(e, 5000), WAIT_OBJECT_0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].reason, zx::clock::WaitReason::kObject);
  EXPECT_EQ(seen[0].deadline, std::optional<std::uint64_t>(10000));
  EXPECT_EQ(zx::clock::Now(), 5010u) << "signalled during the hook: the clock stays where the driver left it";
  CloseHandle(e);
}

TEST_F(SyncTest, BadHandlesAndNames) {
  SetLastError(0);
  // 0x4444 was never returned by any call, so it is rejected with ERROR_INVALID_HANDLE.
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x4444), 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_FALSE(ReleaseMutex(e)) << "an event is no mutex";
  CloseHandle(e);
  // Named events are not supported and fail with ERROR_NOT_SUPPORTED.
  EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "Named"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // One character longer than MAX_PATH.
  std::string too_long(MAX_PATH + 1, 'x');
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, too_long.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  // Names with any characters, and long ones, stay apart from each other.
  std::string long_a(200, 'a'), long_b = long_a + "b";
  // Another program may own a "x" beside the machine folder; only a new one would be this test's.
  const std::filesystem::path outside[] = {root_ / "x", root_.parent_path() / "x"};
  const bool existed[] = {std::filesystem::exists(outside[0]), std::filesystem::exists(outside[1])};
  // A name with backslashes, slashes and dots, plus two long names that differ only in a final
  // character. Each must create a new mutex, reported by ERROR_SUCCESS, that a helper process
  // sees.
  for (const std::string& name : {std::string("Global\\ZX/../x"), long_a, long_b}) {
    SCOPED_TRACE(name);
    HANDLE h = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(RunHelper({"mutex", name}), "exists");
    CloseHandle(h);
  }
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(std::filesystem::exists(outside[i]), existed[i]) << "a name cannot reach outside sync/";
}

}  // namespace
