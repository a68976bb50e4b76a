#include "win32/message.h"
#include "win32/input_source.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "win32/clock.h"
#include "win32/errors.h"

#ifndef ERROR_NOT_ENOUGH_QUOTA
#define ERROR_NOT_ENOUGH_QUOTA 1816L
#endif

namespace zx::message {
namespace {

// As on Windows: a queue that nobody reads must not grow without bound.
constexpr size_t kMaxPosted = 10000;
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  TIMERPROC proc;
  std::uint64_t due;
  std::uint64_t seq;  // creation order, for timers due at the same moment
};

struct WakeSource {
  unsigned token;
  int fd;
  std::function<void()> on_readable;
  bool input = false;  // looked at only while no keyboard or mouse message waits in the posted queue
};

struct IdleEntry {
  unsigned token;
  IdleHandler handler;
};

class Queue {
 public:
  explicit Queue(DWORD tid) : thread(tid), wake_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~Queue() {
    if (wake_fd >= 0) ::close(wake_fd);
  }
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  void Wake() {
    if (wake_fd < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_fd, &one, sizeof one);
  }
  void DrainWake() {
    if (wake_fd < 0) return;
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(wake_fd, &count, sizeof count);
  }

  const DWORD thread;
  const int wake_fd;  // written by posters, so a blocked loop wakes up

  std::mutex lock;  // guards what follows, up to the owner-only part
  std::deque<MSG> posted;
  bool quit = false;
  int quit_code = 0;
  std::vector<Timer> timers;

  // Touched by the owning thread only.
  std::vector<WakeSource> wakes;
  std::vector<IdleEntry> idle;
  bool idle_pending = true;
  unsigned idle_count = 0;
};

struct Registry {
  std::mutex lock;
  std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: threads may end during exit
  return *registry;
}

std::atomic<WindowManager*> g_manager{nullptr};
std::atomic<std::uint64_t> g_timer_seq{0};
std::atomic<UINT_PTR> g_next_timer_id{1};
std::atomic<unsigned> g_next_token{1};

struct QueueHolder {
  std::shared_ptr<Queue> queue;
  ~QueueHolder() {
    if (!queue) return;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.queues.find(queue->thread);
    if (it != r.queues.end() && it->second == queue) r.queues.erase(it);
  }
};
thread_local QueueHolder t_queue;

Queue& ThisQueue() {
  if (!t_queue.queue) {
    auto queue = std::make_shared<Queue>(GetCurrentThreadId());
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.queues[queue->thread] = queue;
    t_queue.queue = std::move(queue);
  }
  return *t_queue.queue;
}

std::shared_ptr<Queue> QueueOf(DWORD tid) {
  if (tid == GetCurrentThreadId()) {
    ThisQueue();
    return t_queue.queue;
  }
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.queues.find(tid);
  return it == r.queues.end() ? nullptr : it->second;
}

POINT Cursor() {
  WindowManager* m = g_manager.load();
  return m ? m->CursorPos() : POINT{0, 0};
}

struct Filter {
  HWND hwnd;
  UINT min;
  UINT max;

  bool InRange(UINT message) const { return (min == 0 && max == 0) || (min <= message && message <= max); }
  bool PassesWindow(HWND target) const {
    if (!hwnd) return true;
    if (hwnd == kThreadMessagesOnly) return target == nullptr;
    if (!target) return false;
    WindowManager* m = g_manager.load();
    return m ? m->PassesFilter(target, hwnd) : target == hwnd;
  }
  // Called outside the queue's lock: the window manager may call back into the queue.
  bool Passes(HWND target, UINT message) const { return InRange(message) && PassesWindow(target); }
};

BOOL PostTo(Queue& q, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{hwnd, message, wParam, lParam, GetTickCount(), Cursor()};
  {
    std::lock_guard<std::mutex> guard(q.lock);
    if (q.posted.size() >= kMaxPosted) {
      SetLastError(ERROR_NOT_ENOUGH_QUOTA);
      return FALSE;
    }
    q.posted.push_back(msg);
  }
  q.Wake();
  return TRUE;
}

// Keyboard and mouse messages, the non-client twins of the mouse button ones included.
bool IsInputMessage(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCMOUSEMOVE + (WM_MBUTTONDBLCLK - WM_MOUSEMOVE));
}

bool HoldsPostedInput(Queue& q) {
  std::lock_guard<std::mutex> guard(q.lock);
  return std::any_of(q.posted.begin(), q.posted.end(), [](const MSG& m) { return IsInputMessage(m.message); });
}

// Polls the wake sources without waiting (timeout 0) or up to timeout_ms together with the queue's own
// wake-up; runs the callbacks of those that are readable. The input sources wait while input messages
// are queued: whoever takes those is woken by nothing else, as it runs on this thread.
void PollWakeSources(Queue& q, int timeout_ms) {
  std::vector<pollfd> fds;
  std::vector<unsigned> tokens;
  if (timeout_ms != 0) {
    fds.push_back(pollfd{q.wake_fd, POLLIN, 0});
    tokens.push_back(0);
  }
  const bool input_queued = HoldsPostedInput(q);
  for (const WakeSource& w : q.wakes) {
    if (w.input && input_queued) continue;
    fds.push_back(pollfd{w.fd, POLLIN, 0});
    tokens.push_back(w.token);
  }
  if (fds.empty()) return;
  int n = ::poll(fds.data(), fds.size(), timeout_ms);
  if (n <= 0) return;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    if (tokens[i] == 0) {
      q.DrainWake();
      continue;
    }
    // A callback may add or remove sources: look the token up again.
    auto it = std::find_if(q.wakes.begin(), q.wakes.end(), [&](const WakeSource& w) { return w.token == tokens[i]; });
    if (it == q.wakes.end()) continue;
    std::function<void()> callback = it->on_readable;
    callback();
  }
}

void TookMessage(Queue& q, const MSG& msg) {
  if (msg.message == WM_PAINT) return;
  q.idle_pending = true;
  q.idle_count = 0;
}

bool FetchPosted(Queue& q, const Filter& f, bool remove, MSG* out) {
  std::vector<std::pair<HWND, UINT>> seen;
  {
    std::lock_guard<std::mutex> guard(q.lock);
    if (q.posted.empty()) return false;
    if (!f.hwnd || f.hwnd == kThreadMessagesOnly) {
      // No call out to the window manager is needed: take the first match under the lock.
      for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!f.InRange(it->message) || !f.PassesWindow(it->hwnd)) continue;
        *out = *it;
        if (remove) q.posted.erase(it);
        return true;
      }
      return false;
    }
    for (const MSG& m : q.posted) seen.emplace_back(m.hwnd, m.message);
  }
  // Only this thread takes messages out, others only append: the indices stay valid.
  for (size_t i = 0; i < seen.size(); ++i) {
    if (!f.Passes(seen[i].first, seen[i].second)) continue;
    std::lock_guard<std::mutex> guard(q.lock);
    if (i >= q.posted.size() || q.posted[i].hwnd != seen[i].first) return false;
    *out = q.posted[i];
    if (remove) q.posted.erase(q.posted.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

bool FetchQuit(Queue& q, bool remove, MSG* out) {
  std::lock_guard<std::mutex> guard(q.lock);
  if (!q.quit) return false;
  *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, GetTickCount(), POINT{0, 0}};
  if (remove) q.quit = false;
  return true;
}

bool FetchPaint(const Filter& f, MSG* out) {
  WindowManager* m = g_manager.load();
  if (!m || f.hwnd == kThreadMessagesOnly || !f.InRange(WM_PAINT)) return false;
  return m->PendingPaint(f.hwnd, out);
}

std::vector<Timer> TimersPassing(Queue& q, const Filter& f) {
  std::vector<Timer> timers;
  if (!f.InRange(WM_TIMER)) return timers;
  {
    std::lock_guard<std::mutex> guard(q.lock);
    timers = q.timers;
  }
  std::erase_if(timers, [&](const Timer& t) { return !f.PassesWindow(t.hwnd); });
  return timers;
}

bool EarlierTimer(const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; }

bool FetchTimer(Queue& q, const Filter& f, bool remove, MSG* out) {
  const std::uint64_t now = zx::clock::Now();
  std::vector<Timer> timers = TimersPassing(q, f);
  std::erase_if(timers, [&](const Timer& t) { return t.due > now; });
  if (timers.empty()) return false;
  const Timer best = *std::min_element(timers.begin(), timers.end(), EarlierTimer);
  {
    std::lock_guard<std::mutex> guard(q.lock);
    auto it = std::find_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.seq == best.seq; });
    if (it == q.timers.end()) return false;  // killed meanwhile by another thread
    if (remove) it->due = now + std::max<UINT>(it->period, USER_TIMER_MINIMUM);
  }
  *out = MSG{best.hwnd, WM_TIMER, best.id, reinterpret_cast<LPARAM>(best.proc), static_cast<DWORD>(now), Cursor()};
  return true;
}

bool Fetch(Queue& q, const Filter& f, bool remove, MSG* out) {
  if (!q.wakes.empty()) PollWakeSources(q, 0);
  bool found = FetchPosted(q, f, remove, out) || FetchQuit(q, remove, out) || FetchPaint(f, out) ||
               FetchTimer(q, f, remove, out);
  if (found && remove) TookMessage(q, *out);
  return found;
}

std::optional<std::uint64_t> NextTimerDue(Queue& q, const Filter& f) {
  std::vector<Timer> timers = TimersPassing(q, f);
  if (timers.empty()) return std::nullopt;
  return std::min_element(timers.begin(), timers.end(), EarlierTimer)->due;
}

// One turn of waiting when nothing is ready: the hook, a jump of the virtual clock, or a real block.
void WaitStep(Queue& q, const Filter& f) {
  std::optional<std::uint64_t> deadline = NextTimerDue(q, f);
  if (zx::clock::CallWaitHook(zx::clock::WaitRequest{zx::clock::WaitReason::kMessageLoop, q.thread, deadline}))
    return;
  if (deadline && zx::clock::AdvanceTo(*deadline)) return;
  int timeout = -1;
  if (deadline && !zx::clock::IsVirtual()) {
    std::uint64_t now = zx::clock::Now();
    timeout = *deadline <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(*deadline - now, INT_MAX));
  }
  PollWakeSources(q, timeout);
}

// Runs the innermost idle handler once if the idle phase is on; false when there is nothing to run.
bool RunIdle(Queue& q) {
  if (q.idle.empty() || !q.idle_pending) return false;
  IdleHandler handler = q.idle.back().handler;
  if (!handler(q.idle_count++)) q.idle_pending = false;
  return true;
}

bool WindowOfThisThread(HWND hwnd) {
  WindowManager* m = g_manager.load();
  return m && m->WindowThread(hwnd) == GetCurrentThreadId();
}

bool FilterIsValid(HWND hwnd) {
  if (!hwnd || hwnd == kThreadMessagesOnly || WindowOfThisThread(hwnd)) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

}  // namespace

BOOL WindowManager::PostElsewhere(HWND, UINT, WPARAM, LPARAM) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

bool WindowManager::PendingPaint(HWND, MSG*) { return false; }

BOOL WindowManager::Translate(const MSG&) { return FALSE; }

WindowManager* SetWindowManager(WindowManager* manager) { return g_manager.exchange(manager); }

WindowManager* GetWindowManager() { return g_manager.load(); }

void KillWindowTimers(HWND hwnd) {
  if (!hwnd) return;
  std::vector<std::shared_ptr<Queue>> queues;
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto& [tid, q] : r.queues) queues.push_back(q);
  }
  for (auto& q : queues) {
    std::lock_guard<std::mutex> guard(q->lock);
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
  }
}

ScopedIdleHandler::ScopedIdleHandler(IdleHandler handler) : token_(g_next_token++) {
  Queue& q = ThisQueue();
  q.idle.push_back(IdleEntry{token_, std::move(handler)});
  q.idle_pending = true;
  q.idle_count = 0;
}

ScopedIdleHandler::~ScopedIdleHandler() {
  Queue& q = ThisQueue();
  std::erase_if(q.idle, [&](const IdleEntry& e) { return e.token == token_; });
}

unsigned AddWakeSource(int fd, std::function<void()> on_readable) {
  unsigned token = g_next_token++;
  ThisQueue().wakes.push_back(WakeSource{token, fd, std::move(on_readable)});
  return token;
}

unsigned AddInputSource(int fd, std::function<void()> on_readable) {
  unsigned token = g_next_token++;
  ThisQueue().wakes.push_back(WakeSource{token, fd, std::move(on_readable), true});
  return token;
}

bool HasPostedInput() { return HoldsPostedInput(ThisQueue()); }

void RemoveWakeSource(unsigned token) {
  std::erase_if(ThisQueue().wakes, [&](const WakeSource& w) { return w.token == token; });
}

bool HasTimer(HWND hwnd, UINT_PTR id) {
  Queue& q = ThisQueue();
  std::lock_guard<std::mutex> guard(q.lock);
  return std::any_of(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
}

void EnsureThreadQueue() { ThisQueue(); }

}  // namespace zx::message

using namespace zx::message;

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return PostTo(ThisQueue(), nullptr, Msg, wParam, lParam);
  WindowManager* m = g_manager.load();
  if (!m) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  DWORD tid = m->WindowThread(hWnd);
  if (!tid) return m->PostElsewhere(hWnd, Msg, wParam, lParam);
  std::shared_ptr<Queue> q = QueueOf(tid);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return PostTo(*q, hWnd, Msg, wParam, lParam);
}

BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Queue> q = QueueOf(idThread);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return PostTo(*q, nullptr, Msg, wParam, lParam);
}

void WINAPI PostQuitMessage(int nExitCode) {
  Queue& q = ThisQueue();
  {
    std::lock_guard<std::mutex> guard(q.lock);
    q.quit = true;
    q.quit_code = nExitCode;
  }
  q.Wake();
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!FilterIsValid(hWnd)) return -1;
  Queue& q = ThisQueue();
  const Filter filter{hWnd, wMsgFilterMin, wMsgFilterMax};
  for (;;) {
    if (Fetch(q, filter, true, lpMsg)) return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    if (RunIdle(q)) continue;
    WaitStep(q, filter);
  }
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!FilterIsValid(hWnd)) return FALSE;
  return Fetch(ThisQueue(), Filter{hWnd, wMsgFilterMin, wMsgFilterMax}, (wRemoveMsg & PM_REMOVE) != 0, lpMsg)
             ? TRUE
             : FALSE;
}

BOOL WINAPI WaitMessage() {
  Queue& q = ThisQueue();
  const Filter any{nullptr, 0, 0};
  MSG msg;
  while (!Fetch(q, any, false, &msg)) WaitStep(q, any);
  return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  WindowManager* m = g_manager.load();
  return (m && lpMsg) ? m->Translate(*lpMsg) : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  if (!lpMsg) return 0;
  if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
    // Only the callback of a live timer runs; a posted WM_TIMER cannot make us jump to any address.
    TIMERPROC proc = nullptr;
    {
      Queue& q = ThisQueue();
      std::lock_guard<std::mutex> guard(q.lock);
      for (const Timer& t : q.timers)
        if (t.hwnd == lpMsg->hwnd && t.id == lpMsg->wParam && reinterpret_cast<LPARAM>(t.proc) == lpMsg->lParam)
          proc = t.proc;
    }
    if (proc) proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
    return 0;
  }
  if (!lpMsg->hwnd) return 0;
  WindowManager* m = g_manager.load();
  if (!m) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return m->Dispatch(*lpMsg);
}

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  if (hWnd && !WindowOfThisThread(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  Queue& q = ThisQueue();
  const UINT period = std::min<UINT>(uElapse, USER_TIMER_MAXIMUM);
  const std::uint64_t due = zx::clock::Now() + period;
  std::lock_guard<std::mutex> guard(q.lock);
  auto existing = std::find_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) {
    return t.hwnd == hWnd && t.id == nIDEvent && (hWnd || nIDEvent != 0);
  });
  if (existing != q.timers.end()) {
    existing->period = period;
    existing->proc = lpTimerFunc;
    existing->due = due;
  } else {
    UINT_PTR id = nIDEvent;
    if (!hWnd) {
      do {
        id = g_next_timer_id++;
      } while (id == 0 || std::any_of(q.timers.begin(), q.timers.end(),
                                      [&](const Timer& t) { return !t.hwnd && t.id == id; }));
    }
    q.timers.push_back(Timer{hWnd, id, period, lpTimerFunc, due, g_timer_seq++});
    existing = q.timers.end() - 1;
  }
  return (hWnd && existing->id == 0) ? 1 : existing->id;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  Queue& q = ThisQueue();
  std::lock_guard<std::mutex> guard(q.lock);
  auto it = std::find_if(q.timers.begin(), q.timers.end(),
                         [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
  if (it == q.timers.end()) {
    SetLastError(hWnd ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  q.timers.erase(it);
  return TRUE;
}
