// A temporary folder of one fuzz target's run, removed when the run ends.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace zx::fuzz {

class Folder {
 public:
  // `under` /dev/shm keeps a target that writes files on every input (the registry) off the disk.
  explicit Folder(const std::string& name, const std::filesystem::path& under = std::filesystem::temp_directory_path()) {
    std::string pattern = (under / (name + "_XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The input as the file `name` of the folder, for readers that take a file.
  std::filesystem::path Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
  }

 private:
  std::filesystem::path path_;
};

// The machine's folder in memory where it has one, else the temporary folder.
inline std::filesystem::path MemoryFolder() {
  std::error_code ignored;
  return std::filesystem::is_directory("/dev/shm", ignored) ? std::filesystem::path("/dev/shm")
                                                             : std::filesystem::temp_directory_path();
}

}  // namespace zx::fuzz
