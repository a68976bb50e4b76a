// UTF-8 / UTF-16 conversion shared by the code page calls and the formatter.
#pragma once

#include <string>
#include <string_view>

namespace zx::system::unicode {

// Decodes UTF-8 into UTF-16. A malformed sequence (each maximal bad part) becomes U+FFFD, or makes the
// call fail when strict.
bool DecodeUtf8(std::string_view in, bool strict, std::u16string* out);

// Encodes UTF-16 as UTF-8. An unpaired surrogate becomes `replacement` (and sets *used when given), or
// makes the call fail when strict.
bool EncodeUtf8(std::u16string_view in, bool strict, std::string_view replacement, std::string* out,
                bool* used = nullptr);

inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

}  // namespace zx::system::unicode
