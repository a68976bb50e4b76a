#include "win32/clock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/machine.h"
#include "win32/message.h"

namespace zx::clock {
namespace {

constexpr const char* kClockFile = "clock";
constexpr std::uint32_t kReal = 0;
constexpr std::uint32_t kVirtual = 1;

// The layout of <root>/clock. All zero (a fresh file) is a real clock.
struct SharedClock {
  std::uint32_t mode;
  std::uint32_t reserved;
  std::uint64_t virtual_ms;
};
static_assert(sizeof(SharedClock) == 16);
static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free);

std::uint64_t RealNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

// The mapping of one machine's clock file. Mappings are never unmapped: another thread may still be
// reading one when the process switches machines.
struct Mapping {
  std::string root;
  SharedClock* shared = nullptr;
  dev_t device = 0;
  ino_t inode = 0;

  std::atomic_ref<std::uint32_t> Mode() const { return std::atomic_ref<std::uint32_t>(shared->mode); }
  std::atomic_ref<std::uint64_t> Ms() const { return std::atomic_ref<std::uint64_t>(shared->virtual_ms); }
  bool IsFile(const std::filesystem::path& file) const {
    struct stat st{};
    return ::stat(file.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
  }
};

std::mutex g_lock;
std::vector<std::unique_ptr<Mapping>> g_mappings;  // one per machine root seen
std::vector<std::unique_ptr<Mapping>> g_retired;   // of roots that were removed and made again
std::atomic<Mapping*> g_current{nullptr};

// A folder holds a machine when it has the machine's settings file; nothing is made in one that does not
// (the user's default folder before `zxsim init`, a folder a test has not set up).
bool HoldsMachine(const std::filesystem::path& root) {
  std::error_code ec;
  return std::filesystem::is_regular_file(root / zx::machine::kSettingsFile, ec);
}

std::unique_ptr<Mapping> MapClockFile(const std::filesystem::path& root) {
  const std::filesystem::path file = root / kClockFile;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  struct stat st{};
  // The file's blocks are reserved, not only its size set: a page of a shared mapping that the disk
  // cannot give would end the process (SIGBUS) at its first read. Reserving keeps what is written, so
  // two processes racing to create the file do no harm.
  int reserved = ::fstat(fd, &st) != 0 ? errno : ::posix_fallocate(fd, 0, sizeof(SharedClock));
  if (reserved != 0) {
    ::close(fd);
    errno = reserved;
    return nullptr;
  }
  void* p = ::mmap(nullptr, sizeof(SharedClock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) return nullptr;
  auto mapping = std::make_unique<Mapping>();
  mapping->root = root.string();
  mapping->shared = static_cast<SharedClock*>(p);
  mapping->device = st.st_dev;
  mapping->inode = st.st_ino;
  return mapping;
}

// Whether `mapping` is the clock of the machine this process runs on now (cheap: no allocation when the
// root is set in the environment, as it is for every test and program).
bool IsCurrentRoot(const Mapping& mapping) {
  const char* env = std::getenv(zx::machine::kRootVariable);
  return env && *env ? mapping.root == env : mapping.root == zx::machine::Root().string();
}

enum class Lookup {
  kCached,    // the mapping of the current root as last seen (the common, cheap case)
  kVerified,  // also checks that the file is still the one mapped (the root may have been made anew)
  kSwitch,    // as kVerified, for a switch of the mode: a root without a machine is an error
};

// The current machine's clock mapping, or nullptr when its root holds no machine (a real clock then).
Mapping* Current(Lookup how = Lookup::kCached) {
  Mapping* current = g_current.load(std::memory_order_acquire);
  if (how == Lookup::kCached && current && IsCurrentRoot(*current)) return current;
  std::lock_guard<std::mutex> guard(g_lock);
  const std::filesystem::path root = zx::machine::Root();
  auto it = std::find_if(g_mappings.begin(), g_mappings.end(), [&](auto& m) { return m->root == root.string(); });
  if (it != g_mappings.end() && how != Lookup::kCached && !(*it)->IsFile(root / kClockFile)) {
    g_retired.push_back(std::move(*it));
    g_mappings.erase(it);
    it = g_mappings.end();
  }
  if (it != g_mappings.end()) {
    g_current.store(it->get(), std::memory_order_release);
    return it->get();
  }
  if (!HoldsMachine(root)) {
    if (how == Lookup::kSwitch)
      throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                              "no machine in " + root.string() + " (no " + zx::machine::kSettingsFile + ")");
    return nullptr;
  }
  std::unique_ptr<Mapping> mapping = MapClockFile(root);
  if (!mapping) {
    if (how == Lookup::kSwitch)
      throw std::system_error(errno, std::generic_category(), "cannot map " + (root / kClockFile).string());
    return nullptr;
  }
  g_mappings.push_back(std::move(mapping));
  g_current.store(g_mappings.back().get(), std::memory_order_release);
  return g_mappings.back().get();
}

std::mutex g_hook_lock;
WaitHook g_hook;

}  // namespace

void UseVirtual(std::uint64_t start_ms) {
  Mapping* m = Current(Lookup::kSwitch);
  m->Ms().store(start_ms, std::memory_order_relaxed);
  m->Mode().store(kVirtual, std::memory_order_release);
}

void UseReal() {
  if (Mapping* m = Current(Lookup::kVerified)) m->Mode().store(kReal, std::memory_order_release);
}

bool IsVirtual() {
  Mapping* m = Current();
  return m && m->Mode().load(std::memory_order_acquire) == kVirtual;
}

std::uint64_t Now() {
  Mapping* m = Current();
  if (m && m->Mode().load(std::memory_order_acquire) == kVirtual) return m->Ms().load(std::memory_order_acquire);
  return RealNow();
}

bool Advance(std::uint64_t ms) {
  Mapping* m = Current();
  if (!m || m->Mode().load(std::memory_order_acquire) != kVirtual) return false;
  m->Ms().fetch_add(ms, std::memory_order_acq_rel);
  return true;
}

bool AdvanceTo(std::uint64_t ms) {
  Mapping* m = Current();
  if (!m || m->Mode().load(std::memory_order_acquire) != kVirtual) return false;
  std::uint64_t now = m->Ms().load(std::memory_order_acquire);
  while (now < ms && !m->Ms().compare_exchange_weak(now, ms, std::memory_order_acq_rel)) {
  }
  return true;
}

WaitHook SetWaitHook(WaitHook hook) {
  std::lock_guard<std::mutex> guard(g_hook_lock);
  WaitHook previous = std::move(g_hook);
  g_hook = std::move(hook);
  return previous;
}

bool CallWaitHook(const WaitRequest& request) {
  WaitHook hook;
  {
    std::lock_guard<std::mutex> guard(g_hook_lock);
    hook = g_hook;
  }
  if (!hook) return false;
  hook(request);
  return true;
}

}  // namespace zx::clock

DWORD WINAPI GetTickCount() { return static_cast<DWORD>(zx::clock::Now()); }

ULONGLONG WINAPI GetTickCount64() { return zx::clock::Now(); }

void WINAPI Sleep(DWORD dwMilliseconds) {
  using namespace zx::clock;
  if (dwMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  WaitRequest request{WaitReason::kSleep, GetCurrentThreadId(), std::nullopt};
  if (dwMilliseconds == INFINITE) {
    // Nothing ends this sleep; the driver still gets its turns.
    for (;;) {
      if (!CallWaitHook(request)) std::this_thread::sleep_for(std::chrono::hours(1));
    }
  }
  const std::uint64_t deadline = Now() + dwMilliseconds;
  request.deadline = deadline;
  CallWaitHook(request);
  if (AdvanceTo(deadline)) return;  // virtual: the sleep is over when the clock says so
  for (std::uint64_t now = Now(); now < deadline; now = Now())
    std::this_thread::sleep_for(std::chrono::milliseconds(deadline - now));
}
