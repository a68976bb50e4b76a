#include "store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "win32/machine.h"

namespace zx::registry::detail {
namespace {

bool WriteAll(int fd, const std::string& text) {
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

bool ReadAll(int fd, std::string& text) {
  text.clear();
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    text.append(buffer, static_cast<size_t>(n));
  }
}

void SyncDirectory(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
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
  Forget();
}

void Store::Forget() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  state_ = State::kUnknown;
  damage_.reset();
  tree_ = Tree();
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
  if ((state_ == State::kLoaded || state_ == State::kDamaged) && SameFile(st))
    return state_ == State::kDamaged ? ERROR_REGISTRY_CORRUPT : ERROR_SUCCESS;
  return Load();
}

LONG Store::Load() {
  Forget();
  int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Refresh() : ERROR_CANTREAD;  // replaced between stat and open
  std::string text;
  if (::fstat(fd, &identity_) != 0 || !ReadAll(fd, text)) {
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
  state_ = State::kLoaded;
  return ERROR_SUCCESS;
}

LONG Store::Save() {
  std::string text = FormatTree(tree_);
  // The registry holds the profiles' keys and passwords: the file is the machine owner's alone, also when
  // a temporary file of an interrupted write is reused.
  int fd = ::open(temp_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && ::fchmod(fd, 0600) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0 && ::rename(temp_file_.c_str(), file_.c_str()) == 0;
  struct stat st {};
  ok = ok && ::fstat(fd, &st) == 0;  // after the rename: its change time moved
  if (!ok) {
    write_errno_ = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp_file_.c_str());  // a partial file would only hold the space a full disk lacks
    Forget();  // the copy holds what the file does not; read the file again
    return ERROR_CANTWRITE;
  }
  SyncDirectory(file_.parent_path());
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  identity_ = st;
  state_ = State::kLoaded;
  return ERROR_SUCCESS;
}

}  // namespace zx::registry::detail
