// The scenario reader (zxsim check, zxsim init): a scenario is parsed and validated, or refused
// with a ParseError.
#include <cstdint>
#include <string_view>

#include "sim/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    zx::scenario::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.ini");
  } catch (const zx::scenario::ParseError&) {
  }
  return 0;
}
