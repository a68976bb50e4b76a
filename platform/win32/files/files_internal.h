// Helpers shared by the file calls of this module.
#pragma once

#include <filesystem>

#include <sys/stat.h>

#include "win32/files.h"

namespace zx::files {

struct HostTimes {
  FILETIME creation;
  FILETIME access;
  FILETIME write;
};
HostTimes TimesOfDescriptor(int fd);
HostTimes TimesOfPath(const std::filesystem::path& host);

// The Windows error for a failed host call on `host`.
DWORD ErrorFromErrno(int err, const std::filesystem::path& host);
bool ParentExists(const std::filesystem::path& host);
// The read-only attribute is the absence of the owner's write permission.
bool IsReadOnly(const struct stat& st);
DWORD AttributesOf(const struct stat& st);
// Whether every handle of this process on the file lets it be deleted.
bool DeleteAllowed(const struct stat& st);
std::uint64_t OverlappedOffset(const OVERLAPPED& overlapped);

}  // namespace zx::files
