// GetVersion and GetVersionExA, answered from the machine's OS profile and its overrides.
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/machine.h"
#include "win32/system.h"

namespace {

struct VersionAnswer {
  bool fails;
  bool extended_refused;
  DWORD platform_id;
  DWORD major;
  DWORD minor;
  DWORD build;
  std::string csd;
  std::string profile;
};

DWORD Number(const zx::machine::Settings& s, const char* key, unsigned long fallback) {
  return static_cast<DWORD>(s.GetNumber(key, static_cast<long>(fallback)));
}

VersionAnswer Answer() {
  const zx::machine::Settings& s = zx::machine::Current();
  const zx::machine::OsProfile& os = zx::machine::CurrentOs();
  VersionAnswer a;
  a.fails = s.GetFlag("version_fails", false);
  std::string ex = s.GetText("version_ex", "auto");
  a.extended_refused = ex == "refuse" ? true : ex == "accept" ? false : os.extended_refused;
  a.platform_id = Number(s, "platform_id", os.platform_id);
  a.major = Number(s, "major", os.major);
  a.minor = Number(s, "minor", os.minor);
  a.build = Number(s, "build", os.build);
  a.csd = s.GetText("csd", os.csd).substr(0, 127);
  a.profile = os.name;
  return a;
}

// "Service Pack 4" -> 4; "Service Pack 1a" and the 9x letters give 0.
WORD ServicePackMajor(const std::string& csd) {
  const char* prefix = "Service Pack ";
  if (csd.rfind(prefix, 0) != 0) return 0;
  return static_cast<WORD>(std::strtoul(csd.c_str() + std::strlen(prefix), nullptr, 10));
}

}  // namespace

DWORD WINAPI GetVersion() {
  VersionAnswer a = Answer();
  if (a.fails) return 0;
  DWORD version = (a.major & 0xFF) | ((a.minor & 0xFF) << 8);
  // The 9x family sets the high bit and reports no build here; the others give the build above it.
  if (a.platform_id == VER_PLATFORM_WIN32_WINDOWS) return version | 0x80000000u;
  return version | ((a.build & 0x7FFF) << 16);
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
  if (!lpVersionInformation) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA))
    return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  VersionAnswer a = Answer();
  if (a.fails) return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), FALSE;
  bool extended = size == sizeof(OSVERSIONINFOEXA);
  if (extended && a.extended_refused) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;

  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = size;
  info.dwMajorVersion = a.major;
  info.dwMinorVersion = a.minor;
  // The 9x family keeps the version in the high word of the build number.
  info.dwBuildNumber = a.platform_id == VER_PLATFORM_WIN32_WINDOWS
                           ? ((a.major & 0xFF) << 24) | ((a.minor & 0xFF) << 16) | (a.build & 0xFFFF)
                           : a.build;
  info.dwPlatformId = a.platform_id;
  std::memcpy(info.szCSDVersion, a.csd.c_str(), a.csd.size() + 1);
  info.wServicePackMajor = ServicePackMajor(a.csd);
  info.wProductType = a.profile == "2003" ? VER_NT_SERVER : VER_NT_WORKSTATION;
  std::memcpy(lpVersionInformation, &info, size);
  return TRUE;
}
