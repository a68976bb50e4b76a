// zx::registry: export, import, batches and the load error, for the tools and tests.
#include <cstring>
#include <mutex>

#include "store.h"

namespace zx::registry {
namespace {

using detail::Change;
using detail::Store;

// The system's text of an error, as a message's end: "no space left on device".
std::string Cause(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

[[noreturn]] void ThrowFor(LONG code, Store& store, const std::string& what) {
  if (code == ERROR_REGISTRY_CORRUPT && store.damage()) throw Error(*store.damage(), static_cast<DWORD>(code));
  if (code == ERROR_CANTWRITE && store.write_errno() != 0)
    throw Error(what + ": " + Cause(store.write_errno()), static_cast<DWORD>(code));
  throw Error(what + " (registry error " + std::to_string(code) + ")", static_cast<DWORD>(code));
}

detail::AbsolutePath PathOrThrow(const std::string& key_path) {
  std::optional<detail::AbsolutePath> path = detail::ParseAbsolutePath(key_path);
  if (!path) throw Error("not a registry key path: \"" + key_path + "\"", ERROR_INVALID_PARAMETER);
  return std::move(*path);
}

void WriteChanges(const std::vector<Change>& changes, const std::string& what) {
  Store& store = Store::Instance();
  std::lock_guard<std::mutex> guard(store.mutex());
  LONG result = store.Write([&](detail::Tree& tree, detail::ApplyOutcome& outcome) -> LONG {
    detail::Apply(tree, changes, outcome);
    outcome.record = changes;
    return ERROR_SUCCESS;
  });
  if (result != ERROR_SUCCESS) ThrowFor(result, store, what);
}

}  // namespace

std::optional<std::string> LoadError() {
  Store& store = Store::Instance();
  std::lock_guard<std::mutex> guard(store.mutex());
  LONG result = store.Refresh();
  if (result == ERROR_REGISTRY_CORRUPT) return store.damage();
  if (result != ERROR_SUCCESS) return std::string(kFileName) + ":0: cannot be read";
  return std::nullopt;
}

void Flush() {
  Store& store = Store::Instance();
  std::lock_guard<std::mutex> guard(store.mutex());
  LONG result = store.Flush();
  if (result != ERROR_SUCCESS) ThrowFor(result, store, "cannot write the registry");
}

std::string Export(const std::string& key_path) {
  detail::AbsolutePath path = PathOrThrow(key_path);
  Store& store = Store::Instance();
  std::lock_guard<std::mutex> guard(store.mutex());
  LONG result = store.Refresh();
  if (result != ERROR_SUCCESS) ThrowFor(result, store, "cannot read the registry");
  detail::Key* key = detail::WalkAndSpell(store.tree().root(path.root), path.names);
  if (!key) throw Error("no such key: " + key_path, ERROR_FILE_NOT_FOUND);
  return detail::FormatSubtree(path.root, path.names, *key);
}

void Import(const std::string& text, const std::string& source_name) {
  detail::ParseResult parsed = detail::ParseText(text, true);
  if (parsed.error_line != 0)
    throw Error(source_name + ":" + std::to_string(parsed.error_line) + ": " + parsed.error, ERROR_INVALID_DATA);
  WriteChanges(parsed.changes, "cannot import " + source_name);
}

Batch& Batch::CreateKey(const std::string& key_path) {
  operations_.push_back(Operation{Kind::kCreateKey, key_path, {}, REG_NONE, {}});
  return *this;
}

Batch& Batch::SetValue(const std::string& key_path, const std::string& name, DWORD type, std::vector<BYTE> data) {
  operations_.push_back(Operation{Kind::kSetValue, key_path, name, type, detail::StoredBytes(type, data.data(), data.size())});
  return *this;
}

Batch& Batch::SetText(const std::string& key_path, const std::string& name, const std::string& text) {
  return SetValue(key_path, name, REG_SZ, std::vector<BYTE>(text.begin(), text.end()));
}

Batch& Batch::SetTextWithNul(const std::string& key_path, const std::string& name, const std::string& text) {
  std::vector<BYTE> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return SetValue(key_path, name, REG_SZ, std::move(bytes));
}

Batch& Batch::SetDword(const std::string& key_path, const std::string& name, DWORD value) {
  return SetValue(key_path, name, REG_DWORD,
                  {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                   static_cast<BYTE>(value >> 24)});
}

Batch& Batch::DeleteValue(const std::string& key_path, const std::string& name) {
  operations_.push_back(Operation{Kind::kDeleteValue, key_path, name, REG_NONE, {}});
  return *this;
}

Batch& Batch::DeleteKey(const std::string& key_path) {
  operations_.push_back(Operation{Kind::kDeleteKey, key_path, {}, REG_NONE, {}});
  return *this;
}

void Batch::Commit() {
  std::vector<Change> changes;
  changes.reserve(operations_.size());
  for (const Operation& op : operations_) {
    detail::AbsolutePath path = PathOrThrow(op.key_path);
    if (!detail::IsStorableName(op.name)) throw Error("value name with a line break: \"" + op.name + "\"", ERROR_INVALID_PARAMETER);
    changes.push_back(Change{op.kind, path.root, std::move(path.names), op.name, op.type, op.data});
  }
  WriteChanges(changes, "cannot write the registry");
  operations_.clear();
}

}  // namespace zx::registry
