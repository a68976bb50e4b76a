// REGEDIT4 text as an import reads it, and the registry file written from the result: the file must
// read back to the same tree, as the next process reads it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model.h"

using namespace zx::registry::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ParseResult parsed = ParseText(text, true);
  if (parsed.error_line != 0) return 0;
  Tree tree;
  ApplyOutcome outcome;
  Apply(tree, parsed.changes, outcome);
  const std::string file = FormatTree(tree);
  ParseResult again = ParseText(file, false);
  if (again.error_line != 0) std::abort();  // the registry file written is not readable
  Tree reread;
  ApplyOutcome ignored;
  Apply(reread, again.changes, ignored);
  if (FormatTree(reread) != file) std::abort();  // the file does not give back what was written
  return 0;
}
