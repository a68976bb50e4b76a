// The adapter's driver file a fresh machine holds: where each Windows keeps it, its version
// information as the version API reads it, its date, and the machines without one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/machine_setup.h"
#include "win32/paths.h"
#include "winver.h"

namespace {

class DriverFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("zx-driver-file-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void Init(const std::string& text) { zx::sim::InitMachine(root_, text, "t.ini"); }

  // What the programs show of a file: "a.b.c.d" of its fixed version, its copyright line and its
  // modification date ("%m-%d-%Y"); "-" for what the file does not have.
  struct Shown {
    std::string version = "-", copyright = "-", date = "-";
  };
  static Shown Show(const std::string& windows_path) {
    Shown out;
    const auto host = zx::paths::ToHost(windows_path);
    struct stat st {};
    if (host && ::stat(host->c_str(), &st) == 0) {
      char date[16];
      std::strftime(date, sizeof date, "%m-%d-%Y", std::localtime(&st.st_mtime));
      out.date = date;
    }
    const DWORD size = GetFileVersionInfoSizeA(windows_path.c_str(), nullptr);
    if (size == 0) return out;
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoA(windows_path.c_str(), 0, size, block.data())) return out;
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueA(block.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
      const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
      char text[32];
      std::snprintf(text, sizeof text, "%d.%d.%d.%d", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                    HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
      out.version = text;
    }
    if (VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\LegalCopyright", &value, &length))
      out.copyright = static_cast<const char*>(value);
    return out;
  }

  std::filesystem::path root_;
};

TEST_F(DriverFile, WhereEachWindowsKeepsItAndWhatItSays) {
  struct Case {
    const char* scenario;
    const char* path;  // where the programs look for it
    const char* version;
    const char* copyright;
    const char* date;
  } cases[] = {
      {"[machine]\nos = xp\n[adapter.card]\n", "C:\\WINDOWS\\system32\\drivers\\zx3100.sys", "2.1.0.3",
       "Copyright (C) Zenoba", "06-01-2005"},
      {"[machine]\nos = 2000\n[adapter.card]\ndriver_file_version = 1.0.12.1\n",
       "C:\\WINNT\\system32\\drivers\\zx3100.sys", "1.0.12.1", "Copyright (C) Zenoba", "06-01-2005"},
      {"[machine]\nos = 98se\n[adapter.card]\nmanufacturer = Acme\n", "C:\\WINDOWS\\SYSTEM\\zx31009x.sys", "2.1.0.3",
       "Copyright (C) Acme", "06-01-2005"},
      {"[machine]\nos = me\n[adapter.first]\ndriver_file_version = 3.0.0.1\n[adapter.second]\nmac = 00-1A-2B-3C-4D-60\n"
       "driver_file_version = 4.0.0.0\n",
       "C:\\WINDOWS\\SYSTEM\\zx31009x.sys", "3.0.0.1", "Copyright (C) Zenoba", "06-01-2005"},
      {"[machine]\nos = xp\ndriver_file = no_version\n[adapter.card]\n", "C:\\WINDOWS\\system32\\drivers\\zx3100.sys",
       "-", "-", "06-01-2005"},
      {"[machine]\nos = xp\ndriver_file = absent\n[adapter.card]\n", "C:\\WINDOWS\\system32\\drivers\\zx3100.sys", "-",
       "-", "-"},
      {"[machine]\nos = 98se\ndriver_file = absent\n[adapter.card]\n", "C:\\WINDOWS\\SYSTEM\\zx31009x.sys", "-", "-",
       "-"},
      {"[machine]\nos = xp\n", "C:\\WINDOWS\\system32\\drivers\\zx3100.sys", "-", "-", "-"},  // no adapter, no driver
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    Init(c.scenario);
    const Shown shown = Show(c.path);
    EXPECT_EQ(shown.version, c.version);
    EXPECT_EQ(shown.copyright, c.copyright);
    EXPECT_EQ(shown.date, c.date);
  }
}

}  // namespace
