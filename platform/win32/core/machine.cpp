#include "win32/machine.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zx::machine {
namespace {

std::mutex g_lock;
std::unique_ptr<Settings> g_current;
// Settings handed out before a reload stay alive: callers may still hold a reference to them.
std::vector<std::unique_ptr<Settings>> g_retired;

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A value may be written in double quotes to keep leading or trailing blanks.
std::string Unquote(const std::string& s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

constexpr OsProfile kProfiles[] = {
    {"unknown", 0, 0, 0, 0, "", true, "C:\\WINDOWS\\SYSTEM"},
    {"95", 1, 4, 0, 950, "", true, "C:\\WINDOWS\\SYSTEM"},
    {"98", 1, 4, 10, 1998, "", true, "C:\\WINDOWS\\SYSTEM"},
    {"98se", 1, 4, 10, 2222, " A ", true, "C:\\WINDOWS\\SYSTEM"},
    {"me", 1, 4, 90, 3000, " ", true, "C:\\WINDOWS\\SYSTEM"},
    {"nt4", 2, 4, 0, 1381, "Service Pack 6", false, "C:\\WINNT\\system32"},
    {"2000", 2, 5, 0, 2195, "Service Pack 4", false, "C:\\WINNT\\system32"},
    {"xp", 2, 5, 1, 2600, "Service Pack 2", false, "C:\\WINDOWS\\system32"},
    {"2003", 2, 5, 2, 3790, "Service Pack 1", false, "C:\\WINDOWS\\system32"},
    {"vista", 2, 6, 0, 6000, "", false, "C:\\Windows\\system32"},
};

std::string CanonicalOsName(const std::string& name) {
  std::string out;
  for (char c : Lower(name))
    if (!std::isspace(static_cast<unsigned char>(c)) && c != '-' && c != '_') out += c;
  if (out == "later" || out == "6" || out == "7") return "vista";
  if (out == "xpsp2" || out == "windowsxp") return "xp";
  return out;
}

}  // namespace

const OsProfile* FindOsProfile(const std::string& name) {
  std::string key = CanonicalOsName(name);
  for (const OsProfile& p : kProfiles)
    if (key == p.name) return &p;
  return nullptr;
}

const OsProfile* OsProfiles(size_t* count) {
  *count = sizeof(kProfiles) / sizeof(kProfiles[0]);
  return kProfiles;
}

const OsProfile& CurrentOs() {
  const OsProfile* p = FindOsProfile(Current().GetText("os", "xp"));
  return p ? *p : *FindOsProfile("xp");
}

std::filesystem::path DefaultRoot() {
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".zxsim" / "machine";
}

std::filesystem::path Root() {
  const char* env = std::getenv(kRootVariable);
  if (env && *env) return std::filesystem::path(env);
  return DefaultRoot();
}

void UseRoot(const std::filesystem::path& root) {
  setenv(kRootVariable, root.c_str(), 1);
  Reload();
}

Settings Settings::Load(const std::filesystem::path& file) {
  Settings settings;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#' || text[0] == ';' || text[0] == '[') continue;
    size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    settings.values_[Lower(Trim(text.substr(0, eq)))] = Unquote(Trim(text.substr(eq + 1)));
  }
  return settings;
}

void Settings::Save(const std::filesystem::path& file) const {
  std::ostringstream out;
  out << "# settings of a simulated machine\n";
  for (const auto& [key, value] : values_) out << key << " = \"" << value << "\"\n";
  const std::string text = out.str();
  // A temporary file of this writer's own, so that no writer renames another's half-written file.
  std::string temp = file.string() + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot write " + file.string());
  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw std::system_error(error, std::generic_category(), "cannot write " + file.string());
  };
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<size_t>(n);
  }
  if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw std::system_error(error, std::generic_category(), "cannot write " + file.string());
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw std::system_error(error, std::generic_category(), "cannot replace " + file.string());
  }
}

void Settings::Update(const std::filesystem::path& file, const std::function<void(Settings&)>& change) {
  std::filesystem::path lock_file = file;
  lock_file += ".lock";
  int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot lock " + file.string());
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd);
    throw std::system_error(error, std::generic_category(), "cannot lock " + file.string());
  }
  try {
    Settings settings = Load(file);
    change(settings);
    settings.Save(file);
  } catch (...) {
    ::close(fd);  // closing releases the lock
    throw;
  }
  ::close(fd);
}

std::optional<std::string> Settings::Get(const std::string& key) const {
  auto it = values_.find(Lower(key));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string Settings::GetText(const std::string& key, const std::string& fallback) const {
  return Get(key).value_or(fallback);
}

long Settings::GetNumber(const std::string& key, long fallback) const {
  auto v = Get(key);
  if (!v || v->empty()) return fallback;
  char* end = nullptr;
  long n = std::strtol(v->c_str(), &end, 0);
  return (end && *end == '\0') ? n : fallback;
}

bool Settings::GetFlag(const std::string& key, bool fallback) const {
  auto v = Get(key);
  if (!v) return fallback;
  std::string s = Lower(*v);
  if (s == "yes" || s == "true" || s == "on" || s == "1") return true;
  if (s == "no" || s == "false" || s == "off" || s == "0") return false;
  return fallback;
}

void Settings::Set(const std::string& key, const std::string& value) { values_[Lower(key)] = value; }

const Settings& Current() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_current) g_current = std::make_unique<Settings>(Settings::Load(Root() / kSettingsFile));
  return *g_current;
}

void Reload() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_current) g_retired.push_back(std::move(g_current));
}

}  // namespace zx::machine
