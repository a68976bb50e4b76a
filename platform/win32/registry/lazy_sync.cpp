#include "lazy_sync.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace zx::registry::detail {
namespace {

void SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // replaced by a fold meanwhile, which synced it
  ::fdatasync(fd);
  ::close(fd);
}

class Syncer {
 public:
  void Later(const std::string& path) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (pending_ && path_ != path) SyncFile(path_);  // another machine root: settle the old one first
    path_ = path;
    if (pending_) return;
    pending_ = true;
    due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLazySyncDelayMs);
    if (!started_) {
      started_ = true;
      std::thread([this] { Run(); }).detach();
    }
    wake_.notify_one();
  }

  void Now() {
    std::string path;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (!pending_) return;
      pending_ = false;
      path.swap(path_);
    }
    SyncFile(path);
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return pending_; });
      if (!wake_.wait_until(lock, due_, [this] { return !pending_; })) {
        std::string path;
        path.swap(path_);
        pending_ = false;
        lock.unlock();
        SyncFile(path);
        lock.lock();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::string path_;
  bool pending_ = false;
  bool started_ = false;
  std::chrono::steady_clock::time_point due_;
};

Syncer* instance = nullptr;  // never destroyed: its thread may still run during exit

Syncer& Instance() {
  static std::once_flag once;
  std::call_once(once, [] {
    instance = new Syncer;
    // A forked child has no syncing thread and perhaps a lock held by it: it starts afresh (the old
    // object is left as it is, its file synced by the parent).
    ::pthread_atfork(nullptr, nullptr, [] { instance = new Syncer; });
    std::atexit([] { instance->Now(); });
  });
  return *instance;
}

}  // namespace

void SyncLater(const std::string& path) { Instance().Later(path); }
void SyncPendingNow() { Instance().Now(); }

}  // namespace zx::registry::detail
