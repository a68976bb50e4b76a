// The library's state in one process: the contexts it has handed out, the configuration of each
// adapter, the authentication sessions, the adapter watch of the global contexts, and the log.
//
// Every Ac function takes the library's lock for its whole run. Contexts are numbers in a table, never
// pointers the library follows, so a stale or forged context is recognised and refused.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "network.h"
#include "sim/adapter/store.h"
#include "win32/aegis.h"

namespace zx::supplicant {

enum Kind : int { kNoKind = 0, kAdapter = 1, kIterator = 2, kQuery = 3, kGlobal = 4, kStatus = 5 };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  const Kind kind;
};

struct GlobalObject : Object {
  GlobalObject() : Object(kGlobal) {}
  std::string family;
  std::vector<AdapterInfo> known;                    // the adapters as last seen
  std::deque<std::pair<int, AdapterInfo>> changes;   // 1 new / 2 removed, not yet queried
  HANDLE event = nullptr;
};

struct AdapterObject : Object {
  explicit AdapterObject(AdapterInfo a) : Object(kAdapter), info(std::move(a)) {}
  AdapterInfo info;
};

struct IteratorObject : Object {
  IteratorObject() : Object(kIterator) {}
  std::vector<AdapterInfo> list;
  size_t next = 0;
};

struct StatusObject : Object {
  explicit StatusObject(int n) : Object(kStatus), number(n) {}
  int number;
  std::optional<AdapterInfo> adapter;
};

struct QueryObject : Object {
  explicit QueryObject(int t) : Object(kQuery), type(t) {}
  int type;
};

// What the library keeps about one adapter, whichever of its contexts a caller uses.
struct AdapterConfig {
  bool wpa = false;
  Credentials credentials;
  HANDLE event = nullptr;
  int held_period = 60, auth_period = 30, start_period = 30, max_start = 3;
  size_t psk_length = 0;  // the pass phrase itself is not kept: the driver holds the network's key
  std::uint32_t started = 0, stopped = 0, succeeded = 0, failed = 0;
  int last_status = 0;
  std::optional<int> pending_query;  // a credentials query after a refused identity or password
};

struct Session {
  AdapterInfo adapter;
  std::uint32_t started_ms = 0;
  std::optional<std::pair<std::uint32_t, Mac>> handled;       // the association already decided
  std::optional<std::pair<std::uint32_t, Mac>> no_aaa_noted;  // a network without 802.1X, reported
  bool not_associated_noted = false;
};

class Library {
 public:
  static Library& Get();

  std::unique_lock<std::mutex> Lock();
  // Follows the process's machine: a new machine root drops what belonged to the previous one.
  void FollowMachine();
  const scenario::Scenario& Scenario();

  AcContext Insert(std::shared_ptr<Object> object);
  AcContext NewStatus(int number, std::optional<AdapterInfo> adapter = std::nullopt);
  std::shared_ptr<Object> Find(AcContext context) const;
  bool Release(AcContext context);
  size_t Live(int kind) const;
  // "#12" for a context, "NULL", with its kind and status after "->" in the log.
  std::string Describe(AcContext context) const;

  AdapterConfig& Config(const std::string& key) { return configs_[key]; }
  std::map<std::string, Session>& Sessions() { return sessions_; }

  // Keeps the timer running while sessions or watched global contexts need it.
  void UpdateTimer();
  void PumpLocked();
  // Compares the adapters now with what a global context saw last, queues the changes.
  bool RefreshAdapters(GlobalObject& global);

  void Log(const std::string& text) const;
  std::filesystem::path LogFile() const;

 private:
  Library() = default;
  void PumpSession(Session& session, sim::adapter::Store& store, const sim::adapter::RadioEnvironment& radio);
  void NoteStatus(const Session& session, const Mac& bss, int status);

  mutable std::mutex mutex_;
  std::map<std::uintptr_t, std::shared_ptr<Object>> contexts_;
  std::uintptr_t next_id_ = 1;
  std::map<std::string, AdapterConfig> configs_;
  std::map<std::string, Session> sessions_;
  std::filesystem::path root_;
  std::optional<scenario::Scenario> scenario_;
  std::filesystem::file_time_type scenario_time_{};
  UINT_PTR timer_ = 0;
  DWORD timer_thread_ = 0;
};

std::string MacText(const Mac& mac);

}  // namespace zx::supplicant
