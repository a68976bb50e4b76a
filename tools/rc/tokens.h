// The token stream of a resource script after preprocessing (#include, #define, #if...).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "compiler.h"

namespace zx::rcc {

struct Token {
  enum class Kind { kIdent, kNumber, kString, kPunct, kEnd };
  Kind kind = Kind::kEnd;
  std::string text;         // identifier, punctuation, or the string's decoded bytes
  std::int64_t value = 0;   // numbers
  Place place;
};

[[noreturn]] void Fail(const Place& place, const std::string& message);

// The bytes of a script, an included file or an icon; fails at `from` for a file that cannot be opened,
// is not a regular file (a device, a pipe) or is larger than any input of a resource script may be.
std::string ReadInput(const std::filesystem::path& file, const Place& from, const std::string& what);

// "file:line" of a place, for messages that name a second place.
std::string Where(const Place& place);

// Checks UTF-8 strictly (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(const std::string& text);

// Preprocesses and tokenises a script. The tokens end with one kEnd token.
std::vector<Token> ReadScript(const std::filesystem::path& script, const Options& options,
                              std::vector<std::filesystem::path>* inputs);

// The numeric constants a script may use without defining them (WS_*, BS_*, IDOK, ...).
const std::map<std::string, std::int64_t>& BuiltinConstants();

}  // namespace zx::rcc
