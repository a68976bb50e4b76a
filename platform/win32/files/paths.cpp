#include "win32/paths.h"

#include <cctype>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "win32/errors.h"
#include "win32/machine.h"

namespace zx::paths {
namespace {

constexpr const char* kDefaultProgramFolder = "C:\\Program Files\\Marvono\\TAVELIX";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char FoldCase(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// Characters no Windows file name may hold. ':' is allowed only right after the drive letter.
bool ValidComponent(std::string_view name) {
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32) return false;
    switch (c) {
      case '<': case '>': case ':': case '"': case '|': case '?': case '*':
        return false;
      default:
        break;
    }
  }
  return true;
}

// A path split into its drive and the components below the drive's root, "." and ".." resolved.
struct Parsed {
  char drive = 'C';
  std::vector<std::string> components;
};

void AppendComponents(std::string_view rest, std::vector<std::string>& out) {
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && IsSeparator(rest[i])) ++i;
    size_t start = i;
    while (i < rest.size() && !IsSeparator(rest[i])) ++i;
    std::string_view part = rest.substr(start, i - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!out.empty()) out.pop_back();  // ".." at a drive's root stays at the root, as Windows reads it
      continue;
    }
    out.emplace_back(part);
  }
}

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// The program folder, made drive-absolute whatever the setting says, so relative paths always land
// on a drive.
std::string AbsoluteProgramFolder() {
  std::string folder = ProgramFolder();
  if (HasDrive(folder)) return folder;
  return Join("C:", folder);
}

std::optional<Parsed> Parse(std::string_view path, DWORD* error) {
  auto fail = [error](DWORD code) -> std::optional<Parsed> {
    if (error) *error = code;
    return std::nullopt;
  };
  if (path.empty()) return fail(ERROR_PATH_NOT_FOUND);
  // "\\?\C:\..." is the same path without length limits.
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == '?' && IsSeparator(path[3]))
    path.remove_prefix(4);
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
    return fail(ERROR_BAD_PATHNAME);  // device namespace or a network share: not a file of a drive

  Parsed parsed;
  std::string_view rest;
  if (HasDrive(path)) {
    parsed.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    rest = path.substr(2);  // "C:x" is taken from the drive's root: a process has no per-drive folder
  } else {
    std::string base = AbsoluteProgramFolder();
    parsed.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(base[0])));
    if (!IsSeparator(path[0])) AppendComponents(std::string_view(base).substr(2), parsed.components);
    rest = path;
  }
  AppendComponents(rest, parsed.components);
  for (const std::string& part : parsed.components)
    if (!ValidComponent(part)) return fail(ERROR_INVALID_NAME);
  return parsed;
}

// The spelling of `name` in `folder`: the exact name when it exists, else the first entry equal to it
// without regard to case, else nothing.
std::optional<std::string> FindEntry(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(folder / name, ec))) return name;
  std::optional<std::string> found;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (SameName(entry, name) && (!found || entry < *found)) found = entry;  // stable choice among twins
  }
  return found;
}

// Matches each component against what exists; from the first one missing on, keeps the given spelling.
std::vector<std::string> MatchExisting(const Parsed& parsed, std::filesystem::path* host) {
  *host = DriveFolder(parsed.drive);
  std::vector<std::string> spelled;
  bool matching = true;
  for (const std::string& part : parsed.components) {
    std::optional<std::string> entry;
    if (matching) entry = FindEntry(*host, part);
    if (!entry) matching = false;
    spelled.push_back(entry.value_or(part));
    *host /= spelled.back();
  }
  return spelled;
}

}  // namespace

std::filesystem::path DriveFolder(char letter) {
  return machine::Root() / (std::string("drive_") + FoldCase(letter));
}

std::optional<std::filesystem::path> ToHost(std::string_view windows_path, DWORD* error) {
  std::optional<Parsed> parsed = Parse(windows_path, error);
  if (!parsed) return std::nullopt;
  std::filesystem::path host;
  MatchExisting(*parsed, &host);
  return host;
}

std::optional<std::string> Canonical(std::string_view windows_path, DWORD* error) {
  std::optional<Parsed> parsed = Parse(windows_path, error);
  if (!parsed) return std::nullopt;
  std::filesystem::path host;
  std::string out{parsed->drive, ':'};
  for (const std::string& part : MatchExisting(*parsed, &host)) out += "\\" + part;
  if (parsed->components.empty()) out += "\\";
  return out;
}

bool IsDevicePath(std::string_view windows_path, std::string* name) {
  if (windows_path.size() < 5) return false;
  if (!IsSeparator(windows_path[0]) || !IsSeparator(windows_path[1]) || windows_path[2] != '.' ||
      !IsSeparator(windows_path[3]))
    return false;
  if (name) *name = std::string(windows_path.substr(4));
  return true;
}

std::string Join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && !IsSeparator(out.back())) out += '\\';
  while (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
  out += name;
  return out;
}

std::string ProgramFolder() {
  std::string setting = machine::Current().GetText("program_dir", kDefaultProgramFolder);
  if (setting.empty()) setting = kDefaultProgramFolder;
  // Backslashes only, no doubled or trailing separator: callers append "\name".
  std::string out;
  for (char c : setting) {
    char s = IsSeparator(c) ? '\\' : c;
    if (s == '\\' && !out.empty() && out.back() == '\\') continue;
    out += s;
  }
  while (out.size() > 1 && out.back() == '\\') out.pop_back();
  if (HasDrive(out)) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

std::string SystemFolder() { return machine::CurrentOs().system_dir; }

std::string WindowsFolder() {
  std::string system = SystemFolder();
  size_t cut = system.find_last_of('\\');
  if (cut == std::string::npos || cut <= 2) return system.substr(0, 2);
  return system.substr(0, cut);
}

std::string ImageName() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.filename().empty()) return "unknown.exe";
  return exe.filename().string();
}

std::string ModulePath() { return Join(ProgramFolder(), ImageName()); }

}  // namespace zx::paths
