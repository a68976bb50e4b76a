/*
 * Tests GetVersionExA and GetVersion across the os profiles and the settings that override them.
 * DetectOsCode mimics a program's detection. It zeroes the record, asks with the 156-byte
 * OSVERSIONINFOEXA size, and falls back to the 148-byte OSVERSIONINFOA size when refused. It then
 * maps platform, major and minor to a small code. The tests check which size each profile accepts,
 * every field written, that GetVersion packs the same numbers, and that wrong sizes and
 * version_fails make the calls fail.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "machine_fixture.h"
#include "win32/system.h"

namespace {

class VersionTest : public zx::testing::MachineTest {};

// The detection a program does: the 156-byte record first, the 148-byte one when that is refused.
// Returns the OS code the programs derive (0 when both calls fail or nothing is recognised).
int DetectOsCode(OSVERSIONINFOEXA* info, bool* extended) {
  // Zeroing first keeps fields from an earlier call out of this result.
  std::memset(info, 0, sizeof *info);
  info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  *extended = GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(info));
  if (!*extended) {
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(info))) return 0;
  }
  // On the 9x platform, minor 0 gives 2 and minor 90 gives 5. Minor 10 splits on the service-pack
  // text: " A " has 'A' at index 1 and gives 4, while "" gives 3. Any other 9x version falls
  // through to 0.
  if (info->dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info->dwMajorVersion == 4) {
    if (info->dwMinorVersion == 0) return 2;
    if (info->dwMinorVersion == 10) return info->szCSDVersion[1] == 'A' ? 4 : 3;
    if (info->dwMinorVersion == 90) return 5;
  }
  // On NT, majors up to 4 give 6. Major 5 maps minors 0, 1 and 2 to 7, 8 and 9, and any other
  // minor to 10. Larger majors give 10, as 6.1 does in SettingsOverrideTheProfile.
  if (info->dwPlatformId == VER_PLATFORM_WIN32_NT) {
    if (info->dwMajorVersion <= 4) return 6;
    if (info->dwMajorVersion == 5) return info->dwMinorVersion == 0 ? 7 : info->dwMinorVersion == 1 ? 8 : info->dwMinorVersion == 2 ? 9 : 10;
    return 10;
  }
  return 0;
}

// Each profile must report its numbers and the record size it accepted: 148 where extended is
// false, 156 where it is true. GetVersion must carry the same major and minor in its low word, and
// its top bit marks the 9x family. The 9x build fields hold major and minor in their high word,
// for example 0x040A for 4.10. Only NT rows equal GetVersion's high word.
TEST_F(VersionTest, EveryProfile) {
  struct Case {
    const char* os;
    int code;
    bool extended;
    DWORD platform, major, minor, build;  // build as GetVersionExA reports it
    const char* csd;
    bool high_bit;
  } cases[] = {
      {"unknown", 0, false, 0, 0, 0, 0, "", false},
      {"95", 2, false, 1, 4, 0, 0x040003B6, "", true},
      {"98", 3, false, 1, 4, 10, 0x040A07CE, "", true},
      {"98se", 4, false, 1, 4, 10, 0x040A08AE, " A ", true},
      {"me", 5, false, 1, 4, 90, 0x045A0BB8, " ", true},
      {"nt4", 6, true, 2, 4, 0, 1381, "Service Pack 6", false},
      {"2000", 7, true, 2, 5, 0, 2195, "Service Pack 4", false},
      {"xp", 8, true, 2, 5, 1, 2600, "Service Pack 2", false},
      {"2003", 9, true, 2, 5, 2, 3790, "Service Pack 1", false},
      {"vista", 10, true, 2, 6, 0, 6000, "", false},
  };
  for (const Case& c : cases) {
    Set("os", c.os);
    OSVERSIONINFOEXA info;
    bool extended = false;
    EXPECT_EQ(DetectOsCode(&info, &extended), c.code) << c.os;
    EXPECT_EQ(extended, c.extended) << c.os;
    EXPECT_EQ(info.dwOSVersionInfoSize, c.extended ? 156u : 148u) << c.os;
    EXPECT_EQ(info.dwPlatformId, c.platform) << c.os;
    EXPECT_EQ(info.dwMajorVersion, c.major) << c.os;
    EXPECT_EQ(info.dwMinorVersion, c.minor) << c.os;
    EXPECT_EQ(info.dwBuildNumber, c.build) << c.os;
    EXPECT_STREQ(info.szCSDVersion, c.csd) << c.os;
    DWORD version = GetVersion();
    EXPECT_EQ((version & 0x80000000u) != 0, c.high_bit) << c.os;
    EXPECT_EQ(LOBYTE(version), c.major) << c.os;
    EXPECT_EQ(HIBYTE(LOWORD(version)), c.minor) << c.os;
    if (c.platform == 2) {
      EXPECT_EQ(HIWORD(version), c.build) << c.os;
    }
  }
}

TEST_F(VersionTest, ExtendedRecordFields) {
  Set("os", "2000");
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof info;
  // wServicePackMajor 4 matches the "Service Pack 4" text of the 2000 profile.
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)));
  EXPECT_EQ(info.wServicePackMajor, 4);
  EXPECT_EQ(info.wProductType, VER_NT_WORKSTATION);

  // A 148-byte record is never written past its end.
  unsigned char raw[sizeof(OSVERSIONINFOEXA)];
  // The buffer is filled with 0xAB, then its size field is set to 148. Every byte from 148 to 155
  // must still be 0xAB after the call.
  std::memset(raw, 0xAB, sizeof raw);
  DWORD size = sizeof(OSVERSIONINFOA);
  std::memcpy(raw, &size, sizeof size);
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(raw)));
  for (size_t i = sizeof(OSVERSIONINFOA); i < sizeof raw; ++i) EXPECT_EQ(raw[i], 0xAB) << i;
}

// version_ex overrides which record size a profile accepts: accept lets 98se fill the 156-byte
// record, and refuse forces xp down to 148.
TEST_F(VersionTest, SettingsOverrideTheProfile) {
  Set("os", "98se");
  Set("version_ex", "accept");
  OSVERSIONINFOEXA info;
  bool extended = false;
  EXPECT_EQ(DetectOsCode(&info, &extended), 4);
  EXPECT_TRUE(extended) << "version_ex = accept lets a 9x machine answer the 156-byte record";

  Set("os", "xp");
  Set("version_ex", "refuse");
  EXPECT_EQ(DetectOsCode(&info, &extended), 8);
  EXPECT_FALSE(extended);
  EXPECT_EQ(info.dwOSVersionInfoSize, 148u);

  Set("version_ex", "auto");
  // major, minor, build and csd override single fields. 6.1 maps to code 10, and wServicePackMajor
  // reads 9 alongside the "Service Pack 9" text.
  Set("major", "6");
  Set("minor", "1");
  Set("build", "7600");
  Set("csd", "Service Pack 9");
  EXPECT_EQ(DetectOsCode(&info, &extended), 10);
  EXPECT_EQ(info.dwBuildNumber, 7600u);
  EXPECT_STREQ(info.szCSDVersion, "Service Pack 9");
  EXPECT_EQ(info.wServicePackMajor, 9);
  // platform_id 1 turns GetVersion's high bit on even though the profile is xp.
  Set("platform_id", "1");
  EXPECT_TRUE(GetVersion() & 0x80000000u) << "the platform id decides the family";

  // version_fails makes both record sizes fail and makes GetVersion return 0.
  Set("version_fails", "yes");
  EXPECT_EQ(DetectOsCode(&info, &extended), 0) << "both calls fail";
  EXPECT_FALSE(extended);
  OSVERSIONINFOA basic{};
  basic.dwOSVersionInfoSize = sizeof basic;
  EXPECT_FALSE(GetVersionExA(&basic));
  EXPECT_EQ(GetVersion(), 0u);
}

TEST_F(VersionTest, RecordSizeMustBeOneOfTheTwo) {
  // Only 148 and 156 are accepted. Every other size, smaller or larger, fails with
  // ERROR_INSUFFICIENT_BUFFER and leaves dwMajorVersion at 0.
  for (DWORD size : {0u, 147u, 152u, 157u, 284u}) {
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = size;
    EXPECT_FALSE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info))) << size;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(info.dwMajorVersion, 0u);
  }
}

}  // namespace
