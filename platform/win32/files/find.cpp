// FindFirstFileA / FindNextFileA: a snapshot of the matching entries of one folder, in the
// case-insensitive order of their names.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "files_internal.h"
#include "win32/paths.h"

namespace {

// The cast to unsigned char keeps characters above 127 valid input to tolower.
char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Windows wildcards: '*' any run, '?' one character; without regard to case. "*.*" matches every name.
bool Matches(std::string_view pattern, std::string_view name) {
  // Special-cased so names without a dot, such as "README", also match; the general loop would
  // require a '.'.
  if (pattern == "*.*") return true;
  // star is the last '*' seen, and resume is the name position it has absorbed up to; on a
  // mismatch the '*' takes one more character and matching restarts after it.
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // "*.txt" against "a.b.txt" first matches "." at index 1, fails at 't' against 'b', and
      // retries until the star has taken "a.b" and ".txt" matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool FoldedLess(const std::string& a, const std::string& b) {
  // Case-insensitive order puts "b.txt" between "A.txt" and "C.txt".
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Fold(x) < Fold(y); });
}

class FindObject : public zx::handles::KernelObject {
 public:
  explicit FindObject(std::vector<WIN32_FIND_DATAA> entries) : entries_(std::move(entries)) {}
  // Hands out the snapshot one entry at a time, and returns false once all are used.
  bool Next(WIN32_FIND_DATAA* out) {
    if (next_ >= entries_.size()) return false;
    *out = entries_[next_++];
    return true;
  }

 private:
  std::vector<WIN32_FIND_DATAA> entries_;
  size_t next_ = 0;
};

std::optional<WIN32_FIND_DATAA> Describe(const std::filesystem::path& host, const std::string& name) {
  struct stat st {};
  // Entries whose stat fails, such as broken links, are left out, as are names too long for
  // cFileName with its NUL.
  if (::stat(host.c_str(), &st) != 0 || name.size() >= MAX_PATH) return std::nullopt;
  WIN32_FIND_DATAA data{};
  data.dwFileAttributes = zx::files::AttributesOf(st);
  zx::files::HostTimes times = zx::files::TimesOfPath(host);
  data.ftCreationTime = times.creation;
  data.ftLastAccessTime = times.access;
  data.ftLastWriteTime = times.write;
  if (!S_ISDIR(st.st_mode)) {
    auto size = static_cast<std::uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
  }
  // The terminating NUL comes from the zero-initialised struct.
  std::memcpy(data.cFileName, name.data(), name.size());
  return data;
}

}  // namespace

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (!lpFileName || !lpFindFileData) return SetLastError(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  std::string text(lpFileName);
  size_t cut = text.find_last_of("\\/");
  // A drive with no separator splits after the colon, giving folder "C:" and pattern "*.txt".
  if (cut == std::string::npos && text.size() >= 2 && text[1] == ':') cut = 1;  // "C:*.txt"
  std::string pattern = cut == std::string::npos ? text : text.substr(cut + 1);
  std::string folder = cut == std::string::npos ? "." : text.substr(0, cut + 1);
  // An empty pattern, as in "C:\dir\", or a character no name may hold fails with
  // ERROR_INVALID_NAME.
  if (pattern.empty() || pattern.find_first_of("<>\"|:") != std::string::npos)
    return SetLastError(ERROR_INVALID_NAME), INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  auto host = zx::paths::ToHost(folder, &error);
  auto canonical = zx::paths::Canonical(folder, &error);
  if (!host || !canonical) return SetLastError(error), INVALID_HANDLE_VALUE;
  struct stat st {};
  if (::stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return SetLastError(ERROR_PATH_NOT_FOUND), INVALID_HANDLE_VALUE;

  std::vector<std::string> names;
  std::error_code ec;
  // A listing error ends the loop quietly, keeping the names read so far.
  for (std::filesystem::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  // Only the length of the canonical form is used: a drive root such as "C:\" is three characters,
  // so only folders below it get the two extra entries.
  if (canonical->size() > 3) {
    names.emplace_back(".");  // a folder below a drive's root lists itself and its parent
    names.emplace_back("..");
  }
  // Sorting before filtering makes the order independent of the host directory's order.
  std::sort(names.begin(), names.end(), FoldedLess);
  std::vector<WIN32_FIND_DATAA> found;
  for (const std::string& name : names) {
    if (!Matches(pattern, name)) continue;
    if (auto data = Describe(*host / name, name)) found.push_back(*data);
  }
  // No match at all fails with ERROR_FILE_NOT_FOUND instead of returning an empty search.
  if (found.empty()) return SetLastError(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE;
  auto object = std::make_unique<FindObject>(std::move(found));
  // The first entry is copied out at once, and the handle keeps the rest for FindNextFileA.
  object->Next(lpFindFileData);
  return zx::handles::Insert(std::move(object));
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  auto* find = zx::handles::LookupAs<FindObject>(hFindFile);
  if (!find) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (!lpFindFileData) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!find->Next(lpFindFileData)) return SetLastError(ERROR_NO_MORE_FILES), FALSE;
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  // The type check keeps FindClose from closing a file handle or any other kind of handle.
  if (!zx::handles::LookupAs<FindObject>(hFindFile)) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  return CloseHandle(hFindFile);
}
