// Windows of another process: found by title, reached through its inbox, its tray icon readable.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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
    std::string exe = HelperPath().string();
    std::string title = "Configuration Utility - Zx3100";
    char* args[] = {exe.data(), title.data(), nullptr};
    ASSERT_EQ(posix_spawn(&child_, exe.c_str(), nullptr, nullptr, args, environ), 0);
    for (int i = 0; i < 1000 && !fs::exists(root_ / "helper.ready"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(root_ / "helper.ready"));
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

}  // namespace
