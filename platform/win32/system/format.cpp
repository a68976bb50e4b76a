// printf-style formatting with the class library's conversions. Each conversion is parsed and checked
// in full before any argument is taken, so an unknown one is copied as written and consumes nothing.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "unicode.h"
#include "win32/text.h"

namespace zx::text {
namespace {

enum class Size { kNone, kChar, kShort, kLong32, kLong64, kMax, kSizeT, kPtrDiff, kPointer, kLongDouble, kWide };

struct Directive {
  std::string flags;
  bool width_star = false;
  int width = -1;
  bool has_precision = false;
  bool precision_star = false;
  int precision = -1;
  Size size = Size::kNone;
  char conversion = 0;
};

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal number; false when it would not fit an int.
bool ReadNumber(const char*& p, int* value) {
  long long n = 0;
  while (IsDigit(*p)) {
    n = n * 10 + (*p++ - '0');
    if (n > INT_MAX) return false;
  }
  *value = static_cast<int>(n);
  return true;
}

Size ReadSize(const char*& p) {
  switch (*p) {
    case 'h':
      if (p[1] == 'h') return p += 2, Size::kChar;
      return ++p, Size::kShort;
    case 'l':
      if (p[1] == 'l') return p += 2, Size::kLong64;
      return ++p, Size::kLong32;  // long is 32 bits on Windows, as LONG and DWORD are
    case 'L':
      return ++p, Size::kLongDouble;
    case 'j':
      return ++p, Size::kMax;
    case 'z':
      return ++p, Size::kSizeT;
    case 't':
      return ++p, Size::kPtrDiff;
    case 'w':
      return ++p, Size::kWide;
    case 'I':
      if (p[1] == '6' && p[2] == '4') return p += 3, Size::kLong64;
      if (p[1] == '3' && p[2] == '2') return p += 3, Size::kLong32;
      return ++p, Size::kPointer;
    default:
      return Size::kNone;
  }
}

bool IntegerSize(Size s) {
  return s == Size::kNone || s == Size::kChar || s == Size::kShort || s == Size::kLong32 || s == Size::kLong64 ||
         s == Size::kMax || s == Size::kSizeT || s == Size::kPtrDiff || s == Size::kPointer;
}

bool Valid(const Directive& directive) {
  switch (directive.conversion) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
      return IntegerSize(directive.size);
    case 'c': case 's':
      return directive.size == Size::kNone || directive.size == Size::kShort || directive.size == Size::kLong32 ||
             directive.size == Size::kWide;
    case 'C': case 'S':
      return directive.size == Size::kNone || directive.size == Size::kShort || directive.size == Size::kLong32 ||
             directive.size == Size::kWide;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      return directive.size == Size::kNone || directive.size == Size::kLong32 || directive.size == Size::kLongDouble;
    case 'p':
      return directive.size == Size::kNone;
    default:
      return false;
  }
}

// Parses the conversion after '%'; `p` ends past it. False when it is not a conversion we know.
bool Parse(const char*& p, Directive* directive) {
  while (IsFlag(*p)) directive->flags += *p++;
  if (*p == '*') {
    directive->width_star = true;
    ++p;
  } else if (IsDigit(*p) && !ReadNumber(p, &directive->width)) {
    return false;
  }
  if (*p == '.') {
    ++p;
    directive->has_precision = true;
    directive->precision = 0;
    if (*p == '*') {
      directive->precision_star = true;
      ++p;
    } else if (!ReadNumber(p, &directive->precision)) {
      return false;
    }
  }
  directive->size = ReadSize(p);
  if (*p == '\0') return false;
  directive->conversion = *p++;
  return Valid(*directive);
}

// Whether a string or character conversion takes UTF-16: %ls %ws %S %lc %wc %C (but %hS and %hC are narrow).
bool WideText(const Directive& directive) {
  if (directive.size == Size::kLong32 || directive.size == Size::kWide) return true;
  if (directive.size == Size::kShort) return false;
  return directive.conversion == 'S' || directive.conversion == 'C';
}

void Pad(std::string& out, std::string_view text, const Directive& directive) {
  size_t width = directive.width > 0 ? static_cast<size_t>(directive.width) : 0;
  bool left = directive.flags.find('-') != std::string::npos;
  size_t fill = width > text.size() ? width - text.size() : 0;
  if (!left) out.append(fill, ' ');
  out.append(text);
  if (left) out.append(fill, ' ');
}

// A standard conversion of one value through the C library, with width and precision passed as '*'.
template <class T>
void Standard(std::string& out, const Directive& directive, const char* length, T value) {
  std::string format = "%" + directive.flags + "*";
  if (directive.has_precision) format += ".*";
  format += length;
  format += directive.conversion;
  int width = directive.width < 0 ? 0 : directive.width;
  int precision = directive.precision;
  int n = directive.has_precision ? std::snprintf(nullptr, 0, format.c_str(), width, precision, value)
                             : std::snprintf(nullptr, 0, format.c_str(), width, value);
  if (n <= 0) return;
  std::string text(static_cast<size_t>(n) + 1, '\0');
  if (directive.has_precision)
    std::snprintf(text.data(), text.size(), format.c_str(), width, precision, value);
  else
    std::snprintf(text.data(), text.size(), format.c_str(), width, value);
  text.resize(static_cast<size_t>(n));
  out += text;
}

long long SignedArgument(Size size, va_list& args) {
  switch (size) {
    case Size::kChar: return static_cast<signed char>(va_arg(args, int));
    case Size::kShort: return static_cast<short>(va_arg(args, int));
    case Size::kLong64: return va_arg(args, long long);
    case Size::kMax: return static_cast<long long>(va_arg(args, intmax_t));
    case Size::kSizeT: case Size::kPtrDiff: case Size::kPointer: return static_cast<long long>(va_arg(args, ptrdiff_t));
    default: return va_arg(args, int);
  }
}

unsigned long long UnsignedArgument(Size size, va_list& args) {
  switch (size) {
    case Size::kChar: return static_cast<unsigned char>(va_arg(args, unsigned int));
    case Size::kShort: return static_cast<unsigned short>(va_arg(args, unsigned int));
    case Size::kLong64: return va_arg(args, unsigned long long);
    case Size::kMax: return static_cast<unsigned long long>(va_arg(args, uintmax_t));
    case Size::kSizeT: case Size::kPtrDiff: case Size::kPointer: return static_cast<unsigned long long>(va_arg(args, size_t));
    default: return va_arg(args, unsigned int);
  }
}

void Text(std::string& out, Directive directive, va_list& args) {
  std::string text;
  if (directive.conversion == 'c' || directive.conversion == 'C') {
    int value = va_arg(args, int);
    if (WideText(directive)) {
      char16_t unit = static_cast<char16_t>(value);
      system::unicode::EncodeUtf8(std::u16string_view(&unit, 1), false, "?", &text);
    } else {
      text.push_back(static_cast<char>(value));
    }
    Pad(out, text, directive);
    return;
  }
  size_t limit = directive.has_precision ? static_cast<size_t>(directive.precision) : SIZE_MAX;
  if (WideText(directive)) {
    const WCHAR* wide = va_arg(args, const WCHAR*);
    if (!wide) {
      text = std::string("(null)").substr(0, limit);
    } else {
      size_t length = 0;
      while (length < limit && wide[length]) ++length;  // never reads past the precision
      system::unicode::EncodeUtf8(std::u16string_view(wide, length), false, "?", &text);
    }
  } else {
    const char* narrow = va_arg(args, const char*);
    if (!narrow) {
      text = std::string("(null)").substr(0, limit);
    } else {
      size_t length = 0;
      while (length < limit && narrow[length]) ++length;
      text.assign(narrow, length);
    }
  }
  Pad(out, text, directive);
}

void Convert(std::string& out, Directive directive, va_list& args) {
  if (directive.width_star) {
    int width = va_arg(args, int);
    if (width < 0) {
      directive.flags += '-';
      width = width == INT_MIN ? INT_MAX : -width;
    }
    directive.width = width;
  }
  if (directive.precision_star) {
    int precision = va_arg(args, int);
    if (precision < 0) directive.has_precision = false;  // a negative precision is taken as none
    directive.precision = precision;
  }
  switch (directive.conversion) {
    case 'd': case 'i':
      Standard(out, directive, "ll", SignedArgument(directive.size, args));
      break;
    case 'u': case 'o': case 'x': case 'X':
      Standard(out, directive, "ll", UnsignedArgument(directive.size, args));
      break;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      if (directive.size == Size::kLongDouble)
        Standard(out, directive, "L", va_arg(args, long double));
      else
        Standard(out, directive, "", va_arg(args, double));
      break;
    case 'p': {
      char digits[2 * sizeof(void*) + 1];
      std::snprintf(digits, sizeof digits, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                    static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(va_arg(args, void*))));
      Pad(out, digits, directive);
      break;
    }
    default:
      Text(out, directive, args);
      break;
  }
}

}  // namespace

std::string FormatV(const char* format, va_list args) {
  std::string out;
  if (!format) return out;
  va_list ap;
  va_copy(ap, args);
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      const char* next = std::strchr(p, '%');
      size_t run = next ? static_cast<size_t>(next - p) : std::strlen(p);
      out.append(p, run);
      p += run;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    const char* start = p++;
    Directive directive;
    if (Parse(p, &directive)) {
      Convert(out, directive, ap);
    } else {
      out.append(start, static_cast<size_t>(p - start));  // not a conversion: kept as written
    }
  }
  va_end(ap);
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatV(format, args);
  va_end(args);
  return out;
}

}  // namespace zx::text
