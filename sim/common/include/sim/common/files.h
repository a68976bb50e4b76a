// Files shared by the processes of one machine: an exclusive lock, whole-file reads and crash-safe
// replacement (a reader, and a process started after a crash, sees the old bytes or the new ones).
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace sim::files {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An exclusive flock on a lock file (created when missing), released when it goes out of scope.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// The whole file; nothing when it does not exist. Throws FileError when it cannot be read.
std::optional<std::string> ReadWhole(const std::filesystem::path& file);

// Writes `bytes` to a temporary file beside `file`, flushes it to the disk and renames it over `file`.
// The file is created readable by its owner only. Throws FileError.
void Replace(const std::filesystem::path& file, const std::string& bytes);

// Creates a folder and its parents. Throws FileError.
void MakeFolder(const std::filesystem::path& folder);

}  // namespace sim::files
