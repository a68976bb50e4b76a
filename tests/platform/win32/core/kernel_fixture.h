// What the kernel tests share: a temporary machine per test, and second processes on that machine.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "win32/kernel.h"
#include "win32/machine.h"

namespace zx::test {

// Every test runs on a machine of its own; whatever a test installs (clock mode, hooks, the window
// manager) is undone afterwards.
class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() /
            ("zx-kernel-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::ofstream(root_ / zx::machine::kSettingsFile).flush();
    zx::machine::UseRoot(root_);
  }
  void TearDown() override {
    zx::clock::SetWaitHook(nullptr);
    zx::message::SetWindowManager(nullptr);
    DrainQueue();
    std::filesystem::remove_all(root_);
  }
  // Leaves this thread's queue empty for the next test (a test may stop with messages or timers left).
  static void DrainQueue() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  std::filesystem::path root_;
};

// A helper process (core_helper, beside the test executable) with its stdin and stdout on pipes.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    // Everything the child needs is prepared before fork: only exec-safe calls after it.
    std::string exe = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "core_helper").string();
    std::vector<std::string> copy = args;
    std::vector<char*> argv{exe.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_child_ = in[1];
    from_child_ = out[0];
  }
  ~Child() {
    CloseInput();
    if (from_child_ >= 0) ::close(from_child_);
    Wait();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  std::string ReadLine() {
    std::string line;
    char c;
    while (::read(from_child_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  void CloseInput() {
    if (to_child_ >= 0) ::close(to_child_);
    to_child_ = -1;
  }
  void Kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    Wait();
  }
  int Wait() {
    if (pid_ <= 0) return status_;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = status;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  int status_ = -1;
};

// Runs a helper to its end and returns the first line it printed.
inline std::string RunHelper(const std::vector<std::string>& args) {
  Child child(args);
  return child.ReadLine();
}

}  // namespace zx::test
