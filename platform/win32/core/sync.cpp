#include "win32/sync.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/machine.h"
#include "win32/message.h"

namespace zx::sync {

bool Waitable::BlockingWait(int real_ms) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(real_ms < 0 ? 0 : real_ms);
  for (;;) {
    if (TryWait()) return true;
    if (real_ms >= 0 && Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

namespace {

using SteadyClock = std::chrono::steady_clock;
// How often a waiter looks again at a mutex that another process may release (nothing wakes it).
constexpr auto kCrossProcessPoll = std::chrono::milliseconds(5);
// How long, in real time, a wait on another process's object blocks before it reads the clock again.
constexpr int kElsewherePollMs = 5;

int FlockRetry(int fd, int op) {
  int rc;
  do {
    rc = ::flock(fd, op);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// ---- mutexes ------------------------------------------------------------------------------------------

// One mutex of this process; every handle to it shares it. A named one also holds, for its whole life, a
// shared lock on <root>/sync/mutex-<name> (its existence on the machine) and, while owned, an exclusive
// lock on <root>/sync/mutex-<name>.owner (its ownership across processes).
class MutexState {
 public:
  MutexState() = default;
  MutexState(Fd exists, Fd owner) : exists_(std::move(exists)), owner_file_(std::move(owner)) {}

  bool TryAcquire(DWORD me) {
    std::lock_guard<std::mutex> guard(lock_);
    return TryAcquireLocked(me);
  }

  bool Acquire(DWORD me, int real_ms) {
    std::unique_lock<std::mutex> guard(lock_);
    const auto end = SteadyClock::now() + std::chrono::milliseconds(real_ms < 0 ? 0 : real_ms);
    for (;;) {
      if (TryAcquireLocked(me)) return true;
      auto now = SteadyClock::now();
      if (real_ms >= 0 && now >= end) return false;
      auto slice = owner_file_ ? std::chrono::duration_cast<SteadyClock::duration>(kCrossProcessPoll)
                               : std::chrono::duration_cast<SteadyClock::duration>(std::chrono::hours(1));
      if (real_ms >= 0) slice = std::min(slice, end - now);
      released_.wait_for(guard, slice);
    }
  }

  bool Release(DWORD me) {
    std::lock_guard<std::mutex> guard(lock_);
    if (owner_ != me || recursion_ == 0) return false;
    if (--recursion_ == 0) {
      owner_ = 0;
      if (owner_file_) FlockRetry(owner_file_.get(), LOCK_UN);
      released_.notify_all();
    }
    return true;
  }

 private:
  bool TryAcquireLocked(DWORD me) {
    if (owner_ == me && recursion_ > 0) {
      ++recursion_;
      return true;
    }
    if (owner_ != 0) return false;
    if (owner_file_ && FlockRetry(owner_file_.get(), LOCK_EX | LOCK_NB) != 0) return false;
    owner_ = me;
    recursion_ = 1;
    return true;
  }

  std::mutex lock_;
  std::condition_variable released_;
  DWORD owner_ = 0;
  unsigned recursion_ = 0;
  Fd exists_;
  Fd owner_file_;
};

class MutexHandle final : public Waitable {
 public:
  explicit MutexHandle(std::shared_ptr<MutexState> state) : state_(std::move(state)) {}
  bool TryWait() override { return state_->TryAcquire(GetCurrentThreadId()); }
  bool BlockingWait(int real_ms) override { return state_->Acquire(GetCurrentThreadId(), real_ms); }
  MutexState& State() { return *state_; }

 private:
  std::shared_ptr<MutexState> state_;
};

// The file name of a mutex name: safe characters as they are, the others as %XX; a name too long for a
// file name by a hash of it.
std::string FileNameOf(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "mutex-";
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '_' || c == '-' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (out.size() <= 200) return out;
  std::uint64_t a = 1469598103934665603ull, b = 1099511628211ull * 31;
  for (unsigned char c : name) {
    a = (a ^ c) * 1099511628211ull;
    b = (b ^ c) * 0x100000001b3ull + 0x9E3779B97F4A7C15ull;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "mutex-#%016llx%016llx-%zu", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b), name.size());
  return buf;
}

struct Named {
  std::mutex lock;  // serialises this process's creations and opens
  std::map<std::string, std::weak_ptr<MutexState>> mutexes;
};

Named& TheNamed() {
  static Named* named = new Named;  // never destroyed: handles may be closed during exit
  return *named;
}

enum class OpenMode { kCreate, kExisting };

// Joins (or, with kCreate, makes) the machine-wide mutex `name`. *existed tells whether some other
// holder had it. The check and the taking of the shared lock happen under <root>/sync/.guard, so of two
// processes creating at once exactly one sees the mutex as new.
std::shared_ptr<MutexState> JoinMachineMutex(const std::string& name, OpenMode mode, bool* existed) {
  const std::filesystem::path dir = zx::machine::Root() / "sync";
  std::error_code ec;
  if (mode == OpenMode::kCreate) std::filesystem::create_directories(dir, ec);
  Fd guard(::open((dir / ".guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!guard) {
    SetLastError(mode == OpenMode::kCreate ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  FlockRetry(guard.get(), LOCK_EX);
  const std::filesystem::path file = dir / FileNameOf(name);
  Fd exists(::open(file.c_str(), O_RDWR | O_CLOEXEC | (mode == OpenMode::kCreate ? O_CREAT : 0), 0644));
  if (!exists) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Nobody outside the guard holds the exclusive lock, so failing to get it means a holder exists.
  *existed = FlockRetry(exists.get(), LOCK_EX | LOCK_NB) != 0;
  if (!*existed && mode == OpenMode::kExisting) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (FlockRetry(exists.get(), LOCK_SH) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  Fd owner(::open((file.string() + ".owner").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!owner) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return std::make_shared<MutexState>(std::move(exists), std::move(owner));
}

// The named mutex `name` of this machine, found in this process or joined. nullptr with the error set.
std::shared_ptr<MutexState> NamedMutex(const std::string& name, OpenMode mode, bool* existed) {
  Named& named = TheNamed();
  std::lock_guard<std::mutex> guard(named.lock);
  std::erase_if(named.mutexes, [](const auto& entry) { return entry.second.expired(); });
  const std::string key = zx::machine::Root().string() + '\n' + name;
  if (auto it = named.mutexes.find(key); it != named.mutexes.end()) {
    *existed = true;
    return it->second.lock();
  }
  std::shared_ptr<MutexState> state = JoinMachineMutex(name, mode, existed);
  if (state) named.mutexes[key] = state;
  return state;
}

bool NameTooLong(LPCSTR name) {
  if (std::strlen(name) <= MAX_PATH) return false;
  SetLastError(ERROR_FILENAME_EXCED_RANGE);
  return true;
}

// ---- events -------------------------------------------------------------------------------------------

class EventHandle final : public Waitable {
 public:
  EventHandle(bool manual, bool signalled) : manual_(manual), signalled_(signalled) {}

  bool TryWait() override {
    std::lock_guard<std::mutex> guard(lock_);
    return TakeLocked();
  }

  bool BlockingWait(int real_ms) override {
    std::unique_lock<std::mutex> guard(lock_);
    if (real_ms < 0)
      set_.wait(guard, [&] { return signalled_; });
    else if (!set_.wait_for(guard, std::chrono::milliseconds(real_ms), [&] { return signalled_; }))
      return false;
    return TakeLocked();
  }

  void Set() {
    std::lock_guard<std::mutex> guard(lock_);
    signalled_ = true;
    if (manual_)
      set_.notify_all();
    else
      set_.notify_one();
  }

  void Reset() {
    std::lock_guard<std::mutex> guard(lock_);
    signalled_ = false;
  }

 private:
  bool TakeLocked() {
    if (!signalled_) return false;
    if (!manual_) signalled_ = false;
    return true;
  }

  std::mutex lock_;
  std::condition_variable set_;
  const bool manual_;
  bool signalled_;
};

}  // namespace
}  // namespace zx::sync

using namespace zx::sync;

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
  const DWORD me = GetCurrentThreadId();
  if (!lpName || !*lpName) {
    auto state = std::make_shared<MutexState>();
    if (bInitialOwner) state->TryAcquire(me);
    HANDLE h = zx::handles::Insert(std::make_unique<MutexHandle>(std::move(state)));
    SetLastError(ERROR_SUCCESS);
    return h;
  }
  if (NameTooLong(lpName)) return nullptr;
  bool existed = false;
  std::shared_ptr<MutexState> state = NamedMutex(lpName, OpenMode::kCreate, &existed);
  if (!state) return nullptr;
  if (bInitialOwner && !existed) state->TryAcquire(me);
  HANDLE h = zx::handles::Insert(std::make_unique<MutexHandle>(std::move(state)));
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE WINAPI OpenMutexA(DWORD, BOOL, LPCSTR lpName) {
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (NameTooLong(lpName)) return nullptr;
  bool existed = false;
  std::shared_ptr<MutexState> state = NamedMutex(lpName, OpenMode::kExisting, &existed);
  if (!state) return nullptr;
  return zx::handles::Insert(std::make_unique<MutexHandle>(std::move(state)));
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  auto* mutex = zx::handles::LookupAs<MutexHandle>(hMutex);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!mutex->State().Release(GetCurrentThreadId())) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
  if (lpName && *lpName) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  HANDLE h = zx::handles::Insert(std::make_unique<EventHandle>(bManualReset != FALSE, bInitialState != FALSE));
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
  auto* event = zx::handles::LookupAs<EventHandle>(hEvent);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->Set();
  return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
  auto* event = zx::handles::LookupAs<EventHandle>(hEvent);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->Reset();
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  using namespace zx::clock;
  auto* object = zx::handles::LookupAs<Waitable>(hHandle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  if (object->TryWait()) return WAIT_OBJECT_0;
  if (dwMilliseconds == 0) return WAIT_TIMEOUT;
  WaitRequest request{WaitReason::kObject, GetCurrentThreadId(), std::nullopt};
  if (dwMilliseconds == INFINITE) {
    CallWaitHook(request);
    return object->BlockingWait(-1) ? WAIT_OBJECT_0 : WAIT_FAILED;
  }
  const std::uint64_t deadline = Now() + dwMilliseconds;
  request.deadline = deadline;
  CallWaitHook(request);
  if (object->TryWait()) return WAIT_OBJECT_0;
  if (IsVirtual() && object->SignalledElsewhere()) {
    for (;;) {
      if (object->BlockingWait(kElsewherePollMs)) return WAIT_OBJECT_0;
      if (Now() >= deadline) return object->TryWait() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
  }
  if (AdvanceTo(deadline)) return object->TryWait() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  for (std::uint64_t now = Now(); now < deadline; now = Now())
    if (object->BlockingWait(static_cast<int>(deadline - now))) return WAIT_OBJECT_0;
  return object->TryWait() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
