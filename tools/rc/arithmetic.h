// The arithmetic of script expressions (#if and resource statements): 64-bit signed, and a result that
// does not fit is no result, so the script gets an error instead of a wrapped or undefined value.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace zx::rcc {

inline std::optional<std::int64_t> CheckedAdd(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}
inline std::optional<std::int64_t> CheckedSubtract(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
  return r;
}
inline std::optional<std::int64_t> CheckedMultiply(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}
// `b` is not 0 (the callers report a division by zero themselves).
inline std::optional<std::int64_t> CheckedDivide(std::int64_t a, std::int64_t b) {
  if (a == std::numeric_limits<std::int64_t>::min() && b == -1) return std::nullopt;
  return a / b;
}
inline std::optional<std::int64_t> CheckedRemainder(std::int64_t a, std::int64_t b) {
  if (b == -1) return 0;
  return a % b;
}
inline std::optional<std::int64_t> CheckedNegate(std::int64_t a) {
  if (a == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
  return -a;
}

}  // namespace zx::rcc
