// The machine's processes as the host shows them in /proc, and the machine's logs.
#include <fcntl.h>
#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "process_internal.h"
#include "win32/clock.h"
#include "win32/machine.h"
#include "win32/paths.h"

namespace fs = std::filesystem;

namespace zx::process {
namespace detail {
namespace {

fs::path ProcFolder(DWORD pid) { return fs::path("/proc") / std::to_string(pid); }

std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A canonical spelling of a machine root, so that two spellings of one folder compare equal.
std::string RootKey(const std::string& root) {
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(fs::absolute(root, ec), ec);
  std::string key = (ec ? fs::path(root) : canonical).lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

// Whether the environment a process was started with names this machine.
bool EnvironmentNamesMachine(DWORD pid, const std::string& own_root) {
  std::string environ = ReadWhole(ProcFolder(pid) / "environ");
  const std::string prefix = std::string(zx::machine::kRootVariable) + "=";
  for (size_t at = 0; at < environ.size();) {
    size_t end = environ.find('\0', at);
    if (end == std::string::npos) end = environ.size();
    std::string_view entry(environ.data() + at, end - at);
    if (entry.substr(0, prefix.size()) == prefix) return RootKey(std::string(entry.substr(prefix.size()))) == own_root;
    at = end + 1;
  }
  return false;
}

bool IsNumber(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

std::optional<HostStat> ReadStat(DWORD pid) {
  std::string text = ReadWhole(ProcFolder(pid) / "stat");
  // "pid (comm) state ppid ..." - the command may hold blanks and parentheses, so count from the last ')'.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  std::vector<std::string> f;
  for (std::string word; fields >> word && f.size() < 20;) f.push_back(word);
  if (f.size() < 20) return std::nullopt;
  HostStat stat;
  stat.state = f[0].empty() ? '?' : f[0][0];
  stat.parent_pid = static_cast<DWORD>(std::strtoul(f[1].c_str(), nullptr, 10));
  stat.threads = static_cast<DWORD>(std::strtoul(f[17].c_str(), nullptr, 10));
  stat.start_time = std::strtoull(f[19].c_str(), nullptr, 10);
  return stat;
}

std::optional<fs::path> ReadExe(DWORD pid) {
  std::error_code ec;
  fs::path exe = fs::read_symlink(ProcFolder(pid) / "exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  std::string text = exe.string();
  const std::string deleted = " (deleted)";
  if (text.size() > deleted.size() && text.compare(text.size() - deleted.size(), deleted.size(), deleted) == 0)
    text.resize(text.size() - deleted.size());
  return fs::path(text);
}

std::string WindowsPathOf(const fs::path& host) {
  std::string name = host.filename().string();
  std::string root = RootKey(zx::machine::Root().string());
  std::string file = RootKey(host.string());
  if (file.size() > root.size() + 8 && file.compare(0, root.size(), root) == 0 && file[root.size()] == '/') {
    std::string rest = file.substr(root.size() + 1);  // "drive_c/Program Files/..."
    if (rest.compare(0, 6, "drive_") == 0 && std::isalpha(static_cast<unsigned char>(rest[6])) && rest[7] == '/') {
      std::string path = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(rest[6])))) + ":";
      for (char c : rest.substr(7)) path += c == '/' ? '\\' : c;
      return path;
    }
  }
  return zx::paths::Join(zx::paths::ProgramFolder(), name);
}

std::vector<ModuleInfo> ModulesOf(DWORD pid) {
  std::vector<ModuleInfo> modules;
  auto exe = ReadExe(pid);
  if (!exe) return modules;
  // Each mapped file with its extent, in the order of the address space; those with code are modules.
  struct Extent {
    std::uintptr_t low = ~std::uintptr_t{0}, high = 0;
    bool code = false;
    size_t order = 0;
  };
  std::map<std::string, Extent> files;
  std::istringstream maps(ReadWhole(ProcFolder(pid) / "maps"));
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, perms, offset, dev, inode, path;
    if (!(fields >> range >> perms >> offset >> dev >> inode)) continue;
    std::getline(fields >> std::ws, path);
    if (path.empty() || path[0] != '/') continue;
    size_t dash = range.find('-');
    if (dash == std::string::npos) continue;
    std::uintptr_t low = 0, high = 0;
    std::from_chars(range.data(), range.data() + dash, low, 16);
    std::from_chars(range.data() + dash + 1, range.data() + range.size(), high, 16);
    auto [it, added] = files.try_emplace(path);
    if (added) it->second.order = files.size();
    it->second.low = std::min(it->second.low, low);
    it->second.high = std::max(it->second.high, high);
    it->second.code = it->second.code || perms.find('x') != std::string::npos;
  }
  ModuleInfo image;
  image.name = exe->filename().string();
  image.windows_path = WindowsPathOf(*exe);
  image.base = kImageBase;
  if (auto it = files.find(exe->string()); it != files.end()) image.size = static_cast<DWORD>(it->second.high - it->second.low);
  modules.push_back(image);
  std::vector<std::pair<size_t, std::string>> libraries;
  for (const auto& [path, extent] : files)
    if (extent.code && path != exe->string()) libraries.emplace_back(extent.order, path);
  std::sort(libraries.begin(), libraries.end());
  for (size_t i = 0; i < libraries.size(); ++i) {
    const Extent& extent = files[libraries[i].second];
    fs::path file(libraries[i].second);
    ModuleInfo m;
    m.name = file.filename().string();
    m.windows_path = zx::paths::Join(zx::paths::SystemFolder(), m.name);
    m.base = 0x10000000u + i * 0x00100000u;
    m.size = static_cast<DWORD>(extent.high - extent.low);
    modules.push_back(m);
  }
  return modules;
}

bool NineXFamily() { return zx::machine::CurrentOs().platform_id == 1; }

bool MachineHasToolHelp() {
  const zx::machine::OsProfile& os = zx::machine::CurrentOs();
  bool windows_has_it = os.platform_id == 1 || (os.NtFamily() && os.major >= 5);
  return windows_has_it && zx::machine::Current().GetFlag("toolhelp", true);
}

bool MachineHasPsapi() {
  const zx::machine::OsProfile& os = zx::machine::CurrentOs();
  return os.NtFamily() && os.major >= 4 && zx::machine::Current().GetFlag("psapi", true);
}

}  // namespace detail

std::vector<ProcessInfo> MachineProcesses() {
  const std::string own_root = detail::RootKey(zx::machine::Root().string());
  const DWORD self = static_cast<DWORD>(::getpid());
  std::vector<ProcessInfo> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::string name = entry.path().filename().string();
    if (!detail::IsNumber(name)) continue;
    DWORD pid = static_cast<DWORD>(std::strtoul(name.c_str(), nullptr, 10));
    if (pid != self && !detail::EnvironmentNamesMachine(pid, own_root)) continue;
    auto exe = detail::ReadExe(pid);
    auto stat = detail::ReadStat(pid);
    if (!exe || !stat || stat->state == 'Z' || stat->state == 'X') continue;
    ProcessInfo info;
    info.pid = pid;
    info.parent_pid = stat->parent_pid;
    info.threads = stat->threads;
    info.image = exe->filename().string();
    info.windows_path = detail::WindowsPathOf(*exe);
    out.push_back(info);
  }
  std::sort(out.begin(), out.end(), [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
  return out;
}

bool OnThisMachine(DWORD pid) {
  if (pid == 0) return false;
  if (pid == static_cast<DWORD>(::getpid())) return true;
  auto stat = detail::ReadStat(pid);
  if (!stat || stat->state == 'Z' || stat->state == 'X') return false;
  return detail::EnvironmentNamesMachine(pid, detail::RootKey(zx::machine::Root().string()));
}

// ----- the machine's logs -----

std::string EscapeLogText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '%') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

std::string UnescapeLogText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned value = 0;
    if (text[i] == '%' && i + 2 < text.size() &&
        std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16).ptr == text.data() + i + 3) {
      out += static_cast<char>(value);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {

LogPosition PositionOf(const struct stat& st) {
  return LogPosition{static_cast<std::uintmax_t>(st.st_dev), static_cast<std::uintmax_t>(st.st_ino),
                     static_cast<std::uintmax_t>(st.st_size)};
}

bool WriteWhole(int fd, std::string_view line) {
  for (size_t done = 0; done < line.size();) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

LogPosition CurrentLogPosition(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? PositionOf(st) : LogPosition{};
}

// Every writer locks the file it opened and then checks that it is still the log: one that another
// writer moved aside meanwhile is let go and the new one opened.
LogPosition AppendBoundedLog(const fs::path& file, std::string_view line) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return {};
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat mine {}, now {};
    const bool current = ::fstat(fd, &mine) == 0 && ::stat(file.c_str(), &now) == 0 && mine.st_ino == now.st_ino &&
                         mine.st_dev == now.st_dev;
    const bool full = mine.st_size > 0 && static_cast<std::uintmax_t>(mine.st_size) + line.size() > kLogLimit;
    if (current && full) {
      fs::path older = file;
      older += ".1";
      ::rename(file.c_str(), older.c_str());
    }
    if (!current || full) {
      ::close(fd);
      continue;
    }
    LogPosition position;
    if (WriteWhole(fd, line) && ::fstat(fd, &mine) == 0) position = PositionOf(mine);
    ::close(fd);
    return position;
  }
  return {};
}

void AppendMachineLog(std::string_view name, std::string_view text) {
  char prefix[96];
  std::snprintf(prefix, sizeof prefix, "t=%llu pid=%u ", static_cast<unsigned long long>(zx::clock::Now()),
                static_cast<unsigned>(::getpid()));
  AppendBoundedLog(zx::machine::Root() / "log" / std::string(name),
                   prefix + zx::paths::ImageName() + ": " + std::string(text) + "\n");
}

}  // namespace zx::process
