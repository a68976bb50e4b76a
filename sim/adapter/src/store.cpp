#include "sim/adapter/store.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/machine.h"

namespace sim::adapter {
namespace fs = std::filesystem;
namespace {

constexpr std::uintmax_t kLogLimit = 1u << 20;  // the log is rotated once past 1 MiB

// An exclusive flock on a lock file, released when it goes out of scope.
class FileLock {
 public:
  explicit FileLock(const fs::path& file) {
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw StoreError("cannot open " + file.string() + ": " + std::strerror(errno));
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        throw StoreError("cannot lock " + file.string() + ": " + std::strerror(errno));
      }
    }
  }
  ~FileLock() { ::close(fd_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

std::optional<std::string> ReadFile(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw StoreError("cannot read " + file.string() + ": " + std::strerror(errno));
  }
  std::string out;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      throw StoreError("cannot read " + file.string() + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

// Writes a temporary file beside `file` and renames it over `file`, so that a reader sees the old or
// the new bytes, never a mixture.
void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::path temp = file;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw StoreError("cannot write " + temp.string() + ": " + std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      throw StoreError("cannot write " + temp.string() + ": " + std::strerror(errno));
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (::rename(temp.c_str(), file.c_str()) != 0)
    throw StoreError("cannot replace " + file.string() + ": " + std::strerror(errno));
}

void MakeFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw StoreError("cannot create " + folder.string() + ": " + ec.message());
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

}  // namespace

Store::Store(fs::path root, Host& host) : root_(std::move(root)), host_(host) {}

Store Store::ForMachine() { return Store(zx::machine::Root(), MachineHost()); }

void Store::Create(const std::vector<DriverState>& adapters, const RadioEnvironment& radio) {
  MakeFolder(Folder());
  FileLock world(Folder() / "radio.lock");
  std::string order;
  for (const DriverState& state : adapters) {
    if (!ValidId(state.identity.id)) throw StoreError("not a usable adapter id: \"" + state.identity.id + "\"");
    fs::path folder = Folder() / state.identity.id;
    MakeFolder(folder);
    FileLock lock(folder / "lock");
    WriteFile(folder / "state", EncodeState(state));
    std::error_code ec;
    fs::remove(folder / "driver.log", ec);
    order += state.identity.id + "\n";
  }
  WriteFile(Folder() / "radio", EncodeRadio(radio));
  WriteFile(Folder() / "power", PowerText(PowerState{}));
  WriteFile(Folder() / "order", order);
}

void Store::AddAdapter(const DriverState& state) {
  if (!ValidId(state.identity.id)) throw StoreError("not a usable adapter id: \"" + state.identity.id + "\"");
  MakeFolder(Folder());
  FileLock world(Folder() / "radio.lock");
  std::vector<std::string> ids = Adapters();
  fs::path folder = Folder() / state.identity.id;
  MakeFolder(folder);
  {
    FileLock lock(folder / "lock");
    WriteFile(folder / "state", EncodeState(state));
  }
  if (std::find(ids.begin(), ids.end(), state.identity.id) == ids.end()) ids.push_back(state.identity.id);
  std::string order;
  for (const std::string& id : ids) order += id + "\n";
  WriteFile(Folder() / "order", order);
}

std::vector<std::string> Store::Adapters() const {
  std::vector<std::string> ids;
  std::optional<std::string> text = ReadFile(Folder() / "order");
  if (!text) return ids;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line))
    if (ValidId(line)) ids.push_back(line);
  return ids;
}

RadioEnvironment Store::LoadRadio() const {
  std::optional<std::string> bytes = ReadFile(Folder() / "radio");
  return bytes ? DecodeRadio(*bytes) : RadioEnvironment{};
}

void Store::ChangeRadio(const std::function<void(RadioEnvironment&)>& change) {
  MakeFolder(Folder());
  FileLock world(Folder() / "radio.lock");
  for (const std::string& id : Adapters()) WithDriver(id, [](Driver&, DriverState&) {});
  RadioEnvironment radio = LoadRadio();
  change(radio);
  WriteFile(Folder() / "radio", EncodeRadio(radio));
}

PowerState Store::LoadPower() const {
  std::optional<std::string> text = ReadFile(Folder() / "power");
  return text ? ParsePower(*text) : PowerState{};
}

void Store::ChangePower(const std::function<void(PowerState&)>& change) {
  MakeFolder(Folder());
  FileLock world(Folder() / "radio.lock");
  for (const std::string& id : Adapters()) WithDriver(id, [](Driver&, DriverState&) {});
  PowerState power = LoadPower();
  change(power);
  WriteFile(Folder() / "power", PowerText(power));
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

void Store::WithDriver(const std::string& id, const std::function<void(Driver&, DriverState&)>& fn) {
  if (!ValidId(id)) throw StoreError("no adapter \"" + id + "\"");
  fs::path folder = Folder() / id;
  if (!fs::exists(folder / "state")) throw StoreError("no adapter \"" + id + "\"");
  FileLock lock(folder / "lock");
  std::optional<std::string> bytes = ReadFile(folder / "state");
  if (!bytes) throw StoreError("no adapter \"" + id + "\"");
  DriverState state = DecodeState(*bytes);
  RadioEnvironment radio = LoadRadio();
  Sync(id, state, radio, LoadPower());
  Driver driver(state, radio, host_.Now());
  driver.Advance();
  fn(driver, state);
  std::string after = EncodeState(state);
  if (after != *bytes) WriteFile(folder / "state", after);
}

DriverState Store::Snapshot(const std::string& id) const {
  std::optional<std::string> bytes = ValidId(id) ? ReadFile(Folder() / id / "state") : std::nullopt;
  if (!bytes) throw StoreError("no adapter \"" + id + "\"");
  DriverState state = DecodeState(*bytes);
  RadioEnvironment radio = LoadRadio();
  Sync(id, state, radio, LoadPower());
  Driver(state, radio, host_.Now()).Advance();
  return state;
}

void Store::Log(const std::string& id, const std::string& line) const {
  fs::path file = Folder() / id / "driver.log";
  std::error_code ec;
  if (fs::file_size(file, ec) > kLogLimit && !ec) {
    fs::path old = file;
    old += ".1";
    fs::rename(file, old, ec);
  }
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;  // a log that cannot be written must not fail the request
  std::string text = line + "\n";
  ssize_t n = ::write(fd, text.data(), text.size());
  (void)n;
  ::close(fd);
}

std::vector<std::string> Store::ReadLog(const std::string& id, size_t count) const {
  std::vector<std::string> lines;
  if (!ValidId(id)) return lines;
  std::optional<std::string> text = ReadFile(Folder() / id / "driver.log");
  if (!text) return lines;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<long>(count));
  return lines;
}

}  // namespace sim::adapter
