// The program's own module and the system's folders, as Windows paths of the machine.
#include <cctype>
#include <cstring>
#include <string>

#include "win32/files.h"
#include "win32/paths.h"

namespace zx::files {

HMODULE ProcessModule() { return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x00400000)); }

}  // namespace zx::files

namespace {

bool SameNameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The folder calls: the length without the NUL when it fits, else the size needed with the NUL and
// the buffer untouched.
UINT CopyFolder(const std::string& folder, LPSTR buffer, UINT size) {
  UINT length = static_cast<UINT>(folder.size());
  if (!buffer || size <= length) return length + 1;
  std::memcpy(buffer, folder.c_str(), length + 1);
  return length;
}

}  // namespace

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  if (hModule && hModule != zx::files::ProcessModule()) return SetLastError(ERROR_MOD_NOT_FOUND), 0;
  if (nSize == 0 || !lpFilename) return SetLastError(ERROR_SUCCESS), 0;
  std::string path = zx::paths::ModulePath();
  if (path.size() < nSize) {
    std::memcpy(lpFilename, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
  }
  // Too small: as much as fits with its NUL, the buffer's size as the answer.
  std::memcpy(lpFilename, path.data(), nSize - 1);
  lpFilename[nSize - 1] = '\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return zx::files::ProcessModule();
  std::string wanted(lpModuleName);
  std::string image = zx::paths::ImageName();
  size_t cut = wanted.find_last_of("\\/");
  std::string base = cut == std::string::npos ? wanted : wanted.substr(cut + 1);
  // Only the image itself is a module of this process; libraries belong to the loader.
  if (SameNameNoCase(base, image) || SameNameNoCase(wanted, zx::paths::ModulePath()))
    return zx::files::ProcessModule();
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return CopyFolder(zx::paths::SystemFolder(), lpBuffer, uSize);
}

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return CopyFolder(zx::paths::WindowsFolder(), lpBuffer, uSize);
}
