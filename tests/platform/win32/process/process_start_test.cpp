// Starting programs: the command line a program receives, where it is found, waiting and exit codes.
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <sstream>

#include "process_fixture.h"
#include "win32/clock.h"
#include "win32/kernel.h"

namespace zx::testing {
namespace {

using StartTest = ProcessTest;

TEST(CommandLine, SplitsTheWindowsWay) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"\"ZeSwap.exe\" ON ZeConfig3100 ApConfig3100 Zenoba Zx3100",
       {"ZeSwap.exe", "ON", "ZeConfig3100", "ApConfig3100", "Zenoba", "Zx3100"}},
      {"netsh.exe interface ip set address \"Wireless Network Connection\" source=DHCP",
       {"netsh.exe", "interface", "ip", "set", "address", "Wireless Network Connection", "source=DHCP"}},
      {"devcon.exe restart \"@PCI\\VEN_1&DEV_2\\4&2C\" ", {"devcon.exe", "restart", "@PCI\\VEN_1&DEV_2\\4&2C"}},
      {"\"C:\\Program Files\\x.exe\" a\\\\\"b c\" d", {"C:\\Program Files\\x.exe", "a\\b c", "d"}},
      {"p a\\\\\\\"b \"\" c\\d", {"p", "a\\\"b", "", "c\\d"}},
      {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
      {"  \t", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(zx::process::SplitCommandLine(c.line), c.words) << c.line;
  EXPECT_EQ(zx::process::ProgramWord("\"ZeSwap.exe\" ON"), "ZeSwap.exe");
  EXPECT_EQ(zx::process::ProgramWord("  netsh.exe interface"), "netsh.exe");
  EXPECT_EQ(zx::process::ProgramWord("\"C:\\Program Files\\a b.exe\"x y"), "C:\\Program Files\\a b.exex");
}

TEST_F(StartTest, TheProgramGetsTheRawCommandLineAndShowState) {
  Install("ZeSwap.exe");
  struct Case {
    std::string line;
    bool winexec;
    DWORD flags, show;
  } cases[] = {
      {"\"ZeSwap.exe\" report ON ZeConfig3100 ApConfig3100 Zenoba Zx3100", true, STARTF_USESHOWWINDOW, SW_SHOWMINIMIZED},
      {"ZeSwap.exe report \"@PCI\\VEN_1&DEV_2\\4&2C\" ", false, STARTF_USESHOWWINDOW, SW_HIDE},
      {"zeswap report  \"two  blanks\"\t%41 ", false, STARTF_USESHOWWINDOW, SW_HIDE},
  };
  for (const Case& c : cases) {
    DWORD pid = 0;
    if (c.winexec) {
      EXPECT_EQ(WinExec(c.line.c_str(), SW_SHOWMINIMIZED), 33u);
      // WinExec gives no id: the process log names it.
      std::string log = ReadText(zx::machine::Root() / "log" / "process.log");
      size_t at = log.rfind("start pid=");
      ASSERT_NE(at, std::string::npos) << log;
      pid = static_cast<DWORD>(std::stoul(log.substr(at + 10)));
      started_.push_back(pid);
    } else {
      pid = Start(c.line).dwProcessId;
    }
    ASSERT_NE(pid, 0u);
    auto report = Report(pid);
    EXPECT_EQ(report["cmdline"], c.line);
    EXPECT_EQ(report["flags"], std::to_string(c.flags)) << c.line;
    EXPECT_EQ(report["show"], std::to_string(c.show)) << c.line;
    EXPECT_EQ(report["image"], "ZeSwap.exe");
    EXPECT_EQ(std::filesystem::path(report["machine"]), std::filesystem::absolute(zx::machine::Root()));
    auto words = zx::process::SplitCommandLine(c.line);
    ASSERT_EQ(report["words"], std::to_string(words.size())) << c.line;
    for (size_t i = 1; i < words.size(); ++i) EXPECT_EQ(report["word" + std::to_string(i)], words[i]);
  }
  // Every start is in the machine's process log with its command line.
  std::string log = ReadText(zx::machine::Root() / "log" / "process.log");
  EXPECT_NE(log.find("show=2 cmdline=\"ZeSwap.exe\" report ON ZeConfig3100"), std::string::npos) << log;
  EXPECT_NE(log.find("cmdline=zeswap report  \"two  blanks\"%09%2541 \n"), std::string::npos) << log;
}

TEST_F(StartTest, SearchOrderIsProgramFolderSystemFoldersWindowsFolderThenPath) {
  const std::string program = zx::paths::ProgramFolder();
  const std::string system = "C:\\WINDOWS\\system32";
  Set("path", "C:\\Tools; C:\\More Tools");
  struct Case {
    std::vector<std::string> folders;  // where tool.exe is installed
    std::string found;                 // the folder it is found in
  } cases[] = {
      {{program, system, "C:\\WINDOWS", "C:\\Tools"}, program},
      {{system, "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS", "C:\\Tools"}, system},
      {{"C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS", "C:\\Tools"}, "C:\\WINDOWS\\SYSTEM"},
      {{"C:\\WINDOWS", "C:\\Tools"}, "C:\\WINDOWS"},
      {{"C:\\More Tools", "C:\\Tools"}, "C:\\Tools"},
      {{"C:\\More Tools"}, "C:\\More Tools"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(first_ / "drive_c");
    for (const auto& folder : c.folders) Install("Tool.exe", folder);
    DWORD error = 0;
    // Case does not matter, and ".exe" is added to a name without an extension.
    EXPECT_EQ(zx::process::FindProgram("TOOL", &error), zx::paths::Join(c.found, "Tool.exe")) << c.folders[0];
  }
  // Found in the last place of all, it really starts there.
  PROCESS_INFORMATION pi = Start("tool.exe report");
  EXPECT_EQ(Report(pi.dwProcessId)["image"], "Tool.exe");
}

TEST_F(StartTest, ProgramsThatCannotStartFailWithTheirErrors) {
  Install("ZeSwap.exe");
  std::ofstream(*zx::paths::ToHost(zx::paths::Join(zx::paths::ProgramFolder(), "ApConfig3100.exe"))) << "not a program";
  struct Case {
    const char* line;
    DWORD error;    // CreateProcessA
    UINT winexec;   // WinExec
  } cases[] = {
      {"netsh.exe interface ip set dns \"x\" source=DHCP", ERROR_FILE_NOT_FOUND, 2},
      {"\"ZeSwap\".bak ON", ERROR_FILE_NOT_FOUND, 2},
      {"C:\\nowhere\\ZeSwap.exe ON", ERROR_PATH_NOT_FOUND, 3},
      {"ApConfig3100.exe", ERROR_BAD_EXE_FORMAT, ERROR_BAD_FORMAT},
      {"", ERROR_FILE_NOT_FOUND, 2},
  };
  for (const Case& c : cases) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string line = c.line;
    SetLastError(0);
    EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << c.line;
    EXPECT_EQ(GetLastError(), c.error) << c.line;
    EXPECT_EQ(WinExec(c.line, SW_SHOWMINIMIZED), c.winexec) << c.line;
  }
  // What the call does not do is refused, not ignored.
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string line = "ZeSwap.exe";
  EXPECT_FALSE(CreateProcessA("ZeSwap.exe", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0x10, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A path is taken as it is: from the program folder when relative, and without a search.
  DWORD error = 0;
  EXPECT_EQ(zx::process::FindProgram("ZeSwap.exe", &error), zx::paths::Join(zx::paths::ProgramFolder(), "ZeSwap.exe"));
  EXPECT_EQ(zx::process::FindProgram(".\\ZESWAP.EXE", &error), zx::paths::Join(zx::paths::ProgramFolder(), "ZeSwap.exe"));
  EXPECT_EQ(zx::process::FindProgram("C:\\Program Files\\ZeSwap.exe", &error), "");
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(StartTest, WaitingForAProcessAndItsExitCode) {
  Install("Probe.exe");
  size_t open_before = zx::handles::OpenCount();
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string line = "Probe.exe sleep 300 exit 3";
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(pi.dwThreadId, pi.dwProcessId);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);  // the thread ended with it
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0);  // and stays signalled
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 3u);
  EXPECT_FALSE(GetExitCodeProcess(pi.hThread, &code));  // a thread handle is not a process handle
  EXPECT_TRUE(CloseHandle(pi.hThread));
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  EXPECT_EQ(zx::handles::OpenCount(), open_before);

  // Probe.exe children of this process, ended but unreaped (zombies) or still running.
  auto probe_children = [](bool ended) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::string text = ReadText(entry.path() / "stat");
      size_t close = text.rfind(')');
      if (close != std::string::npos && close + 4 <= text.size() && text.find("(Probe.exe)") != std::string::npos &&
          (text[close + 2] == 'Z') == ended) {
        std::istringstream rest(text.substr(close + 4));
        DWORD ppid = 0;
        rest >> ppid;
        count += ppid == GetCurrentProcessId();
      }
    }
    return count;
  };
  auto wait_until_none_runs = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (probe_children(false) > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(probe_children(false), 0);
  };
  // A program started and let go (as WinExec does) is reaped, not left as a zombie for ever: once the
  // first has ended, the next start reaps it, leaving at most the second. (A program that ends before
  // its start has returned is reaped by the start itself.)
  ASSERT_EQ(WinExec("Probe.exe exit 0", SW_SHOWNORMAL), 33u);
  wait_until_none_runs();
  EXPECT_LE(probe_children(true), 1);
  EXPECT_EQ(WinExec("Probe.exe exit 0", SW_SHOWNORMAL), 33u);  // each start reaps the ended ones
  wait_until_none_runs();
  EXPECT_LE(probe_children(true), 1);
}

// On a virtual clock a timed wait for a process lasts until the process ends in its own time, or until
// others move the clock past the limit: the clock's jump alone does not end it.
TEST_F(StartTest, TimedWaitsForAProcessOnAVirtualClock) {
  Install("Probe.exe");
  zx::clock::UseVirtual(1000000);
  const auto start = [](std::string line) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    return pi.hProcess;
  };
  HANDLE quick = start("Probe.exe sleep 200 exit 3");
  EXPECT_EQ(WaitForSingleObject(quick, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(quick, &code));
  EXPECT_EQ(code, 3u);
  CloseHandle(quick);

  HANDLE hung = start("Probe.exe hang");
  std::atomic<DWORD> result{0};
  std::thread waiter([&] { result = WaitForSingleObject(hung, 60000); });
  const std::uint64_t began = zx::clock::Now();
  // Until the waiter gives up, the clock is moved past its limit (as often as it takes it to wait).
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (result == 0 && std::chrono::steady_clock::now() < give_up) {
    zx::clock::AdvanceTo(zx::clock::Now() + 60001);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  waiter.join();
  EXPECT_EQ(result, DWORD(WAIT_TIMEOUT));
  EXPECT_GE(zx::clock::Now() - began, 60000u);
  TerminateProcess(hung, 1);
  CloseHandle(hung);
  zx::clock::UseReal();
}

TEST_F(StartTest, CommandLineOfAProgramNotStartedByTheLayer) {
  std::string line = GetCommandLineA();
  const std::string program = zx::paths::ModulePath();
  EXPECT_EQ(line.rfind("\"" + program + "\"", 0), 0u) << line;
}

}  // namespace
}  // namespace zx::testing
