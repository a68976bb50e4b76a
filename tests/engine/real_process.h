// Programs of a simulated machine run as real processes, for the tests that work them as a user does:
// a command's output, zxsim's answers, waiting on a state (never a fixed time), and a program started
// with or without a screen and ended (and reaped) when the test is done with it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace process_testing {

// A command's output, both streams.
inline std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

inline std::string Zxsim(const std::string& args) { return Output(std::string(ZXSIM_EXE) + " " + args); }

// Polls `done` every 50 ms for up to `seconds`.
inline bool Within(double seconds, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A program of the machine, ended (and reaped) when the test is done with it.
struct Program {
  // `error_file`: where its stderr goes (else the test's own); `arguments` follow the program's name.
  Program(const std::string& exe, bool headless, const std::string& error_file = "",
          std::vector<std::string> arguments = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "ZX_HEADLESS=", 12) != 0) env.push_back(*e);
    if (headless) env.push_back("ZX_HEADLESS=1");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = exe;
    std::vector<char*> args{path.data()};
    for (std::string& a : arguments) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!error_file.empty())
      posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, args.data(), envp.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid > 0 && !ended) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // TRUE once the program has ended within the time; its exit status is then in `status`.
  bool Ends(double seconds) {
    ended = Within(seconds, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    return ended;
  }
  pid_t pid = 0;
  bool ended = false;
  int status = -1;
};

}  // namespace process_testing
