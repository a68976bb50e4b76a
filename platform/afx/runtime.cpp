// Run-time class records: the chain of bases, making objects by record or by name.
#include <cstring>
#include <mutex>
#include <vector>

#include "afxcoll.h"

namespace {

// Every record given to a ClassRecord, in the order they were added; the mutex guards both the
// pushes and the name search in FromName.
struct Registry {
  std::mutex mutex;
  std::vector<CRuntimeClass*> records;
};
Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: records are read during exit too
  return *registry;
}

}  // namespace

// The constructor's only work is adding the record, so FromName can find a class only after its
// ClassRecord has been constructed.
zx::afx::ClassRecord::ClassRecord(CRuntimeClass* record) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.records.push_back(record);
}

CRuntimeClass* CObject::GetThisClass() {
  static CRuntimeClass record{"CObject", static_cast<int>(sizeof(CObject)), 0xFFFFu, nullptr, nullptr};
  return &record;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return GetThisClass(); }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  // The walk starts at this record, so a class counts as derived from itself; it stops at a record
  // whose base is null, such as CObject's.
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == pBaseClass) return TRUE;
  return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
  if (!lpszClassName) return nullptr;
  // CObject's record lives inside GetThisClass and is never added to the registry, so its name is
  // matched here first.
  if (std::strcmp(lpszClassName, "CObject") == 0) return CObject::GetThisClass();
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  for (CRuntimeClass* record : r.records)
    if (std::strcmp(record->m_lpszClassName, lpszClassName) == 0) return record;
  return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
  const CRuntimeClass* record = FromName(lpszClassName);
  return record ? record->CreateObject() : nullptr;
}
