#include "win32/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

using zx::text::Format;

TEST(Format, ClassLibraryExtensions) {
  const WCHAR wide[] = u"Caf\u00E9 \u5E74";
  struct Case {
    std::string got;
    const char* expected;
  } cases[] = {
      {Format("RegOpenKeyEx '%hs' failed\n", "Services\\WZCSVC"), "RegOpenKeyEx 'Services\\WZCSVC' failed\n"},
      {Format("[%ls] [%ws] [%S]", wide, wide, wide), "[Caf\xC3\xA9 \xE5\xB9\xB4] [Caf\xC3\xA9 \xE5\xB9\xB4] [Caf\xC3\xA9 \xE5\xB9\xB4]"},
      {Format("%hS|%hc|%lc|%C", "narrow", 'n', static_cast<int>(u'\u00E9'), static_cast<int>(u'W')), "narrow|n|\xC3\xA9|W"},
      {Format("%I64d", static_cast<LONGLONG>(INT64_MIN)), "-9223372036854775808"},
      {Format("%I64u bytes", static_cast<ULONGLONG>(18446744073709551615ull)), "18446744073709551615 bytes"},
      {Format("%I64x/%I64X", 0xDEADBEEFCAFEull, 0xDEADBEEFCAFEull), "deadbeefcafe/DEADBEEFCAFE"},
      {Format("%I32d %I32u", -7, 4000000000u), "-7 4000000000"},
      {Format("%Iu %Id", static_cast<size_t>(1) << 40, static_cast<ptrdiff_t>(-3)), "1099511627776 -3"},
      {Format("%12I64d|%-8I64u|", 123456789012ll, 42ull), "123456789012|42      |"},
      // l is 32 bits, as LONG and DWORD are
      {Format("%lu %ld %lx", static_cast<DWORD>(4294967295u), static_cast<LONG>(-2), static_cast<DWORD>(0xABCDu)),
       "4294967295 -2 abcd"},
      {Format("%lld %llu", -5ll, 5ull), "-5 5"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Format, StandardConversions) {
  struct Case {
    std::string got;
    const char* expected;
  } cases[] = {
      {Format("%02X:%02X:%02x", 0x0A, 0xFF, 0xB), "0A:FF:0b"},
      {Format("%u %d %i %o", 3000000000u, -12, 7, 8), "3000000000 -12 7 10"},
      {Format("%.1f %5.2f %-6.1f| %e %g", 2.25, 3.14159, -1.0, 12345.678, 0.0001), "2.2  3.14 -1.0  | 1.234568e+04 0.0001"},
      {Format("%Lf", 1.5L), "1.500000"},
      {Format("100%%"), "100%"},
      {Format("[%5s][%-5s][%.2s][%5.1s]", "ab", "ab", "abcdef", "xyz"), "[   ab][ab   ][ab][    x]"},
      {Format("[%*d][%-*d][%.*f][%*s]", 4, 7, 3, 9, 2, 1.0, -4, "z"), "[   7][9  ][1.00][z   ]"},
      {Format("%+d % d %#x %#o %05d", 5, 5, 255, 8, -42), "+5  5 0xff 010 -0042"},
      {Format("%c%c%c", 'a', 'b', 'c'), "abc"},
      {Format("%hd %hu %hhd %hhu", 70000, 70000, 300, 300), "4464 4464 44 44"},
      {Format("%s|%ls|%.3s", static_cast<const char*>(nullptr), static_cast<const WCHAR*>(nullptr),
              static_cast<const char*>(nullptr)),
       "(null)|(null)|(nu"},
      {Format("%zu %td %jd", static_cast<size_t>(9), static_cast<ptrdiff_t>(-9), static_cast<intmax_t>(99)), "9 -9 99"},
      {Format("%p", reinterpret_cast<void*>(0x1A2B)), sizeof(void*) == 8 ? "0000000000001A2B" : "00001A2B"},
      {Format("plain text"), "plain text"},
      {Format(""), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Format, MalformedConversionsAreCopiedAndTakeNoArgument) {
  struct Case {
    std::string got;
    const char* expected;
  } cases[] = {
      {Format("%y %d", 42), "%y 42"},
      {Format("%5k|%s", "after"), "%5k|after"},
      {Format("%n %d", 1), "%n 1"},
      {Format("%1$d %d", 2), "%1$d 2"},
      {Format("%I64q %d", 3), "%I64q 3"},
      {Format("%hf %d", 4), "%hf 4"},
      {Format("%lp %d", 5), "%lp 5"},
      {Format("%99999999999d %d", 6), "%99999999999d 6"},
      {Format("%.99999999999f %d", 7), "%.99999999999f 7"},
      {Format("%*y %d", 8), "%*y 8"},
      {Format("end %"), "end %"},
      {Format("end %-5"), "end %-5"},
      {Format("end %I6"), "end %I6"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Format, PrecisionBoundsWhatIsRead) {
  const char narrow[3] = {'a', 'b', 'c'};  // no NUL: the precision alone must stop the read
  const WCHAR wide[2] = {u'x', u'y'};
  EXPECT_EQ(Format("%.3s|%.2ls|%.1ws", narrow, wide, wide), "abc|xy|x");
  EXPECT_EQ(Format("%.*s", 2, narrow), "ab");
  EXPECT_EQ(Format("%.*s", -1, "negative precision is none"), "negative precision is none");
  std::string long_text(5000, 'q');
  EXPECT_EQ(Format("%s!", long_text.c_str()), long_text + "!");
  EXPECT_EQ(Format("%-5000d|", 1).size(), 5001u);
}

}  // namespace
