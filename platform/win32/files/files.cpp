/*
 * Opens host files behind Windows file handles and serves reads, writes, seeks, and size and time
 * queries on them. CreateFileA sends "\\.\" names to whatever opener the device layer registered
 * through SetDeviceOpener. All other names go through ToHost into OpenFile, which applies the
 * creation disposition, the read-only attribute and sharing before opening the host file. Each
 * open is recorded in a process-wide ShareTable keyed by device and inode, and DeleteFileA
 * consults the same table. A FileObject holds the descriptor and its record, and releases the
 * record when its handle is destroyed.
 */
#include "win32/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/paths.h"
#include "win32/system.h"
#include "files_internal.h"

namespace zx::files {
namespace {

// ----- the device namespace -----

// Function-local statics: the device layer registers its opener from a static initialiser of its own,
// which may run before this file's globals would have been constructed.
std::mutex& DeviceLock() {
  static std::mutex lock;
  return lock;
}
DeviceOpener& RegisteredOpener() {
  static DeviceOpener opener;
  return opener;
}

// The opener is copied under the lock and called after the lock is released, so a slow device open
// does not block SetDeviceOpener.
HANDLE OpenDevice(const std::string& name, DWORD access, DWORD share, DWORD creation, DWORD flags) {
  DeviceOpener opener;
  {
    std::lock_guard<std::mutex> guard(DeviceLock());
    opener = RegisteredOpener();
  }
  // With no opener registered, every device name is reported as not found.
  if (!opener) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return opener(name, access, share, creation, flags);
}

// ----- share modes of the files this process holds open -----

struct FileId {
  // Device and inode together identify one file, whatever path or link it was opened through.
  dev_t device;
  ino_t inode;
  bool operator==(const FileId&) const = default;
};

struct OpenRecord {
  FileId id;
  // Access after NormalizedAccess, so only GENERIC_READ and GENERIC_WRITE can be set.
  DWORD access;
  DWORD share;
};

// Holds one record per open file handle of this process; every member takes lock_, so a check and
// the matching insert see the same list.
class ShareTable {
 public:
  // Whether the new open and the existing ones accept each other.
  bool Allowed(const OpenRecord& wanted) {
    std::lock_guard<std::mutex> guard(lock_);
    return AllowedLocked(wanted);
  }
  // Records the open; false (sharing violation) when it is refused.
  bool Admit(const OpenRecord& wanted) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!AllowedLocked(wanted)) return false;
    open_.push_back(wanted);
    return true;
  }
  void Release(const OpenRecord& record) {
    std::lock_guard<std::mutex> guard(lock_);
    // Records equal in all fields are interchangeable, so removing the first match suffices even
    // when one file is open twice with the same modes.
    auto it = std::find_if(open_.begin(), open_.end(), [&](const OpenRecord& r) {
      return r.id == record.id && r.access == record.access && r.share == record.share;
    });
    if (it != open_.end()) open_.erase(it);
  }
  bool DeleteAllowed(const FileId& id) {
    std::lock_guard<std::mutex> guard(lock_);
    // Deletion is refused if any handle on the file lacks FILE_SHARE_DELETE; access modes play no
    // part.
    return std::none_of(open_.begin(), open_.end(),
                        [&](const OpenRecord& r) { return r.id == id && !(r.share & FILE_SHARE_DELETE); });
  }

 private:
  bool AllowedLocked(const OpenRecord& wanted) const {
    return std::none_of(open_.begin(), open_.end(), [&](const OpenRecord& held) {
      // Both directions count. A held reader sharing only FILE_SHARE_READ refuses a new writer,
      // and a new writer sharing nothing is refused against a held reader, since Conflicts(held,
      // wanted) finds a read that is not shared.
      return held.id == wanted.id && (Conflicts(held, wanted) || Conflicts(wanted, held));
    });
  }
  // Whether `a`'s access is refused by what `b` shares.
  static bool Conflicts(const OpenRecord& a, const OpenRecord& b) {
    // Only read and write are weighed, so a record with neither bit conflicts with nothing.
    if ((a.access & GENERIC_READ) && !(b.share & FILE_SHARE_READ)) return true;
    if ((a.access & GENERIC_WRITE) && !(b.share & FILE_SHARE_WRITE)) return true;
    return false;
  }
  std::mutex lock_;
  std::vector<OpenRecord> open_;
};

ShareTable& Shares() {
  static ShareTable* table = new ShareTable;  // outlives handles closed during exit
  return *table;
}

// ----- file handles -----

class FileObject : public handles::KernelObject {
 public:
  FileObject(int fd, OpenRecord record) : fd_(fd), record_(record) {}
  ~FileObject() override {
    // The record is released before the descriptor closes, and only one matching record is
    // removed, so each handle frees only its own entry.
    Shares().Release(record_);
    ::close(fd_);
  }
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;
  int fd() const { return fd_; }
  bool CanRead() const { return record_.access & GENERIC_READ; }
  bool CanWrite() const { return record_.access & GENERIC_WRITE; }

 private:
  int fd_;
  OpenRecord record_;
};

FileObject* LookupFile(HANDLE handle) {
  FileObject* file = handles::LookupAs<FileObject>(handle);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

DWORD NormalizedAccess(DWORD access) {
  // GENERIC_EXECUTE alone becomes GENERIC_READ, and GENERIC_ALL becomes read and write. Every
  // other bit, specific rights included, is masked off and grants nothing here.
  if (access & GENERIC_ALL) access |= GENERIC_READ | GENERIC_WRITE;
  if (access & GENERIC_EXECUTE) access |= GENERIC_READ;
  return access & (GENERIC_READ | GENERIC_WRITE);
}

bool Exists(const std::filesystem::path& host, struct stat* st) { return ::stat(host.c_str(), st) == 0; }

// Sets the last error and returns INVALID_HANDLE_VALUE, so HANDLE-returning paths fail in one
// expression.
HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

HANDLE OpenFile(const std::filesystem::path& host, DWORD access, DWORD share, DWORD creation, DWORD flags) {
  struct stat st {};
  // This one stat decides the creation cases, the read-only refusal and the early share check.
  bool existed = Exists(host, &st);
  if (existed && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);  // folders are not opened as files
  // A missing file whose folder is also missing fails before any creation flag is chosen.
  if (!existed && !ParentExists(host)) return Fail(ERROR_PATH_NOT_FOUND);

  int open_flags = O_CLOEXEC;
  switch (creation) {
    case CREATE_NEW:
      // Refused from the earlier stat; O_EXCL also makes open fail if the file appears in between.
      if (existed) return Fail(ERROR_FILE_EXISTS);
      open_flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      open_flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      if (!existed) return Fail(ERROR_FILE_NOT_FOUND);
      break;
    case OPEN_ALWAYS:
      open_flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      if (!(access & GENERIC_WRITE)) return Fail(ERROR_INVALID_PARAMETER);
      if (!existed) return Fail(ERROR_FILE_NOT_FOUND);
      open_flags |= O_TRUNC;
      break;
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
  // O_TRUNC on a file that open creates loses nothing, so only an existing file counts as
  // truncated.
  bool truncates = (open_flags & O_TRUNC) && existed;
  // An existing read-only file can be neither opened for writing nor truncated, so CREATE_ALWAYS
  // over it is denied even for read-only access.
  if (existed && IsReadOnly(st) && ((access & GENERIC_WRITE) || truncates)) return Fail(ERROR_ACCESS_DENIED);

  // The host file is opened for what the handle needs; a truncating open needs write access.
  bool host_write = (access & GENERIC_WRITE) || truncates;
  // GENERIC_READ with CREATE_ALWAYS on an existing file opens O_RDWR, because the truncation needs
  // write; the handle itself still only reads.
  open_flags |= host_write ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
  // The mode matters only when open creates the file; the read-only flag creates it with no write
  // bits, which IsReadOnly later reads as read-only.
  mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;

  // Sharing is checked before anything is truncated: a refused open changes nothing.
  if (existed && !Shares().Allowed({{st.st_dev, st.st_ino}, access, share})) return Fail(ERROR_SHARING_VIOLATION);
  int fd = ::open(host.c_str(), open_flags, mode);
  if (fd < 0) return Fail(ErrorFromErrno(errno, host));
  struct stat opened {};
  ::fstat(fd, &opened);
  // The record uses the identity of the file actually opened, which for a newly created file was
  // unknown before open.
  OpenRecord record{{opened.st_dev, opened.st_ino}, access, share};
  // Admit checks again and records under one lock, covering new files and opens that raced in
  // since the first check; a refusal closes the descriptor.
  if (!Shares().Admit(record)) {
    ::close(fd);
    return Fail(ERROR_SHARING_VIOLATION);
  }
  HANDLE handle = handles::Insert(std::make_unique<FileObject>(fd, record));
  // CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed with ERROR_ALREADY_EXISTS; every
  // other success clears the last error.
  bool reports_existing = existed && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS);
  SetLastError(reports_existing ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

}  // namespace

// Replaces any earlier opener; OpenDevice uses whichever is registered at the moment it runs.
void SetDeviceOpener(DeviceOpener opener) {
  std::lock_guard<std::mutex> guard(DeviceLock());
  RegisteredOpener() = std::move(opener);
}

bool DeleteAllowed(const struct stat& st) { return Shares().DeleteAllowed({st.st_dev, st.st_ino}); }

}  // namespace zx::files

using namespace zx::files;

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE /*hTemplateFile*/) {
  if (!lpFileName) return Fail(ERROR_INVALID_PARAMETER);
  std::string device;
  // The text after "\\.\" is the device name, passed on with the access not normalised.
  if (zx::paths::IsDevicePath(lpFileName, &device))
    return OpenDevice(device, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
  DWORD error = ERROR_SUCCESS;
  auto host = zx::paths::ToHost(lpFileName, &error);
  if (!host) return Fail(error);
  return OpenFile(*host, NormalizedAccess(dwDesiredAccess), dwShareMode, dwCreationDisposition,
                  dwFlagsAndAttributes);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  // The count is zeroed first, so every failure reports zero bytes read.
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  FileObject* file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!file->CanRead()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  // A null buffer is accepted only for a zero-byte read.
  if (!lpBuffer && nNumberOfBytesToRead) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  // -1 means the current file position. An OVERLAPPED supplies an absolute offset for pread, which
  // leaves the position alone.
  off_t at = lpOverlapped ? static_cast<off_t>(OverlappedOffset(*lpOverlapped)) : -1;
  DWORD done = 0;
  // read and pread may return fewer bytes than asked, so the loop continues from done until the
  // count is met or end of file.
  while (done < nNumberOfBytesToRead) {
    char* into = static_cast<char*>(lpBuffer) + done;
    ssize_t n = at >= 0 ? ::pread(file->fd(), into, nNumberOfBytesToRead - done, at + done)
                        : ::read(file->fd(), into, nNumberOfBytesToRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SetLastError(ERROR_READ_FAULT), FALSE;
    if (n == 0) break;  // end of file: success with what was read
    done += static_cast<DWORD>(n);
  }
  if (at >= 0) ::lseek(file->fd(), at + done, SEEK_SET);  // a synchronous handle moves on past the read
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
  // InternalHigh receives the byte count for callers that read it from the OVERLAPPED.
  if (lpOverlapped) lpOverlapped->InternalHigh = done;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  FileObject* file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!file->CanWrite()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  if (!lpBuffer && nNumberOfBytesToWrite) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  off_t at = lpOverlapped ? static_cast<off_t>(OverlappedOffset(*lpOverlapped)) : -1;
  DWORD done = 0;
  while (done < nNumberOfBytesToWrite) {
    const char* from = static_cast<const char*>(lpBuffer) + done;
    ssize_t n = at >= 0 ? ::pwrite(file->fd(), from, nNumberOfBytesToWrite - done, at + done)
                        : ::write(file->fd(), from, nNumberOfBytesToWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Bytes already written are still reported, so a caller can tell how far the write got
      // before the error.
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
      return SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT), FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  // As in ReadFile, an offset write leaves the file position just past the bytes written.
  if (at >= 0) ::lseek(file->fd(), at + done, SEEK_SET);
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
  if (lpOverlapped) lpOverlapped->InternalHigh = done;
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  FileObject* file = LookupFile(hFile);
  if (!file) return INVALID_SET_FILE_POINTER;
  // With a high part the distance is one signed 64-bit number; without, the low part alone is signed.
  int64_t distance = lpDistanceToMoveHigh
                         ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                                static_cast<uint32_t>(lDistanceToMove))
                         : static_cast<int64_t>(lDistanceToMove);
  // High -1 with low 0xFFFFFFFE combines to -2; with no high pointer that low value alone is also
  // -2.
  int64_t base = 0;
  switch (dwMoveMethod) {
    case FILE_BEGIN:
      break;
    case FILE_CURRENT:
      // FILE_CURRENT reads the position with a zero-distance lseek; FILE_END takes the size from
      // fstat.
      base = ::lseek(file->fd(), 0, SEEK_CUR);
      break;
    case FILE_END: {
      struct stat st {};
      ::fstat(file->fd(), &st);
      base = st.st_size;
      break;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
  }
  int64_t target = base + distance;
  // A target before the start fails and leaves the position unchanged.
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // 0xFFFFFFFF itself is excluded because it equals INVALID_SET_FILE_POINTER.
  if (!lpDistanceToMoveHigh && target > 0xFFFFFFFELL) {  // the answer would not fit one DWORD
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  ::lseek(file->fd(), static_cast<off_t>(target), SEEK_SET);
  // For target 0x100000010 the high part becomes 1 and the returned low part 0x10.
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
  SetLastError(NO_ERROR);  // lets a caller tell position 0xFFFFFFFF from a failure
  return static_cast<DWORD>(target);
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  FileObject* file = LookupFile(hFile);
  if (!file) return INVALID_FILE_SIZE;
  struct stat st {};
  ::fstat(file->fd(), &st);
  // A size of 0x1FFFFFFFF returns 0xFFFFFFFF with high part 1; the NO_ERROR set below lets a
  // caller tell that from INVALID_FILE_SIZE.
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size);
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime) {
  FileObject* file = LookupFile(hFile);
  if (!file) return FALSE;
  // Times come from the descriptor, so they describe the opened file even after a rename; null
  // output pointers are skipped.
  HostTimes times = TimesOfDescriptor(file->fd());
  if (lpCreationTime) *lpCreationTime = times.creation;
  if (lpLastAccessTime) *lpLastAccessTime = times.access;
  if (lpLastWriteTime) *lpLastWriteTime = times.write;
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  FileObject* file = LookupFile(hFile);
  if (!file) return FALSE;
  // Flushing needs a handle opened for writing.
  if (!file->CanWrite()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  ::fsync(file->fd());
  return TRUE;
}
