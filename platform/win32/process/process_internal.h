// What the process calls of this module share: the host's view of a process (/proc), the records behind
// process handles, and what the machine's Windows version offers.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "win32/process.h"

namespace zx::process::detail {

// ----- the host's view of a process -----

struct HostStat {
  DWORD parent_pid = 0;
  DWORD threads = 1;
  char state = '?';                   // R, S, D, Z (ended, not yet reaped), X...
  unsigned long long start_time = 0;  // clock ticks after boot: tells a process from a later one with its id
};
std::optional<HostStat> ReadStat(DWORD pid);
// The executable of a running process ("... (deleted)" removed), or nullopt.
std::optional<std::filesystem::path> ReadExe(DWORD pid);
// The Windows path of a host file: "X:\..." when it lies on one of the machine's drives, else the
// program folder with its name (a program run from outside the machine, such as a test).
std::string WindowsPathOf(const std::filesystem::path& host);

struct ModuleInfo {
  std::string name;          // file name
  std::string windows_path;  // as WindowsPathOf
  std::uintptr_t base = 0;   // the module handle
  DWORD size = 0;
};
// The executable first, then the shared objects with code mapped. Empty when the process is gone.
std::vector<ModuleInfo> ModulesOf(DWORD pid);
inline constexpr std::uintptr_t kImageBase = 0x00400000;

// ----- what the machine's Windows has -----

bool MachineHasToolHelp();
bool MachineHasPsapi();
bool NineXFamily();

// ----- process records -----

// One process this process knows, shared by every handle to it (and, for a child, kept until it is
// reaped even when no handle is left).
class ProcessRecord {
 public:
  ProcessRecord(DWORD pid, unsigned long long start_time, bool child, bool self = false);
  DWORD pid() const { return pid_; }
  bool self() const { return self_; }
  // nullopt while the process runs, then its exit code.
  std::optional<DWORD> ExitCode();
  // Kills the process with SIGKILL after recording `code` for whoever waits on it, and returns once it
  // has ended. False when it had ended already.
  bool Terminate(DWORD code);

 private:
  std::optional<DWORD> PollLocked();
  DWORD CodeOfSignal(int signal) const;

  const DWORD pid_;
  const unsigned long long start_time_;
  const bool child_;
  const bool self_;
  std::mutex lock_;
  std::optional<DWORD> exit_code_;
};

// A process or thread handle: signalled when the process has ended.
class ProcessHandle final : public zx::sync::Waitable {
 public:
  ProcessHandle(std::shared_ptr<ProcessRecord> record, DWORD access, bool thread)
      : record_(std::move(record)), access_(access), thread_(thread) {}
  bool TryWait() override { return record_->ExitCode().has_value(); }
  bool SignalledElsewhere() const override { return true; }
  const std::shared_ptr<ProcessRecord>& record() const { return record_; }
  DWORD access() const { return access_; }
  bool thread() const { return thread_; }

 private:
  std::shared_ptr<ProcessRecord> record_;
  DWORD access_;
  bool thread_;
};

// The record of a process handle (GetCurrentProcess() included) with the access it grants; nullptr
// with ERROR_INVALID_HANDLE for anything else, thread handles included.
struct Opened {
  std::shared_ptr<ProcessRecord> record;
  DWORD access = 0;
};
std::optional<Opened> LookupProcess(HANDLE handle);
std::shared_ptr<ProcessRecord> SelfRecord();

// Children: registered when started, found again by OpenProcess, reaped once no handle is left.
void AddChild(const std::shared_ptr<ProcessRecord>& child);
std::shared_ptr<ProcessRecord> FindChild(DWORD pid);
void ReapOrphans();

// Where a terminated process's exit code is kept for its waiters: <root>/process/terminated/<pid>-<start>.
std::filesystem::path TerminationRecord(DWORD pid, unsigned long long start_time);

}  // namespace zx::process::detail
