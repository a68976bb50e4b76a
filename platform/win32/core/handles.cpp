#include "win32/handles.h"

#include <mutex>
#include <unordered_map>

#include "win32/errors.h"

namespace zx::handles {
namespace {

struct Table {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::unique_ptr<KernelObject>> objects;
  std::uintptr_t next = 0x100;
};

Table& TheTable() {
  static Table* table = new Table;  // never destroyed: handles may be closed during exit
  return *table;
}

}  // namespace

HANDLE Insert(std::unique_ptr<KernelObject> object) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  std::uintptr_t value = 0;
  do {
    value = t.next;
    t.next = (t.next + 4 >= 0x7FFFFFF0u) ? 0x100 : t.next + 4;
  } while (t.objects.count(value));
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

KernelObject* Lookup(HANDLE handle) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

size_t OpenCount() {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.objects.size();
}

}  // namespace zx::handles

BOOL WINAPI CloseHandle(HANDLE hObject) {
  using namespace zx::handles;
  std::unique_ptr<KernelObject> object;
  {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(hObject));
    if (it == t.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (!it->second->OnClose()) return FALSE;
    object = std::move(it->second);
    t.objects.erase(it);
  }
  return TRUE;  // the object is destroyed outside the table's lock
}
