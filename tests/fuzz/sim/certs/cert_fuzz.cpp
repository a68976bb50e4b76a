// Certificate files as zxsim cert add takes them, into a store of a machine of the target's own.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "fuzz_folder.h"
#include "sim/certs/stores.h"
#include "win32/machine.h"

namespace {

const zx::fuzz::Folder& Machine() {
  static const zx::fuzz::Folder folder("zx_cert_fuzz");
  static const bool bound = ::setenv(zx::machine::kRootVariable, folder.path().c_str(), 1) == 0;
  (void)bound;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = Machine().Write("input.pem", data, size).string();
  try {
    const sim::certs::Listed added = sim::certs::Add("MY", file);
    sim::certs::Remove("MY", added.sha1);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
