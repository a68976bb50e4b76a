// The registry files of the current machine and this process's copy of them.
//
// The registry is the text file (registry.reg) and a journal beside it (registry.journal) that holds the
// changes made since the text was last written, each appended whole under the machine-wide lock. A reader
// brings its copy up to date by reading only the journal's new records; the journal is folded into a new
// text (temporary file, fsync, rename) when it outgrows the text, and at a flush.
//
// The copy is valid while both files are the ones it was read from and the journal has not grown: files
// are only replaced (by rename), never changed in place except by appending to the journal, and the store
// keeps the text it read open, so its inode number cannot be reused; one stat() of each file per call
// therefore tells whether another process has written since.
//
// Durability: an appended record is in the system's file cache when the call returns, so every process
// sees it at once and a killed process loses nothing; it reaches the disk within a few seconds (a
// background flush), at once with Flush(), and a fold always syncs.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "journal.h"
#include "model.h"

namespace zx::registry::detail {

class Store {
 public:
  static Store& Instance();

  // Every use of the tree happens under this lock (via Read or Write).
  std::mutex& mutex() { return mutex_; }

  // Brings the copy up to date with the files. ERROR_SUCCESS, ERROR_REGISTRY_CORRUPT (damaged file) or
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

  // A read-modify-write: takes the machine-wide lock, refreshes, lets `change` modify the tree and, when
  // it reports a change, appends the change to the journal. `change(Tree&, ApplyOutcome&)` returns a
  // registry error code, must leave the tree untouched when it fails, and puts into outcome.record the
  // changes that replay what it did. Call with mutex() held.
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
    return Append(outcome.record);
  }

  // Writes the journal's changes into the text and syncs both to the disk: RegFlushKey. Call with
  // mutex() held.
  LONG Flush();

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

  struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;  // 0: there is no such file
    bool operator==(const FileId& other) const { return dev == other.dev && ino == other.ino; }
  };

  void BindToCurrentRoot();
  void Forget();  // drop the copy: the next Refresh reads the files again
  void ForgetJournal();
  LONG Load();
  void LoadJournal();
  LONG ReadNewRecords();
  void ApplyRecords(std::string_view bytes);
  LONG Append(const std::vector<Change>& changes);
  LONG StartJournal();
  LONG Fold();
  LONG SaveText();
  bool SameFile(const struct stat& st) const;
  LONG FailWrite();

  std::mutex mutex_;
  std::string root_;  // the machine root the copy belongs to
  std::filesystem::path file_, lock_file_, temp_file_, journal_file_, journal_temp_file_;
  enum class State { kUnknown, kMissing, kLoaded, kDamaged } state_ = State::kUnknown;
  int fd_ = -1;  // the text the copy was read from, held open
  struct stat identity_ {};
  JournalBase base_;          // the text's size and hash: the journal that follows it names them
  FileId journal_id_;         // the journal file read (ino 0: none)
  int journal_fd_ = -1;       // held open while it follows the text: only growth needs looking at
  bool journal_follows_ = false;  // its header names our text: its records are ours
  off_t journal_end_ = 0;     // where its good records end (what was read and applied)
  Tree tree_;
  std::optional<std::string> damage_;
  std::uint64_t epoch_ = 1;
  int write_errno_ = 0;
};

}  // namespace zx::registry::detail
