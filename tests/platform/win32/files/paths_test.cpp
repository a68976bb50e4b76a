#include "win32/paths.h"

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "win32/errors.h"

namespace {

class PathsTest : public zx::testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    MakeFile("drive_c/Program Files/Marvono/TAVELIX/res/English/Green Icon 32.ICO", "icon");
    MakeFile("drive_c/Program Files/Marvono/TAVELIX/res/English/AVI/Marvono_new.avi", "avi");
  }
  std::string Host(const std::string& windows) {
    DWORD error = 0;
    auto host = zx::paths::ToHost(windows, &error);
    EXPECT_TRUE(host) << windows << " failed with " << error;
    return host ? std::filesystem::relative(*host, root_).string() : "";
  }
};

TEST_F(PathsTest, MapsWindowsPathsUnderTheMachineRoot) {
  struct Case {
    const char* windows;
    const char* host;  // relative to the machine root
  } cases[] = {
      {"C:\\Program Files\\Marvono\\TAVELIX\\res\\English\\Green Icon 32.ICO",
       "drive_c/Program Files/Marvono/TAVELIX/res/English/Green Icon 32.ICO"},
      // components match what exists without regard to case
      {"c:\\PROGRAM FILES\\marvono\\tavelix\\RES\\english\\green icon 32.ico",
       "drive_c/Program Files/Marvono/TAVELIX/res/English/Green Icon 32.ICO"},
      // a doubled separator reads as one; forward slashes separate too
      {"C:\\Program Files\\Marvono\\TAVELIX\\res\\English\\\\AVI\\Marvono_new.avi",
       "drive_c/Program Files/Marvono/TAVELIX/res/English/AVI/Marvono_new.avi"},
      {"C:/Program Files//Marvono/TAVELIX/res/English/avi/MARVONO_NEW.AVI",
       "drive_c/Program Files/Marvono/TAVELIX/res/English/AVI/Marvono_new.avi"},
      // new components keep the spelling given, below the matched ones
      {"c:\\program files\\NewDir\\File.TXT", "drive_c/Program Files/NewDir/File.TXT"},
      {"C:\\a\\.\\b\\..\\c", "drive_c/a/c"},
      {"D:\\Data\\x.bin", "drive_d/Data/x.bin"},
      {"C:\\", "drive_c"},
      {"\\\\?\\C:\\Program Files", "drive_c/Program Files"},
      // paths without a drive are taken from the program folder, or from its drive's root
      {"res\\English\\AVI", "drive_c/Program Files/Marvono/TAVELIX/res/English/AVI"},
      {"..\\TAVELIX\\.\\res", "drive_c/Program Files/Marvono/TAVELIX/res"},
      {"\\WINDOWS\\system32", "drive_c/WINDOWS/system32"},
      {"C:relative.txt", "drive_c/relative.txt"},
      // ".." never climbs above the drive's folder
      {"C:\\..\\..\\etc\\passwd", "drive_c/etc/passwd"},
      {"C:\\a\\..\\..\\..\\..\\drive_d\\x", "drive_c/drive_d/x"},
      {"C:/../../../../../../tmp", "drive_c/tmp"},
      {"..\\..\\..\\..\\..\\..\\..\\machine.ini", "drive_c/machine.ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(Host(c.windows), c.host) << c.windows;
}

TEST_F(PathsTest, RefusesWhatNamesNoFileOfADrive) {
  struct Case {
    const char* windows;
    DWORD error;
  } cases[] = {
      {"", ERROR_PATH_NOT_FOUND},
      {"\\\\.\\ZX3100", ERROR_BAD_PATHNAME},
      {"\\\\server\\share\\file.txt", ERROR_BAD_PATHNAME},
      {"C:\\a<b", ERROR_INVALID_NAME},
      {"C:\\dir\\a:stream", ERROR_INVALID_NAME},
      {"C:\\what?.txt", ERROR_INVALID_NAME},
      {"C:\\*.bmp", ERROR_INVALID_NAME},
      {"C:\\a|b", ERROR_INVALID_NAME},
      {"C:\\tab\there", ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    DWORD error = 0;
    EXPECT_FALSE(zx::paths::ToHost(c.windows, &error)) << c.windows;
    EXPECT_EQ(error, c.error) << c.windows;
  }
}

TEST_F(PathsTest, CanonicalFormTakesTheSpellingOnDisk) {
  EXPECT_EQ(zx::paths::Canonical("c:/program files//marvono\\tavelix\\"), "C:\\Program Files\\Marvono\\TAVELIX");
  EXPECT_EQ(zx::paths::Canonical("c:\\program files\\x\\..\\New"), "C:\\Program Files\\New");
  EXPECT_EQ(zx::paths::Canonical("c:\\.."), "C:\\");
}

TEST_F(PathsTest, DeviceNamespace) {
  std::string name;
  EXPECT_TRUE(zx::paths::IsDevicePath("\\\\.\\ZX3100", &name));
  EXPECT_EQ(name, "ZX3100");
  EXPECT_TRUE(zx::paths::IsDevicePath("//./{4D36E972-E325-11CE-BFC1-08002BE10318}", &name));
  EXPECT_EQ(name, "{4D36E972-E325-11CE-BFC1-08002BE10318}");
  EXPECT_FALSE(zx::paths::IsDevicePath("\\\\.\\"));
  EXPECT_FALSE(zx::paths::IsDevicePath("\\\\?\\C:\\x"));
  EXPECT_FALSE(zx::paths::IsDevicePath("C:\\ZX3100"));
}

TEST_F(PathsTest, FoldersOfTheMachine) {
  EXPECT_EQ(zx::paths::ProgramFolder(), "C:\\Program Files\\Marvono\\TAVELIX");
  EXPECT_EQ(zx::paths::SystemFolder(), "C:\\WINDOWS\\system32");  // XP when "os" is unset
  EXPECT_EQ(zx::paths::WindowsFolder(), "C:\\WINDOWS");

  Set("program_dir", "d:/Apps//Tool\\");
  Set("os", "2000");
  EXPECT_EQ(zx::paths::ProgramFolder(), "D:\\Apps\\Tool");
  EXPECT_EQ(zx::paths::SystemFolder(), "C:\\WINNT\\system32");
  EXPECT_EQ(zx::paths::WindowsFolder(), "C:\\WINNT");
  EXPECT_EQ(Host("res"), "drive_d/Apps/Tool/res");
  Set("os", "98se");
  EXPECT_EQ(zx::paths::SystemFolder(), "C:\\WINDOWS\\SYSTEM");
  EXPECT_EQ(zx::paths::Join("C:\\x\\", "\\y"), "C:\\x\\y");
}

}  // namespace
