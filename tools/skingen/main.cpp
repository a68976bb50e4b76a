// zxskingen: writes the skin (bitmaps, icons, and the movies in AVI/) into one language folder.
//
//   zxskingen OUTPUT_FOLDER
//
// Each file is written beside its final name and renamed into place, so an interrupted run leaves no
// truncated file behind. Exit code 1 with a message on standard error when a file cannot be written.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "artwork.h"

namespace {

bool WriteFile(const std::filesystem::path& file, const zx::skingen::Bytes& bytes, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    *error = file.parent_path().string() + ": " + ec.message();
    return false;
  }
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      *error = temporary.string() + ": cannot write";
      return false;
    }
  }
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    *error = file.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zxskingen OUTPUT_FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  for (const zx::skingen::SkinFile& file : zx::skingen::Catalogue()) {
    std::string error;
    if (!WriteFile(folder / file.name, file.make(), &error)) {
      std::cerr << "zxskingen: " << error << "\n";
      return 1;
    }
  }
  return 0;
}
