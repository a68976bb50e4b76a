// CPtrList over std::list: a POSITION is the address of a list node, which std::list keeps stable.
#include <cstdio>

#include "afxcoll.h"

namespace zx::afx {

void IndexFault(const char* where) {
  std::fprintf(stderr, "%s: index outside the collection\n", where);
  std::abort();
}

}  // namespace zx::afx

CPtrList::Node& CPtrList::NodeOf(POSITION pos) {
  if (!pos) zx::afx::IndexFault("CPtrList: NULL POSITION");
  return *static_cast<Node*>(pos);
}

POSITION CPtrList::Place(std::list<Node>::iterator at, void* element) {
  auto it = m_nodes.emplace(at);
  it->data = element;
  it->self = it;
  return &*it;
}

POSITION CPtrList::PositionOf(std::list<Node>::const_iterator it) const {
  return it == m_nodes.end() ? nullptr : const_cast<Node*>(&*it);
}

void*& CPtrList::GetHead() {
  if (m_nodes.empty()) zx::afx::IndexFault("CPtrList::GetHead");
  return m_nodes.front().data;
}
void* CPtrList::GetHead() const { return const_cast<CPtrList*>(this)->GetHead(); }

void*& CPtrList::GetTail() {
  if (m_nodes.empty()) zx::afx::IndexFault("CPtrList::GetTail");
  return m_nodes.back().data;
}
void* CPtrList::GetTail() const { return const_cast<CPtrList*>(this)->GetTail(); }

void* CPtrList::RemoveHead() {
  void* data = GetHead();
  m_nodes.pop_front();
  return data;
}

void* CPtrList::RemoveTail() {
  void* data = GetTail();
  m_nodes.pop_back();
  return data;
}

POSITION CPtrList::AddHead(void* element) { return Place(m_nodes.begin(), element); }
POSITION CPtrList::AddTail(void* element) { return Place(m_nodes.end(), element); }

void CPtrList::AddHead(CPtrList* other) {
  // Walk backwards so the other list keeps its order at our head (also when other is this list).
  std::vector<void*> items;
  for (const Node& node : other->m_nodes) items.push_back(node.data);
  for (auto it = items.rbegin(); it != items.rend(); ++it) AddHead(*it);
}

void CPtrList::AddTail(CPtrList* other) {
  std::vector<void*> items;
  for (const Node& node : other->m_nodes) items.push_back(node.data);
  for (void* item : items) AddTail(item);
}

POSITION CPtrList::GetHeadPosition() const { return PositionOf(m_nodes.begin()); }

POSITION CPtrList::GetTailPosition() const {
  return m_nodes.empty() ? nullptr : PositionOf(std::prev(m_nodes.end()));
}

void*& CPtrList::GetNext(POSITION& pos) {
  Node& node = NodeOf(pos);
  pos = PositionOf(std::next(node.self));
  return node.data;
}
void* CPtrList::GetNext(POSITION& pos) const { return const_cast<CPtrList*>(this)->GetNext(pos); }

void*& CPtrList::GetPrev(POSITION& pos) {
  Node& node = NodeOf(pos);
  pos = node.self == m_nodes.begin() ? nullptr : PositionOf(std::prev(node.self));
  return node.data;
}
void* CPtrList::GetPrev(POSITION& pos) const { return const_cast<CPtrList*>(this)->GetPrev(pos); }

void*& CPtrList::GetAt(POSITION pos) { return NodeOf(pos).data; }
void* CPtrList::GetAt(POSITION pos) const { return NodeOf(pos).data; }
void CPtrList::SetAt(POSITION pos, void* element) { NodeOf(pos).data = element; }
void CPtrList::RemoveAt(POSITION pos) { m_nodes.erase(NodeOf(pos).self); }

POSITION CPtrList::InsertBefore(POSITION pos, void* element) {
  return pos ? Place(NodeOf(pos).self, element) : AddHead(element);
}

POSITION CPtrList::InsertAfter(POSITION pos, void* element) {
  return pos ? Place(std::next(NodeOf(pos).self), element) : AddTail(element);
}

POSITION CPtrList::Find(void* value, POSITION start_after) const {
  auto it = start_after ? std::next(std::list<Node>::const_iterator(NodeOf(start_after).self)) : m_nodes.begin();
  for (; it != m_nodes.end(); ++it) {
    if (it->data == value) return PositionOf(it);
  }
  return nullptr;
}

POSITION CPtrList::FindIndex(INT_PTR index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return PositionOf(std::next(m_nodes.begin(), index));
}
