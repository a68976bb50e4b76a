// The lookups of compiled resources and LoadStringA.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

#include "win32/errors.h"
#include "win32/machine.h"
#include "win32/resources.h"


namespace zx::rc {

namespace {

// FromInstance treats this handle value the same as a null handle: both resolve to Current().
constexpr std::uintptr_t kProcessModule = 0x00400000;
// Handles of further modules (tests that link several scripts): above the process module's.
constexpr std::uintptr_t kModuleHandleBase = 0x10000000;
// A handle is kModuleHandleBase plus index times this step, so the module registered third (index
// 2) gets 0x10020000.
constexpr std::uintptr_t kModuleHandleStep = 0x00010000;

// Modules are only appended, in registration order, and a module's position is its handle index;
// removing or reordering entries would make handles already given out resolve to other modules.
struct Registry {
  std::mutex mutex;
  std::vector<const Module*> modules;
  // Set by Use; while null, Current falls back to the first registered module.
  const Module* chosen = nullptr;
};

Registry& Modules() {
  // A function-local static is constructed on first use, and C++ makes that initialization
  // thread-safe, so registration can happen from any static initializer.
  static Registry registry;
  return registry;
}

// Bytes go through unsigned char before toupper, since passing a negative char is undefined; the
// final check needs both strings to end together, so "abc" against "ABCD" is false.
bool SameNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// The resource of `name` in the wanted language, else English, else any language.
template <class T>
const T* PickByLanguage(std::span<const T> all, const ResourceName& name, LANGID language) {
  // An exact language match returns at once; otherwise the first English and the first matching
  // item in table order are remembered. For items French, English, German, asking for German gives
  // German and asking for Italian gives English.
  const T* english = nullptr;
  const T* any = nullptr;
  for (const T& item : all) {
    if (!Matches(item.name, name)) continue;
    if (item.language == language) return &item;
    if (item.language == kEnglish && !english) english = &item;
    if (!any) any = &item;
  }
  return english ? english : any;
}

// lower_bound requires each table's entries sorted by ascending id; with duplicate ids the first
// one is found.
const StringEntry* FindInTable(const StringTable& table, UINT id) {
  auto entries = table.Entries();
  auto it = std::lower_bound(entries.begin(), entries.end(), id,
                             [](const StringEntry& e, UINT wanted) { return e.id < wanted; });
  return it != entries.end() && it->id == id ? &*it : nullptr;
}

// Several tables may share a language; they are searched in order until one holds the id.
const StringEntry* FindInLanguage(const Module& module, UINT id, LANGID language) {
  for (const StringTable& table : module.StringTables())
    if (table.language == language)
      if (const StringEntry* entry = FindInTable(table, id)) return entry;
  return nullptr;
}

}  // namespace

// How many bytes of `text` fit in `room` without cutting a UTF-8 sequence.
static size_t Utf8Prefix(const char* text, size_t length, size_t room) {
  // When the byte at the cut is a UTF-8 continuation byte (10xxxxxx), n steps back to the
  // sequence's lead byte. For "ab" followed by a three-byte character and room 4, text[4] and
  // text[3] are continuation bytes, so 2 bytes are kept.
  if (length <= room) return length;
  size_t n = room;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

const DialogControl* DialogTemplate::Control(int wanted) const {
  for (const DialogControl& c : Controls())
    if (c.id == wanted) return &c;
  return nullptr;
}

void Register(const Module& module) {
  Registry& r = Modules();
  std::lock_guard lock(r.mutex);
  // A module registered twice keeps its first index, so its handle stays the same.
  if (std::find(r.modules.begin(), r.modules.end(), &module) == r.modules.end()) r.modules.push_back(&module);
}

// Names are compared exactly, case included; the first registered match wins.
const Module* Find(std::string_view name) {
  Registry& r = Modules();
  std::lock_guard lock(r.mutex);
  for (const Module* m : r.modules)
    if (m->name == name) return m;
  return nullptr;
}

// Passing null restores the default of the first registered module.
void Use(const Module* module) {
  Registry& r = Modules();
  std::lock_guard lock(r.mutex);
  r.chosen = module;
}

const Module* Current() {
  Registry& r = Modules();
  std::lock_guard lock(r.mutex);
  if (r.chosen) return r.chosen;
  return r.modules.empty() ? nullptr : r.modules.front();
}

const Module* FromInstance(HINSTANCE instance) {
  auto value = reinterpret_cast<std::uintptr_t>(instance);
  if (value == 0 || value == kProcessModule) return Current();
  // Values below the base or off the step grid are rejected, for example 0x10008000.
  if (value < kModuleHandleBase || (value - kModuleHandleBase) % kModuleHandleStep != 0) return nullptr;
  size_t index = (value - kModuleHandleBase) / kModuleHandleStep;
  Registry& r = Modules();
  std::lock_guard lock(r.mutex);
  return index < r.modules.size() ? r.modules[index] : nullptr;
}

HINSTANCE HandleOf(const Module& module) {
  Registry& r = Modules();
  std::lock_guard lock(r.mutex);
  auto it = std::find(r.modules.begin(), r.modules.end(), &module);
  if (it == r.modules.end()) return nullptr;
  auto index = static_cast<std::uintptr_t>(it - r.modules.begin());
  // The inverse of FromInstance: index 2 gives 0x10020000.
  return reinterpret_cast<HINSTANCE>(kModuleHandleBase + index * kModuleHandleStep);
}

LANGID UserLanguage() {
  // Only Traditional Chinese is kept; every other stored LCID is cut to 16 bits and, if not that
  // language, becomes English.
  long lcid = zx::machine::Current().GetNumber("user_lcid", kEnglish);
  return static_cast<LANGID>(lcid) == kTraditionalChinese ? kTraditionalChinese : kEnglish;
}

ResourceName NameFrom(LPCSTR name) {
  ResourceName out;
  if (IS_INTRESOURCE(name)) {
    out.id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
    return out;
  }
  // "#123" becomes id 123; "#", "#0", "#12x" and "#70000" are kept as names.
  if (name[0] == '#') {
    char* end = nullptr;
    long id = std::strtol(name + 1, &end, 10);
    if (end != name + 1 && *end == '\0' && id > 0 && id <= 0xFFFF) {
      out.id = static_cast<int>(id);
      return out;
    }
  }
  out.name = name;
  return out;
}

bool Matches(const ResourceName& name, const ResourceName& wanted) {
  // A named resource never matches a numeric one, and id 0 matches nothing.
  if (name.name || wanted.name) return name.name && wanted.name && SameNoCase(name.name, wanted.name);
  return name.id == wanted.id && name.id != 0;
}

const DialogTemplate* FindDialog(const Module& module, ResourceName name, LANGID language) {
  return PickByLanguage(module.Dialogs(), name, language);
}

const MenuTemplate* FindMenu(const Module& module, ResourceName name, LANGID language) {
  return PickByLanguage(module.Menus(), name, language);
}

const IconResource* FindIcon(const Module& module, ResourceName name, LANGID language) {
  return PickByLanguage(module.Icons(), name, language);
}

const BitmapResource* FindBitmap(const Module& module, ResourceName name, LANGID language) {
  return PickByLanguage(module.Bitmaps(), name, language);
}

const StringEntry* FindString(const Module& module, UINT id, LANGID language) {
  if (const StringEntry* entry = FindInLanguage(module, id, language)) return entry;
  // Unlike PickByLanguage, strings fall back only to English and never to an arbitrary language.
  return language == kEnglish ? nullptr : FindInLanguage(module, id, kEnglish);
}

const DialogTemplate* FindDialog(ResourceName name) {
  const Module* m = Current();
  return m ? FindDialog(*m, name, UserLanguage()) : nullptr;
}

const MenuTemplate* FindMenu(ResourceName name) {
  const Module* m = Current();
  return m ? FindMenu(*m, name, UserLanguage()) : nullptr;
}

const IconResource* FindIcon(ResourceName name) {
  const Module* m = Current();
  return m ? FindIcon(*m, name, UserLanguage()) : nullptr;
}

const BitmapResource* FindBitmap(ResourceName name) {
  const Module* m = Current();
  return m ? FindBitmap(*m, name, UserLanguage()) : nullptr;
}

const StringEntry* FindString(UINT id) {
  const Module* m = Current();
  return m ? FindString(*m, id, UserLanguage()) : nullptr;
}

const VersionInfo* Version() {
  const Module* m = Current();
  return m ? m->version : nullptr;
}

}  // namespace zx::rc

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax < 0) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  const zx::rc::Module* module = zx::rc::FromInstance(hInstance);
  const zx::rc::StringEntry* entry =
      module ? zx::rc::FindString(*module, uID, zx::rc::UserLanguage()) : nullptr;
  // The buffer receives the pointer's bytes, so it must have room for a pointer; a null pointer is
  // stored when the id is missing.
  if (cchBufferMax == 0) {  // a pointer to the read-only text itself
    const char* text = entry ? entry->text : nullptr;
    std::memcpy(lpBuffer, &text, sizeof text);
    if (!entry) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return entry ? static_cast<int>(entry->length) : 0;
  }
  if (!entry) {
    lpBuffer[0] = '\0';
    // An unknown instance and an unknown id are reported with different errors.
    SetLastError(module ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  // One byte is held back for the NUL, so a buffer of 1 always gets an empty string; the result
  // counts bytes, not characters.
  size_t n = zx::rc::Utf8Prefix(entry->text, entry->length, static_cast<size_t>(cchBufferMax) - 1);
  std::memcpy(lpBuffer, entry->text, n);
  lpBuffer[n] = '\0';
  return static_cast<int>(n);
}
