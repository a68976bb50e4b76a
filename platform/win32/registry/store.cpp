#include "store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "lazy_sync.h"
#include "win32/machine.h"

namespace zx::registry::detail {
namespace {

// The journal is folded into the text once it is larger than the text (and than this): what the
// registry's size adds to a write stays below one record's cost, whatever the size.
constexpr off_t kMinFoldSize = 256 * 1024;

bool WriteAll(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAllAt(int fd, std::string_view text, off_t offset) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return errno = ENOSPC, false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadFrom(int fd, off_t offset, std::string& text) {
  text.clear();
  char buffer[65536];
  while (true) {
    ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    text.append(buffer, static_cast<size_t>(n));
    offset += n;
  }
}

void SyncDirectory(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes a whole new file beside `target`, syncs it and renames it over `target`. The registry holds the
// profiles' keys and passwords: its files are the machine owner's alone, also when a temporary file of an
// interrupted write is reused. Returns the open file, or -1 with errno set.
int ReplaceFile(const std::filesystem::path& temp, const std::filesystem::path& target, std::string_view text) {
  int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && ::fchmod(fd, 0600) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0 &&
            ::rename(temp.c_str(), target.c_str()) == 0;
  if (ok) return fd;
  int error = errno;
  if (fd >= 0) ::close(fd);
  ::unlink(temp.c_str());  // a partial file would only hold the space a full disk lacks
  errno = error;
  return -1;
}

}  // namespace

Store& Store::Instance() {
  static Store* store = new Store;  // never destroyed: handles may be closed during exit
  return *store;
}

Store::LockFile::~LockFile() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the flock
}

LONG Store::LockFile::Acquire(Store& store) {
  store.BindToCurrentRoot();
  std::error_code ec;
  std::filesystem::create_directories(store.file_.parent_path(), ec);
  fd_ = ::open(store.lock_file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return store.write_errno_ = errno, ERROR_CANTWRITE;
  while (::flock(fd_, LOCK_EX) != 0)
    if (errno != EINTR) return store.write_errno_ = errno, ERROR_CANTWRITE;
  return ERROR_SUCCESS;
}

void Store::BindToCurrentRoot() {
  const char* env = std::getenv(zx::machine::kRootVariable);
  if (env && *env && root_ == env) return;  // the common case, without building a path
  std::string root = zx::machine::Root().string();
  if (root == root_) return;
  root_ = root;
  std::filesystem::path dir(root_);
  file_ = dir / kFileName;
  lock_file_ = dir / kLockFileName;
  temp_file_ = dir / kTempFileName;
  journal_file_ = dir / kJournalFileName;
  journal_temp_file_ = dir / kJournalTempFileName;
  Forget();
}

void Store::ForgetJournal() {
  if (journal_fd_ >= 0) ::close(journal_fd_);
  journal_fd_ = -1;
  journal_id_ = {};
  journal_follows_ = false;
  journal_end_ = 0;
}

void Store::Forget() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  state_ = State::kUnknown;
  damage_.reset();
  tree_ = Tree();
  base_ = {};
  ForgetJournal();
  ++epoch_;
}

bool Store::SameFile(const struct stat& st) const {
  return st.st_dev == identity_.st_dev && st.st_ino == identity_.st_ino && st.st_size == identity_.st_size &&
         st.st_mtim.tv_sec == identity_.st_mtim.tv_sec && st.st_mtim.tv_nsec == identity_.st_mtim.tv_nsec &&
         st.st_ctim.tv_sec == identity_.st_ctim.tv_sec && st.st_ctim.tv_nsec == identity_.st_ctim.tv_nsec;
}

LONG Store::Refresh() {
  BindToCurrentRoot();
  struct stat st {};
  if (::stat(file_.c_str(), &st) != 0) {
    if (errno != ENOENT) return ERROR_CANTREAD;
    if (state_ != State::kMissing) {  // no file yet: a fresh machine's empty registry
      Forget();
      state_ = State::kMissing;
    }
    return ERROR_SUCCESS;
  }
  if (state_ == State::kDamaged && SameFile(st)) return ERROR_REGISTRY_CORRUPT;
  if (state_ != State::kLoaded || !SameFile(st)) return Load();
  // A journal that follows the text is only replaced together with the text: its growth is all there is
  // to see. Any other may be replaced by one that follows.
  struct stat journal {};
  if (journal_follows_) {
    if (::fstat(journal_fd_, &journal) != 0) return ERROR_CANTREAD;
    return journal.st_size > journal_end_ ? ReadNewRecords() : ERROR_SUCCESS;
  }
  FileId now;
  if (::stat(journal_file_.c_str(), &journal) == 0) now = FileId{journal.st_dev, journal.st_ino};
  return now == journal_id_ ? ERROR_SUCCESS : Load();
}

LONG Store::Load() {
  Forget();
  int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Refresh() : ERROR_CANTREAD;  // replaced between stat and open
  std::string text;
  if (::fstat(fd, &identity_) != 0 || !ReadFrom(fd, 0, text)) {
    ::close(fd);
    return ERROR_CANTREAD;
  }
  fd_ = fd;
  ParseResult parsed = ParseText(text, false);
  if (parsed.error_line != 0) {
    state_ = State::kDamaged;
    damage_ = std::string(kFileName) + ":" + std::to_string(parsed.error_line) + ": " + parsed.error;
    std::fprintf(stderr, "%s (registry file %s left as it is)\n", damage_->c_str(), file_.c_str());
    return ERROR_REGISTRY_CORRUPT;
  }
  ApplyOutcome ignored;
  Apply(tree_, parsed.changes, ignored);
  base_ = BaseOf(text);
  state_ = State::kLoaded;
  LoadJournal();
  return ERROR_SUCCESS;
}

// The journal's records, when it follows the text just read. A journal of another text (left by a fold
// that was cut short, or older than a text put in place by hand) is not ours and is ignored.
void Store::LoadJournal() {
  int fd = ::open(journal_file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  std::string bytes;
  if (::fstat(fd, &st) == 0 && ReadFrom(fd, 0, bytes)) {
    journal_id_ = FileId{st.st_dev, st.st_ino};
    std::optional<JournalBase> base = DecodeJournalHeader(bytes);
    journal_follows_ = base && *base == base_;
    if (journal_follows_) {
      journal_end_ = static_cast<off_t>(kJournalHeaderSize);
      ApplyRecords(std::string_view(bytes).substr(kJournalHeaderSize));
      journal_fd_ = fd;
      return;
    }
  }
  ::close(fd);
}

LONG Store::ReadNewRecords() {
  std::string bytes;
  if (!ReadFrom(journal_fd_, journal_end_, bytes)) return ERROR_CANTREAD;
  ApplyRecords(bytes);
  return ERROR_SUCCESS;
}

// Applies the complete records at the start of `bytes`, which follow journal_end_. A record still being
// written (or cut short by a killed writer) stays for the next look.
void Store::ApplyRecords(std::string_view bytes) {
  DecodedRecords decoded = DecodeRecords(bytes);
  for (const std::vector<Change>& changes : decoded.records) {
    ApplyOutcome outcome;
    Apply(tree_, changes, outcome);
    if (outcome.removed_keys) ++epoch_;
  }
  journal_end_ += static_cast<off_t>(decoded.valid_end);
}

LONG Store::FailWrite() {
  write_errno_ = errno;
  Forget();  // the copy holds what the files do not; read them again
  return ERROR_CANTWRITE;
}

LONG Store::Append(const std::vector<Change>& changes) {
  if (state_ == State::kMissing) return Fold();  // the first write makes the text
  if (!journal_follows_ && StartJournal() != ERROR_SUCCESS) return FailWrite();
  int fd = ::open(journal_file_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return FailWrite();
  // Whatever lies past the good records is a record a killed writer left half written: it goes.
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && (st.st_size == journal_end_ || ::ftruncate(fd, journal_end_) == 0);
  std::string record = EncodeRecord(changes);
  ok = ok && WriteAllAt(fd, record, journal_end_);
  if (!ok) {
    int error = errno;
    if (::ftruncate(fd, journal_end_) != 0) {
      // nothing more to do: the half record is cut off by the next writer
    }
    ::close(fd);
    errno = error;
    return FailWrite();
  }
  ::close(fd);
  journal_end_ += static_cast<off_t>(record.size());
  if (journal_end_ > std::max<off_t>(kMinFoldSize, static_cast<off_t>(base_.size))) {
    Fold();  // the change is stored already; a fold that fails leaves it in the journal
    return ERROR_SUCCESS;
  }
  SyncLater(journal_file_.string());
  return ERROR_SUCCESS;
}

// A fresh journal that follows the current text.
LONG Store::StartJournal() {
  int fd = ReplaceFile(journal_temp_file_, journal_file_, EncodeJournalHeader(base_));
  if (fd < 0) return ERROR_CANTWRITE;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return ERROR_CANTWRITE;
  }
  SyncDirectory(journal_file_.parent_path());
  ForgetJournal();
  journal_fd_ = fd;
  journal_id_ = FileId{st.st_dev, st.st_ino};
  journal_follows_ = true;
  journal_end_ = static_cast<off_t>(kJournalHeaderSize);
  return ERROR_SUCCESS;
}

LONG Store::SaveText() {
  std::string text = FormatTree(tree_);
  int fd = ReplaceFile(temp_file_, file_, text);
  if (fd < 0) return ERROR_CANTWRITE;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {  // after the rename: its change time moved
    ::close(fd);
    return ERROR_CANTWRITE;
  }
  SyncDirectory(file_.parent_path());
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  identity_ = st;
  base_ = BaseOf(text);
  state_ = State::kLoaded;
  ForgetJournal();  // the old journal is folded in
  return ERROR_SUCCESS;
}

LONG Store::Flush() {
  LockFile lock;
  LONG result = lock.Acquire(*this);
  if (result == ERROR_SUCCESS) result = Refresh();
  if (result != ERROR_SUCCESS || state_ == State::kMissing) return result;
  if (!journal_follows_ || journal_end_ == static_cast<off_t>(kJournalHeaderSize)) {
    SyncPendingNow();  // the text holds everything; what was appended last may still be on its way
    return ERROR_SUCCESS;
  }
  return Fold();
}

// The text takes in the journal, then the journal starts afresh. Cut short between the two, the text
// holds everything and the old journal, which names the old text, is ignored.
LONG Store::Fold() {
  if (SaveText() != ERROR_SUCCESS || StartJournal() != ERROR_SUCCESS) return FailWrite();
  return ERROR_SUCCESS;
}

}  // namespace zx::registry::detail
