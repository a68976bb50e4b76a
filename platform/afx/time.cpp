// CTime over seconds since 1970, and CFile::GetStatus over the file calls.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "afxtime.h"
#include "win32/system.h"

namespace {

constexpr std::int64_t kFileTimeOf1970 = 116444736000000000LL;  // 100 ns units since 1601

// gmtime_r splits the seconds in UTC, the same scale that timegm uses in the constructor, so the
// fields read back exactly as they were stored.
std::tm Fields(std::int64_t seconds) {
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm fields{};
  gmtime_r(&time, &fields);
  return fields;
}

}  // namespace

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
  std::tm fields{};
  fields.tm_year = nYear - 1900;
  fields.tm_mon = nMonth - 1;
  fields.tm_mday = nDay;
  fields.tm_hour = nHour;
  fields.tm_min = nMin;
  fields.tm_sec = nSec;
  // timegm normalizes fields that are out of range, so day 32 of January becomes 1 February; no
  // time zone is applied.
  m_time = static_cast<std::int64_t>(timegm(&fields));
}

CTime::CTime(const FILETIME& fileTime) {
  std::int64_t ticks = static_cast<std::int64_t>((static_cast<ULONGLONG>(fileTime.dwHighDateTime) << 32) |
                                                 fileTime.dwLowDateTime);
  // Integer division drops the ticks below one second, since 10,000,000 ticks of 100 ns make one
  // second.
  m_time = (ticks - kFileTimeOf1970) / 10000000;
}

CTime::CTime(const SYSTEMTIME& systemTime)
    : CTime(systemTime.wYear, systemTime.wMonth, systemTime.wDay, systemTime.wHour, systemTime.wMinute,
            systemTime.wSecond) {}

// Local time is stored as if it were UTC, so the getters return the fields of the local clock.
CTime CTime::GetCurrentTime() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return CTime(now);
}

int CTime::GetYear() const { return Fields(m_time).tm_year + 1900; }
int CTime::GetMonth() const { return Fields(m_time).tm_mon + 1; }
int CTime::GetDay() const { return Fields(m_time).tm_mday; }
int CTime::GetHour() const { return Fields(m_time).tm_hour; }
int CTime::GetMinute() const { return Fields(m_time).tm_min; }
int CTime::GetSecond() const { return Fields(m_time).tm_sec; }
int CTime::GetDayOfWeek() const { return Fields(m_time).tm_wday + 1; }

CString CTime::Format(LPCTSTR pszFormat) const {
  if (!pszFormat || !*pszFormat) return CString();
  const std::tm fields = Fields(m_time);
  // strftime gives 0 both for "too small" and for an empty result: grow a few times, then give up.
  for (std::size_t size = 128; size <= 8192; size *= 4) {
    std::string buffer(size, '\0');
    std::size_t length = std::strftime(buffer.data(), buffer.size(), pszFormat, &fields);
    if (length > 0) return CString(buffer.data(), static_cast<int>(length));
  }
  return CString();
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!lpszFileName || !::GetFileAttributesExA(lpszFileName, GetFileExInfoStandard, &data)) return FALSE;
  rStatus.m_ctime = CTime(data.ftCreationTime);
  rStatus.m_atime = CTime(data.ftLastAccessTime);
  rStatus.m_mtime = CTime(data.ftLastWriteTime);
  rStatus.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // Only the low byte of the attributes is kept.
  rStatus.m_attribute = static_cast<BYTE>(data.dwFileAttributes);
  // The name is copied as it was given, not resolved to a full path, and is cut to fit
  // m_szFullName along with its NUL.
  std::size_t length = std::min(std::strlen(lpszFileName), sizeof rStatus.m_szFullName - 1);
  std::memcpy(rStatus.m_szFullName, lpszFileName, length);
  rStatus.m_szFullName[length] = '\0';
  return TRUE;
}
