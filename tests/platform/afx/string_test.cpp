// CString: formatting with the class library's conversions, pieces, trimming, case, search, buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "afx.h"

namespace {

TEST(CStringFormat, ConversionsTheProgramsUse) {
  struct Case {
    std::string expected;
    CString actual;
  };
  auto make = [](auto... args) {
    CString s;
    s.Format(args...);
    return s;
  };
  const std::vector<Case> cases = {
      {"RegOpenKeyEx 'Software\\Zx' failed\n", make("RegOpenKeyEx '%hs' failed\n", "Software\\Zx")},
      {"-9000000000 18446744073709551615",
       make("%I64d %I64u", static_cast<LONGLONG>(-9000000000LL), static_cast<ULONGLONG>(~0ULL))},
      {"00-0C-41-AB-CD-EF", make("%02X-%02X-%02X-%02X-%02X-%02X", 0, 12, 0x41, 0xAB, 0xCD, 0xEF)},
      {"54.0 Mbps", make("%.1f Mbps", 54.0)},
      {"75%", make("%d%%", 75)},
      {"     Warming  0x00000001 .\n ", make("     %s  0x%08x .\n ", "Warming", 1u)},
      {"( -3 )", make("( %d )", -3)},
      {"C:\\x\\res\\", make("%sres\\", "C:\\x\\")},
      {"(null)", make("%s", static_cast<const char*>(nullptr))},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(c.actual), c.expected);
}

TEST(CStringFormat, AnInsertedPercentStaysAndSelfReferenceIsSafe) {
  CString ssid = "50% off";
  CString tip;
  tip.Format("%s", static_cast<LPCSTR>(ssid));
  EXPECT_STREQ(tip, "50% off");

  // Formatting a text from itself must read the old text completely before replacing it.
  CString self = "abc";
  self.Format("%s-%s-%s", static_cast<LPCSTR>(self), static_cast<LPCSTR>(self), static_cast<LPCSTR>(self));
  EXPECT_STREQ(self, "abc-abc-abc");
  CString longer(std::string(1000, 'x'));
  longer.Format("[%s]", static_cast<LPCSTR>(longer));
  EXPECT_EQ(longer.GetLength(), 1002);
}

TEST(CStringPieces, MidLeftRightClampTheirArguments) {
  const CString s = "Hello";
  struct Case {
    CString actual;
    const char* expected;
  };
  const Case cases[] = {
      {s.Mid(1), "ello"},       {s.Mid(1, 3), "ell"},  {s.Mid(-2, 3), "Hel"}, {s.Mid(4, 10), "o"},
      {s.Mid(5), ""},           {s.Mid(9, 2), ""},     {s.Mid(2, -1), ""},    {s.Left(2), "He"},
      {s.Left(-1), ""},         {s.Left(99), "Hello"}, {s.Right(3), "llo"},   {s.Right(0), ""},
      {s.Right(99), "Hello"},   {CString("1.2.3.4\n").Left(7), "1.2.3.4"},
      {CString("ab12cd").SpanIncluding("abc"), "ab"}, {CString("ab12cd").SpanExcluding("21"), "ab"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.actual, c.expected);
}

TEST(CStringChanges, TrimCaseReplaceRemove) {
  struct Case {
    CString actual;
    const char* expected;
  };
  auto edit = [](const char* text, auto change) {
    CString s = text;
    change(s);
    return s;
  };
  const Case cases[] = {
      {edit(" \t a b \r\n", [](CString& s) { s.TrimLeft(); }), "a b \r\n"},
      {edit(" \t a b \r\n", [](CString& s) { s.TrimRight(); }), " \t a b"},
      {edit(" \t a b \r\n", [](CString& s) { s.Trim(); }), "a b"},
      {edit("   ", [](CString& s) { s.Trim(); }), ""},
      {edit("xxaxx", [](CString& s) { s.Trim('x'); }), "a"},
      {edit("-=a=-", [](CString& s) { s.TrimLeft("=-"); }), "a=-"},
      {edit("-=a=-", [](CString& s) { s.TrimRight("=-"); }), "-=a"},
      // Bytes of a UTF-8 sequence are neither white space nor letters.
      {edit("\xC3\xA9t\xC3\xA9 ", [](CString& s) { s.Trim().MakeUpper(); }), "\xC3\xA9T\xC3\xA9"},
      {edit("MiXeD 12", [](CString& s) { s.MakeLower(); }), "mixed 12"},
      {edit("abc", [](CString& s) { s.MakeReverse(); }), "cba"},
      {edit("C:\\P\\TAVELIX.HLP", [](CString& s) { s.Replace(".HLP", "CHN.HLP"); }), "C:\\P\\TAVELIXCHN.HLP"},
      {edit("aaaa", [](CString& s) { s.Replace("aa", "a"); }), "aa"},
      {edit("abc", [](CString& s) { s.Replace("", "x"); }), "abc"},
      {edit("a.b.c", [](CString& s) { s.Replace('.', '-'); }), "a-b-c"},
      {edit("00-0C-41", [](CString& s) { s.Remove('-'); }), "000C41"},
      {edit("ac", [](CString& s) { s.Insert(1, 'b'); }), "abc"},
      {edit("ac", [](CString& s) { s.Insert(9, "de"); }), "acde"},
      {edit("abcdef", [](CString& s) { s.Delete(1, 2); }), "adef"},
      {edit("abc", [](CString& s) { s.Delete(2, 9); }), "ab"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.actual, c.expected);

  CString counted = "a-b-c";
  EXPECT_EQ(counted.Replace("-", "--"), 2);
  EXPECT_STREQ(counted, "a--b--c");
  EXPECT_EQ(counted.Remove('-'), 4);
}

TEST(CStringSearch, FindReverseFindFindOneOf) {
  const CString s = "a.b.c";
  EXPECT_EQ(s.Find('.'), 1);
  EXPECT_EQ(s.Find('.', 2), 3);
  EXPECT_EQ(s.Find('.', 4), -1);
  EXPECT_EQ(s.Find('.', 99), -1);
  EXPECT_EQ(s.Find('.', -1), -1);
  EXPECT_EQ(s.Find("b.c"), 2);
  EXPECT_EQ(s.Find("b.c", 3), -1);
  EXPECT_EQ(s.Find(""), 0);
  EXPECT_EQ(s.Find("zz"), -1);
  EXPECT_EQ(s.ReverseFind('.'), 3);
  EXPECT_EQ(s.ReverseFind('z'), -1);
  EXPECT_EQ(s.FindOneOf("cb"), 2);
  EXPECT_EQ(s.FindOneOf(""), -1);
}

TEST(CStringCompare, ExactAndCaseBlind) {
  const CString s = "Profile";
  EXPECT_TRUE(s == "Profile");
  EXPECT_TRUE("Profile" == s);
  EXPECT_TRUE(s != "profile");
  EXPECT_EQ(s.CompareNoCase("PROFILE"), 0);
  EXPECT_LT(s.CompareNoCase("profiles"), 0);
  EXPECT_GT(s.CompareNoCase("PROF"), 0);
  EXPECT_LT(CString("a").Compare("b"), 0);
  EXPECT_GT(CString("\xC3\xA9").Compare("z"), 0);  // bytes compare unsigned
  EXPECT_TRUE(CString("a") < CString("b"));
  EXPECT_STREQ(CString("ab") + 'c' + "d" + CString("e"), "abcde");
  EXPECT_STREQ("x" + CString("y"), "xy");
  EXPECT_EQ(s[0], 'P');
  EXPECT_EQ(s.GetAt(99), '\0');
}

TEST(CStringBuffer, GetBufferReleaseBuffer) {
  CString s = "ab";
  char* p = s.GetBuffer(10);
  EXPECT_STREQ(p, "ab");
  std::strcpy(p, "written");
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), 7);
  EXPECT_STREQ(s, "written");

  p = s.GetBuffer(4);  // smaller than the text: the text stays
  p[3] = '\0';
  s.ReleaseBuffer();
  EXPECT_STREQ(s, "wri");

  p = s.GetBuffer(8);
  std::memcpy(p, "12345678", 8);
  s.ReleaseBuffer(5);
  EXPECT_STREQ(s, "12345");

  CString empty;
  empty.GetBuffer(260);  // a call that fails and writes nothing leaves an empty text
  empty.ReleaseBuffer();
  EXPECT_TRUE(empty.IsEmpty());

  CString set;
  std::memcpy(set.GetBufferSetLength(3), "xyz", 3);
  EXPECT_STREQ(set, "xyz");
}

TEST(CStringConstruct, FromPointersCharsAndNull) {
  EXPECT_TRUE(CString(static_cast<LPCSTR>(nullptr)).IsEmpty());
  EXPECT_STREQ(CString('-', 3), "---");
  EXPECT_STREQ(CString("abcdef", 3), "abc");
  CString s;
  s = "q";
  s += 'r';
  s += CString("s");
  EXPECT_STREQ(s, "qrs");
  s = s.Mid(1);  // assignment from a piece of itself
  EXPECT_STREQ(s, "rs");
  s = static_cast<LPCSTR>(s) + 1;  // assignment from a pointer into itself
  EXPECT_STREQ(s, "s");
}

}  // namespace
