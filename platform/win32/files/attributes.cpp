/*
 * Maps attribute queries and changes, file deletion and folder creation and removal onto POSIX
 * calls on the host path that ToHost derives from a Windows name. Each public call first turns the
 * name into a host path through HostOf, which sets the last error and yields nothing for a null
 * name, a device path or a name ToHost rejects. All but CreateDirectoryA then stat the path
 * through StatOf, which converts errno into a Windows error. Attributes come only from the stat
 * mode, and times come from statx converted to FILETIME.
 */
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files_internal.h"
#include "win32/paths.h"
#include "win32/system.h"

namespace zx::files {
namespace {


HostTimes FromStatx(const struct statx& sx) {
  auto convert = [](const struct statx_timestamp& t) { return system::FileTimeFromUnix(t.tv_sec, t.tv_nsec); };
  HostTimes times{};
  times.access = convert(sx.stx_atime);
  times.write = convert(sx.stx_mtime);
  // Not every file system records a birth time; the last change is the nearest stand-in.
  times.creation = (sx.stx_mask & STATX_BTIME) ? convert(sx.stx_btime) : convert(sx.stx_ctime);
  return times;
}

HostTimes Times(int dirfd, const char* path, int flags) {
  struct statx sx {};
  // STATX_BTIME is requested, but the kernel sets it in stx_mask only when the file system
  // supplies a birth time, and FromStatx checks that bit.
  if (::statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) return FromStatx(sx);
  // On failure all three times are zero-initialised FILETIMEs and no error is set, so callers
  // still succeed.
  return HostTimes{};
}

}  // namespace

// AT_EMPTY_PATH with an empty path makes statx describe the descriptor itself, so the times follow
// the open file even after a rename.
HostTimes TimesOfDescriptor(int fd) { return Times(fd, "", AT_EMPTY_PATH); }
HostTimes TimesOfPath(const std::filesystem::path& host) { return Times(AT_FDCWD, host.c_str(), 0); }

bool ParentExists(const std::filesystem::path& host) {
  struct stat st {};
  // stat follows links, so a parent that is a symlink to a directory counts, while a parent that
  // is a regular file does not.
  return ::stat(host.parent_path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DWORD ErrorFromErrno(int err, const std::filesystem::path& host) {
  switch (err) {
    case ENOENT:
      // ENOENT alone cannot tell a missing file from a missing folder: if the parent directory
      // exists, only the last component is absent.
      return ParentExists(host) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    default:
      return ERROR_GEN_FAILURE;
  }
}

bool IsReadOnly(const struct stat& st) { return !(st.st_mode & S_IWUSR); }

DWORD AttributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // Regular files always carry the archive bit. For example, mode 0644 gives ARCHIVE and 0444
  // gives ARCHIVE | READONLY; group and other write bits play no part.
  return FILE_ATTRIBUTE_ARCHIVE | (IsReadOnly(st) ? FILE_ATTRIBUTE_READONLY : 0);
}

std::uint64_t OverlappedOffset(const OVERLAPPED& overlapped) {
  // OffsetHigh supplies the upper 32 bits; OffsetHigh 1 with Offset 0x10 gives 0x100000010.
  return (static_cast<std::uint64_t>(overlapped.u.s.OffsetHigh) << 32) | overlapped.u.s.Offset;
}

}  // namespace zx::files

using namespace zx::files;

namespace {

// The host path of a file name for the attribute calls; device paths are no files.
std::optional<std::filesystem::path> HostOf(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  // Checked before ToHost, whose parser would reject a "\\.\" name with a different error;
  // attribute calls report such names as not found.
  if (zx::paths::IsDevicePath(name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  DWORD error = ERROR_SUCCESS;
  auto host = zx::paths::ToHost(name, &error);
  if (!host) SetLastError(error);
  return host;
}

bool StatOf(const std::filesystem::path& host, struct stat* st) {
  if (::stat(host.c_str(), st) == 0) return true;
  SetLastError(ErrorFromErrno(errno, host));
  return false;
}

}  // namespace

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  auto host = HostOf(lpFileName);
  struct stat st {};
  if (!host || !StatOf(*host, &st)) return INVALID_FILE_ATTRIBUTES;
  return AttributesOf(st);
}

BOOL WINAPI GetFileAttributesExA(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
  if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  auto host = HostOf(lpFileName);
  struct stat st {};
  if (!host || !StatOf(*host, &st)) return FALSE;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  data.dwFileAttributes = AttributesOf(st);
  HostTimes times = TimesOfPath(*host);
  data.ftCreationTime = times.creation;
  data.ftLastAccessTime = times.access;
  data.ftLastWriteTime = times.write;
  // Directories keep the zero size of the value-initialised struct. A 0x140000000-byte file gives
  // high part 1 and low part 0x40000000.
  if (!S_ISDIR(st.st_mode)) {
    auto size = static_cast<std::uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
  }
  // The struct is built locally, so the caller's buffer is written only on success.
  std::memcpy(lpFileInformation, &data, sizeof data);
  return TRUE;
}

// Only the read-only attribute is kept (as the owner's write permission); the others are accepted and
// not recorded.
BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  auto host = HostOf(lpFileName);
  struct stat st {};
  if (!host || !StatOf(*host, &st)) return FALSE;
  if (S_ISDIR(st.st_mode)) return TRUE;
  mode_t mode = st.st_mode & 07777;
  // Setting read-only removes every write bit, while clearing it restores only the owner's: 0664
  // becomes 0444, and 0444 becomes 0644.
  mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  if (::chmod(host->c_str(), mode) != 0) return SetLastError(ErrorFromErrno(errno, *host)), FALSE;
  return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  auto host = HostOf(lpFileName);
  struct stat st {};
  if (!host || !StatOf(*host, &st)) return FALSE;
  // A directory, or a file without the owner write bit, is refused as access denied before the
  // share check.
  if (S_ISDIR(st.st_mode) || IsReadOnly(st)) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  if (!DeleteAllowed(st)) return SetLastError(ERROR_SHARING_VIOLATION), FALSE;
  if (::unlink(host->c_str()) != 0) return SetLastError(ErrorFromErrno(errno, *host)), FALSE;
  return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/) {
  auto host = HostOf(lpPathName);
  if (!host) return FALSE;
  if (::mkdir(host->c_str(), 0755) == 0) return TRUE;
  int err = errno;
  // An existing entry is reported as ERROR_ALREADY_EXISTS rather than the ERROR_FILE_EXISTS that
  // ErrorFromErrno gives for EEXIST.
  return SetLastError(err == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(err, *host)), FALSE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
  auto host = HostOf(lpPathName);
  struct stat st {};
  if (!host || !StatOf(*host, &st)) return FALSE;
  // Checking the type first gives ERROR_DIRECTORY for a file, where rmdir's ENOTDIR would map to
  // ERROR_PATH_NOT_FOUND.
  if (!S_ISDIR(st.st_mode)) return SetLastError(ERROR_DIRECTORY), FALSE;
  if (::rmdir(host->c_str()) != 0) return SetLastError(ErrorFromErrno(errno, *host)), FALSE;
  return TRUE;
}
