// The registry of the simulated machine: the Windows registry calls, and a C++ interface for the tools
// and tests (zx::registry).
//
// The registry is one REGEDIT4 text file, <machine root>/registry.reg, that a person can read and diff,
// and a journal beside it, registry.journal, of the changes made since the text was last written. Every
// process of the machine shares them:
//  - reads come from an in-process copy that is checked against the files with one stat() of each per
//    call; another process's changes are read from the journal's new end, the text again only when it
//    was replaced;
//  - every change is appended to the journal as one record under an advisory lock (flock on
//    registry.reg.lock), so it costs what it changes; a batch is one record. Once the journal is larger
//    than the text (or at RegFlushKey) it is folded in: registry.reg.tmp is written, synced and renamed
//    over registry.reg, then the journal starts afresh;
//  - an acknowledged change is seen by every process at once and survives the kill of any process at
//    any moment (a record cut short is ignored, and cut off by the next writer); it reaches the disk
//    within a few seconds, or when RegFlushKey returns;
//  - a damaged file is never read as an empty registry and never overwritten: every call fails with
//    ERROR_REGISTRY_CORRUPT until the file is repaired, and zx::registry::LoadError() says where.
//
// Rules the programs rely on:
//  - Key and value names are case-insensitive and case-preserving. In a subkey path, leading, trailing
//    and doubled backslashes are ignored; an empty path names the key itself.
//  - REG_SZ and REG_EXPAND_SZ: data of n > 0 bytes that does not end in a NUL is stored with one added and
//    then reports n + 1; data of 0 bytes stays empty and reports 0; data ending in a NUL is stored as
//    given. Every other type is stored byte for byte.
//  - A buffer that is too small gives ERROR_MORE_DATA, the size needed, and leaves the buffer untouched;
//    a missing value gives ERROR_FILE_NOT_FOUND.
//  - Subkeys enumerate in case-insensitive sorted order; values in creation order (an overwrite keeps
//    its place). A name that does not fit the caller's buffer is a failure (ERROR_MORE_DATA).
//  - Each handle keeps the access mask it was opened with; a call outside it fails with
//    ERROR_ACCESS_DENIED. On the NT family (Windows 2000 and later) a user who is not an administrator
//    (machine setting admin = no) cannot open or create a key below HKEY_LOCAL_MACHINE with a write
//    right, except below the keys listed in the setting acl_user_writable (paths under
//    HKEY_LOCAL_MACHINE separated by ';'). On 9x and NT 4 every user is an administrator.
//  - A handle whose key was deleted (by this or another process) fails with ERROR_KEY_DELETED. A handle
//    names its key by path: a key deleted and created again under the same name is the same key.
//  - Every call also sets the thread's last error to the code it returns.
//  - REG_OPTION_VOLATILE keys are stored like the others; key classes and write times are not kept.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/access.h"
#include "win32/types.h"

typedef LONG LSTATUS;

// Predefined keys, sign-extended like the platform's own values.
#define ZX_PREDEFINED_HKEY(v) (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(v)))))
#define HKEY_CLASSES_ROOT ZX_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER ZX_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE ZX_PREDEFINED_HKEY(0x80000002u)
#define HKEY_USERS ZX_PREDEFINED_HKEY(0x80000003u)


// Key rights.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0x000F003Fu

// Value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

// RegCreateKeyExA options and dispositions.
#define REG_OPTION_RESERVED 0x00000000L
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                            REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                            LPDWORD lpdwDisposition);
LONG WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                             LPDWORD lpcbData);
LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                           DWORD cbData);
LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                          LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
LONG WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName);
LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                          LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Deletes a key without subkeys (on the 9x family, with its subkeys). An empty subkey names hKey itself.
LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
LONG WINAPI RegCloseKey(HKEY hKey);
// Writes every change made so far into the registry file and brings it to the disk.
LONG WINAPI RegFlushKey(HKEY hKey);
// Deletes a key with all its subkeys and values (shell helper, declared by <shlwapi.h> too).
LSTATUS WINAPI SHDeleteKeyA(HKEY hkey, LPCSTR pszSubKey);

namespace zx::registry {

inline constexpr const char* kFileName = "registry.reg";
inline constexpr const char* kLockFileName = "registry.reg.lock";
inline constexpr const char* kTempFileName = "registry.reg.tmp";
inline constexpr const char* kJournalFileName = "registry.journal";
inline constexpr const char* kJournalTempFileName = "registry.journal.tmp";

// A failure of the C++ interface. what() is "<file>:<line>: <reason>" for a text that does not parse
// (line 0 when no line is at fault), or a plain reason.
class Error : public std::runtime_error {
 public:
  Error(const std::string& message, DWORD code) : std::runtime_error(message), code_(code) {}
  DWORD code() const { return code_; }  // the registry error code the Windows calls give for it

 private:
  DWORD code_;
};

// Key paths of this interface are absolute: a root name ("HKEY_LOCAL_MACHINE", or the short form "HKLM";
// likewise HKEY_CURRENT_USER/HKCU, HKEY_CLASSES_ROOT/HKCR, HKEY_USERS/HKU) and the subkey path, separated
// by backslashes. Value name "" is the key's default value.

// The damage of this machine's registry file, "registry.reg:LINE: reason", or nothing when it is sound
// (a missing file is a sound, empty registry).
std::optional<std::string> LoadError();

// The subtree at `key_path` (the key, its values and all its subkeys) as REGEDIT4 text, exactly as the
// registry file holds it. Throws Error when the key does not exist or the registry is damaged.
std::string Export(const std::string& key_path);

// Writes every change into the registry file and brings it to the disk (RegFlushKey); throws Error when
// the registry is damaged or cannot be written.
void Flush();

// Applies REGEDIT4 text as one change, all or nothing: sections create keys,
// "name"=data lines set values ("text", dword:xxxxxxxx, hex:bytes, hex(N):bytes, with "\" line
// continuation), [-key] deletes a key with its subkeys and "name"=- deletes a value. Errors name
// `source_name` and the line ("<source_name>:LINE: reason"); then nothing is changed.
void Import(const std::string& text, const std::string& source_name = "import");

// Many changes applied as one (one lock, one journal record), in the order they were added. Keys are created as needed; values follow the REG_SZ size rule of RegSetValueExA.
// The batch is the machine's own hand: it does not apply the user's access rights.
class Batch {
 public:
  Batch& CreateKey(const std::string& key_path);
  Batch& SetValue(const std::string& key_path, const std::string& name, DWORD type, std::vector<BYTE> data);
  // REG_SZ written as the programs do: the text's bytes without a NUL (so "" reports size 0).
  Batch& SetText(const std::string& key_path, const std::string& name, const std::string& text);
  // REG_SZ written as an installer does: the text with its NUL (so "" reports size 1).
  Batch& SetTextWithNul(const std::string& key_path, const std::string& name, const std::string& text);
  Batch& SetDword(const std::string& key_path, const std::string& name, DWORD value);
  Batch& DeleteValue(const std::string& key_path, const std::string& name);  // missing: nothing to do
  Batch& DeleteKey(const std::string& key_path);  // with its subkeys; missing: nothing to do

  size_t size() const { return operations_.size(); }
  // Applies every change; throws Error (nothing changed) when a path is invalid, the registry is damaged
  // or the file cannot be written. The batch is empty afterwards.
  void Commit();

  enum class Kind { kCreateKey, kSetValue, kDeleteValue, kDeleteKey };
  struct Operation {
    Kind kind;
    std::string key_path;
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
  };

 private:
  std::vector<Operation> operations_;
};

}  // namespace zx::registry
