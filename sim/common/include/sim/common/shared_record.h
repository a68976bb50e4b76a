// A record shared by the processes of one machine through a memory-mapped file, read without a lock and
// replaced whole by a writer that holds the record's lock.
//
// The file holds a header and two slots. A writer fills the slot that is not current and then makes it
// current with one aligned store, so a reader - or a process that looks after a writer was killed at any
// moment - sees the old bytes or the new ones, never a mixture. Every write gets a new generation number,
// so a process that keeps what it decoded re-reads only after a change (of any process). Nothing is
// written to the disk on the request path: the page cache holds the bytes for every process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace sim::files {

// True, and `last_ns` moved to now, when at least `period_ms` have passed since `last_ns` (a coarse
// monotonic clock that costs no system call): for checks that may lag a little behind other processes.
bool Due(std::int64_t& last_ns, int period_ms);
// Told by this process when it has made a machine root again: every check Due paces is then due at
// once, so no file of the old root is kept for even a moment.
void MachineRemade();
// When this process last told so (0: never).
std::int64_t MachineRemadeAt();
// This process's id, without a system call (kept up to date across fork).
int CurrentPid();

class SharedRecord {
 public:
  // The mapping of `file` in this process (made, and the file created, on first use; made again when
  // the file was removed or replaced since: looked at with `recheck`, else at most every 50 ms, as a
  // machine root is made again only by `zxsim init`, whose own process rechecks). The reference stays
  // valid until the process ends.
  static SharedRecord& At(const std::string& file, bool recheck = false);

  // The current generation (0: never written).
  std::uint64_t Generation() const;
  // Copies the current bytes into *out unless their generation is `known`; returns their generation.
  std::uint64_t Read(std::string* out, std::uint64_t known) const;
  // Replaces the bytes; the caller holds the record's writers' lock. Returns the new generation.
  // Throws FileError when the bytes do not fit the slot or the disk has no room for them.
  std::uint64_t Write(const std::string& bytes);

  static constexpr std::uint64_t kSlotBytes = std::uint64_t{4} << 20;  // sparse: only used pages count
  // Room each slot has on disk from the start; a larger record reserves its own before it is written.
  static constexpr std::uint64_t kReservedSlotBytes = std::uint64_t{64} << 10;

  ~SharedRecord();
  SharedRecord(const SharedRecord&) = delete;
  SharedRecord& operator=(const SharedRecord&) = delete;

 private:
  struct Header;
  explicit SharedRecord(const std::string& file);
  bool Stale() const;  // the file was removed or replaced since it was mapped
  Header* header() const;

  int fd_ = -1;
  std::string file_;
  void* map_ = nullptr;
  std::uint64_t ino_ = 0;
  std::int64_t checked_ns_ = 0;
  friend struct SharedRecordTable;
};

}  // namespace sim::files
