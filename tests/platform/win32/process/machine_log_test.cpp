// The machine's logs stay within their bound however long a machine runs: a log past its limit moves
// to "<name>.1" and starts again, the newest lines kept, also with several processes writing at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "win32/machine.h"
#include "win32/process.h"

namespace {

namespace fs = std::filesystem;

class MachineLog : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("zx-log-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    zx::machine::UseRoot(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path root_;
};

// Lines of about 1 kB: 2000 of them are twice the limit.
std::string LineText(int writer, int i) {
  std::string text = "w";
  return text.append(std::to_string(writer)).append(" line ").append(std::to_string(i)).append(" ").append(1000, 'x');
}

TEST_F(MachineLog, TwoThousandWritesStayWithinTheBoundWithTheNewestLinesKept) {
  for (int i = 0; i < 2000; ++i) zx::process::AppendMachineLog("services.log", LineText(0, i));
  const fs::path log = root_ / "log" / "services.log", older = root_ / "log" / "services.log.1";
  EXPECT_LE(fs::file_size(log), zx::process::kLogLimit);
  EXPECT_LE(fs::file_size(older), zx::process::kLogLimit);
  EXPECT_FALSE(fs::exists(root_ / "log" / "services.log.2"));
  const std::string text = Read(log);
  EXPECT_NE(text.find("w0 line 1999 "), std::string::npos) << "the newest line is in the log";
  EXPECT_EQ(text.back(), '\n');
  // The two files hold the newest lines without a gap: the log starts where its older part ends.
  const std::string before = Read(older);
  size_t last_old = before.rfind("w0 line ");
  size_t first_new = text.find("w0 line ");
  ASSERT_NE(last_old, std::string::npos);
  ASSERT_NE(first_new, std::string::npos);
  EXPECT_EQ(std::stoi(text.substr(first_new + 8)), std::stoi(before.substr(last_old + 8)) + 1);
}

// Four writers of 400 lines of about 1 kB each: 1.6 MB, more than a log holds and less than the log and
// its older part hold together, so the log moves aside while they write and no line may go missing
// (whichever writer the scheduler lets run first).
TEST_F(MachineLog, WritersInSeveralProcessesLoseNoLineAndKeepTheBound) {
  constexpr int kWriters = 4, kLines = 400;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    if (pid == 0) {
      for (int i = 0; i < kLines; ++i) zx::process::AppendBoundedLog(root_ / "log" / "tools.log", LineText(w, i) + "\n");
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const fs::path log = root_ / "log" / "tools.log", older = root_ / "log" / "tools.log.1";
  ASSERT_TRUE(fs::exists(older)) << "the log never moved aside";
  EXPECT_LE(fs::file_size(log), zx::process::kLogLimit);
  EXPECT_LE(fs::file_size(older), zx::process::kLogLimit);
  // Every line whole, and every line of every writer there once.
  std::vector<std::vector<int>> seen(kWriters, std::vector<int>(kLines, 0));
  std::istringstream lines(Read(older) + Read(log));
  for (std::string line; std::getline(lines, line);) {
    ASSERT_EQ(line.rfind("w", 0), 0u) << line.substr(0, 40);
    ASSERT_EQ(line.size() - line.find(" x"), 1001u) << "a line cut or mixed with another: " << line.substr(0, 40);
    int writer = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "w%d line %d ", &writer, &i), 2) << line.substr(0, 40);
    ASSERT_TRUE(writer >= 0 && writer < kWriters && i >= 0 && i < kLines) << line.substr(0, 40);
    ++seen[writer][i];
  }
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kLines; ++i) EXPECT_EQ(seen[w][i], 1) << "writer " << w << " line " << i;
}

}  // namespace
