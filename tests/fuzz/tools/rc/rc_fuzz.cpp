// The resource compiler's preprocessor, parser and checks on a script, and the tables it writes.
#include <cstdint>

#include "compiler.h"
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zx::fuzz::Folder folder("zx_rc_fuzz");
  try {
    const zx::rcc::Script compiled = zx::rcc::Compile(folder.Write("fuzz.rc", data, size), {});
    zx::rcc::EmitCpp(compiled, "fuzz", "fuzz.rc");
  } catch (const zx::rcc::CompileError&) {
  }
  return 0;
}
