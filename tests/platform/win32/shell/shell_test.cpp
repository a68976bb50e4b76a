// ShellExecuteA: each call is one line of the machine's shell log, and nothing is started.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "shellapi.h"
#include "win32/clock.h"
#include "win32/paths.h"
#include "win32/process.h"

namespace {

class Shell : public zx::testing::MachineTest {
 protected:
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::ifstream in(root_ / "log" / "shell.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(Shell, EachCallIsOneLogLineAndStartsNothing) {
  MakeFile("drive_c/Program Files/Marvono/TAVELIX/readme.txt", "x");
  zx::clock::UseVirtual(5000);
  const auto processes = zx::process::MachineProcesses();
  const auto window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10024));
  struct Case {
    LPCSTR verb, file, params, dir;
    INT_PTR result;
    std::string logged;
  } cases[] = {
      {"open", "http://www.marvono.example/", nullptr, nullptr, 42,
       "hwnd=0x10024 verb=\"open\" file=\"http://www.marvono.example/\" params=(null) dir=(null) show=1 -> 42"},
      {"open", "readme.txt", "", "C:\\Program Files\\Marvono\\TAVELIX", 42,
       "hwnd=0x10024 verb=\"open\" file=\"readme.txt\" params=\"\" dir=\"C:\\Program Files\\Marvono\\TAVELIX\" show=1 "
       "-> 42"},
      {nullptr, "C:\\missing.txt", "a \"b\"\n", nullptr, 2,
       "hwnd=0x10024 verb=(null) file=\"C:\\missing.txt\" params=\"a %22b%22%0A\" dir=(null) show=1 -> 2"},
      {"open", "C:x.txt", nullptr, nullptr, 2,
       "hwnd=0x10024 verb=\"open\" file=\"C:x.txt\" params=(null) dir=(null) show=1 -> 2"},
  };
  for (const Case& c : cases) {
    HINSTANCE result = ShellExecuteA(window, c.verb, c.file, c.params, c.dir, SW_SHOWNORMAL);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(result), c.result) << c.file;
  }
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), std::size(cases));
  const std::string prefix = "t=5000 pid=" + std::to_string(::getpid()) + " " + zx::paths::ImageName() + ": ShellExecuteA ";
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], prefix + cases[i].logged);
  EXPECT_EQ(zx::process::MachineProcesses().size(), processes.size());
  EXPECT_FALSE(std::filesystem::exists(root_ / "log" / "process.log"));
  zx::clock::UseReal();
}

}  // namespace
