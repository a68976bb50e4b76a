// The device database of a machine: <root>/devices, shared by every process of the machine.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/machine.h"
#include "win32/setupapi.h"

namespace zx::devices {
namespace {

constexpr size_t kMaxFileSize = 16u << 20;   // far beyond any machine; guards against a stray file
// Applies to each value after unquoting, so an escaped byte counts once; one longer value fails
// the whole parse.
constexpr size_t kMaxValueLength = 4096;

// Folds ASCII case byte by byte through unsigned char, so bytes above 0x7F never reach tolower as
// a negative argument; SameText and FindIn build case-insensitive instance id matching on it.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool SameText(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// Strips spaces and tabs from both ends and a trailing carriage return, so lines ending in CRLF
// parse the same; a value whose edges are blank must therefore be quoted, which NeedsQuotes
// enforces.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// Values are written bare when they read back unchanged, else quoted with C escapes.
bool NeedsQuotes(const std::string& v) {
  // An empty value is written as "", so an unset driver renders as driver = "".
  if (v.empty()) return true;
  // Edge blanks would be lost to Trim on reading, and a leading quote would make Unquote treat the
  // value as quoted; a quote elsewhere stays bare because Unquote only looks at the first byte.
  if (v.front() == ' ' || v.back() == ' ' || v.front() == '"' || v.front() == '\t' || v.back() == '\t') return true;
  for (unsigned char c : v)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Escapes only backslash, double quote and control bytes: a, newline, b becomes "a\x0Ab", while
// bytes from 0x80 up are copied raw.
std::string Quote(const std::string& v) {
  if (!NeedsQuotes(v)) return v;
  std::string out = "\"";
  for (unsigned char c : v) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Value of one hex digit in either case, or -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a value written by Quote; nullopt when a quoted value is malformed.
std::optional<std::string> Unquote(const std::string& v) {
  // A value not starting with a quote is taken as written; a lone quote, or one without a closing
  // quote, is malformed.
  if (v.empty() || v.front() != '"') return v;
  if (v.size() < 2 || v.back() != '"') return std::nullopt;
  std::string out;
  // Walks the bytes between the outer quotes; i + 1 < size keeps the closing quote out of the
  // loop.
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    char c = v[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash needs at least one byte before the closing quote, so a trailing backslash that
    // would swallow that quote is rejected.
    if (i + 2 >= v.size()) return std::nullopt;
    char n = v[++i];
    if (n == '\\' || n == '"') {
      out += n;
    } else if (n == 'x') {
      // With i on the x, both digits at i + 1 and i + 2 must sit before the closing quote at size
      // - 1.
      if (i + 3 >= v.size()) return std::nullopt;
      int h = HexDigit(v[i + 1]), l = HexDigit(v[i + 2]);
      if (h < 0 || l < 0) return std::nullopt;
      out += static_cast<char>(h * 16 + l);
      i += 2;
    } else {
      // Only the three escapes Quote emits are accepted; any other, such as \n, makes the value
      // malformed.
      return std::nullopt;
    }
  }
  return out;
}

// Every parse error is prefixed with the database file name and the line number.
[[noreturn]] void Fail(int line, const std::string& reason) {
  throw Error(std::string(kFileName) + ":" + std::to_string(line) + ": " + reason);
}

// Only lowercase yes and no are accepted, matching what Render writes.
std::optional<bool> ParseFlag(const std::string& v) {
  if (v == "yes") return true;
  if (v == "no") return false;
  return std::nullopt;
}

// Builds devices line by line; after trimming, blank lines and lines starting with # are skipped,
// and an unknown section, an unknown key or a malformed value aborts the whole parse through Fail
// rather than dropping the line.
std::vector<Device> ParseText(const std::string& text) {
  std::vector<Device> devices;
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  // Points at the last device; it is reset after every emplace_back, so a reallocation of the
  // vector never leaves it dangling.
  Device* current = nullptr;
  while (std::getline(in, raw)) {
    ++line;
    std::string s = Trim(raw);
    if (s.empty() || s[0] == '#') continue;
    if (s == "[device]") {
      devices.emplace_back();
      current = &devices.back();
      continue;
    }
    if (s[0] == '[') Fail(line, "unknown section " + s);
    if (!current) Fail(line, "a value outside a [device] section");
    // The first '=' splits the line, so any later '=' bytes stay in the value.
    size_t eq = s.find('=');
    if (eq == std::string::npos) Fail(line, "a line without '='");
    std::string key = Trim(s.substr(0, eq));
    auto value = Unquote(Trim(s.substr(eq + 1)));
    if (!value) Fail(line, "bad quoted value for " + key);
    if (value->size() > kMaxValueLength) Fail(line, key + " is too long");
    const std::string& v = *value;
    Device& d = *current;
    // Repeated hardware_id and compatible_id lines append in file order; for every other key a
    // later line overwrites the earlier one.
    if (key == "class") d.class_name = v;
    else if (key == "instance_id") d.instance_id = v;
    else if (key == "hardware_id") d.hardware_ids.push_back(v);
    else if (key == "compatible_id") d.compatible_ids.push_back(v);
    else if (key == "friendly_name") d.friendly_name = v;
    else if (key == "description") d.description = v;
    else if (key == "manufacturer") d.manufacturer = v;
    else if (key == "location") d.location = v;
    else if (key == "service") d.service = v;
    else if (key == "driver") d.driver = v;
    else if (key == "adapter") d.adapter = v;
    else if (key == "bound_to") d.bound_to = v;
    else if (key == "present" || key == "enabled") {
      auto flag = ParseFlag(v);
      if (!flag) Fail(line, key + " must be yes or no");
      (key == "present" ? d.present : d.enabled) = *flag;
    } else if (key == "start_count") {
      // errno is cleared first because strtoull only sets it on overflow; the checks reject an
      // empty value, trailing bytes, values above 32 bits and a leading minus, which strtoull
      // would otherwise negate and wrap.
      char* end = nullptr;
      errno = 0;
      unsigned long long n = std::strtoull(v.c_str(), &end, 10);
      if (v.empty() || *end || errno || n > 0xFFFFFFFFull || v[0] == '-') Fail(line, "bad start_count");
      d.start_count = static_cast<std::uint32_t>(n);
    } else {
      Fail(line, "unknown key " + key);
    }
  }
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i].class_name.empty() || devices[i].instance_id.empty())
      Fail(0, "device " + std::to_string(i + 1) + " has no class or instance_id");
  return devices;
}

// Checks what Save and Update are about to write: each device needs a class and an instance id,
// and instance ids must be unique ignoring case; the pairwise scan grows with the square of the
// device count.
void Validate(const std::vector<Device>& devices) {
  for (size_t i = 0; i < devices.size(); ++i) {
    const Device& d = devices[i];
    if (d.class_name.empty() || d.instance_id.empty())
      throw Error("device " + std::to_string(i + 1) + " has no class or instance id");
    for (size_t j = 0; j < i; ++j)
      if (SameText(devices[j].instance_id, d.instance_id))
        throw Error("two devices with the instance id " + d.instance_id);
  }
}

// Writes the form ParseText reads back, one section per device in the order given; optional fields
// appear only when set, while class, instance_id, driver, present, enabled and start_count are
// always written.
std::string Render(const std::vector<Device>& devices) {
  std::ostringstream out;
  out << "# device database of a simulated machine: one [device] a device, in Setup API member order\n";
  auto put = [&](const char* key, const std::string& v) { out << key << " = " << Quote(v) << "\n"; };
  for (const Device& d : devices) {
    out << "\n[device]\n";
    put("class", d.class_name);
    put("instance_id", d.instance_id);
    for (const auto& id : d.hardware_ids) put("hardware_id", id);
    for (const auto& id : d.compatible_ids) put("compatible_id", id);
    if (d.friendly_name) put("friendly_name", *d.friendly_name);
    if (d.description) put("description", *d.description);
    if (d.manufacturer) put("manufacturer", *d.manufacturer);
    if (d.location) put("location", *d.location);
    if (d.service) put("service", *d.service);
    put("driver", d.driver);
    if (!d.adapter.empty()) put("adapter", d.adapter);
    if (!d.bound_to.empty()) put("bound_to", d.bound_to);
    put("present", d.present ? "yes" : "no");
    put("enabled", d.enabled ? "yes" : "no");
    put("start_count", std::to_string(d.start_count));
  }
  return out.str();
}

// An flock on devices.lock for the lifetime of the object.
class FileLock {
 public:
  // Readers take a shared lock and writers an exclusive one; only the exclusive path creates the
  // root, so a first save has a place for the lock file.
  FileLock(const std::filesystem::path& root, bool exclusive) {
    std::error_code ec;
    if (exclusive) std::filesystem::create_directories(root, ec);
    fd_ = ::open((root / kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      if (!exclusive) return;  // a machine nobody has written yet: nothing to guard
      throw Error("cannot open " + (root / kLockFileName).string() + ": " + std::strerror(errno));
    }
    // Retries only when a signal interrupts the wait.
    while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }
  }
  // Closing the descriptor drops the flock.
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// Identifies one version of a file by device, inode, size and modification time; because WriteFile
// replaces the file by rename, each save brings a new inode, and a missing file compares equal
// only to another missing one.
struct Stamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  bool operator==(const Stamp& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

// A failed stat yields a stamp with exists false and every other field zero.
Stamp StampOf(const std::filesystem::path& file) {
  struct stat st {};
  Stamp s;
  if (::stat(file.c_str(), &st) != 0) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  return s;
}

// Reads the whole file, retrying interrupted reads; a missing file gives an empty string, which
// ParseText turns into no devices, and reading stops with an error as soon as the text passes
// kMaxFileSize.
std::string ReadFile(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    throw Error("cannot read " + file.string() + ": " + std::strerror(errno));
  }
  std::string text;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      throw Error("cannot read " + file.string() + ": " + std::strerror(err));
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kMaxFileSize) {
      ::close(fd);
      throw Error(file.string() + " is too large to be a device database");
    }
  }
  ::close(fd);
  return text;
}

// Writes a temporary file beside the database, syncs it, then renames it over the database, so a
// reader sees either the old or the new text in full; callers hold the exclusive lock.
void WriteFile(const std::filesystem::path& root, const std::string& text) {
  std::filesystem::path file = root / kFileName;
  std::filesystem::path temp = root / (std::string(kFileName) + ".tmp");
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw Error("cannot write " + temp.string() + ": " + std::strerror(errno));
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      throw Error("cannot write " + temp.string() + ": " + std::strerror(err));
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) throw Error("cannot flush " + temp.string());
  if (::rename(temp.c_str(), file.c_str()) != 0)
    throw Error("cannot replace " + file.string() + ": " + std::strerror(errno));
}

// The last database read by this process, with the stamp of the file it came from.
std::mutex g_cache_lock;
// The path is part of the cache key as well as the stamp, so loading a different file never
// returns this cache.
std::filesystem::path g_cache_file;
Stamp g_cache_stamp;
std::vector<Device> g_cache;

// Returns a copy of the cached devices while the file's stamp is unchanged, else parses the file
// and refreshes the cache; the stamp is taken before reading, so a write landing in between leaves
// a stamp older than the content and the next call reads again. The mutex guards only the cache,
// not the file.
std::vector<Device> LoadUnlocked(const std::filesystem::path& file) {
  Stamp stamp = StampOf(file);
  {
    std::lock_guard<std::mutex> guard(g_cache_lock);
    if (stamp.exists && g_cache_file == file && g_cache_stamp == stamp) return g_cache;
  }
  // A missing file means an empty database and is not cached.
  if (!stamp.exists) return {};
  std::vector<Device> devices = ParseText(ReadFile(file));
  std::lock_guard<std::mutex> guard(g_cache_lock);
  g_cache_file = file;
  g_cache_stamp = stamp;
  g_cache = devices;
  return devices;
}

// The first device whose instance id matches ignoring case.
Device* FindIn(std::vector<Device>& devices, const std::string& instance_id) {
  for (Device& d : devices)
    if (SameText(d.instance_id, instance_id)) return &d;
  return nullptr;
}

}  // namespace

std::filesystem::path DatabaseFile() { return zx::machine::Root() / kFileName; }

// Holds the shared lock so no writer can replace the file mid-read.
std::vector<Device> Load() {
  std::filesystem::path root = zx::machine::Root();
  FileLock lock(root, false);
  return LoadUnlocked(root / kFileName);
}

// Validates before locking, so an invalid list throws without touching the file.
void Save(const std::vector<Device>& devices) {
  Validate(devices);
  std::filesystem::path root = zx::machine::Root();
  FileLock lock(root, true);
  WriteFile(root, Render(devices));
}

// Holds the exclusive lock across load, change and write, so changes from several processes never
// interleave; when change returns false, or Validate throws, nothing is written.
bool Update(const std::function<bool(std::vector<Device>&)>& change) {
  std::filesystem::path root = zx::machine::Root();
  FileLock lock(root, true);
  std::vector<Device> devices = LoadUnlocked(root / kFileName);
  if (!change(devices)) return false;
  Validate(devices);
  WriteFile(root, Render(devices));
  return true;
}

std::optional<Device> Find(const std::string& instance_id) {
  std::vector<Device> devices = Load();
  if (Device* d = FindIn(devices, instance_id)) return *d;
  return std::nullopt;
}

std::optional<Device> FindByAdapter(const std::string& adapter_id) {
  // Returns the first device on the adapter that is not bound to another device; an empty adapter
  // id matches nothing.
  for (const Device& d : Load())
    if (!adapter_id.empty() && d.adapter == adapter_id && d.bound_to.empty()) return d;
  return std::nullopt;
}

// Reports whether the device exists, not whether its state changed; enabling a present device
// counts one more start, and a no-op skips the write.
bool SetEnabled(const std::string& instance_id, bool enabled) {
  bool found = false;
  Update([&](std::vector<Device>& devices) {
    Device* d = FindIn(devices, instance_id);
    if (!d) return false;
    found = true;
    if (d->enabled == enabled) return false;
    if (enabled && d->present) ++d->start_count;
    d->enabled = enabled;
    return true;
  });
  return found;
}

bool SetPresent(const std::string& instance_id, bool present) {
  bool found = false;
  Update([&](std::vector<Device>& devices) {
    Device* d = FindIn(devices, instance_id);
    if (!d) return false;
    found = true;
    bool changed = false;
    // The device and every device whose bound_to names it, ignoring case, take the new presence;
    // removing an adapter also marks its bound devices absent, and bringing them back counts a
    // start for each one that is enabled.
    for (Device& each : devices) {
      bool follows = &each == d || SameText(each.bound_to, d->instance_id);
      if (!follows || each.present == present) continue;
      if (present && each.enabled) ++each.start_count;
      each.present = present;
      changed = true;
    }
    return changed;
  });
  return found;
}

// Counts a start only when Running() holds for the device; otherwise nothing is written.
bool Restart(const std::string& instance_id) {
  bool found = false;
  Update([&](std::vector<Device>& devices) {
    Device* d = FindIn(devices, instance_id);
    if (!d) return false;
    found = true;
    if (!d->Running()) return false;
    ++d->start_count;
    return true;
  });
  return found;
}

// On systems outside the NT family, and on NT before major version 5, anyone may change devices;
// otherwise the machine's admin flag decides, read with true as the second argument.
bool UserMayChangeDevices() {
  const zx::machine::OsProfile& os = zx::machine::CurrentOs();
  if (!os.NtFamily() || os.major < 5) return true;
  return zx::machine::Current().GetFlag("admin", true);
}

// The class key sits under a different path on NT-family systems; SetupDiOpenDevRegKey appends the
// device's driver value to it.
std::string ClassRootKey() {
  return zx::machine::CurrentOs().NtFamily() ? "SYSTEM\\CurrentControlSet\\Control\\Class"
                                             : "System\\CurrentControlSet\\Services\\Class";
}

// Formats the GUID braced in uppercase hex: 38 characters plus the terminator fit the 40-byte
// buffer.
std::string GuidText(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

// Only the class names net and nettrans, in any case, have a GUID here; any other class gives
// nullopt, which keeps its devices out of GUID-filtered lists.
std::optional<GUID> ClassGuid(const std::string& class_name) {
  std::string name = Lower(class_name);
  if (name == "net") return GUID{0x4D36E972, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
  if (name == "nettrans") return GUID{0x4D36E975, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
  return std::nullopt;
}

}  // namespace zx::devices
