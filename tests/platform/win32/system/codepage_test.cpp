#include <gtest/gtest.h>

#include <string>

#include "machine_fixture.h"
#include "win32/system.h"
#include "win32/text.h"

namespace {

std::u16string ToWide(const std::string& bytes, DWORD flags, DWORD* error) {
  int size = MultiByteToWideChar(CP_ACP, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  *error = size ? 0 : GetLastError();
  if (!size) return u"<failed>";
  std::u16string out(static_cast<size_t>(size), u'\0');
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), size), size);
  return out;
}

TEST(CodePages, MultiByteToWideChar) {
  struct Case {
    std::string bytes;
    std::u16string lenient;  // without flags
    bool strict_fails;       // with MB_ERR_INVALID_CHARS
  } cases[] = {
      {"Marvono", u"Marvono", false},
      {"caf\xC3\xA9", u"caf\u00E9", false},
      {"\xE5\xB9\xB4", u"\u5E74", false},
      {"\xF0\x9F\x98\x80", u"\U0001F600", false},        // a surrogate pair
      {"a\xFF" "b", u"a\uFFFD" "b", true},                // a byte that starts nothing
      {"\xC0\x80", u"\uFFFD\uFFFD", true},               // overlong NUL
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", true},     // an encoded surrogate
      {"\xE5\xB9", u"\uFFFD", true},                     // cut short: one replacement for the part
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", true},  // above U+10FFFF
  };
  for (const Case& c : cases) {
    DWORD error = 0;
    EXPECT_EQ(ToWide(c.bytes, 0, &error), c.lenient) << c.bytes;
    ToWide(c.bytes, MB_ERR_INVALID_CHARS, &error);
    EXPECT_EQ(error, c.strict_fails ? static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION) : 0u) << c.bytes;
  }

  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, nullptr, 0), 3) << "-1 counts the NUL";
  WCHAR small[2];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, small, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", -1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetACP(), CP_UTF8);
}

TEST(CodePages, WideCharToMultiByte) {
  const WCHAR name[] = u"Z\u00FCrich \u5E74";
  char out[32];
  int n = WideCharToMultiByte(CP_ACP, 0, name, -1, out, sizeof out, nullptr, nullptr);
  EXPECT_EQ(n, 12);
  EXPECT_STREQ(out, "Z\xC3\xBCrich \xE5\xB9\xB4");

  const WCHAR lone[] = {u'a', 0xD800, u'b', 0};
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, -1, out, sizeof out, nullptr, &used), 4);
  EXPECT_STREQ(out, "a?b");
  EXPECT_TRUE(used);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, -1, out, sizeof out, "#", &used), 4);
  EXPECT_STREQ(out, "a#b");
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, name, -1, out, sizeof out, nullptr, &used), 12);
  EXPECT_FALSE(used);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, out, sizeof out, nullptr, nullptr), 6);
  EXPECT_STREQ(out, "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, out, sizeof out, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "CP_UTF8 has no default character";
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, out, sizeof out, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));

  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, name, 3, nullptr, 0, nullptr, nullptr), 4) << "a count without NUL";
  char small[5] = "xxxx";
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, name, -1, small, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, name, 0, out, sizeof out, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  EXPECT_EQ(zx::text::Utf16ToUtf8(u"\U0001F600x"), "\xF0\x9F\x98\x80x");
  EXPECT_EQ(zx::text::Utf8ToUtf16("\xF0\x9F\x98\x80x"), u"\U0001F600x");
}

}  // namespace

namespace {

using TypedTextTest = zx::testing::MachineTest;

// What a key types reaches a window as the machine's ANSI code page has it: 1252 (the default) has the
// euro sign at 0x80 and the accented letters, not Greek or what lies beyond the BMP; a page without a
// table of its own keeps every character.
TEST_F(TypedTextTest, TypedTextIsWhatTheMachinesCodePageHolds) {
  struct Case {
    const char* acp;  // nullptr: not set
    std::string typed, received;
  } cases[] = {
      {nullptr, "\xE2\x82\xAC", "\xE2\x82\xAC"},                          // €
      {"1252", "a\xC3\xA9\xE2\x80\x9C", "a\xC3\xA9\xE2\x80\x9C"},      // aé“
      {"1252", "\xCE\xA9", "?"},                                          // Ω
      {"1252", "\xF0\x9F\x98\x80", "?"},                                  // one character beyond the BMP
      {"950", "\xCE\xA9\xE4\xB8\xAD", "\xCE\xA9\xE4\xB8\xAD"},          // Ω中
  };
  for (const Case& c : cases) {
    if (c.acp) Set("acp", c.acp);
    EXPECT_EQ(zx::system::InAnsiCodePage(c.typed), c.received) << (c.acp ? c.acp : "default") << " " << c.typed;
  }
}

}  // namespace
