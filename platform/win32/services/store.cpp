// The service database of the machine: one "key = value" file per service below <root>/services/.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "win32/clock.h"
#include "win32/machine.h"
#include "win32/services.h"

namespace fs = std::filesystem;

namespace zx::services {
namespace {

constexpr const char* kFolder = "services";
constexpr const char* kLockFile = "services.lock";
constexpr const char* kMarkerFile = "database";  // written once the stock services are in place
constexpr const char* kSuffix = ".service";

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Service names become file names: letters, digits, '_' and '-' only.
bool ValidName(const std::string& name) {
  return !name.empty() && name.size() <= 256 && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

fs::path Folder() { return zx::machine::Root() / kFolder; }
fs::path FileOf(const std::string& name) { return Folder() / (Upper(name) + kSuffix); }

class DatabaseLock {
 public:
  DatabaseLock() {
    std::error_code ec;
    fs::create_directories(Folder(), ec);
    fd_ = ::open((Folder() / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::runtime_error("cannot open the service database in " + Folder().string() + ": " + std::strerror(errno));
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        throw std::runtime_error("cannot lock the service database: " + std::string(std::strerror(errno)));
      }
    }
  }
  ~DatabaseLock() { ::close(fd_); }
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;

 private:
  int fd_ = -1;
};

template <class T>
bool ParseNumber(const std::string& text, T* out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size();
}

Service Parse(const std::string& text, const std::string& file) {
  Service s;
  std::istringstream in(text);
  int line_no = 0;
  auto fail = [&](const std::string& why) -> void {
    throw std::runtime_error(file + ":" + std::to_string(line_no) + ": " + why);
  };
  for (std::string line; std::getline(in, line);) {
    ++line_no;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) fail("not a \"key = value\" line");
    std::string key = Trim(t.substr(0, eq)), value = Trim(t.substr(eq + 1));
    bool ok = true;
    if (key == "name") {
      s.name = value;
      ok = ValidName(value);
    } else if (key == "display_name") {
      s.display_name = value;
    } else if (key == "type") {
      ok = ParseNumber(value, &s.type);
    } else if (key == "start_type") {
      ok = ParseNumber(value, &s.start_type) && s.start_type <= SERVICE_DISABLED;
    } else if (key == "state") {
      ok = ParseNumber(value, &s.state) && s.state >= SERVICE_STOPPED && s.state <= SERVICE_PAUSED;
    } else if (key == "pending_until_ms") {
      ok = ParseNumber(value, &s.pending_until_ms);
    } else if (key == "start_ms") {
      ok = ParseNumber(value, &s.start_ms);
    } else if (key == "stop_ms") {
      ok = ParseNumber(value, &s.stop_ms);
    } else if (key == "refuse_stop") {
      ok = value == "yes" || value == "no";
      s.refuse_stop = value == "yes";
    } else if (key == "starts") {
      ok = ParseNumber(value, &s.starts);
    } else if (key == "stops") {
      ok = ParseNumber(value, &s.stops);
    } else {
      fail("unknown key '" + key + "'");
    }
    if (!ok) fail("bad value '" + value + "' for " + key);
  }
  line_no = 0;
  if (s.name.empty()) fail("no name");
  return s;
}

std::string Format(const Service& s) {
  std::ostringstream out;
  out << "name = " << s.name << "\n"
      << "display_name = " << s.display_name << "\n"
      << "type = " << s.type << "\n"
      << "start_type = " << s.start_type << "\n"
      << "state = " << s.state << "\n"
      << "pending_until_ms = " << s.pending_until_ms << "\n"
      << "start_ms = " << s.start_ms << "\n"
      << "stop_ms = " << s.stop_ms << "\n"
      << "refuse_stop = " << (s.refuse_stop ? "yes" : "no") << "\n"
      << "starts = " << s.starts << "\n"
      << "stops = " << s.stops << "\n";
  return out.str();
}

// A pending state whose time has passed has become the state it was heading for.
void BringUpToDate(Service* s, std::uint64_t now) {
  if (s->state == SERVICE_START_PENDING && now >= s->pending_until_ms) s->state = SERVICE_RUNNING;
  if (s->state == SERVICE_STOP_PENDING && now >= s->pending_until_ms) s->state = SERVICE_STOPPED;
}

std::optional<Service> ReadLocked(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  Service s = Parse(text.str(), file.filename().string());
  BringUpToDate(&s, zx::clock::Now());
  return s;
}

void WriteFileLocked(const fs::path& file, const std::string& text) {
  fs::path temp = file;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + temp.string() + ": " + std::strerror(errno));
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || std::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    throw std::runtime_error("cannot write " + file.string());
  }
}

void WriteLocked(const Service& s) {
  if (!ValidName(s.name)) throw std::runtime_error("'" + s.name + "' is not a service name");
  WriteFileLocked(FileOf(s.name), Format(s));
}

// A machine whose database was never written gets its stock services first.
void SeedLocked() {
  if (fs::exists(Folder() / kMarkerFile)) return;
  if (auto wzc = StockZeroConfig()) WriteLocked(*wzc);
  WriteFileLocked(Folder() / kMarkerFile, "service database 1\n");
}

template <class F>
auto Locked(F&& f) {
  DatabaseLock lock;
  SeedLocked();
  return f();
}

}  // namespace

SERVICE_STATUS StatusOf(const Service& s) {
  SERVICE_STATUS status{};
  status.dwServiceType = s.type;
  status.dwCurrentState = s.state;
  status.dwControlsAccepted = s.state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  status.dwWin32ExitCode = NO_ERROR;
  bool pending = s.state == SERVICE_START_PENDING || s.state == SERVICE_STOP_PENDING;
  status.dwCheckPoint = pending ? 1 : 0;
  if (pending) {
    std::uint64_t now = zx::clock::Now();
    status.dwWaitHint = s.pending_until_ms > now ? static_cast<DWORD>(s.pending_until_ms - now) : 0;
  }
  return status;
}

std::optional<Service> Find(const std::string& name) {
  if (!ValidName(name)) return std::nullopt;
  return Locked([&] { return ReadLocked(FileOf(name)); });
}

std::vector<Service> All() {
  return Locked([] {
    std::vector<Service> out;
    for (const auto& entry : fs::directory_iterator(Folder())) {
      if (entry.path().extension() != kSuffix) continue;
      if (auto s = ReadLocked(entry.path())) out.push_back(*s);
    }
    std::sort(out.begin(), out.end(), [](const Service& a, const Service& b) { return Upper(a.name) < Upper(b.name); });
    return out;
  });
}

void Put(const Service& service) {
  Locked([&] {
    WriteLocked(service);
    return 0;
  });
}

bool Remove(const std::string& name) {
  if (!ValidName(name)) return false;
  return Locked([&] {
    std::error_code ec;
    return fs::remove(FileOf(name), ec);
  });
}

DWORD Update(const std::string& name, const std::function<DWORD(Service*)>& change, Service* after) {
  if (!ValidName(name)) return ERROR_SERVICE_DOES_NOT_EXIST;
  return Locked([&]() -> DWORD {
    auto s = ReadLocked(FileOf(name));
    if (!s) return ERROR_SERVICE_DOES_NOT_EXIST;
    Service changed = *s;
    DWORD error = change(&changed);
    if (error == ERROR_SUCCESS) WriteLocked(changed);
    if (after) *after = error == ERROR_SUCCESS ? changed : *s;
    return error;
  });
}

bool SetState(const std::string& name, DWORD state) {
  DWORD error = Update(name, [state](Service* s) {
    if (state == SERVICE_RUNNING && s->state != SERVICE_RUNNING) ++s->starts;
    if (state == SERVICE_STOPPED && s->state != SERVICE_STOPPED) ++s->stops;
    s->state = state;
    s->pending_until_ms = 0;
    return static_cast<DWORD>(ERROR_SUCCESS);
  });
  return error == ERROR_SUCCESS;
}

DWORD ApplyStop(Service* s, std::uint64_t now) {
  BringUpToDate(s, now);
  if (s->state == SERVICE_STOPPED) return ERROR_SERVICE_NOT_ACTIVE;
  if (s->state != SERVICE_RUNNING) return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
  if (s->refuse_stop) return ERROR_DEPENDENT_SERVICES_RUNNING;
  ++s->stops;
  s->state = s->stop_ms ? SERVICE_STOP_PENDING : SERVICE_STOPPED;
  s->pending_until_ms = s->stop_ms ? now + s->stop_ms : 0;
  return ERROR_SUCCESS;
}

DWORD ApplyStart(Service* s, std::uint64_t now) {
  BringUpToDate(s, now);
  if (s->state != SERVICE_STOPPED) return ERROR_SERVICE_ALREADY_RUNNING;
  if (s->start_type == SERVICE_DISABLED) return ERROR_SERVICE_DISABLED;
  ++s->starts;
  s->state = s->start_ms ? SERVICE_START_PENDING : SERVICE_RUNNING;
  s->pending_until_ms = s->start_ms ? now + s->start_ms : 0;
  return ERROR_SUCCESS;
}

std::optional<Service> StockZeroConfig() {
  const zx::machine::OsProfile& os = zx::machine::CurrentOs();
  std::string fallback = os.NtFamily() && os.major == 5 && os.minor >= 1 ? "running" : "absent";
  std::string setting = zx::machine::Current().GetText("wzc", fallback);
  if (setting != "running" && setting != "stopped") return std::nullopt;
  Service s;
  s.name = kZeroConfig;
  s.display_name = "Wireless Zero Configuration";
  s.type = SERVICE_WIN32_SHARE_PROCESS;
  s.start_type = setting == "running" ? SERVICE_AUTO_START : SERVICE_DEMAND_START;
  s.state = setting == "running" ? SERVICE_RUNNING : SERVICE_STOPPED;
  return s;
}

}  // namespace zx::services
