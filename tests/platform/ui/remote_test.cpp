// Windows of another process: found by title, reached through its inbox, its tray icon readable.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "win32/kernel.h"
#include "win32/machine.h"
#include "win32/user.h"
#include "zx/ui/machine_windows.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path HelperPath() { return fs::read_symlink("/proc/self/exe").parent_path() / "ui_remote_window_helper"; }

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RemoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zx-remote-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    zx::machine::UseRoot(root_);
    ::setenv(zx::machine::kRootVariable, root_.c_str(), 1);
    child_ = StartHelper();
    ASSERT_GT(child_, 0);
  }
  // The helper with its window and icon, once it is ready (0 when it did not start).
  pid_t StartHelper() {
    fs::remove(root_ / "helper.ready");
    std::string exe = HelperPath().string();
    std::string title = "Configuration Utility - Zx3100";
    char* args[] = {exe.data(), title.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, args, environ) != 0) return 0;
    for (int i = 0; i < 1000 && !fs::exists(root_ / "helper.ready"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(root_ / "helper.ready") ? pid : 0;
  }
  // The record files and inbox of a process.
  std::vector<fs::path> RecordsOf(pid_t pid) const {
    const std::string p = std::to_string(pid);
    return {root_ / "windows" / (p + ".windows"), root_ / "windows" / (p + ".tray"), root_ / "inbox" / (p + ".sock")};
  }
  void TearDown() override {
    if (child_ > 0 && ::waitpid(child_, nullptr, WNOHANG) == 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    fs::remove_all(root_);
  }
  int WaitChild() {
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
      if (::waitpid(child_, &status, WNOHANG) == child_) {
        child_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -2;  // still running: TearDown ends it
  }
  fs::path root_;
  pid_t child_ = 0;
};

TEST_F(RemoteTest, SendMessageClosesAWindowOfAnotherProcessFoundByTitle) {
  HWND other = FindWindowA(nullptr, "Configuration Utility - Zx3100");
  ASSERT_NE(other, nullptr);
  DWORD pid = 0;
  GetWindowThreadProcessId(other, &pid);
  EXPECT_EQ(pid, static_cast<DWORD>(child_));
  EXPECT_EQ(FindWindowA("zxremotehelper", nullptr), other);
  EXPECT_EQ(FindWindowA(nullptr, "Configuration Utility"), nullptr);

  EXPECT_EQ(SendMessageA(other, WM_USER + 9, 5, 6), 99);  // synchronous: the reply comes back
  EXPECT_EQ(Read(root_ / "helper.log"), "user 5 6\n");
  SendMessageA(other, WM_CLOSE, 0, 0);  // returns once the other side has handled it
  EXPECT_EQ(Read(root_ / "helper.log"), "user 5 6\nclose\n");
  EXPECT_EQ(WaitChild(), 7);
  EXPECT_EQ(FindWindowA(nullptr, "Configuration Utility - Zx3100"), nullptr);  // its records went with it
}

TEST_F(RemoteTest, PostsAndThePowerBroadcastArriveButPointersDoNot) {
  HWND other = FindWindowA(nullptr, "Configuration Utility - Zx3100");
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(PostMessageA(other, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("text")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(zx::ui::machine::BroadcastPower(PBT_APMRESUMEAUTOMATIC), 1);
  auto tray = zx::ui::machine::TrayIcons();
  ASSERT_EQ(tray.size(), 1u);
  EXPECT_EQ(tray[0].id, 268u);
  EXPECT_EQ(tray[0].tip, "Helper\ttip");
  EXPECT_TRUE(PostMessageA(other, WM_CLOSE, 0, 0));
  EXPECT_EQ(WaitChild(), 7);
  EXPECT_EQ(Read(root_ / "helper.log"), "power 18\nclose\n");
}

// A process ended by a signal takes its records with it; what a process killed outright left is swept
// by the next program's start and by a reader's sweep (zxsim show).
TEST_F(RemoteTest, RecordsGoWithTheirProcess) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    const pid_t pid = child_ > 0 ? child_ : StartHelper();
    ASSERT_GT(pid, 0);
    for (const fs::path& file : RecordsOf(pid)) EXPECT_TRUE(fs::exists(file)) << file;
    ::kill(pid, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    child_ = 0;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "ended by the signal, as before";
    for (const fs::path& file : RecordsOf(pid)) EXPECT_FALSE(fs::exists(file)) << file;
  }
  // Records of a process that is gone (a reaped child's pid), beside a file of another name.
  pid_t gone = 0;
  char* no_args[] = {const_cast<char*>("/bin/true"), nullptr};
  ASSERT_EQ(posix_spawn(&gone, "/bin/true", nullptr, nullptr, no_args, environ), 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  auto plant = [&] {
    for (const fs::path& file : RecordsOf(gone)) std::ofstream(file) << "0001\t1\tStale\tStale\n";
    std::ofstream(root_ / "windows" / "notes.windows") << "kept\n";
  };
  plant();
  child_ = StartHelper();
  ASSERT_GT(child_, 0);
  for (const fs::path& file : RecordsOf(gone)) EXPECT_FALSE(fs::exists(file)) << "swept at a start: " << file;
  for (const fs::path& file : RecordsOf(child_)) EXPECT_TRUE(fs::exists(file)) << file;
  plant();
  zx::ui::machine::SweepDeadRecords();
  for (const fs::path& file : RecordsOf(gone)) EXPECT_FALSE(fs::exists(file)) << "swept by a reader: " << file;
  for (const fs::path& file : RecordsOf(child_)) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::exists(root_ / "windows" / "notes.windows"));
}

}  // namespace
