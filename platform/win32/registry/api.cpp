// The Windows registry calls over the store.
#include <cstring>
#include <memory>

#include "store.h"
#include "win32/handles.h"
#include "win32/machine.h"

namespace zx::registry::detail {
namespace {

constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
constexpr REGSAM kFullRights = KEY_ALL_ACCESS;

// An open key. It names its key by path, so that a key deleted meanwhile (by any process) is noticed;
// the key object found last is kept for as long as the store's tree has not dropped any key.
class KeyObject : public zx::handles::KernelObject {
 public:
  KeyObject(Root root, Path names, REGSAM access) : root_(root), names_(std::move(names)), access_(access) {}
  Root root() const { return root_; }
  const Path& names() const { return names_; }
  REGSAM access() const { return access_; }

  Key* Resolve(Store& store) {
    if (cached_epoch_ != store.epoch()) {
      cached_ = Walk(store.tree().root(root_), names_);
      cached_epoch_ = store.epoch();
    }
    return cached_;
  }

 private:
  Root root_;
  Path names_;
  REGSAM access_;
  Key* cached_ = nullptr;
  std::uint64_t cached_epoch_ = 0;
};

LONG Finish(LONG result) {
  SetLastError(static_cast<DWORD>(result));
  return result;
}

bool UserIsAdministrator() {
  const zx::machine::OsProfile& os = zx::machine::CurrentOs();
  if (!os.NtFamily() || os.major < 5) return true;  // 9x and NT 4: everybody is
  return zx::machine::Current().GetFlag("admin", true);
}

// Keys below HKEY_LOCAL_MACHINE that the machine lets every user write ("acl_user_writable").
bool UserWritableByOverride(const Path& names) {
  std::string list = zx::machine::Current().GetText("acl_user_writable", "");
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    Path allowed = SplitPath(std::string_view(list).substr(start, end - start));
    if (!allowed.empty() && ParseRootName(allowed.front()) == Root::kLocalMachine) allowed.erase(allowed.begin());
    bool below = !allowed.empty() && allowed.size() <= names.size();
    for (size_t i = 0; below && i < allowed.size(); ++i) below = SameName(allowed[i], names[i]);
    if (below) return true;
    start = end + 1;
  }
  return false;
}

bool UserMayWrite(Root root, const Path& names) {
  return root != Root::kLocalMachine || UserIsAdministrator() || UserWritableByOverride(names);
}

REGSAM Normalize(REGSAM sam, bool may_write) {
  REGSAM m = sam & ~static_cast<REGSAM>(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  auto expand = [&m](REGSAM generic, REGSAM rights) {
    if (m & generic) m = (m & ~generic) | rights;
  };
  expand(GENERIC_READ, KEY_READ);
  expand(GENERIC_WRITE, KEY_WRITE);
  expand(GENERIC_EXECUTE, KEY_EXECUTE);
  expand(GENERIC_ALL, kFullRights);
  expand(MAXIMUM_ALLOWED, may_write ? kFullRights : KEY_READ);
  return m;
}

// The rights a handle to the key at `names` gets for `sam`. MAXIMUM_ALLOWED settles for reading where
// the user may not write; any write right asked for explicitly there is refused.
LONG GrantRights(Root root, const Path& names, REGSAM sam, REGSAM* granted) {
  *granted = Normalize(sam, true);
  if (!(*granted & kWriteRights) || UserMayWrite(root, names)) return ERROR_SUCCESS;
  *granted = Normalize(sam, false);
  return (*granted & kWriteRights) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// Where a call starts: a predefined root or an open key.
struct Base {
  Root root;
  Path names;
  KeyObject* object;  // nullptr for a predefined root

  // A predefined root holds what the user may do there; an open key, the rights it was opened with.
  bool Allows(REGSAM needed) const {
    if (object) return (object->access() & needed) == needed;
    return !(needed & kWriteRights) || UserMayWrite(root, {});
  }
};

std::optional<Base> BaseOf(HKEY key) {
  if (std::optional<Root> root = PredefinedRoot(key)) return Base{*root, {}, nullptr};
  if (!key) return std::nullopt;
  auto* object = zx::handles::LookupAs<KeyObject>(reinterpret_cast<HANDLE>(key));
  if (!object) return std::nullopt;
  return Base{object->root(), object->names(), object};
}

// The key a base names in the current tree, or nullptr when it was deleted.
Key* Resolve(Store& store, const Base& base) {
  return base.object ? base.object->Resolve(store) : &store.tree().root(base.root);
}

HKEY NewHandle(Root root, Path names, REGSAM access) {
  return reinterpret_cast<HKEY>(zx::handles::Insert(std::make_unique<KeyObject>(root, std::move(names), access)));
}

Path Join(const Path& base, const Path& more) {
  Path all = base;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// Runs `body(key)` on the key of an open handle, under the store's lock, after checking that
// the handle holds `needed` rights.
template <class F>
LONG OnKey(HKEY hKey, REGSAM needed, F&& body) {
  std::optional<Base> base = BaseOf(hKey);
  if (!base) return ERROR_INVALID_HANDLE;
  if (!base->Allows(needed)) return ERROR_ACCESS_DENIED;
  Store& store = Store::Instance();
  std::lock_guard<std::mutex> guard(store.mutex());
  LONG result = store.Refresh();
  if (result != ERROR_SUCCESS) return result;
  Key* key = Resolve(store, *base);
  if (!key) return ERROR_KEY_DELETED;
  return body(*key);
}

// The same for a change, `body(key, outcome)`: it runs inside the store's read-modify-write, and
// `record(changes)` is what the store keeps of it when it changed something.
template <class F>
LONG ChangeKey(HKEY hKey, REGSAM needed, Batch::Kind kind, const std::string& value_name, DWORD type,
               const std::vector<BYTE>& data, F&& body) {
  std::optional<Base> base = BaseOf(hKey);
  if (!base) return ERROR_INVALID_HANDLE;
  if (!base->Allows(needed)) return ERROR_ACCESS_DENIED;
  Store& store = Store::Instance();
  std::lock_guard<std::mutex> guard(store.mutex());
  return store.Write([&](Tree&, ApplyOutcome& outcome) -> LONG {
    Key* key = Resolve(store, *base);
    if (!key) return ERROR_KEY_DELETED;
    LONG result = body(*key, outcome);
    if (outcome.changed) outcome.record.push_back(Change{kind, base->root, base->names, value_name, type, data});
    return result;
  });
}

LONG OpenKey(HKEY hKey, LPCSTR lpSubKey, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  std::optional<Base> base = BaseOf(hKey);
  if (!base) return ERROR_INVALID_HANDLE;
  Path names = SplitPath(lpSubKey ? lpSubKey : "");
  Store& store = Store::Instance();
  std::lock_guard<std::mutex> guard(store.mutex());
  LONG result = store.Refresh();
  if (result != ERROR_SUCCESS) return result;
  Key* from = Resolve(store, *base);
  if (!from) return ERROR_KEY_DELETED;
  if (!WalkAndSpell(*from, names)) return ERROR_FILE_NOT_FOUND;
  Path full = Join(base->names, names);
  REGSAM access = 0;
  result = GrantRights(base->root, full, samDesired, &access);
  if (result != ERROR_SUCCESS) return result;
  *phkResult = NewHandle(base->root, std::move(full), access);
  return ERROR_SUCCESS;
}

LONG CreateKey(HKEY hKey, LPCSTR lpSubKey, REGSAM samDesired, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Path names = SplitPath(lpSubKey ? lpSubKey : "");
  for (const std::string& n : names)
    if (!IsStorableName(n)) return ERROR_INVALID_PARAMETER;
  // An existing key opens as RegOpenKeyExA would, without touching the file.
  LONG result = OpenKey(hKey, lpSubKey, samDesired, phkResult);
  if (result == ERROR_SUCCESS) {
    if (lpdwDisposition) *lpdwDisposition = REG_OPENED_EXISTING_KEY;
    return result;
  }
  if (result != ERROR_FILE_NOT_FOUND) return result;

  std::optional<Base> base = BaseOf(hKey);
  if (!base) return ERROR_INVALID_HANDLE;
  if (base->object && !base->Allows(KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
  Path full = Join(base->names, names);
  if (!KeyPathProblem(full).empty()) return ERROR_INVALID_PARAMETER;
  if (!UserMayWrite(base->root, full)) return ERROR_ACCESS_DENIED;  // creating a key is a write
  REGSAM access = Normalize(samDesired, true);
  bool created_any = false;
  Store& store = Store::Instance();
  std::lock_guard<std::mutex> guard(store.mutex());
  result = store.Write([&](Tree&, ApplyOutcome& outcome) -> LONG {
    Key* key = Resolve(store, *base);
    if (!key) return ERROR_KEY_DELETED;
    Path spelled = base->names;
    for (const std::string& n : names) {
      bool created = false;
      key = &key->EnsureSubkey(n, &created);
      created_any |= created;
      spelled.push_back(key->name());
    }
    outcome.changed = created_any;
    full = std::move(spelled);
    if (created_any) outcome.record.push_back(Change{Batch::Kind::kCreateKey, base->root, full, {}, REG_NONE, {}});
    return ERROR_SUCCESS;
  });
  if (result != ERROR_SUCCESS) return result;
  *phkResult = NewHandle(base->root, std::move(full), access);
  if (lpdwDisposition) *lpdwDisposition = created_any ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG QueryValue(HKEY hKey, LPCSTR lpValueName, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  return OnKey(hKey, KEY_QUERY_VALUE, [&](Key& key) -> LONG {
    const Value* value = key.FindValue(lpValueName ? lpValueName : "");
    if (!value) return ERROR_FILE_NOT_FOUND;
    DWORD size = static_cast<DWORD>(value->data.size());
    if (lpType) *lpType = value->type;
    if (lpData && *lpcbData < size) {
      *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    if (lpData && size) std::memcpy(lpData, value->data.data(), size);
    if (lpcbData) *lpcbData = size;
    return ERROR_SUCCESS;
  });
}

LONG SetValue(HKEY hKey, LPCSTR lpValueName, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  std::string name = lpValueName ? lpValueName : "";
  if (!IsStorableName(name)) return ERROR_INVALID_PARAMETER;
  std::vector<BYTE> bytes = StoredBytes(dwType, lpData, cbData);
  return ChangeKey(hKey, KEY_SET_VALUE, Batch::Kind::kSetValue, name, dwType, bytes, [&](Key& key, ApplyOutcome& outcome) -> LONG {
    outcome.changed = key.SetValue(name, dwType, bytes);
    return ERROR_SUCCESS;
  });
}

bool CopyName(const std::string& name, LPSTR buffer, LPDWORD chars) {
  if (name.size() + 1 > *chars) return false;  // a name that does not fit is not cut short
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *chars = static_cast<DWORD>(name.size());
  return true;
}

LONG EnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPSTR lpClass, LPDWORD lpcchClass,
             PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  return OnKey(hKey, KEY_ENUMERATE_SUB_KEYS, [&](Key& key) -> LONG {
    if (dwIndex >= key.subkeys().size()) return ERROR_NO_MORE_ITEMS;
    if (!CopyName(key.subkeys()[dwIndex]->name(), lpName, lpcchName)) return ERROR_MORE_DATA;
    if (lpClass && lpcchClass && *lpcchClass > 0) {
      lpClass[0] = '\0';
      *lpcchClass = 0;
    }
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}

LONG EnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpType, LPBYTE lpData,
               LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  return OnKey(hKey, KEY_QUERY_VALUE, [&](Key& key) -> LONG {
    if (dwIndex >= key.values().size()) return ERROR_NO_MORE_ITEMS;
    const Value& value = key.values()[dwIndex];
    DWORD size = static_cast<DWORD>(value.data.size());
    if (value.name.size() + 1 > *lpcchValueName) return ERROR_MORE_DATA;
    if (lpData && *lpcbData < size) {
      *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    CopyName(value.name, lpValueName, lpcchValueName);
    if (lpType) *lpType = value.type;
    if (lpData && size) std::memcpy(lpData, value.data.data(), size);
    if (lpcbData) *lpcbData = size;
    return ERROR_SUCCESS;
  });
}

LONG DeleteValue(HKEY hKey, LPCSTR lpValueName) {
  std::string name = lpValueName ? lpValueName : "";
  return ChangeKey(hKey, KEY_SET_VALUE, Batch::Kind::kDeleteValue, name, REG_NONE, {}, [&](Key& key, ApplyOutcome& outcome) -> LONG {
    outcome.changed = key.RemoveValue(name);
    return outcome.changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

// Deletes `lpSubKey` below hKey, or hKey's own key when the path is empty.
LONG DeleteKey(HKEY hKey, LPCSTR lpSubKey, bool with_subkeys) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::optional<Base> base = BaseOf(hKey);
  if (!base) return ERROR_INVALID_HANDLE;
  Path names = SplitPath(lpSubKey);
  Path full = Join(base->names, names);
  if (full.empty()) return ERROR_ACCESS_DENIED;  // a root stays
  if (names.empty() ? !base->Allows(DELETE) : !UserMayWrite(base->root, full)) return ERROR_ACCESS_DENIED;
  Store& store = Store::Instance();
  std::lock_guard<std::mutex> guard(store.mutex());
  return store.Write([&](Tree& tree, ApplyOutcome& outcome) -> LONG {
    if (!Resolve(store, *base)) return ERROR_KEY_DELETED;
    Path parent_names(full.begin(), full.end() - 1);
    Key* parent = Walk(tree.root(base->root), parent_names);
    Key* target = parent ? parent->FindSubkey(full.back()) : nullptr;
    if (!target) return ERROR_FILE_NOT_FOUND;
    if (!target->subkeys().empty() && !with_subkeys) return ERROR_ACCESS_DENIED;
    parent->RemoveSubkey(full.back());
    outcome.changed = outcome.removed_keys = true;
    outcome.record.push_back(Change{Batch::Kind::kDeleteKey, base->root, full, {}, REG_NONE, {}});
    return ERROR_SUCCESS;
  });
}

LONG FlushKey(HKEY hKey) {
  if (!BaseOf(hKey)) return ERROR_INVALID_HANDLE;
  Store& store = Store::Instance();
  std::lock_guard<std::mutex> guard(store.mutex());
  return store.Flush();
}

LONG CloseKey(HKEY hKey) {
  if (PredefinedRoot(hKey)) return ERROR_SUCCESS;
  if (!hKey || !zx::handles::LookupAs<KeyObject>(reinterpret_cast<HANDLE>(hKey))) return ERROR_INVALID_HANDLE;
  return CloseHandle(reinterpret_cast<HANDLE>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace
}  // namespace zx::registry::detail

using namespace zx::registry::detail;

LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return Finish(OpenKey(hKey, lpSubKey, samDesired, phkResult));
}

LONG WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return Finish(OpenKey(hKey, lpSubKey, MAXIMUM_ALLOWED, phkResult));
}

LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired,
                            const SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
  return Finish(CreateKey(hKey, lpSubKey, samDesired, phkResult, lpdwDisposition));
}

LONG WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return Finish(CreateKey(hKey, lpSubKey, MAXIMUM_ALLOWED, phkResult, nullptr));
}

LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return Finish(QueryValue(hKey, lpValueName, lpType, lpData, lpcbData));
}

LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  return Finish(SetValue(hKey, lpValueName, dwType, lpData, cbData));
}

LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                          LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  return Finish(EnumKey(hKey, dwIndex, lpName, lpcchName, lpClass, lpcchClass, lpftLastWriteTime));
}

LONG WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  return Finish(EnumKey(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr));
}

LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                          LPBYTE lpData, LPDWORD lpcbData) {
  return Finish(EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpType, lpData, lpcbData));
}

LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) { return Finish(DeleteValue(hKey, lpValueName)); }

LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  return Finish(DeleteKey(hKey, lpSubKey, !zx::machine::CurrentOs().NtFamily()));
}

LSTATUS WINAPI SHDeleteKeyA(HKEY hkey, LPCSTR pszSubKey) { return Finish(DeleteKey(hkey, pszSubKey, true)); }

LONG WINAPI RegFlushKey(HKEY hKey) { return Finish(FlushKey(hKey)); }

LONG WINAPI RegCloseKey(HKEY hKey) { return Finish(CloseKey(hKey)); }
