// Global memory: blocks named by an HGLOBAL, locked to reach their bytes.
//
// A moveable block (GMEM_MOVEABLE, GHND) is named by a handle whose value is below 2^31, so it can be kept
// in any 32-bit field of a fixed-size record and turned back into a handle:
//     DWORD field = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(h));
//     HGLOBAL again = reinterpret_cast<HGLOBAL>(static_cast<UINT_PTR>(field));
// A fixed block (GMEM_FIXED, GPTR) is named by its own address, as on Windows; such a handle is a native
// pointer and does not fit 32 bits. Every call checks the handle against the live blocks, so a freed or
// made-up handle fails with ERROR_INVALID_HANDLE instead of touching memory.
//
// Lock counts are kept per moveable block: GlobalLock counts up, GlobalUnlock counts down and answers TRUE
// while the block stays locked. A block allocated without GMEM_ZEROINIT is filled with 0xCD bytes, so runs
// repeat exactly and a reader of unset bytes is easy to spot. Blocks do not actually move.
#pragma once

#include "win32/types.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_NOCOMPACT 0x0010u
#define GMEM_NODISCARD 0x0020u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GMEM_DISCARDABLE 0x0100u
#define GMEM_NOT_BANKED 0x1000u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GMEM_NOTIFY 0x4000u
#define GMEM_VALID_FLAGS 0x7F72u
#define GMEM_INVALID_HANDLE 0x8000u
#define GMEM_DISCARDED 0x4000u
#define GMEM_LOCKCOUNT 0x00FFu
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#ifndef ERROR_DISCARDED
#define ERROR_DISCARDED 157L
#endif
#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif

// NULL with ERROR_INVALID_PARAMETER (unknown flags) or ERROR_NOT_ENOUGH_MEMORY. A moveable block of 0 bytes
// is allocated discarded: it has a handle, but GlobalLock answers NULL (ERROR_DISCARDED).
HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// The block's first byte (fixed blocks: the handle itself); NULL when the handle names no block.
LPVOID WINAPI GlobalLock(HGLOBAL hMem);
// TRUE while the block stays locked; FALSE with NO_ERROR when the count reaches 0, FALSE with
// ERROR_NOT_LOCKED when it was not locked (fixed blocks are never locked).
BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
// NULL on success (a locked block is freed too); the handle itself, with ERROR_INVALID_HANDLE, on failure.
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
// The size asked for at allocation; 0 when the handle names no block.
SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
// The handle of the block whose first byte is pMem, or NULL.
HGLOBAL WINAPI GlobalHandle(LPCVOID pMem);
// Lock count in the low byte, GMEM_DISCARDED for a discarded block; GMEM_INVALID_HANDLE for a bad handle.
UINT WINAPI GlobalFlags(HGLOBAL hMem);

namespace zx::memory {
// Number of live global-memory blocks, for tests that check nothing leaks.
size_t LiveBlocks();
}  // namespace zx::memory
