// The registry's contents in memory: keys with their values, the four roots, key paths, and the
// changes that the file loader, imports and batches apply.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/registry.h"

namespace zx::registry::detail {

// Names compare as their ASCII upper-case forms (so "_x" sorts after "Zeta", as on NT); other bytes
// (UTF-8) compare exactly.
int CompareNames(std::string_view a, std::string_view b);
inline bool SameName(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareNames(a, b) == 0; }

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

class Key {
 public:
  explicit Key(std::string name) : name_(std::move(name)) {}
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  const std::string& name() const { return name_; }

  // Subkeys, sorted by name without regard to case.
  const std::vector<std::unique_ptr<Key>>& subkeys() const { return subkeys_; }
  Key* FindSubkey(std::string_view name) const;
  Key& EnsureSubkey(std::string_view name, bool* created);
  bool RemoveSubkey(std::string_view name);

  // Values, in creation order.
  const std::vector<Value>& values() const { return values_; }
  const Value* FindValue(std::string_view name) const;
  // Stores the bytes as given; an existing value keeps its place and the case of its name.
  // Returns false when the value already held exactly this.
  bool SetValue(std::string_view name, DWORD type, std::vector<BYTE> data);
  bool RemoveValue(std::string_view name);

 private:
  std::vector<std::unique_ptr<Key>>::const_iterator LowerBound(std::string_view name) const;

  std::string name_;
  std::vector<std::unique_ptr<Key>> subkeys_;
  std::vector<Value> values_;
};

enum class Root { kClassesRoot, kCurrentUser, kLocalMachine, kUsers };
inline constexpr size_t kRootCount = 4;
const char* RootName(Root root);
// "HKEY_LOCAL_MACHINE" or "HKLM" and the others' (case-insensitive).
std::optional<Root> ParseRootName(std::string_view text);
// The root a predefined HKEY names, if it is one of the four.
std::optional<Root> PredefinedRoot(HKEY key);

struct Tree {
  Tree();
  Key& root(Root r) { return *roots[static_cast<size_t>(r)]; }
  const Key& root(Root r) const { return *roots[static_cast<size_t>(r)]; }
  std::array<std::unique_ptr<Key>, kRootCount> roots;
};

using Path = std::vector<std::string>;

// The names of a subkey path: separators at either end and doubled ones are ignored.
Path SplitPath(std::string_view text);
// A name the registry file can hold (no line breaks, no NUL).
bool IsStorableName(std::string_view name);

// The limits of the registry: a key name of at most 255 characters, at most 512 levels below a root.
inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxKeyDepth = 512;
// Why a key path below a root cannot be stored, or "" when it can.
std::string KeyPathProblem(const Path& names);

struct AbsolutePath {
  Root root;
  Path names;
};
// "HKEY_LOCAL_MACHINE\a\b" and the like; nothing when the root is unknown or a name is not storable.
std::optional<AbsolutePath> ParseAbsolutePath(std::string_view text);
std::string FormatPath(Root root, const Path& names);

// The key at `names` below `from`, or nullptr.
Key* Walk(Key& from, const Path& names);
// The key itself when every name matched, with the stored spelling of each name put into `names`.
Key* WalkAndSpell(Key& from, Path& names);

// The bytes RegSetValueExA stores: REG_SZ and REG_EXPAND_SZ of n > 0 bytes without a final NUL gain one.
std::vector<BYTE> StoredBytes(DWORD type, const BYTE* data, size_t size);

// One change to the contents.
struct Change {
  Batch::Kind kind;
  Root root;
  Path names;
  std::string value_name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;  // exactly the bytes to store
};

struct ApplyOutcome {
  bool changed = false;       // something differs: the change must be stored
  bool removed_keys = false;  // keys went away: cached key pointers are stale
  std::vector<Change> record;  // what a write stores: replayed on the same tree, it does the same
};
void Apply(Tree& tree, const std::vector<Change>& changes, ApplyOutcome& outcome);

// REGEDIT4 text.
struct ParseResult {
  std::vector<Change> changes;
  size_t error_line = 0;  // 0: no error
  std::string error;
};
// With `allow_deletions`, "[-key]" and "name"=- are accepted (imports); the registry file holds neither.
ParseResult ParseText(std::string_view text, bool allow_deletions);
std::string FormatTree(const Tree& tree);
std::string FormatSubtree(Root root, const Path& names, const Key& key);

}  // namespace zx::registry::detail
