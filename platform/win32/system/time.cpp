// FILETIME <-> SYSTEMTIME and the wall-clock readings.
#include <chrono>
#include <ctime>

#include "time_internal.h"
#include "win32/system.h"

namespace zx::system {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000;        // FILETIME counts 100 ns
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr std::int64_t kDaysFrom1601To1970 = 134774;

}  // namespace

FILETIME FileTimeFromUnix(std::int64_t seconds, long nanoseconds) {
  std::int64_t since1601 = seconds + kSecondsFrom1601To1970;
  std::uint64_t ticks = since1601 < 0 ? 0
                                      : static_cast<std::uint64_t>(since1601) * kTicksPerSecond +
                                            static_cast<std::uint64_t>(nanoseconds / 100);
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

std::uint64_t FileTimeValue(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Days since 1970-01-01 of a civil date, and back (the proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  auto yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t* year, unsigned* month, unsigned* day) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  auto doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<std::int64_t>(yoe) + era * 400 + (*month <= 2);
}

unsigned DaysInMonth(unsigned year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool ValidDate(const SYSTEMTIME& t) {
  return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
         t.wDay <= DaysInMonth(t.wYear, t.wMonth);
}

WORD DayOfWeek(unsigned year, unsigned month, unsigned day) {
  std::int64_t days = DaysFromCivil(year, month, day);  // 1970-01-01 was a Thursday
  return static_cast<WORD>(((days % 7) + 11) % 7);
}

SYSTEMTIME SystemTimeFromUnix(std::int64_t seconds, long nanoseconds) {
  SYSTEMTIME t{};
  FILETIME ft = FileTimeFromUnix(seconds, nanoseconds);
  FileTimeToSystemTime(&ft, &t);
  return t;
}

}  // namespace zx::system

using namespace zx::system;

BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
  if (!lpFileTime || !lpSystemTime) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::uint64_t ticks = FileTimeValue(*lpFileTime);
  if (ticks > 0x7FFFFFFFFFFFFFFFull) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::uint64_t seconds = ticks / kTicksPerSecond;
  std::int64_t days = static_cast<std::int64_t>(seconds / 86400);
  std::uint64_t in_day = seconds % 86400;
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days - kDaysFrom1601To1970, &year, &month, &day);
  lpSystemTime->wYear = static_cast<WORD>(year);
  lpSystemTime->wMonth = static_cast<WORD>(month);
  lpSystemTime->wDay = static_cast<WORD>(day);
  lpSystemTime->wDayOfWeek = DayOfWeek(static_cast<unsigned>(year), month, day);
  lpSystemTime->wHour = static_cast<WORD>(in_day / 3600);
  lpSystemTime->wMinute = static_cast<WORD>(in_day / 60 % 60);
  lpSystemTime->wSecond = static_cast<WORD>(in_day % 60);
  lpSystemTime->wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / 10000);
  return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
  if (!lpSystemTime || !lpFileTime) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  const SYSTEMTIME& t = *lpSystemTime;
  if (!ValidDate(t) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999)
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay) + kDaysFrom1601To1970;
  std::uint64_t seconds = static_cast<std::uint64_t>(days) * 86400 + t.wHour * 3600u + t.wMinute * 60u + t.wSecond;
  std::uint64_t ticks = seconds * kTicksPerSecond + t.wMilliseconds * 10000ull;
  *lpFileTime = FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  return TRUE;
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  if (!lpSystemTimeAsFileTime) return;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds);
  *lpSystemTimeAsFileTime = FileTimeFromUnix(seconds.count(), static_cast<long>(nanos.count()));
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  FileTimeToSystemTime(&now, lpSystemTime);
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now - seconds);
  std::time_t t = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  localtime_r(&t, &local);
  // The local wall time read as if it were UTC gives the local calendar fields.
  std::int64_t local_seconds = seconds.count() + local.tm_gmtoff;
  *lpSystemTime = SystemTimeFromUnix(local_seconds, static_cast<long>(millis.count()) * 1000000L);
}
