// The machine's locales and GetDateFormatA's date pictures for them.
#include <cstring>
#include <string>
#include <string_view>

#include "time_internal.h"
#include "win32/machine.h"
#include "win32/system.h"

namespace {

constexpr LCID kEnglishUs = 1033;
constexpr LCID kChineseTaiwan = 1028;

LCID Setting(const char* key) {
  long value = zx::machine::Current().GetNumber(key, kEnglishUs);
  return value > 0 && value <= 0xFFFFF ? static_cast<LCID>(value) : kEnglishUs;
}

// The pictures and names of a locale. Only the two locales the programs are written for carry their
// own; every other one is formatted as US English.
struct LocaleData {
  const char* short_date;
  const char* long_date;
  const char* year_month;
  const char* day_names[7];
  const char* day_abbreviations[7];
  const char* month_names[12];
  const char* month_abbreviations[12];
};

constexpr LocaleData kEnglish = {
    "M/d/yyyy",
    "dddd, MMMM dd, yyyy",
    "MMMM, yyyy",
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
     "November", "December"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
};

constexpr LocaleData kChinese = {
    "yyyy/M/d",
    "yyyy'\xE5\xB9\xB4'M'\xE6\x9C\x88'd'\xE6\x97\xA5'",  // yyyy年M月d日
    "yyyy'\xE5\xB9\xB4'M'\xE6\x9C\x88'",
    {"\xE6\x98\x9F\xE6\x9C\x9F\xE6\x97\xA5", "\xE6\x98\x9F\xE6\x9C\x9F\xE4\xB8\x80", "\xE6\x98\x9F\xE6\x9C\x9F\xE4\xBA\x8C",
     "\xE6\x98\x9F\xE6\x9C\x9F\xE4\xB8\x89", "\xE6\x98\x9F\xE6\x9C\x9F\xE5\x9B\x9B", "\xE6\x98\x9F\xE6\x9C\x9F\xE4\xBA\x94",
     "\xE6\x98\x9F\xE6\x9C\x9F\xE5\x85\xAD"},  // 星期日 .. 星期六
    {"\xE9\x80\xB1\xE6\x97\xA5", "\xE9\x80\xB1\xE4\xB8\x80", "\xE9\x80\xB1\xE4\xBA\x8C", "\xE9\x80\xB1\xE4\xB8\x89",
     "\xE9\x80\xB1\xE5\x9B\x9B", "\xE9\x80\xB1\xE4\xBA\x94", "\xE9\x80\xB1\xE5\x85\xAD"},  // 週日 .. 週六
    {"\xE4\xB8\x80\xE6\x9C\x88", "\xE4\xBA\x8C\xE6\x9C\x88", "\xE4\xB8\x89\xE6\x9C\x88", "\xE5\x9B\x9B\xE6\x9C\x88",
     "\xE4\xBA\x94\xE6\x9C\x88", "\xE5\x85\xAD\xE6\x9C\x88", "\xE4\xB8\x83\xE6\x9C\x88", "\xE5\x85\xAB\xE6\x9C\x88",
     "\xE4\xB9\x9D\xE6\x9C\x88", "\xE5\x8D\x81\xE6\x9C\x88", "\xE5\x8D\x81\xE4\xB8\x80\xE6\x9C\x88",
     "\xE5\x8D\x81\xE4\xBA\x8C\xE6\x9C\x88"},  // 一月 .. 十二月
    {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"},
};

LCID Resolve(LCID locale) {
  switch (locale) {
    case LOCALE_NEUTRAL:
    case LOCALE_USER_DEFAULT:
      return GetUserDefaultLCID();
    case LOCALE_SYSTEM_DEFAULT:
      return GetSystemDefaultLCID();
    default:
      return locale;
  }
}

const LocaleData& DataOf(LCID locale) {
  return LANGIDFROMLCID(Resolve(locale)) == kChineseTaiwan ? kChinese : kEnglish;
}

std::string Number(unsigned value, int digits) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
  return text;
}

// Expands a date picture: d dd ddd dddd, M MM MMM MMMM, y yy yyyy, g (era, none here), 'quoted text'
// ('' is a quote), anything else as it is.
std::string Expand(std::string_view picture, const SYSTEMTIME& date, const LocaleData& data) {
  std::string out;
  size_t i = 0;
  while (i < picture.size()) {
    char c = picture[i];
    if (c == '\'') {
      ++i;
      while (i < picture.size()) {
        if (picture[i] == '\'') {
          if (i + 1 < picture.size() && picture[i + 1] == '\'') {
            out += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += picture[i++];
      }
      continue;
    }
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    WORD weekday = zx::system::DayOfWeek(date.wYear, date.wMonth, date.wDay);
    switch (c) {
      case 'd':
        out += run == 1 ? Number(date.wDay, 1)
               : run == 2 ? Number(date.wDay, 2)
               : run == 3 ? data.day_abbreviations[weekday]
                          : data.day_names[weekday];
        break;
      case 'M':
        out += run == 1 ? Number(date.wMonth, 1)
               : run == 2 ? Number(date.wMonth, 2)
               : run == 3 ? data.month_abbreviations[date.wMonth - 1]
                          : data.month_names[date.wMonth - 1];
        break;
      case 'y':
        out += run == 1 ? Number(date.wYear % 100, 1) : run == 2 ? Number(date.wYear % 100, 2) : Number(date.wYear, 1);
        break;
      case 'g':
        break;
      default:
        out.append(run, c);
        break;
    }
    i += run;
  }
  return out;
}

constexpr DWORD kKnownFlags = LOCALE_NOUSEROVERRIDE | DATE_SHORTDATE | DATE_LONGDATE | DATE_USE_ALT_CALENDAR |
                              DATE_YEARMONTH | DATE_LTRREADING | DATE_RTLREADING;

}  // namespace

LCID WINAPI GetSystemDefaultLCID() { return Setting("system_lcid"); }
LCID WINAPI GetUserDefaultLCID() { return Setting("user_lcid"); }
LANGID WINAPI GetSystemDefaultLangID() { return LANGIDFROMLCID(GetSystemDefaultLCID()); }
LANGID WINAPI GetUserDefaultLangID() { return LANGIDFROMLCID(GetUserDefaultLCID()); }

int WINAPI GetDateFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCSTR lpFormat, LPSTR lpDateStr,
                          int cchDate) {
  if (cchDate < 0 || (cchDate > 0 && !lpDateStr)) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  DWORD picture_flags = dwFlags & (DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH);
  bool one_picture = picture_flags == 0 || picture_flags == DATE_SHORTDATE || picture_flags == DATE_LONGDATE ||
                     picture_flags == DATE_YEARMONTH;
  if ((dwFlags & ~kKnownFlags) || !one_picture || (lpFormat && picture_flags))
    return SetLastError(ERROR_INVALID_FLAGS), 0;

  SYSTEMTIME date{};
  if (lpDate) {
    date = *lpDate;
    if (!zx::system::ValidDate(date)) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  } else {
    GetLocalTime(&date);
  }
  const LocaleData& data = DataOf(Locale);
  const char* picture = lpFormat                          ? lpFormat
                        : picture_flags == DATE_LONGDATE  ? data.long_date
                        : picture_flags == DATE_YEARMONTH ? data.year_month
                                                          : data.short_date;
  std::string text = Expand(picture, date, data);
  int needed = static_cast<int>(text.size()) + 1;
  if (cchDate == 0) return needed;
  if (cchDate < needed) return SetLastError(ERROR_INSUFFICIENT_BUFFER), 0;
  std::memcpy(lpDateStr, text.c_str(), static_cast<size_t>(needed));
  return needed;
}
