// The system libraries a program may load by name, and the entry points it may take from them. Which
// ones exist follows the machine's Windows version: no real library is loaded.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <string>

#include "process_internal.h"

namespace {

struct EntryPoint {
  const char* name;
  FARPROC address;
};

template <class F>
FARPROC Entry(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

struct Library {
  const char* name;  // lower case, without ".dll"
  std::uintptr_t handle;
  bool (*present)();
  bool (*entries_present)();  // whether the machine's version of the library has these entry points
  std::vector<EntryPoint> entries;
  std::atomic<int> loads;
};

bool Always() { return true; }

// kernel32 is in every process: it starts loaded once.
Library g_libraries[] = {
    {"kernel32", 0x7C800000u, Always, zx::process::detail::MachineHasToolHelp,
     {{"CreateToolhelp32Snapshot", Entry(&CreateToolhelp32Snapshot)},
      {"Process32First", Entry(&Process32First)},
      {"Process32Next", Entry(&Process32Next)},
      {"Module32First", Entry(&Module32First)},
      {"Module32Next", Entry(&Module32Next)}},
     1},
    {"psapi", 0x76BF0000u, zx::process::detail::MachineHasPsapi, zx::process::detail::MachineHasPsapi,
     {{"EnumProcesses", Entry(&EnumProcesses)},
      {"EnumProcessModules", Entry(&EnumProcessModules)},
      {"GetModuleBaseNameA", Entry(&GetModuleBaseNameA)}},
     0},
};

// "C:\WINDOWS\system32\PSAPI.DLL" and "psapi" both name psapi.
std::string LibraryKey(const std::string& file) {
  size_t cut = file.find_last_of("\\/");
  std::string name = cut == std::string::npos ? file : file.substr(cut + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) name.resize(name.size() - 4);
  return name;
}

Library* ByHandle(HMODULE module) {
  auto value = reinterpret_cast<std::uintptr_t>(module);
  for (Library& library : g_libraries)
    if (library.handle == value) return &library;
  return nullptr;
}

}  // namespace

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (!lpLibFileName || !*lpLibFileName) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  std::string key = LibraryKey(lpLibFileName);
  for (Library& library : g_libraries) {
    if (key != library.name || !library.present()) continue;
    ++library.loads;
    return reinterpret_cast<HMODULE>(library.handle);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  Library* library = ByHandle(hModule);
  if (!library || library->loads <= 0) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  // A name whose pointer fits 16 bits is an ordinal, which these libraries do not export by.
  if (reinterpret_cast<std::uintptr_t>(lpProcName) <= 0xFFFF || !library->entries_present())
    return SetLastError(ERROR_PROC_NOT_FOUND), nullptr;
  for (const EntryPoint& entry : library->entries)
    if (std::strcmp(entry.name, lpProcName) == 0) return entry.address;  // exact case, as Windows matches
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  Library* library = ByHandle(hLibModule);
  if (!library) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  int loads = library->loads.load();
  while (loads > 0 && !library->loads.compare_exchange_weak(loads, loads - 1)) {
  }
  if (loads <= 0) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  return TRUE;
}
