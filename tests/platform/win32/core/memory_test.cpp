#include <cstring>

#include "kernel_fixture.h"

namespace {

using zx::test::KernelTest;
using MemoryTest = KernelTest;

// A record that keeps references to other blocks in 32-bit fields, as fixed layouts do.
struct Record {
  DWORD size;
  DWORD key_block;  // a global-memory handle
  BYTE tail[8];
};

HGLOBAL FromField(DWORD field) { return reinterpret_cast<HGLOBAL>(static_cast<UINT_PTR>(field)); }
DWORD ToField(HGLOBAL h) { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(h)); }

TEST_F(MemoryTest, MoveableHandlesRoundTripThroughA32BitField) {
  HGLOBAL key = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 71);
  ASSERT_NE(key, nullptr);
  ASSERT_LT(reinterpret_cast<UINT_PTR>(key), UINT_PTR{1} << 31) << "fits a DWORD, signed or not";
  std::memcpy(GlobalLock(key), "secret", 7);
  GlobalUnlock(key);

  HGLOBAL rec_handle = GlobalAlloc(GHND, sizeof(Record));
  auto* rec = static_cast<Record*>(GlobalLock(rec_handle));
  rec->key_block = ToField(key);
  GlobalUnlock(rec_handle);

  // Later, elsewhere: only the record's bytes are known.
  rec = static_cast<Record*>(GlobalLock(rec_handle));
  HGLOBAL again = FromField(rec->key_block);
  EXPECT_EQ(again, key);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(again)), "secret");
  EXPECT_EQ(GlobalSize(again), 71u);
  GlobalUnlock(again);
  GlobalUnlock(rec_handle);
  EXPECT_EQ(GlobalFree(key), nullptr);
  EXPECT_EQ(GlobalFree(rec_handle), nullptr);
}

TEST_F(MemoryTest, FlagsDecideContentsAndHandleKind) {
  struct Case {
    UINT flags;
    bool moveable;
    unsigned char fill;
  };
  for (const Case& c : {Case{GHND, true, 0}, Case{GMEM_MOVEABLE, true, 0xCD}, Case{GPTR, false, 0},
                        Case{GMEM_FIXED, false, 0xCD}}) {
    SCOPED_TRACE(c.flags);
    HGLOBAL h = GlobalAlloc(c.flags, 64);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p == static_cast<void*>(h), !c.moveable) << "a fixed block's handle is its address";
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], c.fill) << i;
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalSize(h), 64u);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
}

TEST_F(MemoryTest, LockCountsAsWindowsKeepsThem) {
  HGLOBAL h = GlobalAlloc(GHND, 16);
  void* first = GlobalLock(h);
  EXPECT_EQ(GlobalLock(h), first) << "the block does not move while locked twice";
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
  SetLastError(12345);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR)) << "unlocked: FALSE, but no error";
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  GlobalLock(h);
  EXPECT_EQ(GlobalFree(h), nullptr) << "a locked block is freed too";

  HGLOBAL fixed = GlobalAlloc(GPTR, 8);
  GlobalLock(fixed);
  EXPECT_EQ(GlobalFlags(fixed) & GMEM_LOCKCOUNT, 0u) << "fixed blocks keep no lock count";
  EXPECT_FALSE(GlobalUnlock(fixed));
  GlobalFree(fixed);
}

TEST_F(MemoryTest, FreedAndMadeUpHandlesFailCleanly) {
  const size_t before = zx::memory::LiveBlocks();
  HGLOBAL h = GlobalAlloc(GHND, 32);
  ASSERT_EQ(GlobalFree(h), nullptr);
  int on_stack = 0;
  const HGLOBAL bad[] = {h, reinterpret_cast<HGLOBAL>(0x12345), reinterpret_cast<HGLOBAL>(&on_stack),
                         reinterpret_cast<HGLOBAL>(static_cast<UINT_PTR>(0xFFFFFFF0u))};
  for (HGLOBAL b : bad) {
    SCOPED_TRACE(reinterpret_cast<UINT_PTR>(b));
    SetLastError(0);
    EXPECT_EQ(GlobalLock(b), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(GlobalUnlock(b));
    EXPECT_EQ(GlobalSize(b), 0u);
    EXPECT_EQ(GlobalFlags(b), GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalFree(b), b) << "a failed free returns the handle";
  }
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  EXPECT_EQ(GlobalHandle(&on_stack), nullptr);
  EXPECT_EQ(zx::memory::LiveBlocks(), before);
}

TEST_F(MemoryTest, RefusedAllocations) {
  SetLastError(0);
  EXPECT_EQ(GlobalAlloc(0x8000u, 16), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GlobalAlloc(GHND, ~SIZE_T{0}), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

  // A moveable block of no bytes has a handle but nothing to lock.
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalLock(empty), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISCARDED));
  EXPECT_TRUE(GlobalFlags(empty) & GMEM_DISCARDED);
  EXPECT_EQ(GlobalFree(empty), nullptr);
}

}  // namespace
