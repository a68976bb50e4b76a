// TAVELIX as a real process on a prepared headless machine. From `zxsim run TAVELIX` to the notification
// icon's record: the wall time, and the CPU time the program used (child_cpu_ms: until it was ended right
// after the icon). Idle, as the start leaves it (the monitor window open on the site survey): the CPU
// time of one poll tick (cpu_ms_per_tick, over five ticks of two seconds) and of a minute.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/machine_setup.h"
#include "win32/machine.h"

extern char** environ;

namespace zx::sim {
extern const char* const kDefaultScenarioText;  // sim/scenarios/default.ini, built into the machine library
}

namespace {

namespace fs = std::filesystem;

class Machine {
 public:
  Machine() : root_(fs::temp_directory_path() / ("zx-start-bench-" + std::to_string(::getpid()))) {
    zx::sim::InitMachine(root_, zx::sim::kDefaultScenarioText, "default.ini");
    zx::sim::InstallPrograms(fs::path(TAVELIX_EXE).parent_path());
  }
  ~Machine() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

pid_t StartHeadless(const Machine& machine) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ZX_HEADLESS=", 12) != 0 && std::strncmp(*e, "ZX_MACHINE=", 11) != 0) env.push_back(*e);
  env.push_back("ZX_HEADLESS=1");
  env.push_back(std::string("ZX_MACHINE=") + machine.root().string());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string zxsim = ZXSIM_EXE, run = "run", program = "TAVELIX";
  char* args[] = {zxsim.data(), run.data(), program.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, zxsim.c_str(), nullptr, nullptr, args, envp.data()) != 0) return 0;
  return pid;  // zxsim becomes the program (exec): the same process
}

bool IconRecorded(const Machine& machine, pid_t pid) {
  struct stat st {};
  const fs::path record = machine.root() / "windows" / (std::to_string(pid) + ".tray");
  return ::stat(record.c_str(), &st) == 0 && st.st_size > 0;
}

void BM_StartToIcon(benchmark::State& state) {
  static Machine machine;
  double cpu_ms = 0;
  for (auto _ : state) {
    pid_t pid = StartHeadless(machine);
    if (pid <= 0) {
      state.SkipWithError("cannot start zxsim");
      break;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!IconRecorded(machine, pid) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.PauseTiming();
    const bool shown = IconRecorded(machine, pid);
    ::kill(pid, SIGKILL);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    cpu_ms += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    zx::machine::UseRoot(machine.root());
    state.ResumeTiming();
    if (!shown) {
      state.SkipWithError("no icon within 20 s");
      break;
    }
  }
  state.counters["child_cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartToIcon)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The CPU time of every thread of the process, to the nanosecond (/proc/PID/task/TID/schedstat).
double CpuMsOf(pid_t pid) {
  double ns = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long on_cpu = 0;
    if (in >> on_cpu) ns += static_cast<double>(on_cpu);
  }
  return ns / 1e6;
}

void BM_IdlePollTick(benchmark::State& state) {
  static Machine machine;
  constexpr int kTicks = 5, kTickMs = 2000;
  for (auto _ : state) {
    pid_t pid = StartHeadless(machine);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid > 0 && !IconRecorded(machine, pid) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (pid <= 0 || !IconRecorded(machine, pid)) {
      state.SkipWithError("no icon within 20 s");
      break;
    }
    std::this_thread::sleep_for(std::chrono::seconds(6));  // the first scans done, the survey filled
    const double before = CpuMsOf(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(kTicks * kTickMs));
    const double used = CpuMsOf(pid) - before;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    zx::machine::UseRoot(machine.root());
    state.counters["cpu_ms_per_tick"] = used / kTicks;
    state.counters["cpu_s_per_minute"] = used / 1000.0 * 60000.0 / (kTicks * kTickMs);
  }
}
BENCHMARK(BM_IdlePollTick)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
