#include "sim/adapter/store.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/common/files.h"
#include "sim/common/shared_record.h"
#include "win32/machine.h"

namespace sim::adapter {
namespace fs = std::filesystem;
namespace {

constexpr off_t kLogLimit = 1 << 20;  // the log is rotated once past 1 MiB

template <class F>
auto Guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const files::FileError& e) {
    throw StoreError(e.what());
  }
}

bool ValidId(const std::string& id) {
  if (id.empty() || id.size() > 64 || id == "." || id == "..") return false;
  for (char c : id)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '#')) return false;
  return true;
}

std::string PowerText(const PowerState& p) {
  std::ostringstream out;
  out << "suspended = " << (p.suspended ? 1 : 0) << "\n"
      << "generation = " << p.generation << "\n"
      << "resumes = " << p.resumes << "\n"
      << "last_resume_ms = " << p.last_resume_ms << "\n"
      << "last_suspend_ms = " << p.last_suspend_ms << "\n";
  return out.str();
}

PowerState ParsePower(const std::string& text) {
  PowerState p;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    char* end = nullptr;
    std::string value = line.substr(eq + 1);
    unsigned long v = std::strtoul(value.c_str(), &end, 10);
    if (end == value.c_str()) throw StoreError("the power state is damaged: " + line);
    auto word = static_cast<std::uint32_t>(v);
    if (key == "suspended") p.suspended = v != 0;
    else if (key == "generation") p.generation = word;
    else if (key == "resumes") p.resumes = word;
    else if (key == "last_resume_ms") p.last_resume_ms = word;
    else if (key == "last_suspend_ms") p.last_suspend_ms = word;
  }
  return p;
}

std::vector<std::string> ParseOrder(const std::string& text) {
  std::vector<std::string> ids;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (ValidId(line)) ids.push_back(line);
  return ids;
}

// A shared record of the machine root and what this process last decoded of it, re-decoded only after
// another write (of any process).
template <class T>
class Decoded {
 public:
  using Parse = T (*)(const std::string&);
  // The record's value; a machine without the record (or without its folder) has the default value.
  std::shared_ptr<const T> Get(const std::string& file, Parse parse) {
    files::SharedRecord* record = nullptr;
    try {
      record = &files::SharedRecord::At(file);
    } catch (const files::FileError&) {
      if (std::error_code ec; !fs::exists(fs::path(file).parent_path(), ec)) return std::make_shared<const T>();
      throw StoreError("cannot map " + file);
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (file != file_ || record != record_ || !value_) {
      file_ = file;
      record_ = record;
      generation_ = ~std::uint64_t{0};
    }
    std::string bytes;
    std::uint64_t generation = record->Read(&bytes, generation_);
    if (generation != generation_) {
      value_ = std::make_shared<const T>(generation == 0 ? T{} : parse(bytes));
      generation_ = generation;
    }
    return value_;
  }

 private:
  std::mutex lock_;
  std::string file_;
  const files::SharedRecord* record_ = nullptr;
  std::uint64_t generation_ = 0;
  std::shared_ptr<const T> value_;
};

Decoded<RadioEnvironment> g_radio;
Decoded<PowerState> g_power;
Decoded<std::vector<std::string>> g_order;

// The records this process decodes of each adapter (by the record's file), until the process ends.
template <class T>
Decoded<T>& DecodedOf(const std::string& file) {
  static std::mutex lock;
  static auto* decoded = new std::map<std::string, std::unique_ptr<Decoded<T>>>;
  std::lock_guard<std::mutex> guard(lock);
  std::unique_ptr<Decoded<T>>& slot = (*decoded)[file];
  if (!slot) slot = std::make_unique<Decoded<T>>();
  return *slot;
}

// What this process keeps of one adapter: its lock (a mutex for the threads of this process and an
// flock for the other processes) and the state it last decoded.
struct AdapterSlot {
  std::mutex mutex;
  int lock_fd = -1;
  int lock_pid = 0;  // a forked child opens its own descriptor: an inherited one shares the flock
  std::int64_t checked_ns = 0;
  std::uint64_t generation = 0;
  std::string bytes;
  DriverState state;
};

AdapterSlot& SlotOf(const std::string& folder) {
  static std::mutex lock;
  static auto* slots = new std::map<std::string, std::unique_ptr<AdapterSlot>>;  // until the process ends
  std::lock_guard<std::mutex> guard(lock);
  std::unique_ptr<AdapterSlot>& slot = (*slots)[folder];
  if (!slot) slot = std::make_unique<AdapterSlot>();
  return *slot;
}

// Holds an adapter's lock for the whole of one request.
class AdapterLock {
 public:
  // `recheck`: look whether the lock file was made again (else at most every 50 ms).
  AdapterLock(const std::string& folder, bool recheck) : slot_(SlotOf(folder)), guard_(slot_.mutex) {
    const std::string file = folder + "/lock";
    const int pid = files::CurrentPid();
    if (slot_.lock_fd < 0 || slot_.lock_pid != pid ||
        ((recheck || files::Due(slot_.checked_ns, 50)) && Replaced(file))) {
      if (slot_.lock_fd >= 0 && slot_.lock_pid == pid) ::close(slot_.lock_fd);
      slot_.lock_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      slot_.lock_pid = pid;
      if (slot_.lock_fd < 0) throw StoreError("cannot open " + file + ": " + std::strerror(errno));
    }
    while (::flock(slot_.lock_fd, LOCK_EX) != 0)
      if (errno != EINTR) throw StoreError("cannot lock " + file + ": " + std::strerror(errno));
  }
  ~AdapterLock() { ::flock(slot_.lock_fd, LOCK_UN); }
  AdapterSlot& slot() { return slot_; }

 private:
  bool Replaced(const std::string& file) const {  // the machine root was made again since the file was opened
    struct stat mine {}, now {};
    return ::fstat(slot_.lock_fd, &mine) != 0 || ::stat(file.c_str(), &now) != 0 || mine.st_ino != now.st_ino ||
           mine.st_dev != now.st_dev;
  }
  AdapterSlot& slot_;
  std::lock_guard<std::mutex> guard_;
};

// An append-only log file, kept open by this process and followed when another process rotates it.
// Lines that may wait (a handle opened or closed) are held and go out with the process's next line to
// the file, in one write: a request through a handle of its own then costs one write, not three.
class LogFile {
 public:
  static void Append(const std::string& file, const std::string& line, bool hold) {
    std::lock_guard<std::mutex> guard(Lock());
    LogFile& log = Logs()[file];
    log.DropInherited();
    log.held_ += line;
    log.held_ += '\n';
    if (!hold) log.WriteHeld(file);
  }
  // Writes what this process holds for the file (before the file is read).
  static void Flush(const std::string& file) {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Logs().find(file);
    if (it == Logs().end()) return;
    it->second.DropInherited();
    it->second.WriteHeld(file);
  }
  // Drops what this process holds for the file (the machine is being made again).
  static void Forget(const std::string& file) {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Logs().find(file);
    if (it != Logs().end()) it->second.held_.clear();
  }

 private:
  // Both live until the process ends, for the flush at its exit.
  static std::mutex& Lock() {
    static auto* lock = new std::mutex;
    return *lock;
  }
  static std::map<std::string, LogFile>& Logs() {
    static auto* logs = [] {
      std::atexit(FlushAll);
      return new std::map<std::string, LogFile>;
    }();
    return *logs;
  }
  static void FlushAll() {
    std::lock_guard<std::mutex> guard(Lock());
    for (auto& [file, log] : Logs()) {
      log.DropInherited();
      log.WriteHeld(file);
    }
  }

  // A forked child does not write the lines its parent held, nor a machine made again those of the
  // machine it replaced.
  void DropInherited() {
    const int pid = files::CurrentPid();
    const std::int64_t remade = files::MachineRemadeAt();
    if (held_pid_ != pid || held_remade_ != remade) held_.clear();
    held_pid_ = pid;
    held_remade_ = remade;
  }

  void WriteHeld(const std::string& file) {
    if (held_.empty()) return;
    Write(file, held_);
    held_.clear();
  }

  // Whether another process rotated or removed the file is looked at every 50 ms (lines of another
  // process's rotation may land at the end of the previous file meanwhile); the size this process knows
  // of (the file's at the last look and what it wrote since) is looked at before every write, so that
  // a fast writer moves the file aside at its limit rather than 50 ms of lines after it.
  void Write(const std::string& file, const std::string& text) {
    const int pid = files::CurrentPid();
    const std::uint64_t limit = kLogLimit;
    bool reopen = fd_ < 0 || pid_ != pid;
    if (!reopen && (files::Due(checked_ns_, 50) || known_size_ + text.size() > limit)) {
      struct stat mine {}, now {};
      const bool current = ::fstat(fd_, &mine) == 0 && ::stat(file.c_str(), &now) == 0 && mine.st_ino == now.st_ino;
      const bool full = mine.st_size > 0 && static_cast<std::uint64_t>(mine.st_size) + text.size() > limit;
      if (current && full) ::rename(file.c_str(), (file + ".1").c_str());
      reopen = !current || full;
      known_size_ = static_cast<std::uint64_t>(mine.st_size);
    }
    if (reopen) {
      if (fd_ >= 0 && pid_ == pid) ::close(fd_);
      fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      pid_ = pid;
      struct stat opened {};
      known_size_ = fd_ >= 0 && ::fstat(fd_, &opened) == 0 ? static_cast<std::uint64_t>(opened.st_size) : 0;
    }
    if (fd_ < 0) return;  // a log that cannot be written must not fail the request
    ssize_t n = ::write(fd_, text.data(), text.size());
    if (n > 0) known_size_ += static_cast<std::uint64_t>(n);
  }

  int fd_ = -1;
  int pid_ = 0;
  std::int64_t checked_ns_ = 0;
  std::uint64_t known_size_ = 0;
  std::string held_;
  int held_pid_ = 0;
  std::int64_t held_remade_ = 0;
};

}  // namespace

Store::Store(fs::path root, Host& host)
    : root_(std::move(root)), host_(host), folder_text_((root_ / "adapters").native() + "/") {}

Store Store::ForMachine() { return Store(zx::machine::Root(), MachineHost()); }

void Store::WriteState(const std::string& id, const DriverState& state) {
  AdapterLock lock(Place(id), true);
  AdapterSlot& slot = lock.slot();
  WriteScanList(id, state);
  slot.bytes = EncodeState(state);
  slot.state = state;
  slot.generation = Guarded([&] { return files::SharedRecord::At(Place(id + "/state"), true).Write(slot.bytes); });
}

void Store::WriteOrder(const std::vector<std::string>& ids) {
  std::string order;
  for (const std::string& id : ids) order += id + "\n";
  Guarded([&] { return files::SharedRecord::At(Place("order"), true).Write(order); });
}

void Store::Create(const std::vector<DriverState>& adapters, const RadioEnvironment& radio) {
  Guarded([&] { files::MakeFolder(Folder()); });
  files::FileLock world = Guarded([&] { return files::FileLock(Folder() / "radio.lock"); });
  std::vector<std::string> ids;
  for (const DriverState& state : adapters) {
    if (!ValidId(state.identity.id)) throw StoreError("not a usable adapter id: \"" + state.identity.id + "\"");
    Guarded([&] { files::MakeFolder(Folder() / state.identity.id); });
    WriteState(state.identity.id, state);
    LogFile::Forget(Place(state.identity.id + "/driver.log"));
    std::error_code ec;
    fs::remove(Folder() / state.identity.id / "driver.log", ec);
    ids.push_back(state.identity.id);
  }
  Guarded([&] {
    files::SharedRecord::At(Place("radio"), true).Write(EncodeRadio(radio));
    files::SharedRecord::At(Place("power"), true).Write(PowerText(PowerState{}));
  });
  WriteOrder(ids);
}

void Store::AddAdapter(const DriverState& state) {
  if (!ValidId(state.identity.id)) throw StoreError("not a usable adapter id: \"" + state.identity.id + "\"");
  Guarded([&] { files::MakeFolder(Folder() / state.identity.id); });
  files::FileLock world = Guarded([&] { return files::FileLock(Folder() / "radio.lock"); });
  std::vector<std::string> ids = Adapters();
  WriteState(state.identity.id, state);
  if (std::find(ids.begin(), ids.end(), state.identity.id) == ids.end()) ids.push_back(state.identity.id);
  WriteOrder(ids);
}

std::vector<std::string> Store::Adapters() const {
  return *g_order.Get(Place("order"), ParseOrder);
}

RadioEnvironment Store::LoadRadio() const { return *Radio(); }

std::shared_ptr<const RadioEnvironment> Store::Radio() const {
  return g_radio.Get(Place("radio"), DecodeRadio);
}

void Store::ChangeRadio(const std::function<void(RadioEnvironment&)>& change) {
  Guarded([&] { files::MakeFolder(Folder()); });
  files::FileLock world = Guarded([&] { return files::FileLock(Folder() / "radio.lock"); });
  for (const std::string& id : Adapters()) WithDriver(id, [](Driver&, DriverState&) {});
  RadioEnvironment radio = LoadRadio();
  change(radio);
  Guarded([&] { return files::SharedRecord::At(Place("radio")).Write(EncodeRadio(radio)); });
}

PowerState Store::LoadPower() const {
  return *g_power.Get(Place("power"), ParsePower);
}

void Store::ChangePower(const std::function<void(PowerState&)>& change) {
  Guarded([&] { files::MakeFolder(Folder()); });
  files::FileLock world = Guarded([&] { return files::FileLock(Folder() / "radio.lock"); });
  for (const std::string& id : Adapters()) WithDriver(id, [](Driver&, DriverState&) {});
  PowerState power = LoadPower();
  change(power);
  Guarded([&] { return files::SharedRecord::At(Place("power")).Write(PowerText(power)); });
}

void Store::Sync(const std::string& id, DriverState& state, const RadioEnvironment& radio,
                 const PowerState& power) const {
  Driver driver(state, radio, host_.Now());
  Host::Device device = host_.DeviceOf(id);
  if (!device.exists || !device.running) {
    if (state.started) driver.Stop();
    return;
  }
  if (power.suspended) return;  // the driver sleeps with whatever it holds
  const bool restarted = !state.started || state.start_count != device.start_count;
  const bool resumed = state.power_generation != power.generation;
  if (restarted || (resumed && radio.knobs.resume_state != "keep")) {
    driver.Start(host_.Parameters(state.identity), restarted || radio.knobs.resume_state == "registry");
  }
  state.start_count = device.start_count;
  state.power_generation = power.generation;
}

bool Store::Known(const std::string& id) const {
  if (!ValidId(id)) return false;
  std::vector<std::string> ids = Adapters();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void Store::WithDriver(const std::string& id, const std::function<void(Driver&, DriverState&)>& fn) {
  if (!Known(id)) throw StoreError("no adapter \"" + id + "\"");
  AdapterLock lock(Place(id), false);
  AdapterSlot& slot = lock.slot();
  files::SharedRecord& record = Guarded([&] { return std::ref(files::SharedRecord::At(Place(id + "/state"))); });
  std::uint64_t generation = record.Read(&slot.bytes, slot.generation);
  if (generation == 0) throw StoreError("no adapter \"" + id + "\"");
  if (generation != slot.generation) {
    slot.generation = 0;  // until the bytes decode
    slot.state = DecodeState(slot.bytes);
    slot.state.scan_list = ScanListOf(id);
    slot.generation = generation;
  }
  DriverState state = slot.state;  // the scan list is shared, not copied
  std::shared_ptr<const RadioEnvironment> radio = Radio();
  Sync(id, state, *radio, LoadPower());
  Driver driver(state, *radio, host_.Now());
  driver.Advance();
  fn(driver, state);
  ReportToTcpip(state, *radio);
  // A new scan list is written before the state that names its revision: a process killed between
  // the two leaves a state whose pending scan the next request completes again.
  if (state.scan_revision != slot.state.scan_revision) WriteScanList(id, state);
  std::string after = EncodeState(state);
  if (after != slot.bytes) {
    slot.generation = Guarded([&] { return record.Write(after); });
    slot.bytes = std::move(after);
    slot.state = std::move(state);
  }
}

void Store::ReportToTcpip(DriverState& state, const RadioEnvironment& radio) const {
  const bool connected = state.started && state.link == LinkState::kConnected;
  const std::string ap = connected ? state.bss_ap : "";
  const std::uint64_t now = host_.Now();
  const bool due = state.tcpip_due_ms != 0 && now >= state.tcpip_due_ms;
  if (!due && state.tcpip_running == state.started && state.tcpip_connected == connected && state.tcpip_ap == ap) return;
  network::LinkReport link{state.started, connected, nullptr, connected ? state.link_since : 0};
  if (const AccessPoint* current = connected ? radio.Find(ap) : nullptr) link.network = radio.FindNetwork(current->network);
  const network::InterfaceIdentity who{state.identity.id, state.identity.guid, "", state.identity.mac};
  try {
    state.tcpip_due_ms = network::ReportLink(root_, who, link, radio.knobs.dhcp, now);
  } catch (const std::exception&) {
    return;  // a damaged TCP/IP state must not fail the driver's request; it hears again next time
  }
  state.tcpip_running = state.started;
  state.tcpip_connected = connected;
  state.tcpip_ap = ap;
}

std::shared_ptr<const DriverState> Store::Stored(const std::string& id) const {
  if (!Known(id)) throw StoreError("no adapter \"" + id + "\"");
  std::shared_ptr<const DriverState> state = DecodedOf<DriverState>(Place(id + "/state")).Get(Place(id + "/state"), DecodeState);
  if (state->identity.id.empty()) throw StoreError("no adapter \"" + id + "\"");
  return state;
}

Identity Store::IdentityOf(const std::string& id) const { return Stored(id)->identity; }

std::shared_ptr<const DriverState::ScanList> Store::ScanListOf(const std::string& id) const {
  const std::string file = Place(id + "/scan");
  return DecodedOf<ScanRecord>(file).Get(file, DecodeScanList)->list;
}

void Store::WriteScanList(const std::string& id, const DriverState& state) {
  const std::string bytes = EncodeScanList(state.scan_revision, *state.scan_list);
  Guarded([&] { return files::SharedRecord::At(Place(id + "/scan"), true).Write(bytes); });
}

DriverState Store::Snapshot(const std::string& id) const {
  DriverState state = *Stored(id);
  state.scan_list = ScanListOf(id);
  std::shared_ptr<const RadioEnvironment> radio = Radio();
  Sync(id, state, *radio, LoadPower());
  Driver(state, *radio, host_.Now()).Advance();
  return state;
}

void Store::Log(const std::string& id, const std::string& line) const {
  LogFile::Append(Place(id + "/driver.log"), line, false);
}

void Store::LogLater(const std::string& id, const std::string& line) const {
  LogFile::Append(Place(id + "/driver.log"), line, true);
}

std::vector<std::string> Store::ReadLog(const std::string& id, size_t count) const {
  std::vector<std::string> lines;
  if (!ValidId(id)) return lines;
  LogFile::Flush(Place(id + "/driver.log"));
  std::optional<std::string> text = Guarded([&] { return files::ReadWhole(Folder() / id / "driver.log"); });
  if (!text) return lines;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<long>(count));
  return lines;
}

}  // namespace sim::adapter
