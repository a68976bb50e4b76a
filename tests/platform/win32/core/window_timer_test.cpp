/*
 * Tests timers and message retrieval that belong to windows. FakeWindows implements
 * zx::message::WindowManager: it says which thread owns each fake HWND, logs every message
 * dispatched to it and returns 42, offers one pending WM_PAINT on request, and records posts to
 * windows it does not know. WindowTimerTest installs it, starts the virtual clock at 0, adds two
 * windows of the test thread and kills their timers afterwards. RunUntil drives a full loop,
 * jumping the clock from deadline to deadline up to a limit.
 */
#include <map>
#include <vector>

#include "kernel_fixture.h"

namespace {

using zx::test::KernelTest;

// A stand-in for the window manager: a few windows of the test thread, and a log of what reaches them.
class FakeWindows : public zx::message::WindowManager {
 public:
  // 0 for a handle that was never added.
  DWORD WindowThread(HWND hwnd) override {
    auto it = owners_.find(hwnd);
    return it == owners_.end() ? 0 : it->second;
  }
  LRESULT Dispatch(const MSG& msg) override {
    got.push_back(msg);
    return 42;
  }
  // Offers WM_PAINT only for needs_paint, and only when there is no window filter or the filter
  // names that window. It never clears needs_paint, so a test has to clear it itself.
  bool PendingPaint(HWND filter, MSG* msg) override {
    if (!needs_paint || (filter && filter != needs_paint)) return false;
    *msg = MSG{needs_paint, WM_PAINT, 0, 0, GetTickCount(), POINT{0, 0}};
    return true;
  }
  // Records the target and the message, and reports success.
  BOOL PostElsewhere(HWND hwnd, UINT message, WPARAM, LPARAM) override {
    elsewhere.emplace_back(hwnd, message);
    return TRUE;
  }
  HWND Add(DWORD thread = GetCurrentThreadId()) {
    // Handles come from the map size: the first window is 0x1000, the second 0x1004, and none is
    // null.
    HWND h = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1000 + 4 * owners_.size()));
    owners_[h] = thread;
    return h;
  }

  // Every message dispatched, kept across RunUntil calls.
  std::vector<MSG> got;
  std::vector<std::pair<HWND, UINT>> elsewhere;
  HWND needs_paint = nullptr;

 private:
  std::map<HWND, DWORD> owners_;
};

class WindowTimerTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    zx::clock::UseVirtual(0);
    zx::message::SetWindowManager(&windows_);
    a_ = windows_.Add();
    b_ = windows_.Add();
  }
  void TearDown() override {
    zx::message::KillWindowTimers(a_);
    zx::message::KillWindowTimers(b_);
    KernelTest::TearDown();
  }
  // Runs the loop on the virtual clock up to `until`, dispatching everything.
  void RunUntil(std::uint64_t until) {
    // A deadline at or before until is reached by a jump to it. Otherwise the clock stops exactly
    // at until and the loop quits, so a timer due exactly at until still fires, as RunUntil(4100)
    // shows.
    zx::clock::SetWaitHook([&](const zx::clock::WaitRequest& r) {
      if (r.deadline && *r.deadline <= until) {
        zx::clock::AdvanceTo(*r.deadline);
      } else {
        zx::clock::AdvanceTo(until);
        PostQuitMessage(0);
      }
    });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
    // Removed because the hook refers to until, a parameter of this call.
    zx::clock::SetWaitHook(nullptr);
  }
  // The window and id of each WM_TIMER in the log, in dispatch order.
  std::vector<std::pair<HWND, WPARAM>> Timers() const {
    std::vector<std::pair<HWND, WPARAM>> out;
    for (const MSG& m : windows_.got)
      if (m.message == WM_TIMER) out.emplace_back(m.hwnd, m.wParam);
    return out;
  }
  FakeWindows windows_;
  HWND a_ = nullptr, b_ = nullptr;
};

TEST_F(WindowTimerTest, IdsArePerWindowAndGoToTheWindow) {
  // Windowless timers get fresh ids, but a window timer keeps the id it was given.
  EXPECT_EQ(SetTimer(a_, 1, 2000, nullptr), 1u);
  EXPECT_EQ(SetTimer(b_, 1, 1500, nullptr), 1u) << "the same id on another window is another timer";
  EXPECT_EQ(SetTimer(a_, 2, 2100, nullptr), 2u);
  RunUntil(4000);
  // b's timer fires at 1500 and 3000, a's id 1 at 2000 and 4000, and a's id 2 at 2100 (its next
  // due time, 4200, is past the limit).
  std::vector<std::pair<HWND, WPARAM>> want = {{b_, 1}, {a_, 1}, {a_, 2}, {b_, 1}, {a_, 1}};
  EXPECT_EQ(Timers(), want);  // 1500, 2000, 2100, 3000, 4000
  for (const MSG& m : windows_.got) EXPECT_EQ(m.lParam, 0) << "no callback: the window gets it";
}

TEST_F(WindowTimerTest, SameIdRestartsAndZeroMillisecondsFiresAtTheNextLoop) {
  // A 0 ms timer is due at once, so the first read returns it without any wait.
  SetTimer(a_, 654, 0, nullptr);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, a_);
  EXPECT_EQ(msg.wParam, 654u);
  // Killed so that it does not fire again in the RunUntil calls below.
  EXPECT_TRUE(KillTimer(a_, 654));

  SetTimer(a_, 2, 2100, nullptr);
  // The timer was due at 2100. Setting the same id again at 2000 restarts it from that moment, so
  // it is due at 2100 + 2000 = 4100.
  zx::clock::AdvanceTo(2000);
  SetTimer(a_, 2, 2100, nullptr);  // restarted: now due at 4100
  RunUntil(4099);
  EXPECT_TRUE(Timers().empty());
  RunUntil(4100);
  EXPECT_EQ(Timers(), (std::vector<std::pair<HWND, WPARAM>>{{a_, 2}}));
}

TEST_F(WindowTimerTest, TimersAndFiltersNeedAWindowOfThisThread) {
  // Never added, so it has no owning thread.
  HWND stranger = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x9990));
  SetLastError(0);
  EXPECT_EQ(SetTimer(stranger, 1, 100, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // Owned by another thread, so it is refused just like an unknown window.
  HWND foreign_thread = windows_.Add(GetCurrentThreadId() + 1);
  EXPECT_EQ(SetTimer(foreign_thread, 1, 100, nullptr), 0u);
  MSG msg;
  // A window filter naming an unknown window makes GetMessageA return -1.
  EXPECT_EQ(GetMessageA(&msg, stranger, 0, 0), -1);
  EXPECT_FALSE(KillTimer(a_, 77));
}

TEST_F(WindowTimerTest, KillWindowTimersEndsThemAll) {
  SetTimer(a_, 1, 100, nullptr);
  SetTimer(a_, 2, 100, nullptr);
  SetTimer(b_, 1, 100, nullptr);
  zx::message::KillWindowTimers(a_);
  EXPECT_FALSE(zx::message::HasTimer(a_, 1));
  EXPECT_FALSE(zx::message::HasTimer(a_, 2));
  RunUntil(100);
  EXPECT_EQ(Timers(), (std::vector<std::pair<HWND, WPARAM>>{{b_, 1}}));
}

TEST_F(WindowTimerTest, PostedThenPaintThenTimersAndWindowFilters) {
  // Due at once. It is the only timer and comes last.
  SetTimer(a_, 1, 0, nullptr);
  windows_.needs_paint = b_;
  PostMessageA(a_, WM_USER, 1, 0);
  PostMessageA(b_, WM_USER, 2, 0);
  MSG msg;
  // The filter skips a's earlier post and takes b's.
  ASSERT_TRUE(PeekMessageA(&msg, b_, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u) << "a window filter skips the other window's message";
  EXPECT_EQ(DispatchMessageA(&msg), 42) << "the window manager's result";
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, a_);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  // After the posted messages, the pending paint comes before the due timer.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT)) << "paint before timers";
  ASSERT_TRUE(PeekMessageA(&msg, a_, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER)) << "b's paint does not pass a's filter";
  windows_.needs_paint = nullptr;
  // The 0 ms timer was re-armed when it fired, and the clock has not moved since, so nothing is
  // ready.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTimerTest, PostsToUnknownWindowsGoToTheWindowManager) {
  HWND other_process = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7770));
  // A handle that FakeWindows does not know is passed to PostElsewhere, and the call reports its
  // result.
  EXPECT_TRUE(PostMessageA(other_process, WM_CLOSE, 0, 0));
  EXPECT_EQ(windows_.elsewhere, (std::vector<std::pair<HWND, UINT>>{{other_process, WM_CLOSE}}));
  // With no window manager there is nowhere to send it, so the post fails with
  // ERROR_INVALID_WINDOW_HANDLE.
  zx::message::SetWindowManager(nullptr);
  SetLastError(0);
  EXPECT_FALSE(PostMessageA(other_process, WM_CLOSE, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
