// CObject and the collections the programs use: CArray (and its instances CPtrArray, CDWordArray,
// CByteArray, CWordArray, CUIntArray, CStringArray) and CPtrList with POSITION.
//
// Indexes outside an array are a programming fault: GetAt and operator[] check them and abort, so the
// fault shows where it happens instead of as stray memory. A POSITION stays valid until its element is
// removed; iterating a list while removing the element just returned by GetNext is fine.
#pragma once

#include <cstdlib>
#include <list>
#include <vector>

#include "afxstr.h"
#include "win32/types.h"

class CObject;

// A class's run-time record: its name, its base's record, and a maker when the class was declared
// creatable (DECLARE_DYNCREATE). Records of IMPLEMENT_DYNAMIC / IMPLEMENT_DYNCREATE classes can be
// found by name.
struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* m_pBaseClass;

  CObject* CreateObject() const;  // NULL when the class is not creatable
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
  static CRuntimeClass* FromName(LPCSTR lpszClassName);
  static CObject* CreateObject(LPCSTR lpszClassName);
};

namespace zx::afx {
// Adds a record to the lookup by name (the IMPLEMENT_ macros make one per class).
struct ClassRecord {
  explicit ClassRecord(CRuntimeClass* record);
};
}  // namespace zx::afx

#define ZX_AFX_JOIN2(a, b) a##b
#define ZX_AFX_JOIN(a, b) ZX_AFX_JOIN2(a, b)
#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())
#define DECLARE_DYNAMIC(class_name)          \
 public:                                     \
  static CRuntimeClass* GetThisClass();      \
  CRuntimeClass* GetRuntimeClass() const override;
#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();
#define ZX_AFX_IMPLEMENT_CLASS(class_name, base_class_name, maker)                                          \
  CRuntimeClass* class_name::GetThisClass() {                                                              \
    static CRuntimeClass record{#class_name, static_cast<int>(sizeof(class_name)), 0xFFFFu, maker,         \
                                base_class_name::GetThisClass()};                                          \
    return &record;                                                                                        \
  }                                                                                                        \
  CRuntimeClass* class_name::GetRuntimeClass() const { return class_name::GetThisClass(); }                \
  static const zx::afx::ClassRecord ZX_AFX_JOIN(zx_afx_class_record_, __COUNTER__)(class_name::GetThisClass());
#define IMPLEMENT_DYNAMIC(class_name, base_class_name) ZX_AFX_IMPLEMENT_CLASS(class_name, base_class_name, nullptr)
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                          \
  CObject* class_name::CreateObject() { return new class_name; }                  \
  ZX_AFX_IMPLEMENT_CLASS(class_name, base_class_name, class_name::CreateObject)

class CObject {
 public:
  virtual ~CObject() = default;
  static CRuntimeClass* GetThisClass();
  virtual CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* pClass) const;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

namespace zx::afx {
[[noreturn]] void IndexFault(const char* where);
}

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;

  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_items.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  // Grows with value-initialised elements (NULL, 0, "") or shrinks. grow_by is accepted and ignored.
  void SetSize(INT_PTR new_size, INT_PTR grow_by = -1) {
    (void)grow_by;
    m_items.resize(static_cast<std::size_t>(new_size < 0 ? 0 : new_size));
  }
  void FreeExtra() { m_items.shrink_to_fit(); }
  void RemoveAll() { m_items.clear(); }

  const TYPE& GetAt(INT_PTR index) const { return m_items[Checked(index)]; }
  TYPE& GetAt(INT_PTR index) { return m_items[Checked(index)]; }
  void SetAt(INT_PTR index, ARG_TYPE element) { m_items[Checked(index)] = element; }
  TYPE& ElementAt(INT_PTR index) { return m_items[Checked(index)]; }
  const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
  TYPE& operator[](INT_PTR index) { return GetAt(index); }
  const TYPE* GetData() const { return m_items.data(); }
  TYPE* GetData() { return m_items.data(); }

  // Sets the element, growing the array when index is past its end.
  void SetAtGrow(INT_PTR index, ARG_TYPE element) {
    if (index < 0) zx::afx::IndexFault("CArray::SetAtGrow");
    if (index >= GetSize()) SetSize(index + 1);
    m_items[static_cast<std::size_t>(index)] = element;
  }
  INT_PTR Add(ARG_TYPE element) {
    m_items.push_back(element);
    return GetSize() - 1;
  }
  INT_PTR Append(const CArray& other) {
    INT_PTR first = GetSize();
    m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
    return first;
  }
  void Copy(const CArray& other) { m_items = other.m_items; }
  // Inserts count copies at index; an index past the end grows the array up to it first.
  void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1) {
    if (index < 0 || count < 0) zx::afx::IndexFault("CArray::InsertAt");
    if (index > GetSize()) SetSize(index);
    std::vector<TYPE> inserted(static_cast<std::size_t>(count), element);
    m_items.insert(m_items.begin() + index, inserted.begin(), inserted.end());
  }
  void RemoveAt(INT_PTR index, INT_PTR count = 1) {
    if (index < 0 || count < 0 || index + count > GetSize()) zx::afx::IndexFault("CArray::RemoveAt");
    m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
  }

 private:
  std::size_t Checked(INT_PTR index) const {
    if (index < 0 || index >= GetSize()) zx::afx::IndexFault("CArray element");
    return static_cast<std::size_t>(index);
  }

  std::vector<TYPE> m_items;
};

class CPtrArray : public CArray<void*, void*> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CWordArray : public CArray<WORD, WORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CStringArray : public CArray<CString, LPCSTR> {};

// An opaque place in a list: NULL ends an iteration.
struct __POSITION {};
typedef __POSITION* POSITION;

class CPtrList : public CObject {
 public:
  explicit CPtrList(INT_PTR block_size = 10) { (void)block_size; }
  CPtrList(const CPtrList&) = delete;
  CPtrList& operator=(const CPtrList&) = delete;

  INT_PTR GetCount() const { return static_cast<INT_PTR>(m_nodes.size()); }
  INT_PTR GetSize() const { return GetCount(); }
  BOOL IsEmpty() const { return m_nodes.empty(); }

  void*& GetHead();
  void* GetHead() const;
  void*& GetTail();
  void* GetTail() const;
  void* RemoveHead();
  void* RemoveTail();
  POSITION AddHead(void* element);
  POSITION AddTail(void* element);
  void AddHead(CPtrList* other);
  void AddTail(CPtrList* other);
  void RemoveAll() { m_nodes.clear(); }

  POSITION GetHeadPosition() const;
  POSITION GetTailPosition() const;
  // Returns the element at pos and moves pos to the next (previous) one, NULL after the last.
  void*& GetNext(POSITION& pos);
  void* GetNext(POSITION& pos) const;
  void*& GetPrev(POSITION& pos);
  void* GetPrev(POSITION& pos) const;
  void*& GetAt(POSITION pos);
  void* GetAt(POSITION pos) const;
  void SetAt(POSITION pos, void* element);
  void RemoveAt(POSITION pos);
  POSITION InsertBefore(POSITION pos, void* element);  // pos NULL: at the head
  POSITION InsertAfter(POSITION pos, void* element);   // pos NULL: at the tail
  POSITION Find(void* value, POSITION start_after = nullptr) const;
  POSITION FindIndex(INT_PTR index) const;

 private:
  struct Node : __POSITION {
    void* data = nullptr;
    std::list<Node>::iterator self;
  };
  static Node& NodeOf(POSITION pos);
  POSITION Place(std::list<Node>::iterator at, void* element);
  POSITION PositionOf(std::list<Node>::const_iterator it) const;

  std::list<Node> m_nodes;
};
