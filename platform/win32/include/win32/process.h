// Processes of the simulated machine: starting programs, waiting for them, finding and ending them.
//
// A program runs as a real Linux process. CreateProcessA and WinExec take the first word of the command
// line (in double quotes, or up to the first blank), add ".exe" when it has no extension, and look for it
// in the calling program's folder, the system folder, the 16-bit system folder ("SYSTEM" beside it, NT
// family), the Windows folder and the machine's path (setting `path`: Windows folders separated by ';').
// A word with a backslash, a slash or a drive is taken as a path instead (relative ones from the program
// folder). The file found must be a host executable: the stand-ins are built under their Windows image
// names. The child runs on the same machine (ZX_MACHINE) and gets the command line exactly as given, in
// the environment variable ZX_COMMAND_LINE (GetCommandLineA answers it), with its words, split the
// Windows way, as its argv; the STARTUPINFOA flags and show state travel likewise (GetStartupInfoA).
//
// The processes of a machine are those whose environment names this machine in ZX_MACHINE, and the
// calling process itself. Tool Help and PSAPI list them and nothing else, so machines side by side never
// see each other. A process's image name is the base name of its executable; its modules are the
// executable (module handle 0x00400000) and the shared objects it has mapped.
//
// Tool Help exists on the 9x family and from Windows 2000 on, PSAPI on the NT family from NT 4 on; the
// machine settings `toolhelp = no` and `psapi = no` take them away. LoadLibraryA knows "kernel32.dll"
// (with the Tool Help entry points where the machine has them) and "psapi.dll" (where it has it); calls
// the machine does not have fail with ERROR_CALL_NOT_IMPLEMENTED when made directly. Setting
// `toolhelp_names = short83` makes Tool Help report the image's 8.3 name ("ZECONF~1.EXE").
//
// Every start and every termination is logged in <root>/log/process.log, one line each.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/types.h"

#ifndef ERROR_NO_MORE_FILES
#define ERROR_NO_MORE_FILES 18L
#endif
#ifndef ERROR_BAD_LENGTH
#define ERROR_BAD_LENGTH 24L
#endif
#ifndef ERROR_PARTIAL_COPY
#define ERROR_PARTIAL_COPY 299L
#endif

#include "win32/showwindow.h"

// ----- starting programs -----

#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESIZE 0x00000002u
#define STARTF_USEPOSITION 0x00000004u
#define STARTF_USESTDHANDLES 0x00000100u

#define STILL_ACTIVE 259u

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFOA* LPSTARTUPINFOA;
typedef STARTUPINFOA STARTUPINFO;
typedef STARTUPINFOA* LPSTARTUPINFO;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

// lpApplicationName must be NULL (the program is the command line's first word); lpCommandLine must not.
// Creation flags other than 0 fail with ERROR_INVALID_PARAMETER; environment and current folder must be
// NULL. A program that is not found fails with ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND for a path
// whose folder does not exist), a file that is not an executable with ERROR_BAD_EXE_FORMAT. On success
// both handles are waitable (signalled when the process has ended) and must be closed.
BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation);
// Starts the program shown as uCmdShow; 33 on success, else ERROR_FILE_NOT_FOUND (2), ERROR_PATH_NOT_FOUND
// (3) or ERROR_BAD_FORMAT (11).
UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT uCmdShow);

// STILL_ACTIVE while the process runs; afterwards its exit code (the code TerminateProcess gave when it
// was terminated; 128 + the signal number when a signal ended it otherwise).
BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);

// This process's command line as it was started: the raw text its starter gave (ZX_COMMAND_LINE), or,
// for a process started from Linux, its arguments joined and quoted the Windows way.
LPSTR WINAPI GetCommandLineA();
// The STARTUPINFOA its starter gave (dwFlags and wShowWindow; the rest zero).
void WINAPI GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo);

DWORD WINAPI GetCurrentProcessId();

// ----- opening and ending processes -----

#define PROCESS_TERMINATE 0x0001u
#define PROCESS_CREATE_THREAD 0x0002u
#define PROCESS_VM_OPERATION 0x0008u
#define PROCESS_VM_READ 0x0010u
#define PROCESS_VM_WRITE 0x0020u
#define PROCESS_DUP_HANDLE 0x0040u
#define PROCESS_CREATE_PROCESS 0x0080u
#define PROCESS_SET_QUOTA 0x0100u
#define PROCESS_SET_INFORMATION 0x0200u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_ALL_ACCESS 0x001F0FFFu

// A process of this machine; ERROR_INVALID_PARAMETER for an id that names none.
HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
// Needs PROCESS_TERMINATE (else ERROR_ACCESS_DENIED). Kills the process and returns once it has ended;
// its handles then report uExitCode. GetCurrentProcess() ends the caller.
BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode);

// ----- loading libraries -----

// An entry point of unknown type. Declared returning void so that the cast a caller makes to the entry
// point's real type is a plain function-pointer cast the compiler accepts without complaint.
typedef void(WINAPI* FARPROC)();

// Only the system libraries the machine has: "kernel32.dll" and "psapi.dll" (case-insensitive, ".dll"
// optional, a folder before the name ignored). Else NULL with ERROR_MOD_NOT_FOUND.
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
// The entry point of that name, or NULL with ERROR_PROC_NOT_FOUND. Ordinals are not supported.
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);

// ----- Tool Help -----

#define TH32CS_SNAPHEAPLIST 0x00000001u
#define TH32CS_SNAPPROCESS 0x00000002u
#define TH32CS_SNAPTHREAD 0x00000004u
#define TH32CS_SNAPMODULE 0x00000008u
#define TH32CS_SNAPMODULE32 0x00000010u
#define TH32CS_SNAPALL 0x0000000Fu
#define TH32CS_INHERIT 0x80000000u
#define MAX_MODULE_NAME32 255

struct PROCESSENTRY32 {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  CHAR szExeFile[MAX_PATH];
};
typedef PROCESSENTRY32* LPPROCESSENTRY32;
typedef PROCESSENTRY32* PPROCESSENTRY32;

struct MODULEENTRY32 {
  DWORD dwSize;
  DWORD th32ModuleID;
  DWORD th32ProcessID;
  DWORD GlblcntUsage;
  DWORD ProccntUsage;
  BYTE* modBaseAddr;
  DWORD modBaseSize;
  HMODULE hModule;
  char szModule[MAX_MODULE_NAME32 + 1];
  char szExePath[MAX_PATH];
};
typedef MODULEENTRY32* LPMODULEENTRY32;
typedef MODULEENTRY32* PMODULEENTRY32;

// TH32CS_SNAPPROCESS: the machine's processes (szExeFile the full Windows path on the 9x family, the
// image name on the NT family). TH32CS_SNAPMODULE: the modules of th32ProcessID (0: this process);
// INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER for a process that is not on the machine. The
// entries' dwSize must be at least their size (else ERROR_BAD_LENGTH); the end is ERROR_NO_MORE_FILES.
HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID);
BOOL WINAPI Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);
BOOL WINAPI Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);
BOOL WINAPI Module32First(HANDLE hSnapshot, LPMODULEENTRY32 lpme);
BOOL WINAPI Module32Next(HANDLE hSnapshot, LPMODULEENTRY32 lpme);

// ----- PSAPI -----

// Process ids of the machine (0, the idle process, first) into cb bytes; *lpcbNeeded the bytes written.
BOOL WINAPI EnumProcesses(DWORD* lpidProcess, DWORD cb, LPDWORD lpcbNeeded);
// Needs PROCESS_QUERY_INFORMATION and PROCESS_VM_READ. Module handles into cb bytes; *lpcbNeeded the
// bytes all of them need. The first is the executable's.
BOOL WINAPI EnumProcessModules(HANDLE hProcess, HMODULE* lphModule, DWORD cb, LPDWORD lpcbNeeded);
// The module's file name (hModule NULL: the executable), cut to nSize - 1 characters; the characters
// copied, 0 on failure.
DWORD WINAPI GetModuleBaseNameA(HANDLE hProcess, HMODULE hModule, LPSTR lpBaseName, DWORD nSize);

namespace zx::process {

// The words of a Windows command line as a C runtime would split it (quotes, backslashes before quotes).
std::vector<std::string> SplitCommandLine(std::string_view command_line);
// The program part of a command line: the first word, quotes removed (quoted or up to the first blank).
std::string ProgramWord(std::string_view command_line);

// Where CreateProcessA would find a program word on this machine: its Windows path, or empty with *error
// (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND) set.
std::string FindProgram(const std::string& program_word, DWORD* error);

// One process of this machine as Tool Help and PSAPI see it.
struct ProcessInfo {
  DWORD pid = 0;
  DWORD parent_pid = 0;
  DWORD threads = 1;
  std::string image;         // base name of the executable
  std::string windows_path;  // the executable as a path of the machine
};
// The processes of this machine, in ascending id order (the calling process among them).
std::vector<ProcessInfo> MachineProcesses();
// True when the process runs and belongs to this machine.
bool OnThisMachine(DWORD pid);

// The machine's logs: <root>/log/<name>, one line per event, prefixed "t=<clock ms> pid=<pid> <image>: ".
// Lines are appended whole (several processes write at once). Control characters and '%' in `text`
// should go through EscapeLogText so that a line stays one line; UnescapeLogText reverses it.
// A log is bounded as AppendBoundedLog says.
void AppendMachineLog(std::string_view name, std::string_view text);

// A log of the machine keeps at most kLogLimit bytes: a line that would take it past the limit first
// moves it to "<file>.1" (replacing the older one), so a log and its older part together never hold
// more than twice the limit, the newest lines kept.
inline constexpr std::uintmax_t kLogLimit = 1024 * 1024;
struct LogPosition {
  std::uintmax_t device = 0, inode = 0, size = 0;  // the file the line went into, and its size after it
  bool operator==(const LogPosition& other) const = default;
};
// Appends one whole line (it should end in '\n') to a log file, creating its folder; a log that cannot be
// written is left alone (logging never changes what a call does). Returns where the line went.
LogPosition AppendBoundedLog(const std::filesystem::path& file, std::string_view line);
// Where the log file ends now (all zero when there is none).
LogPosition CurrentLogPosition(const std::filesystem::path& file);
std::string EscapeLogText(std::string_view text);
std::string UnescapeLogText(std::string_view text);

}  // namespace zx::process
