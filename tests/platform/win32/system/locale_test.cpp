/*
 * Checks the emulated locale and time functions against settings written with the fixture's Set:
 * the default LCIDs, short and long date formatting per locale and per picture, the errors
 * GetDateFormatA reports for bad flags, buffers and dates, conversion between FILETIME ticks and
 * SYSTEMTIME fields, and clock readings against the host's time(). A Set call takes effect for the
 * calls after it, so the loops set the locale before each formatting call. ShortDate wraps the
 * two-call size protocol that programs use.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "win32/system.h"

namespace {

class LocaleTest : public zx::testing::MachineTest {};

// Zero-initialises the whole SYSTEMTIME, so day of week, time of day and milliseconds are 0 and
// only year, month and day are set.
SYSTEMTIME Date(WORD year, WORD month, WORD day) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  return t;
}

// A program's way: ask for the size, allocate, format.
std::string ShortDate(const SYSTEMTIME& date, LCID locale = LOCALE_USER_DEFAULT) {
  // The first call passes a null buffer of length 0, so it returns the needed size with the NUL
  // included; for 3/5/2007 that is 9. A failure returns "<failed>" so the mismatch shows in the
  // assertion.
  int size = GetDateFormatA(locale, DATE_SHORTDATE, &date, nullptr, nullptr, 0);
  if (size <= 0) return "<failed>";
  std::vector<char> text(static_cast<size_t>(size));
  // The second call must return exactly the count it was given. Returning text.data() builds the
  // string up to the NUL.
  EXPECT_EQ(GetDateFormatA(locale, DATE_SHORTDATE, &date, nullptr, text.data(), size), size);
  return text.data();
}

// Without settings both defaults are 1033. The user value is read as hexadecimal when written with
// 0x, so "0x0404" gives 1028, like the decimal system value. The language id is the LCID's low
// word. Text that does not parse falls back to 1033 rather than keeping the earlier 1028.
TEST_F(LocaleTest, DefaultLocalesFromSettings) {
  EXPECT_EQ(GetSystemDefaultLCID(), 1033u);
  EXPECT_EQ(GetUserDefaultLCID(), 1033u);
  Set("system_lcid", "1028");
  Set("user_lcid", "0x0404");
  EXPECT_EQ(GetSystemDefaultLCID(), 1028u);
  EXPECT_EQ(GetUserDefaultLCID(), 1028u);
  EXPECT_EQ(GetUserDefaultLangID(), 1028);
  Set("user_lcid", "garbage");
  EXPECT_EQ(GetUserDefaultLCID(), 1033u);
}

// 1033 orders the date month/day/year and 1028 orders it year/month/day. 1031 shows that a locale
// without its own rules gets the 1033 form. The size query must return the text length plus one.
TEST_F(LocaleTest, ShortDatePerLocale) {
  struct Case {
    const char* user_lcid;
    SYSTEMTIME date;
    const char* text;
  } cases[] = {
      {"1033", Date(2007, 3, 5), "3/5/2007"},
      {"1033", Date(2010, 12, 31), "12/31/2010"},
      {"1028", Date(2007, 3, 5), "2007/3/5"},
      {"1028", Date(1999, 11, 30), "1999/11/30"},
      {"1031", Date(2007, 3, 5), "3/5/2007"},  // other locales are formatted as US English
  };
  for (const Case& c : cases) {
    Set("user_lcid", c.user_lcid);
    EXPECT_EQ(ShortDate(c.date), c.text) << c.user_lcid;
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &c.date, nullptr, nullptr, 0),
              static_cast<int>(std::string(c.text).size() + 1))
        << "the size counts the NUL";
  }
  // With the user locale back at 1033, passing 1028 directly still gives the 1028 order.
  // LOCALE_SYSTEM_DEFAULT follows system_lcid, not user_lcid.
  Set("user_lcid", "1033");
  EXPECT_EQ(ShortDate(Date(2007, 3, 5), 1028), "2007/3/5") << "an explicit locale wins over the user's";
  Set("system_lcid", "1028");
  EXPECT_EQ(ShortDate(Date(2007, 3, 5), LOCALE_SYSTEM_DEFAULT), "2007/3/5");
}

TEST_F(LocaleTest, PicturesFlagsAndErrors) {
  SYSTEMTIME date = Date(2007, 3, 5);
  char text[64];
  EXPECT_GT(GetDateFormatA(1033, DATE_LONGDATE, &date, nullptr, text, sizeof text), 0);
  EXPECT_STREQ(text, "Monday, March 05, 2007");
  // A picture replaces the flags. Text in single quotes is copied as is, and a doubled quote
  // inside gives one apostrophe, so 'o''clock' becomes o'clock. dd and MM pad to two digits, yy
  // keeps the last two, and ddd and MMM give abbreviated names.
  EXPECT_GT(GetDateFormatA(1033, 0, &date, "dd'.'MM'.'yy 'o''clock' ddd MMM", text, sizeof text), 0);
  EXPECT_STREQ(text, "05.03.07 o'clock Mon Mar");
  EXPECT_GT(GetDateFormatA(1028, DATE_LONGDATE, &date, nullptr, text, sizeof text), 0);
  EXPECT_STREQ(text, "2007\xE5\xB9\xB4" "3\xE6\x9C\x88" "5\xE6\x97\xA5");

  // "3/5/2007" needs 9 bytes with its NUL, so an 8-byte buffer fails with
  // ERROR_INSUFFICIENT_BUFFER.
  char small[8] = "xxxxxxx";
  EXPECT_EQ(GetDateFormatA(1033, DATE_SHORTDATE, &date, nullptr, small, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Two date flags at once, or a picture together with a date flag, are both refused with
  // ERROR_INVALID_FLAGS.
  EXPECT_EQ(GetDateFormatA(1033, DATE_SHORTDATE | DATE_LONGDATE, &date, nullptr, text, sizeof text), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(GetDateFormatA(1033, DATE_SHORTDATE, &date, "d", text, sizeof text), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS)) << "a picture and a date flag together";
  // These dates are refused: 29 February in 2007, which is not a leap year; month 13; a year
  // before 1601; and 31 April. 29 February 2008 below is accepted.
  for (SYSTEMTIME bad : {Date(2007, 2, 29), Date(2007, 13, 1), Date(1600, 1, 1), Date(2007, 4, 31)}) {
    EXPECT_EQ(GetDateFormatA(1033, DATE_SHORTDATE, &bad, nullptr, text, sizeof text), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  SYSTEMTIME leap = Date(2008, 2, 29);
  EXPECT_EQ(ShortDate(leap), "2/29/2008");
  // A null SYSTEMTIME formats the current date, so only success is checked.
  EXPECT_GT(GetDateFormatA(1033, DATE_SHORTDATE, nullptr, nullptr, text, sizeof text), 0) << "today";
}

// Ticks count 100-nanosecond steps from 1601-01-01, and 116444736000000000 is 1970-01-01. The
// 2000-02-29 row adds 863990000000 ticks (86399 s) and 9990000 ticks (999 ms) to midnight, giving
// 23:59:59.999. The last row adds 2^31 seconds to 1970, which gives 2038-01-19 03:14:08. Each row
// is converted back and must give the same tick count.
TEST_F(LocaleTest, FileTimesAndSystemTimes) {
  struct Case {
    unsigned long long ticks;
    WORD year, month, day, weekday, hour, minute, second, ms;
  } cases[] = {
      {0, 1601, 1, 1, 1, 0, 0, 0, 0},
      {116444736000000000ull, 1970, 1, 1, 4, 0, 0, 0, 0},
      {125911584000000000ull, 2000, 1, 1, 6, 0, 0, 0, 0},
      {125962560000000000ull + 863990000000ull + 9990000ull, 2000, 2, 29, 2, 23, 59, 59, 999},
      {128175264000000000ull, 2007, 3, 5, 1, 0, 0, 0, 0},
      {116444736000000000ull + 2147483648ull * 10000000ull, 2038, 1, 19, 2, 3, 14, 8, 0},
  };
  for (const Case& c : cases) {
    // FILETIME takes the low DWORD first, then the high one.
    FILETIME ft{static_cast<DWORD>(c.ticks), static_cast<DWORD>(c.ticks >> 32)};
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << c.ticks;
    EXPECT_EQ(st.wYear, c.year) << c.ticks;
    EXPECT_EQ(st.wMonth, c.month) << c.ticks;
    EXPECT_EQ(st.wDay, c.day) << c.ticks;
    EXPECT_EQ(st.wDayOfWeek, c.weekday) << c.ticks;
    EXPECT_EQ(st.wHour, c.hour) << c.ticks;
    EXPECT_EQ(st.wMinute, c.minute) << c.ticks;
    EXPECT_EQ(st.wSecond, c.second) << c.ticks;
    EXPECT_EQ(st.wMilliseconds, c.ms) << c.ticks;
    FILETIME back{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
    EXPECT_EQ(zx::system::FileTimeValue(back), c.ticks) << "round trip";
  }
  // A high DWORD of 0x80000000 puts the value at 2^63 ticks or more, which FileTimeToSystemTime
  // refuses. An hour of 24 is refused on the way back with ERROR_INVALID_PARAMETER.
  FILETIME too_late{0, 0x80000000u};
  SYSTEMTIME st{};
  EXPECT_FALSE(FileTimeToSystemTime(&too_late, &st));
  SYSTEMTIME bad = Date(2007, 3, 5);
  bad.wHour = 24;
  FILETIME ft{};
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// time() is read before the clock calls, so each comparison allows 2 seconds of drift. The year
// and weekday of GetSystemTime must match the host's UTC breakdown.
TEST_F(LocaleTest, ClockReadings) {
  std::time_t before = std::time(nullptr);
  SYSTEMTIME utc{}, local{};
  GetSystemTime(&utc);
  GetLocalTime(&local);
  std::tm expected_utc{}, expected_local{};
  gmtime_r(&before, &expected_utc);
  localtime_r(&before, &expected_local);
  EXPECT_EQ(utc.wYear, expected_utc.tm_year + 1900);
  EXPECT_EQ(utc.wDayOfWeek, expected_utc.tm_wday);
  FILETIME local_ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&local, &local_ft));
  // Local time is turned into seconds since 1970 by dividing by 10^7 ticks per second and
  // subtracting 11644473600 s (116444736000000000 / 10^7). It must equal the host's UTC seconds
  // plus tm_gmtoff.
  long long local_seconds = static_cast<long long>(zx::system::FileTimeValue(local_ft) / 10000000ull) - 11644473600ll;
  EXPECT_LE(std::llabs(local_seconds - (static_cast<long long>(before) + expected_local.tm_gmtoff)), 2)
      << "local time is the host's wall clock";
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  long long seconds = static_cast<long long>(zx::system::FileTimeValue(now) / 10000000ull) - 11644473600ll;
  // GetSystemTimeAsFileTime is UTC, so it must match time() with no offset.
  EXPECT_LE(std::llabs(seconds - static_cast<long long>(before)), 2);
}

}  // namespace
