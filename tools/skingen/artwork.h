// Every file of the skin: its name (relative to the language folder, "AVI/" for the movies) and the
// function that draws and encodes it. The order is the order in which the program loads them.
#pragma once

#include <string>
#include <vector>

#include "formats.h"

namespace zx::skingen {

struct SkinFile {
  std::string name;  // exactly as the program asks for it, case kept
  Bytes (*make)();
};

const std::vector<SkinFile>& Catalogue();

}  // namespace zx::skingen
