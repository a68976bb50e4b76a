// CTime, and CFile's status of a file: what the programs read of a file's dates.
//
// The simulated machine keeps no time zone: its local time is its UTC time, so a file's modification
// time formats the same wherever the tests run.
#pragma once

#include <cstdint>

#include "afxstr.h"
#include "win32/files.h"
#include "win32/types.h"

class CTime {
 public:
  CTime() = default;
  explicit CTime(std::int64_t seconds) : m_time(seconds) {}  // seconds since 1970-01-01 00:00
  CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
  explicit CTime(const FILETIME& fileTime);
  explicit CTime(const SYSTEMTIME& systemTime);
  static CTime GetCurrentTime();

  std::int64_t GetTime() const { return m_time; }
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 Sunday ... 7 Saturday
  // The strftime conversions (%m-%d-%Y, %H:%M:%S, ...).
  CString Format(LPCTSTR pszFormat) const;

  bool operator==(CTime other) const { return m_time == other.m_time; }
  bool operator!=(CTime other) const { return m_time != other.m_time; }
  bool operator<(CTime other) const { return m_time < other.m_time; }
  bool operator>(CTime other) const { return m_time > other.m_time; }

 private:
  std::int64_t m_time = 0;
};

struct CFileStatus {
  CTime m_ctime;
  CTime m_mtime;
  CTime m_atime;
  ULONGLONG m_size = 0;
  BYTE m_attribute = 0;
  char m_szFullName[MAX_PATH] = "";
};

class CFile {
 public:
  // FALSE when the file cannot be found or read; the status is then left as it was.
  static BOOL GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus);
};
