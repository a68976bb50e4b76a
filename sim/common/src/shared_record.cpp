#include "sim/common/shared_record.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/common/files.h"

namespace sim::files {
namespace fs = std::filesystem;

struct SharedRecord::Header {
  std::atomic<std::uint32_t> magic;
  std::atomic<std::uint32_t> current;  // slot 0 or 1
  std::atomic<std::uint64_t> last_generation;
  struct Slot {
    std::atomic<std::uint64_t> generation;  // 0 while being written
    std::atomic<std::uint64_t> size;
  } slots[2];
};

namespace {

constexpr std::uint32_t kMagic = 0x52535A58;  // "XZSR"
constexpr std::uint64_t kHeaderBytes = 4096;
constexpr std::uint64_t kFileBytes = kHeaderBytes + 2 * SharedRecord::kSlotBytes;

std::uint64_t SlotOffset(std::uint32_t slot) { return kHeaderBytes + slot * SharedRecord::kSlotBytes; }

// Gives the file's range blocks of its own: a store to a mapped page the disk has no room for would end
// the process with SIGBUS, where this fails with the reason. Blocks already there cost nothing.
int Reserve(int fd, std::uint64_t offset, std::uint64_t bytes) {
  return ::posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(bytes));
}
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

}  // namespace

struct SharedRecordTable {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<SharedRecord>> records;
  // Mappings of files removed or replaced since: kept mapped (another thread may still read one), their
  // descriptors closed.
  std::vector<std::unique_ptr<SharedRecord>> retired;
};

namespace {
std::int64_t CoarseNowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}
// Checks made before this moment are out of date whatever their period.
std::atomic<std::int64_t> g_remade_ns{0};
}  // namespace

bool Due(std::int64_t& last_ns, int period_ms) {
  const std::int64_t ns = CoarseNowNs();
  if (last_ns != 0 && last_ns >= g_remade_ns.load(std::memory_order_relaxed) &&
      ns - last_ns < std::int64_t{period_ms} * 1000000)
    return false;
  last_ns = ns;
  return true;
}

void MachineRemade() { g_remade_ns.store(CoarseNowNs() + 1, std::memory_order_relaxed); }

std::int64_t MachineRemadeAt() { return g_remade_ns.load(std::memory_order_relaxed); }

namespace {
std::atomic<int> g_pid{0};
void ForgetPid() { g_pid.store(0); }
}  // namespace

int CurrentPid() {
  int pid = g_pid.load(std::memory_order_relaxed);
  if (pid == 0) {
    static const bool registered = (::pthread_atfork(nullptr, nullptr, ForgetPid), true);
    (void)registered;
    pid = static_cast<int>(::getpid());
    g_pid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

SharedRecord& SharedRecord::At(const std::string& file, bool recheck) {
  static SharedRecordTable* table = new SharedRecordTable;  // lives until the process ends
  std::lock_guard<std::mutex> guard(table->lock);
  std::unique_ptr<SharedRecord>& slot = table->records[file];
  if (slot && (recheck || Due(slot->checked_ns_, 50)) && slot->Stale()) {
    ::close(slot->fd_);
    slot->fd_ = -1;
    table->retired.push_back(std::move(slot));
  }
  if (!slot) slot.reset(new SharedRecord(file));
  return *slot;
}

SharedRecord::SharedRecord(const std::string& file) {
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw FileError("cannot open " + file + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || (static_cast<std::uint64_t>(st.st_size) < kFileBytes &&
                                 ::ftruncate(fd_, static_cast<off_t>(kFileBytes)) != 0)) {
    int saved = errno;
    ::close(fd_);
    throw FileError("cannot size " + file + ": " + std::strerror(saved));
  }
  int reserved = Reserve(fd_, 0, kHeaderBytes);
  for (std::uint32_t slot = 0; slot < 2 && reserved == 0; ++slot)
    reserved = Reserve(fd_, SlotOffset(slot), kReservedSlotBytes);
  if (reserved != 0) {
    ::close(fd_);
    throw FileError("cannot reserve room for " + file + ": " + std::strerror(reserved));
  }
  file_ = file;
  ino_ = st.st_ino;
  map_ = ::mmap(nullptr, kFileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (map_ == MAP_FAILED) {
    int saved = errno;
    ::close(fd_);
    throw FileError("cannot map " + file + ": " + std::strerror(saved));
  }
}

SharedRecord::~SharedRecord() {
  if (map_ && map_ != MAP_FAILED) ::munmap(map_, kFileBytes);
  if (fd_ >= 0) ::close(fd_);
}

bool SharedRecord::Stale() const {
  struct stat st {};
  return ::fstat(fd_, &st) != 0 || st.st_nlink == 0;
}

SharedRecord::Header* SharedRecord::header() const { return static_cast<Header*>(map_); }

std::uint64_t SharedRecord::Generation() const {
  const Header* h = header();
  if (h->magic.load(std::memory_order_acquire) != kMagic) return 0;
  return h->slots[h->current.load(std::memory_order_acquire) & 1].generation.load(std::memory_order_acquire);
}

std::uint64_t SharedRecord::Read(std::string* out, std::uint64_t known) const {
  const Header* h = header();
  if (h->magic.load(std::memory_order_acquire) != kMagic) {
    if (known != 0) out->clear();
    return 0;
  }
  for (;;) {
    const std::uint32_t slot = h->current.load(std::memory_order_acquire) & 1;
    const std::uint64_t generation = h->slots[slot].generation.load(std::memory_order_acquire);
    if (generation == 0) continue;  // a second writer is filling it: look again
    if (generation == known) return known;
    const std::uint64_t size = std::min(h->slots[slot].size.load(std::memory_order_acquire), kSlotBytes);
    const char* data = static_cast<const char*>(map_) + kHeaderBytes + slot * kSlotBytes;
    out->assign(data, size);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (h->slots[slot].generation.load(std::memory_order_relaxed) == generation) return generation;
  }
}

std::uint64_t SharedRecord::Write(const std::string& bytes) {
  if (bytes.size() > kSlotBytes) throw FileError("a shared record of " + std::to_string(bytes.size()) + " bytes is too large");
  Header* h = header();
  const bool fresh = h->magic.load(std::memory_order_acquire) != kMagic;
  const std::uint32_t slot = fresh ? 0 : (h->current.load(std::memory_order_relaxed) & 1) ^ 1;
  if (bytes.size() > kReservedSlotBytes) {
    if (int reserved = Reserve(fd_, SlotOffset(slot), bytes.size()))
      throw FileError("cannot write " + file_ + ": " + std::strerror(reserved));
  }
  const std::uint64_t generation = h->last_generation.load(std::memory_order_relaxed) + 1;
  h->slots[slot].generation.store(0, std::memory_order_release);
  std::atomic_thread_fence(std::memory_order_release);
  std::memcpy(static_cast<char*>(map_) + SlotOffset(slot), bytes.data(), bytes.size());
  h->slots[slot].size.store(bytes.size(), std::memory_order_relaxed);
  h->slots[slot].generation.store(generation, std::memory_order_release);
  h->last_generation.store(generation, std::memory_order_release);
  h->current.store(slot, std::memory_order_release);
  if (fresh) h->magic.store(kMagic, std::memory_order_release);
  return generation;
}

}  // namespace sim::files
