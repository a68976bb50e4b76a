// The AVI reader of the animation window.
#include <cstdint>
#include <span>
#include <string>

#include "zx/mci/animation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zx::mci::Movie movie;
  std::string error;
  zx::mci::ReadAvi(std::span(data, size), &movie, &error);
  return 0;
}
