#include <gtest/gtest.h>

#include <cstring>

#include "machine_fixture.h"
#include "win32/files.h"
#include "win32/paths.h"

namespace {

class ModuleTest : public zx::testing::MachineTest {};

// The test program itself is the module: its image name is the base name of its executable.
constexpr const char* kImage = "files_test";

TEST_F(ModuleTest, ModuleFileNameIsTheProgramAsInstalled) {
  EXPECT_EQ(zx::paths::ImageName(), kImage);
  char buffer[256];
  DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  std::string expected = std::string("C:\\Program Files\\Marvono\\TAVELIX\\") + kImage;
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(n, expected.size());

  Set("program_dir", "E:\\Lab Machine\\Wireless");
  n = GetModuleFileNameA(GetModuleHandleA(nullptr), buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "E:\\Lab Machine\\Wireless\\files_test");
  // The skin root a program derives from it: up to and including the last backslash, then "res\".
  std::string path(buffer, n);
  EXPECT_EQ(path.substr(0, path.rfind('\\') + 1) + "res\\", "E:\\Lab Machine\\Wireless\\res\\");
}

TEST_F(ModuleTest, TruncationAndReturnValues) {
  Set("program_dir", "C:\\P");
  const std::string full = std::string("C:\\P\\") + kImage;  // 15 characters
  struct Case {
    DWORD size;
    DWORD result;
    const char* text;
    DWORD error;
  } cases[] = {
      {0, 0, nullptr, ERROR_SUCCESS},
      {static_cast<DWORD>(full.size() + 1), static_cast<DWORD>(full.size()), "C:\\P\\files_test", 12345},
      {static_cast<DWORD>(full.size()), static_cast<DWORD>(full.size()), "C:\\P\\files_tes", ERROR_INSUFFICIENT_BUFFER},
      {5, 5, "C:\\P", ERROR_INSUFFICIENT_BUFFER},
      {1, 1, "", ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    char buffer[64];
    std::memset(buffer, 'Z', sizeof buffer);
    SetLastError(12345);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, c.size), c.result) << c.size;
    if (c.text) {
      EXPECT_STREQ(buffer, c.text) << c.size;
    }
    if (!c.text) {
      EXPECT_EQ(buffer[0], 'Z') << "nothing written into a buffer of size 0";
    }
    EXPECT_EQ(buffer[c.size], 'Z') << "nothing written past the buffer of size " << c.size;
    if (c.error != 12345) {
      EXPECT_EQ(GetLastError(), c.error) << c.size;
    }
  }
}

TEST_F(ModuleTest, ModuleHandles) {
  HMODULE self = GetModuleHandleA(nullptr);
  EXPECT_NE(self, nullptr);
  EXPECT_EQ(GetModuleHandleA("FILES_TEST"), self);
  EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  char buffer[64];
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x1234), buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModuleTest, SystemAndWindowsFolders) {
  struct Case {
    const char* os;
    const char* system;
    const char* windows;
  } cases[] = {
      {"98se", "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS"},
      {"nt4", "C:\\WINNT\\system32", "C:\\WINNT"},
      {"xp", "C:\\WINDOWS\\system32", "C:\\WINDOWS"},
      {"vista", "C:\\Windows\\system32", "C:\\Windows"},
  };
  for (const Case& c : cases) {
    Set("os", c.os);
    char buffer[261];
    EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), std::strlen(c.system)) << c.os;
    EXPECT_STREQ(buffer, c.system);
    EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), std::strlen(c.windows)) << c.os;
    EXPECT_STREQ(buffer, c.windows);
  }
  char small[4] = "abc";
  EXPECT_EQ(GetSystemDirectoryA(small, sizeof small), std::strlen("C:\\Windows\\system32") + 1)
      << "too small: the size needed with its NUL";
  EXPECT_STREQ(small, "abc") << "and the buffer untouched";
}

}  // namespace
