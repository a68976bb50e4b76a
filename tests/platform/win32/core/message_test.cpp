/*
 * Tests a thread message queue that runs on a clock the test controls. Windowless timers made with
 * SetTimer report each firing through RecordTimer into the global log g_fired, and g_on_fire lets
 * a test act from inside the callback, for example to kill a timer, post a quit or open a nested
 * loop. Before each test MessageTest clears both globals and starts a virtual clock at 10000.
 * After each test it kills every timer made through Timer(). RunLoop blocks until WM_QUIT, while
 * Pump dispatches only what is ready at once; wait hooks, idle handlers, wake sources and other
 * threads' queues are all exercised through these loops.
 */
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "kernel_fixture.h"

namespace {

using zx::test::KernelTest;

// Timer callbacks are plain functions: they report to the test through this.
struct Fired {
  // The id SetTimer returned, which tests compare against the handles they kept.
  UINT_PTR id;
  // Clock reading when the callback ran: with the SetUp start of 10000, a 100 ms timer firing on
  // time reads 10100.
  std::uint64_t at;
};
// Kept global because RecordTimer is a plain function pointer and cannot capture test state.
std::vector<Fired> g_fired;
// Runs after the firing has been logged, so a handler that reads g_fired already sees the current
// firing; the first test relies on this when it checks for size 4 on the fourth firing.
std::function<void(UINT_PTR)> g_on_fire;

// Logs the firing first and only then hands it to g_on_fire.
void CALLBACK RecordTimer(HWND, UINT msg, UINT_PTR id, DWORD) {
  EXPECT_EQ(msg, static_cast<UINT>(WM_TIMER));
  g_fired.push_back(Fired{id, zx::clock::Now()});
  if (g_on_fire) g_on_fire(id);
}

class MessageTest : public KernelTest {
 protected:
  // The start value of 10000 makes every due time in these tests read as 10000 plus its interval.
  void SetUp() override {
    KernelTest::SetUp();
    g_fired.clear();
    // A handler left over from an earlier test would refer to locals that no longer exist.
    g_on_fire = nullptr;
    zx::clock::UseVirtual(10000);
  }
  void TearDown() override {
    // Cleared before the kills, since the handler refers to locals of the test body, which has
    // already returned.
    g_on_fire = nullptr;
    // KillTimer on an id that a test already killed just returns false, which is ignored here.
    for (UINT_PTR id : timers_) KillTimer(nullptr, id);
    KernelTest::TearDown();
  }
  // The id is kept for TearDown even when SetTimer fails, and the test is marked failed in that
  // case.
  UINT_PTR Timer(UINT ms) {
    UINT_PTR id = SetTimer(nullptr, 0, ms, RecordTimer);
    EXPECT_NE(id, 0u);
    timers_.push_back(id);
    return id;
  }
  // The program's message loop: runs until WM_QUIT, returns its exit code.
  static int RunLoop() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // WM_QUIT carries the code given to PostQuitMessage in wParam, so PostQuitMessage(7) makes
    // RunLoop return 7.
    return static_cast<int>(msg.wParam);
  }
  // Dispatches whatever is ready now, without waiting.
  static int Pump() {
    // The number of messages dispatched, 0 when nothing is due. Unlike RunLoop it does not call
    // TranslateMessage.
    int n = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageA(&msg);
      ++n;
    }
    return n;
  }
  // Every id made through Timer, including ones the test has already killed.
  std::vector<UINT_PTR> timers_;
};

// Due times are first 10100, tie 10100, middle 10200 and late 10300. With no wait hook the loop
// moves the virtual clock straight to the next deadline, and the two timers due at 10100 fire in
// the order they were made.
TEST_F(MessageTest, WindowlessTimersFireEarliestFirstTiesInCreationOrder) {
  UINT_PTR late = Timer(300), first = Timer(100), tie = Timer(100), middle = Timer(200);
  EXPECT_EQ(std::set<UINT_PTR>({late, first, tie, middle}).size(), 4u) << "fresh ids";
  // Each timer kills itself on its first firing, so exactly four firings happen, and the fourth
  // one ends the loop with code 7.
  g_on_fire = [&](UINT_PTR id) {
    KillTimer(nullptr, id);
    if (g_fired.size() == 4) PostQuitMessage(7);
  };
  EXPECT_EQ(RunLoop(), 7);  // no hook: the virtual clock jumps from timer to timer
  ASSERT_EQ(g_fired.size(), 4u);
  EXPECT_EQ(g_fired[0].id, first);
  EXPECT_EQ(g_fired[1].id, tie);
  EXPECT_EQ(g_fired[2].id, middle);
  EXPECT_EQ(g_fired[3].id, late);
  EXPECT_EQ(g_fired[0].at, 10100u);
  EXPECT_EQ(g_fired[2].at, 10200u);
  EXPECT_EQ(g_fired[3].at, 10300u);
}

// Timers fire only while a loop runs once however late and re-arm from their firing.
TEST_F(MessageTest, TimersFireInLoops) {
  // Made at 10000 and due at 10100. The clock then jumps to 11000 with no loop running.
  UINT_PTR id = Timer(100);
  zx::clock::Advance(1000);
  EXPECT_TRUE(g_fired.empty()) << "nothing fires without a loop";
  EXPECT_EQ(Pump(), 1) << "ten periods late still makes one WM_TIMER";
  ASSERT_EQ(g_fired.size(), 1u);
  EXPECT_EQ(g_fired[0].id, id);

  // The timer was re-armed at 11000, so it is next due at 11100: it is still waiting at 11099 and
  // due at 11100.
  zx::clock::Advance(99);
  EXPECT_EQ(Pump(), 0) << "re-armed from the moment it fired (11000), not from its due time";
  zx::clock::Advance(1);
  EXPECT_EQ(Pump(), 1);
  EXPECT_EQ(g_fired.back().at, 11100u);
}

TEST_F(MessageTest, TimerKilledFromItsOwnCallbackNeverFiresAgain) {
  // Both timers are due at 10100. Five rounds of 100 ms reach 10500, so keep fires five times
  // while once stops after its first firing.
  UINT_PTR keep = Timer(100), once = Timer(100);
  g_on_fire = [&](UINT_PTR id) {
    if (id == once) {
      EXPECT_TRUE(KillTimer(nullptr, once));
    }
  };
  for (int i = 0; i < 5; ++i) {
    zx::clock::Advance(100);
    Pump();
  }
  int once_count = 0, keep_count = 0;
  // Tallies the log by id.
  for (const Fired& f : g_fired) (f.id == once ? once_count : keep_count)++;
  EXPECT_EQ(once_count, 1);
  EXPECT_EQ(keep_count, 5);
  EXPECT_FALSE(KillTimer(nullptr, once)) << "already gone";
  EXPECT_FALSE(zx::message::HasTimer(nullptr, once));
  EXPECT_TRUE(zx::message::HasTimer(nullptr, keep));
}

TEST_F(MessageTest, NestedLoopInsideATimerCallbackKeepsFiringTimers) {
  // As a modal dialog opened from a timer callback: its own loop runs until it is ended.
  UINT_PTR outer = Timer(100);
  UINT_PTR inner = 0;
  int depth = 0, max_depth = 0;
  g_on_fire = [&](UINT_PTR id) {
    // The test on inner keeps the outer firing at 10200, which arrives inside the nested loop,
    // from opening a second nested loop, so max_depth stays 1.
    if (id == outer && !inner) {
      inner = Timer(30);
      ++depth;
      max_depth = std::max(max_depth, depth);
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) && msg.message != WM_APP) DispatchMessageA(&msg);
      --depth;
      // Posted only after the nested loop has returned, so the quit ends the outer RunLoop and not
      // the nested one.
      PostQuitMessage(0);
    }
    // The count already includes this firing, because it was logged before the handler ran, so the
    // fourth inner firing, at 10220, ends the nested loop.
    if (id == inner && std::count_if(g_fired.begin(), g_fired.end(), [&](const Fired& f) { return f.id == inner; }) == 4)
      PostMessageA(nullptr, WM_APP, 0, 0);  // ends the nested loop
  };
  RunLoop();
  EXPECT_EQ(max_depth, 1);
  std::vector<std::pair<UINT_PTR, std::uint64_t>> got;
  for (const Fired& f : g_fired) got.emplace_back(f.id, f.at);
  // outer at 10100 opens the nested loop; inside it inner fires every 30 ms and outer keeps firing too.
  std::vector<std::pair<UINT_PTR, std::uint64_t>> want = {
      {outer, 10100}, {inner, 10130}, {inner, 10160}, {inner, 10190}, {outer, 10200}, {inner, 10220}};
  EXPECT_EQ(got, want);
}

// PostMessageA with a null window and PostThreadMessageA feed one queue in posting order. WM_QUIT
// is delivered only after those messages, and a timer comes last even though it is already due.
TEST_F(MessageTest, PostedMessagesComeFirstInOrderThenQuitThenTimers) {
  Timer(0);
  PostMessageA(nullptr, WM_USER + 1, 1, 10);
  PostQuitMessage(3);
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 2, 20);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1)) << "PM_NOREMOVE leaves it in place";
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_EQ(msg.lParam, 10);
  EXPECT_EQ(msg.hwnd, nullptr);
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2)) << "quit waits until posted messages are gone";
  // GetMessageA returns false for WM_QUIT but still fills msg, so the exit code 3 can be read from
  // it.
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER)) << "a 0 ms timer is due at once";
  // Dispatching the WM_TIMER runs RecordTimer and returns 0.
  EXPECT_EQ(DispatchMessageA(&msg), 0);
  EXPECT_EQ(g_fired.size(), 1u);
}

TEST_F(MessageTest, FiltersSelectByRangeAndThreadMessagesOnly) {
  PostMessageA(nullptr, WM_USER + 5, 0, 0);
  PostMessageA(nullptr, WM_APP + 1, 0, 0);
  Timer(0);
  MSG msg;
  // WM_USER + 5 was posted earlier but falls outside the range, so it stays queued for later
  // reads.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 1)) << "skips what is outside the range";
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  // A window value of -1 selects only messages posted with a null window.
  const HWND thread_only = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
  ASSERT_TRUE(PeekMessageA(&msg, thread_only, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
  PostQuitMessage(0);
  // PostQuitMessage does not queue an ordinary message, so the quit is handed out even under a
  // filter that matches nothing else.
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE)) << "WM_QUIT passes every filter";
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  // The queue is empty now, so this read finds nothing.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
}

TEST_F(MessageTest, DispatchRunsOnlyTheCallbackOfALiveTimer) {
  UINT_PTR id = Timer(50);
  // A posted WM_TIMER naming a callback must not make the loop call it unless that timer is live.
  PostMessageA(nullptr, WM_TIMER, id + 1000, reinterpret_cast<LPARAM>(&RecordTimer));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  DispatchMessageA(&msg);
  EXPECT_TRUE(g_fired.empty());
  KillTimer(nullptr, id);
  // Now the id is right but the timer has been killed, which has the same effect.
  PostMessageA(nullptr, WM_TIMER, id, reinterpret_cast<LPARAM>(&RecordTimer));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  DispatchMessageA(&msg);
  EXPECT_TRUE(g_fired.empty()) << "a killed timer's callback is not called either";
}

TEST_F(MessageTest, SetTimerWithAnExistingWindowlessIdRestartsIt) {
  // Due at 10100. Resetting it at 10080 moves it to 10180, so at 10160 nothing fires and at 10180
  // one firing does.
  UINT_PTR id = Timer(100);
  zx::clock::Advance(80);
  EXPECT_EQ(SetTimer(nullptr, id, 100, RecordTimer), id);
  zx::clock::Advance(80);
  EXPECT_EQ(Pump(), 0);
  zx::clock::Advance(20);
  EXPECT_EQ(Pump(), 1);
  // An id never handed out for a windowless timer gets a new id. It is kept for TearDown.
  UINT_PTR fresh = SetTimer(nullptr, 0xBEEF, 100, RecordTimer);
  timers_.push_back(fresh);
  EXPECT_NE(fresh, 0xBEEFu) << "an unknown id makes a fresh one";
  EXPECT_NE(fresh, id);
}

TEST_F(MessageTest, WaitHookTakesEachTurnOfTheLoopWithTheNextDeadline) {
  Timer(250);
  std::vector<zx::clock::WaitRequest> turns;
  // Each turn the loop hands over to the hook when nothing is ready. On turn 1 the clock reaches
  // 10100, short of the 10250 deadline, so a second turn follows with the same deadline. On turn 2
  // it reaches 10250 and the timer fires and kills itself. Turn 3 has no deadline left and posts
  // the quit.
  zx::clock::SetWaitHook([&](const zx::clock::WaitRequest& r) {
    turns.push_back(r);
    if (turns.size() == 1) {
      zx::clock::Advance(100);  // not far enough: the loop hands over again
    } else if (turns.size() == 2) {
      zx::clock::Advance(150);
    } else {
      PostQuitMessage(0);
    }
  });
  g_on_fire = [&](UINT_PTR id) { KillTimer(nullptr, id); };
  RunLoop();
  ASSERT_EQ(turns.size(), 3u);
  EXPECT_EQ(turns[0].reason, zx::clock::WaitReason::kMessageLoop);
  EXPECT_EQ(turns[0].deadline, std::optional<std::uint64_t>(10250));
  EXPECT_EQ(turns[1].deadline, std::optional<std::uint64_t>(10250));
  EXPECT_FALSE(turns[2].deadline.has_value()) << "no timer left";
  ASSERT_EQ(g_fired.size(), 1u);
  EXPECT_EQ(g_fired[0].at, 10250u);
}

TEST_F(MessageTest, IdleHandlerRunsOncePerEmptyingOfTheQueue) {
  std::vector<unsigned> calls;
  int turns = 0;
  // On the first wait the hook posts WM_USER, so the queue fills once more. On the second wait it
  // ends the loop.
  zx::clock::SetWaitHook([&](const zx::clock::WaitRequest&) {
    if (++turns == 1) {
      PostMessageA(nullptr, WM_USER, 0, 0);
    } else {
      PostQuitMessage(0);
    }
  });
  {
    // count starts at 0 each time the queue empties. Returning true asks for one more call with
    // count plus one, so the handler returns true at 0 and false at 1.
    zx::message::ScopedIdleHandler idle([&](unsigned count) {
      calls.push_back(count);
      return count < 1;  // asks for one more call, then is done
    });
    RunLoop();
  }
  // Empty: 0 and 1, then the wait; WM_USER is taken, so the next emptying starts again at 0.
  EXPECT_EQ(calls, (std::vector<unsigned>{0, 1, 0, 1}));
}

TEST_F(MessageTest, OnlyTheInnermostLoopsIdleHandlerRuns) {
  std::vector<char> calls;
  zx::clock::SetWaitHook([&](const zx::clock::WaitRequest&) { PostQuitMessage(0); });
  // Registered first. While inner exists only inner is called, and after inner's scope has closed
  // outer is called again.
  zx::message::ScopedIdleHandler outer([&](unsigned) {
    calls.push_back('o');
    return false;
  });
  {
    zx::message::ScopedIdleHandler inner([&](unsigned) {
      calls.push_back('i');
      return false;
    });
    // The hook quits on the first wait, so each RunLoop empties the queue exactly once and each
    // handler can run once at most.
    RunLoop();
  }
  RunLoop();
  EXPECT_EQ(calls, (std::vector<char>{'i', 'o'}));
}

TEST_F(MessageTest, ThreadMessagesReachAnotherThreadsLoop) {
  std::atomic<DWORD> worker_id{0};
  std::vector<std::pair<UINT, WPARAM>> got;
  std::thread worker([&] {
    MSG msg;
    // The queue is made before the id is published, so the main thread never posts to a thread
    // that has no queue yet.
    zx::message::EnsureThreadQueue();
    worker_id = GetCurrentThreadId();
    while (GetMessageA(&msg, nullptr, 0, 0)) got.emplace_back(msg.message, msg.wParam);
  });
  while (!worker_id) std::this_thread::yield();
  EXPECT_TRUE(PostThreadMessageA(worker_id, WM_APP, 1, 0));
  EXPECT_TRUE(PostThreadMessageA(worker_id, WM_APP, 2, 0));
  EXPECT_TRUE(PostThreadMessageA(worker_id, WM_QUIT, 0, 0));
  // got is read only after join, so the two threads never touch it at the same time.
  worker.join();
  EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_APP, 1}, {WM_APP, 2}}));
  SetLastError(0);
  // Once the thread has ended, posting to it fails with ERROR_INVALID_THREAD_ID.
  EXPECT_FALSE(PostThreadMessageA(worker_id, WM_APP, 3, 0)) << "its queue ended with it";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST_F(MessageTest, RealClockLoopWakesForAWakeSourceAndForATimer) {
  zx::clock::UseReal();
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  // The read end of the pipe becomes a wake source. When it is readable the loop runs this
  // callback, which reads one byte and posts it as WM_APP.
  unsigned token = zx::message::AddWakeSource(fds[0], [&] {
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    PostMessageA(nullptr, WM_APP, static_cast<WPARAM>(c), 0);
  });
  // Writes one byte from another thread while the main thread blocks in GetMessageA.
  std::thread other_process_stand_in([&] { ASSERT_EQ(write(fds[1], "x", 1), 1); });
  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('x'));
  other_process_stand_in.join();
  // The source is removed before its descriptors are closed.
  zx::message::RemoveWakeSource(token);
  close(fds[0]);
  close(fds[1]);

  std::uint64_t start = zx::clock::Now();
  UINT_PTR id = Timer(30);
  // On the real clock GetMessageA blocks until the 30 ms timer is due, so at least 30 ms have
  // passed when it returns.
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0)) << "blocks until the timer is due";
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.wParam, id);
  EXPECT_GE(zx::clock::Now(), start + 30);
}

}  // namespace
