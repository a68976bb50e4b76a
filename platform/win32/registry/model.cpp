#include "model.h"

#include <algorithm>

namespace zx::registry::detail {
namespace {

struct FoldTable {
  unsigned char upper[256];
  constexpr FoldTable() : upper() {
    for (int i = 0; i < 256; ++i) upper[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - ('a' - 'A') : i);
  }
};
constexpr FoldTable kFold;

constexpr const char* kRootNames[kRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                                "HKEY_USERS"};
constexpr const char* kRootShortNames[kRootCount] = {"HKCR", "HKCU", "HKLM", "HKU"};

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = kFold.upper[static_cast<unsigned char>(a[i])], y = kFold.upper[static_cast<unsigned char>(b[i])];
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::vector<std::unique_ptr<Key>>::const_iterator Key::LowerBound(std::string_view name) const {
  return std::lower_bound(subkeys_.begin(), subkeys_.end(), name,
                          [](const std::unique_ptr<Key>& k, std::string_view n) { return CompareNames(k->name(), n) < 0; });
}

Key* Key::FindSubkey(std::string_view name) const {
  auto it = LowerBound(name);
  return (it != subkeys_.end() && SameName((*it)->name(), name)) ? it->get() : nullptr;
}

Key& Key::EnsureSubkey(std::string_view name, bool* created) {
  auto it = LowerBound(name);
  if (it != subkeys_.end() && SameName((*it)->name(), name)) {
    if (created) *created = false;
    return **it;
  }
  if (created) *created = true;
  auto inserted = subkeys_.insert(it, std::make_unique<Key>(std::string(name)));
  return **inserted;
}

bool Key::RemoveSubkey(std::string_view name) {
  auto it = LowerBound(name);
  if (it == subkeys_.end() || !SameName((*it)->name(), name)) return false;
  subkeys_.erase(it);
  return true;
}

const Value* Key::FindValue(std::string_view name) const {
  for (const Value& v : values_)
    if (SameName(v.name, name)) return &v;
  return nullptr;
}

bool Key::SetValue(std::string_view name, DWORD type, std::vector<BYTE> data) {
  for (Value& v : values_) {
    if (!SameName(v.name, name)) continue;
    if (v.type == type && v.data == data) return false;
    v.type = type;
    v.data = std::move(data);
    return true;
  }
  values_.push_back(Value{std::string(name), type, std::move(data)});
  return true;
}

bool Key::RemoveValue(std::string_view name) {
  auto it = std::find_if(values_.begin(), values_.end(), [&](const Value& v) { return SameName(v.name, name); });
  if (it == values_.end()) return false;
  values_.erase(it);
  return true;
}

const char* RootName(Root root) { return kRootNames[static_cast<size_t>(root)]; }

std::optional<Root> ParseRootName(std::string_view text) {
  for (size_t i = 0; i < kRootCount; ++i)
    if (SameName(text, kRootNames[i]) || SameName(text, kRootShortNames[i])) return static_cast<Root>(i);
  return std::nullopt;
}

std::optional<Root> PredefinedRoot(HKEY key) {
  auto bits = reinterpret_cast<std::uintptr_t>(key);
  std::uintptr_t high = bits >> 31 >> 1;  // both the zero- and the sign-extended forms are accepted
  if (high != 0 && high != (~std::uintptr_t{0} >> 32)) return std::nullopt;
  std::uint32_t low = static_cast<std::uint32_t>(bits);
  if (low < 0x80000000u || low >= 0x80000000u + kRootCount) return std::nullopt;
  return static_cast<Root>(low - 0x80000000u);
}

Tree::Tree() {
  for (size_t i = 0; i < kRootCount; ++i) roots[i] = std::make_unique<Key>(kRootNames[i]);
}

Path SplitPath(std::string_view text) {
  Path names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\\', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) names.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool IsStorableName(std::string_view name) { return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

std::string KeyPathProblem(const Path& names) {
  if (names.size() > kMaxKeyDepth) return "key path deeper than " + std::to_string(kMaxKeyDepth) + " levels";
  for (const std::string& n : names)
    if (n.size() > kMaxKeyNameLength) return "key name longer than " + std::to_string(kMaxKeyNameLength) + " characters";
  return {};
}

std::optional<AbsolutePath> ParseAbsolutePath(std::string_view text) {
  Path names = SplitPath(text);
  if (names.empty()) return std::nullopt;
  std::optional<Root> root = ParseRootName(names.front());
  if (!root) return std::nullopt;
  names.erase(names.begin());
  for (const std::string& n : names)
    if (!IsStorableName(n)) return std::nullopt;
  if (!KeyPathProblem(names).empty()) return std::nullopt;
  return AbsolutePath{*root, std::move(names)};
}

std::string FormatPath(Root root, const Path& names) {
  std::string out = RootName(root);
  for (const std::string& n : names) {
    out += '\\';
    out += n;
  }
  return out;
}

Key* Walk(Key& from, const Path& names) {
  Key* key = &from;
  for (const std::string& n : names) {
    key = key->FindSubkey(n);
    if (!key) return nullptr;
  }
  return key;
}

Key* WalkAndSpell(Key& from, Path& names) {
  Key* key = &from;
  for (std::string& n : names) {
    key = key->FindSubkey(n);
    if (!key) return nullptr;
    n = key->name();
  }
  return key;
}

std::vector<BYTE> StoredBytes(DWORD type, const BYTE* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  bool text = type == REG_SZ || type == REG_EXPAND_SZ;
  if (text && size > 0 && bytes.back() != 0) bytes.push_back(0);
  return bytes;
}

namespace {

void ApplyOne(Tree& tree, const Change& c, ApplyOutcome& outcome) {
  Key& root = tree.root(c.root);
  switch (c.kind) {
    case Batch::Kind::kCreateKey:
    case Batch::Kind::kSetValue: {
      Key* key = &root;
      for (const std::string& n : c.names) {
        bool created = false;
        key = &key->EnsureSubkey(n, &created);
        outcome.changed |= created;
      }
      if (c.kind == Batch::Kind::kSetValue) outcome.changed |= key->SetValue(c.value_name, c.type, c.data);
      break;
    }
    case Batch::Kind::kDeleteValue:
      if (Key* key = Walk(root, c.names)) outcome.changed |= key->RemoveValue(c.value_name);
      break;
    case Batch::Kind::kDeleteKey: {
      if (c.names.empty()) break;  // a root cannot go
      Path parent(c.names.begin(), c.names.end() - 1);
      Key* key = Walk(root, parent);
      if (key && key->RemoveSubkey(c.names.back())) outcome.changed = outcome.removed_keys = true;
      break;
    }
  }
}

}  // namespace

void Apply(Tree& tree, const std::vector<Change>& changes, ApplyOutcome& outcome) {
  for (const Change& c : changes) ApplyOne(tree, c, outcome);
}

}  // namespace zx::registry::detail
