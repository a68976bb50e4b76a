// The registry file of the current machine and this process's copy of it.
//
// The copy is valid while the file is the one it was read from: files are only ever replaced (by rename),
// never changed in place, and the store keeps the file it read open, so its inode number cannot be
// reused; one stat() per call therefore tells whether another process has written since.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "model.h"

namespace zx::registry::detail {

class Store {
 public:
  static Store& Instance();

  // Every use of the tree happens under this lock (via Read or Write).
  std::mutex& mutex() { return mutex_; }

  // Brings the copy up to date with the file. ERROR_SUCCESS, ERROR_REGISTRY_CORRUPT (damaged file) or
  // ERROR_CANTREAD. Call with mutex() held.
  LONG Refresh();
  // The copy. Valid after a successful Refresh, until the lock is released.
  Tree& tree() { return tree_; }
  // Changes whenever key objects of the tree may have been destroyed (reload, key deletion).
  std::uint64_t epoch() const { return epoch_; }
  // "registry.reg:LINE: reason" after Refresh found the file damaged.
  const std::optional<std::string>& damage() const { return damage_; }
  // The system's error of the last write that gave ERROR_CANTWRITE (ENOSPC: the disk is full).
  int write_errno() const { return write_errno_; }

  // A read-modify-write of the file: takes the machine-wide lock, refreshes, lets `change` modify the
  // tree and, when it reports a change, writes the new file. `change(Tree&, ApplyOutcome&)` returns a
  // registry error code and must leave the tree untouched when it fails. Call with mutex() held.
  template <class F>
  LONG Write(F&& change) {
    LockFile lock;
    LONG result = lock.Acquire(*this);
    if (result != ERROR_SUCCESS) return result;
    result = Refresh();
    if (result != ERROR_SUCCESS) return result;
    ApplyOutcome outcome;
    result = change(tree_, outcome);
    if (outcome.removed_keys) ++epoch_;
    if (result != ERROR_SUCCESS || !outcome.changed) return result;
    return Save();
  }

 private:
  class LockFile {
   public:
    LockFile() = default;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile();
    LONG Acquire(Store& store);

   private:
    int fd_ = -1;
  };

  void BindToCurrentRoot();
  void Forget();  // drop the copy: the next Refresh reads the file again
  LONG Load();
  LONG Save();
  bool SameFile(const struct stat& st) const;

  std::mutex mutex_;
  std::string root_;  // the machine root the copy belongs to
  std::filesystem::path file_, lock_file_, temp_file_;
  enum class State { kUnknown, kMissing, kLoaded, kDamaged } state_ = State::kUnknown;
  int fd_ = -1;  // the file the copy was read from, held open
  struct stat identity_ {};
  Tree tree_;
  std::optional<std::string> damage_;
  std::uint64_t epoch_ = 1;
  int write_errno_ = 0;
};

}  // namespace zx::registry::detail
