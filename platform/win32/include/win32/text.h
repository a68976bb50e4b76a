// Text helpers of the platform layer: printf-style formatting with the class library's conversions,
// and UTF-8 / UTF-16 conversion.
//
// Format accepts every standard conversion (d i u o x X c s f F e E g G a A p %), flags (- + space # 0),
// width and precision (numbers or *), and the size prefixes hh h l ll j z t L, read with the Windows
// widths: l is 32 bits as LONG and DWORD are, ll / I64 are 64 bits, I32 is 32 bits, I alone is
// pointer-sized. Beside them:
//   %hs %hS    a narrow (UTF-8) string        %hc  a narrow character
//   %ls %ws %S a UTF-16 string (const WCHAR*), converted to UTF-8; %lc %wc %C a UTF-16 character
//   %I64d %I64u %I64x %I64X %I32d ...  explicitly sized integers
// A NULL string prints "(null)". %p prints the pointer's hexadecimal digits in full, upper case.
// A conversion that is not one of these (including %n and positional "%1$d") is copied as written
// and takes no argument, so a malformed format never reads an argument it did not ask for.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace zx::text {

std::string Format(const char* format, ...);
std::string FormatV(const char* format, va_list args);

// UTF-16 -> UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// UTF-8 -> UTF-16; a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace zx::text
