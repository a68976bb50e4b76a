// CTime from the machine's file times, its formatting, and CFile::GetStatus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "afx.h"
#include "win32/machine.h"

namespace {

TEST(CTimeTest, FieldsFormatAndFileTimes) {
  const CTime date(2004, 3, 9, 17, 5, 42);
  EXPECT_STREQ(date.Format("%m-%d-%Y"), "03-09-2004");
  EXPECT_STREQ(date.Format("%H:%M:%S"), "17:05:42");
  EXPECT_STREQ(date.Format(""), "");
  EXPECT_EQ(date.GetYear(), 2004);
  EXPECT_EQ(date.GetDayOfWeek(), 3);  // a Tuesday

  // FILETIME counts 100 ns since 1601.
  const ULONGLONG ticks = 116444736000000000ULL + static_cast<ULONGLONG>(date.GetTime()) * 10000000ULL + 9999999ULL;
  const FILETIME file_time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  EXPECT_EQ(CTime(file_time), date);
}

TEST(CFileTest, StatusOfAFileOfTheMachine) {
  auto root = std::filesystem::temp_directory_path() / ("zx-afx-file-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "drive_c");
  zx::machine::UseRoot(root);
  std::ofstream(root / "drive_c" / "driver.sys") << "12345";

  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus("C:\\DRIVER.SYS", status));
  EXPECT_EQ(status.m_size, 5u);
  EXPECT_STREQ(status.m_szFullName, "C:\\DRIVER.SYS");
  EXPECT_GT(status.m_mtime.GetYear(), 2000);
  EXPECT_FALSE(CFile::GetStatus("C:\\missing.sys", status));
  std::filesystem::remove_all(root);
}

}  // namespace
