#include "win32/memory.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "win32/errors.h"

namespace {

constexpr unsigned char kUnsetByte = 0xCD;
// Moveable handles: 2 modulo 8, from 0x10002 up to below 2^31. They never look like an aligned address or a
// kernel handle (multiples of 4), and a freed value is not handed out again until the range wraps.
constexpr std::uintptr_t kFirstHandle = 0x10002;
constexpr std::uintptr_t kHandleStep = 8;
constexpr std::uintptr_t kHandleLimit = 0x7FFFFFF0;
// Far beyond what any program asks; keeps a bogus size from reaching the allocator.
constexpr SIZE_T kMaxBlock = SIZE_T{1} << 31;

struct Block {
  std::unique_ptr<std::byte[]> data;
  SIZE_T size = 0;
  bool moveable = false;
  unsigned locks = 0;
};

struct Heap {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, Block> blocks;          // by handle value
  std::unordered_map<const void*, std::uintptr_t> by_data;  // first byte -> handle value
  std::uintptr_t next = kFirstHandle;

  std::uintptr_t FreshHandle() {
    std::uintptr_t value;
    do {
      value = next;
      next = (next + kHandleStep >= kHandleLimit) ? kFirstHandle : next + kHandleStep;
    } while (blocks.count(value));
    return value;
  }

  Block* Find(HGLOBAL h) {
    auto it = blocks.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == blocks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    return &it->second;
  }
};

Heap& TheHeap() {
  static Heap* heap = new Heap;  // never destroyed: blocks may be freed during exit
  return *heap;
}

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  if (uFlags & ~GMEM_VALID_FLAGS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (dwBytes > kMaxBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const bool moveable = (uFlags & GMEM_MOVEABLE) != 0;
  Block block;
  block.moveable = moveable;
  block.size = dwBytes;
  // A fixed block needs an address even for 0 bytes; a moveable one of 0 bytes is born discarded.
  if (dwBytes > 0 || !moveable) {
    block.data.reset(new (std::nothrow) std::byte[dwBytes > 0 ? dwBytes : 1]);
    if (!block.data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    std::memset(block.data.get(), (uFlags & GMEM_ZEROINIT) ? 0 : kUnsetByte, dwBytes > 0 ? dwBytes : 1);
  }
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> guard(heap.lock);
  const void* first = block.data.get();
  std::uintptr_t value = moveable ? heap.FreshHandle() : reinterpret_cast<std::uintptr_t>(first);
  if (first) heap.by_data.emplace(first, value);
  heap.blocks.emplace(value, std::move(block));
  return reinterpret_cast<HGLOBAL>(value);
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> guard(heap.lock);
  Block* block = heap.Find(hMem);
  if (!block) return nullptr;
  if (!block->data) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  if (block->moveable && block->locks < GMEM_LOCKCOUNT) ++block->locks;
  return block->data.get();
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> guard(heap.lock);
  Block* block = heap.Find(hMem);
  if (!block) return FALSE;
  if (block->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--block->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  if (!hMem) return nullptr;
  std::unique_ptr<std::byte[]> data;  // released outside the lock
  {
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    auto it = heap.blocks.find(reinterpret_cast<std::uintptr_t>(hMem));
    if (it == heap.blocks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return hMem;
    }
    data = std::move(it->second.data);
    if (data) heap.by_data.erase(data.get());
    heap.blocks.erase(it);
  }
  return nullptr;
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> guard(heap.lock);
  Block* block = heap.Find(hMem);
  return block ? block->size : 0;
}

HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) {
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> guard(heap.lock);
  auto it = heap.by_data.find(pMem);
  if (it == heap.by_data.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return reinterpret_cast<HGLOBAL>(it->second);
}

UINT WINAPI GlobalFlags(HGLOBAL hMem) {
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> guard(heap.lock);
  Block* block = heap.Find(hMem);
  if (!block) return GMEM_INVALID_HANDLE;
  return block->locks | (block->data ? 0u : GMEM_DISCARDED);
}

namespace zx::memory {

size_t LiveBlocks() {
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> guard(heap.lock);
  return heap.blocks.size();
}

}  // namespace zx::memory
