#include "call_log.h"

#include "win32/machine.h"

namespace zx::services::detail {
namespace {

constexpr const char* kLogName = "services.log";

// A line without the handle values, which differ from run to run.
std::string WithoutHandles(const std::string& line) {
  if (line.rfind("CloseServiceHandle", 0) == 0) return "CloseServiceHandle";
  if (line.rfind("Open", 0) == 0) {
    size_t ok = line.find("-> OK");
    if (ok != std::string::npos) return line.substr(0, ok + 5);
  }
  return line;
}

std::vector<std::string> WithoutHandles(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const std::string& line : lines) out.push_back(WithoutHandles(line));
  return out;
}

}  // namespace

CallLog& CallLog::Instance() {
  static CallLog* log = new CallLog;  // never destroyed: handles may be closed during exit
  return *log;
}

void CallLog::ForgetOtherMachine() {
  std::string root = zx::machine::Root().string();
  if (root == root_) return;
  root_ = root;
  held_.clear();
  last_run_.clear();
  run_changed_ = false;
}

void CallLog::Query(std::string line) {
  std::lock_guard<std::mutex> guard(mutex_);
  ForgetOtherMachine();
  held_.push_back(std::move(line));
}

void CallLog::Change(const std::string& line) {
  std::lock_guard<std::mutex> guard(mutex_);
  ForgetOtherMachine();
  held_.push_back(line);
  WriteHeld();
  run_changed_ = true;
  last_run_.clear();
}

void CallLog::HandlesClosed() {
  std::lock_guard<std::mutex> guard(mutex_);
  ForgetOtherMachine();
  const bool changed = run_changed_;
  run_changed_ = false;
  if (held_.empty()) return;
  std::vector<std::string> run = WithoutHandles(held_);
  const std::filesystem::path file = zx::machine::Root() / "log" / kLogName;
  if (!changed && run == last_run_ && zx::process::CurrentLogPosition(file) == after_last_run_) {
    held_.clear();
    return;
  }
  WriteHeld();
  if (changed) return;
  last_run_ = std::move(run);
  after_last_run_ = zx::process::CurrentLogPosition(file);
}

void CallLog::WriteHeld() {
  for (const std::string& line : held_) zx::process::AppendMachineLog(kLogName, line);
  held_.clear();
}

}  // namespace zx::services::detail
