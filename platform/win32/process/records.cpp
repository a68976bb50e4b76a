// Process handles: the records behind them, waiting, exit codes, opening and terminating processes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "process_internal.h"
#include "win32/machine.h"
#include "win32/system.h"

namespace fs = std::filesystem;

namespace zx::process::detail {
namespace {

struct Children {
  std::mutex lock;
  std::map<DWORD, std::shared_ptr<ProcessRecord>> records;
};

Children& TheChildren() {
  static Children* children = new Children;  // never destroyed: handles may be closed during exit
  return *children;
}

std::optional<DWORD> ReadTerminationCode(DWORD pid, unsigned long long start_time) {
  std::ifstream in(TerminationRecord(pid, start_time));
  unsigned long long code = 0;
  if (in >> code) return static_cast<DWORD>(code);
  return std::nullopt;
}

bool IsPseudoHandle(HANDLE handle) { return handle == GetCurrentProcess(); }

}  // namespace

fs::path TerminationRecord(DWORD pid, unsigned long long start_time) {
  return zx::machine::Root() / "process" / "terminated" / (std::to_string(pid) + "-" + std::to_string(start_time));
}

ProcessRecord::ProcessRecord(DWORD pid, unsigned long long start_time, bool child, bool self)
    : pid_(pid), start_time_(start_time), child_(child), self_(self) {}

std::optional<DWORD> ProcessRecord::ExitCode() {
  std::lock_guard<std::mutex> guard(lock_);
  return PollLocked();
}

DWORD ProcessRecord::CodeOfSignal(int signal) const {
  if (auto code = ReadTerminationCode(pid_, start_time_)) return *code;
  return 128u + static_cast<DWORD>(signal);
}

std::optional<DWORD> ProcessRecord::PollLocked() {
  if (exit_code_ || self_) return exit_code_;
  if (child_) {
    int status = 0;
    pid_t done;
    do {
      done = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0) return std::nullopt;
    if (done < 0) {
      exit_code_ = ReadTerminationCode(pid_, start_time_).value_or(0);  // reaped by someone else
    } else if (WIFEXITED(status)) {
      exit_code_ = static_cast<DWORD>(WEXITSTATUS(status));
    } else {
      exit_code_ = CodeOfSignal(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    return exit_code_;
  }
  // Not ours: it has ended when it is gone, a zombie, or its id now names a later process.
  auto stat = ReadStat(pid_);
  if (stat && stat->start_time == start_time_ && stat->state != 'Z' && stat->state != 'X') return std::nullopt;
  exit_code_ = ReadTerminationCode(pid_, start_time_).value_or(0);
  return exit_code_;
}

bool ProcessRecord::Terminate(DWORD code) {
  std::unique_lock<std::mutex> guard(lock_);
  if (PollLocked()) return false;
  std::error_code ec;
  fs::path record = TerminationRecord(pid_, start_time_);
  fs::create_directories(record.parent_path(), ec);
  {
    std::ofstream out(record, std::ios::trunc);
    out << code << "\n";
  }
  if (::kill(static_cast<pid_t>(pid_), SIGKILL) != 0 && errno != ESRCH) return false;
  if (child_) {
    int status = 0;
    while (::waitpid(static_cast<pid_t>(pid_), &status, 0) < 0 && errno == EINTR) {
    }
    exit_code_ = code;
    return true;
  }
  // Someone else's child: it has ended once it is a zombie or gone.
  guard.unlock();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!ExitCode() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

std::shared_ptr<ProcessRecord> SelfRecord() {
  static std::shared_ptr<ProcessRecord> self = [] {
    auto stat = ReadStat(static_cast<DWORD>(::getpid()));
    return std::make_shared<ProcessRecord>(static_cast<DWORD>(::getpid()), stat ? stat->start_time : 0, false, true);
  }();
  return self;
}

std::optional<Opened> LookupProcess(HANDLE handle) {
  if (IsPseudoHandle(handle)) return Opened{SelfRecord(), PROCESS_ALL_ACCESS};
  auto* object = zx::handles::LookupAs<ProcessHandle>(handle);
  if (!object || object->thread()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  return Opened{object->record(), object->access()};
}

void AddChild(const std::shared_ptr<ProcessRecord>& child) {
  Children& c = TheChildren();
  std::lock_guard<std::mutex> guard(c.lock);
  c.records[child->pid()] = child;
}

std::shared_ptr<ProcessRecord> FindChild(DWORD pid) {
  Children& c = TheChildren();
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.records.find(pid);
  return it == c.records.end() ? nullptr : it->second;
}

// A child nobody holds a handle to any more is forgotten once it has ended, so no zombie stays behind.
void ReapOrphans() {
  Children& c = TheChildren();
  std::lock_guard<std::mutex> guard(c.lock);
  for (auto it = c.records.begin(); it != c.records.end();) {
    if (it->second.use_count() == 1 && it->second->ExitCode())
      it = c.records.erase(it);
    else
      ++it;
  }
}

}  // namespace zx::process::detail

using namespace zx::process::detail;

DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  auto opened = LookupProcess(hProcess);
  if (!opened) return FALSE;
  if (!lpExitCode) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *lpExitCode = opened->record->ExitCode().value_or(STILL_ACTIVE);
  return TRUE;
}

HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId) {
  (void)bInheritHandle;
  ReapOrphans();
  std::shared_ptr<ProcessRecord> record;
  if (dwProcessId == GetCurrentProcessId()) {
    record = SelfRecord();
  } else if (zx::process::OnThisMachine(dwProcessId)) {
    // A child shares its record, so that whichever handle sees it end reaps it for all of them.
    record = FindChild(dwProcessId);
    if (!record || record->ExitCode()) {
      auto stat = ReadStat(dwProcessId);
      record = stat ? std::make_shared<ProcessRecord>(dwProcessId, stat->start_time, false) : nullptr;
    }
  }
  if (!record) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return zx::handles::Insert(std::make_unique<ProcessHandle>(record, dwDesiredAccess, false));
}

BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  auto opened = LookupProcess(hProcess);
  if (!opened) return FALSE;
  if (!(opened->access & PROCESS_TERMINATE)) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  const DWORD pid = opened->record->pid();
  auto exe = ReadExe(pid);
  zx::process::AppendMachineLog("process.log", "terminate pid=" + std::to_string(pid) + " image=" +
                                                   (exe ? exe->filename().string() : std::string("?")) +
                                                   " code=" + std::to_string(uExitCode));
  if (opened->record->self()) std::_Exit(static_cast<int>(uExitCode));
  if (!opened->record->Terminate(uExitCode)) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  return TRUE;
}
