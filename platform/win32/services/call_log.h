// services.log as the service calls write it. Every call that changes something or fails is written at
// once. Status queries (opening the manager and the service, asking the status, closing the handles) are
// held until the program closes its last handle: a run of them that repeats the run this process wrote
// last, with nothing logged since, is dropped. A program that asks a service's status every two seconds
// thus writes it once, and again when the answer changes.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "win32/process.h"

namespace zx::services::detail {

class CallLog {
 public:
  static CallLog& Instance();

  // A query that succeeded.
  void Query(std::string line);
  // Any other call: written now, after the queries held before it.
  void Change(const std::string& line);
  // The process closed its last handle: the queries held are written, unless they repeat the last run.
  void HandlesClosed();

 private:
  void WriteHeld();
  void ForgetOtherMachine();

  std::mutex mutex_;
  std::string root_;
  std::vector<std::string> held_;
  bool run_changed_ = false;             // the run held more than queries: written whatever it repeats
  std::vector<std::string> last_run_;    // the last run of queries alone that was written, handles cut off
  zx::process::LogPosition after_last_run_;
};

}  // namespace zx::services::detail
