// The stand-ins ZeSwap.exe and ApConfig3100.exe run as real processes on a test machine.
#include "process_fixture.h"
#include "sim/programs.h"
#include "win32/files.h"
#include "win32/kernel.h"

namespace zx::testing {
namespace {

using zx::sim::programs::ReadAccessPointMode;
using zx::sim::programs::ReadToolLog;

class ProgramsTest : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    Install("ZeSwap.exe", "", "ZeSwap.exe");
    Install("ApConfig3100.exe", "", "ApConfig3100.exe");
  }
  // Runs a command line to its end; its exit code.
  DWORD Run(const std::string& line) {
    PROCESS_INFORMATION pi = Start(line);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return code;
  }
};

TEST_F(ProgramsTest, TheSwapToolRecordsItsCommandLineAndTheAccessPointMode) {
  // As the hand-over starts it: the image name in quotes, shown minimised, the result not looked at.
  const std::string line = "\"ZeSwap.exe\" ON ZeConfig3100 ApConfig3100 Zenoba Zx3100";
  ASSERT_EQ(WinExec(line.c_str(), SW_SHOWMINIMIZED), 33u);
  std::vector<zx::sim::programs::ToolRun> runs;
  for (int i = 0; i < 5000 && (runs.empty() || !runs[0].exit_code); ++i) {
    runs = ReadToolLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].image, "ZeSwap.exe");
  EXPECT_EQ(runs[0].command_line, line);
  EXPECT_EQ(runs[0].flags, STARTF_USESHOWWINDOW);
  EXPECT_EQ(runs[0].show, static_cast<DWORD>(SW_SHOWMINIMIZED));
  EXPECT_EQ(runs[0].exit_code, 0);
  auto mode = ReadAccessPointMode();
  ASSERT_TRUE(mode);
  EXPECT_TRUE(mode->on);
  EXPECT_EQ(mode->station_utility, "ZeConfig3100");
  EXPECT_EQ(mode->ap_utility, "ApConfig3100");
  EXPECT_EQ(mode->vendor, "Zenoba");
  EXPECT_EQ(mode->family, "Zx3100");
  EXPECT_EQ(mode->by_pid, runs[0].pid);

  // And back to station mode; a trailing blank reaches the tool as it was written.
  EXPECT_EQ(Run("ZeSwap.exe off ZeConfig3100 ApConfig3100 Zenoba Zx3100 "), 0u);
  runs = ReadToolLog();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].command_line, "ZeSwap.exe off ZeConfig3100 ApConfig3100 Zenoba Zx3100 ");
  EXPECT_EQ(runs[1].show, static_cast<DWORD>(SW_HIDE));
  EXPECT_FALSE(ReadAccessPointMode()->on);
}

TEST_F(ProgramsTest, TheSwapToolRefusesOtherCommandLines) {
  ASSERT_EQ(Run("ZeSwap.exe ON ZeConfig3100 ApConfig3100 Zenoba Zx3100"), 0u);
  const std::string before = ReadText(zx::machine::Root() / "programs" / "access_point_mode");
  for (const char* line : {"ZeSwap.exe", "ZeSwap.exe MAYBE ZeConfig3100 ApConfig3100 Zenoba Zx3100",
                           "ZeSwap.exe OFF ZeConfig3100 ApConfig3100 Zenoba",
                           "ZeSwap.exe OFF ZeConfig3100 ApConfig3100 Zenoba Zx3100 extra",
                           "ZeSwap.exe OFF ZeConfig3100 ApConfig3100 Zenoba \"Zx3100\nmode = on\"",
                           "ZeSwap.exe OFF ZeConfig3100 ApConfig3100 \"\" Zx3100"}) {
    EXPECT_EQ(Run(line), 1u) << line;
    EXPECT_EQ(ReadToolLog().back().command_line, line);
  }
  EXPECT_EQ(ReadText(zx::machine::Root() / "programs" / "access_point_mode"), before);
}

TEST_F(ProgramsTest, TheAccessPointUtilityIsThereAndOnlyRecordsItsRun) {
  std::string path = zx::paths::Join(zx::paths::ProgramFolder(), "ApConfig3100.exe");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_EQ(Run("ApConfig3100.exe"), 0u);
  auto runs = ReadToolLog();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].image, "ApConfig3100.exe");
  EXPECT_EQ(runs[0].result, "started");
  EXPECT_FALSE(ReadAccessPointMode());
}

}  // namespace
}  // namespace zx::testing
