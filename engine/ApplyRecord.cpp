#include "ApplyRecord.h"

#include <algorithm>
#include <cstring>

#include "DriverAccess.h"

BYTE* BssidListBuffer = NULL;
DWORD BssidListBufferSize = 0;
BOOL ScanPending = FALSE;

namespace {

void FreeLocked(void* pointer) {
  if (pointer == NULL) return;
  HGLOBAL memory = GlobalHandle(pointer);
  if (memory == NULL) return;
  GlobalUnlock(memory);
  GlobalFree(memory);
}

// A new zero-filled block of moveable memory, locked; NULL when memory runs out.
BYTE* AllocLocked(DWORD size, HGLOBAL* handle) {
  HGLOBAL memory = GlobalAlloc(GHND, size);
  BYTE* bytes = memory != NULL ? static_cast<BYTE*>(GlobalLock(memory)) : NULL;
  if (bytes == NULL && memory != NULL) GlobalFree(memory);
  if (handle != NULL) *handle = bytes != NULL ? memory : NULL;
  return bytes;
}

ULONG ReadWord(const BYTE* bytes) {
  ULONG value;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

DWORD NewKeyBlock(ULONG keyIndex, const BYTE* bssid, const BYTE* key, ULONG keyLength) {
  if (keyLength > KEPT_KEY_MATERIAL_SIZE) return 0;
  ULONG size = WEP_KEY_BLOCK_SIZE(keyLength);
  HGLOBAL memory = GlobalAlloc(GHND, size);
  if (memory == NULL) return 0;
  BYTE* block = static_cast<BYTE*>(GlobalLock(memory));
  if (block == NULL) {
    GlobalFree(memory);
    return 0;
  }
  NDIS_802_11_KEY head{};
  head.Length = size;
  head.KeyIndex = keyIndex;
  head.KeyLength = keyLength;
  std::memcpy(head.BSSID, bssid, sizeof(head.BSSID));
  std::memcpy(block, &head, KEY_BLOCK_MATERIAL_OFFSET);
  if (keyLength > 0) std::memcpy(block + KEY_BLOCK_MATERIAL_OFFSET, key, keyLength);
  GlobalUnlock(memory);
  return HandleToKeyRef(memory);
}

}  // namespace

ProfileApplyRecord* AllocApplyRecord() {
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(ProfileApplyRecord));
  if (memory == NULL) return NULL;
  auto* record = static_cast<ProfileApplyRecord*>(GlobalLock(memory));
  if (record == NULL) GlobalFree(memory);
  return record;
}

void FreeApplyRecord(ProfileApplyRecord* record) { FreeLocked(record); }

void FreeRecordKeyBlocks(ProfileApplyRecord* record) {
  if (record == NULL) return;
  FreeKeyBlock(record->WpaKey);
  record->WpaKey = 0;
  record->WpaKeySize = 0;
  for (ApplyKeyRef& key : record->WepKeys) {
    FreeKeyBlock(key.Key);
    key = ApplyKeyRef{};
  }
}

void FreeUnsentApplyRecord(ProfileApplyRecord* record) {
  if (record == NULL) return;
  FreeRecordKeyBlocks(record);
  FreeApplyRecord(record);
}

DWORD NewWepKeyBlock(int keyNumber, BOOL transmit, const BYTE* key, ULONG keyLength) {
  static const BYTE kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  ULONG index = static_cast<ULONG>(keyNumber - 1) | (transmit ? NDIS_802_11_KEY_TRANSMIT : 0u);
  return NewKeyBlock(index, kBroadcast, key, keyLength);
}

DWORD NewWpaKeyBlock(const BYTE key[32]) {
  static const BYTE kZero[6] = {};
  return NewKeyBlock(NDIS_802_11_KEY_TRANSMIT, kZero, key, 32);
}

void FreeKeyBlock(DWORD ref) {
  if (ref != 0) GlobalFree(KeyRefToHandle(ref));
}

ULONG KeptKey::Length() const { return ReadWord(Head + offsetof(NDIS_802_11_KEY, Length)); }
ULONG KeptKey::KeyLength() const { return ReadWord(Head + offsetof(NDIS_802_11_KEY, KeyLength)); }

void KeepKey(KeptKey* kept, DWORD ref) {
  std::memset(kept, 0, sizeof(*kept));
  HGLOBAL memory = KeyRefToHandle(ref);
  SIZE_T blockSize = ref != 0 ? GlobalSize(memory) : 0;
  const BYTE* block = blockSize != 0 ? static_cast<const BYTE*>(GlobalLock(memory)) : NULL;
  if (block == NULL) return;
  std::memcpy(kept->Head, block, std::min<SIZE_T>(KEPT_KEY_HEAD_SIZE, blockSize));
  SIZE_T material = std::min<SIZE_T>(kept->KeyLength(), KEPT_KEY_MATERIAL_SIZE);
  if (blockSize > KEY_BLOCK_MATERIAL_OFFSET) {
    material = std::min<SIZE_T>(material, blockSize - KEY_BLOCK_MATERIAL_OFFSET);
    std::memcpy(kept->Material, block + KEY_BLOCK_MATERIAL_OFFSET, material);
  }
  GlobalUnlock(memory);
}

DWORD RebuildKey(const KeptKey& kept, DWORD size) {
  if (size == 0) return 0;
  HGLOBAL memory = GlobalAlloc(GHND, size);
  if (memory == NULL) return 0;
  BYTE* block = static_cast<BYTE*>(GlobalLock(memory));
  if (block == NULL) {
    GlobalFree(memory);
    return 0;
  }
  std::memcpy(block, kept.Head, std::min<DWORD>(KEPT_KEY_HEAD_SIZE, size));
  // A key longer than the kept room gets its head alone: the rest of its material was never kept.
  if (size > KEY_BLOCK_MATERIAL_OFFSET && kept.KeyLength() <= KEPT_KEY_MATERIAL_SIZE) {
    DWORD material = std::min<DWORD>(kept.KeyLength(), size - KEY_BLOCK_MATERIAL_OFFSET);
    std::memcpy(block + KEY_BLOCK_MATERIAL_OFFSET, kept.Material, material);
  }
  GlobalUnlock(memory);
  return HandleToKeyRef(memory);
}

BOOL AllocBssidListBuffer() {
  if (BssidListBuffer != NULL) return TRUE;
  BssidListBuffer = AllocLocked(BSSID_LIST_BUFFER_SIZE, NULL);
  BssidListBufferSize = BssidListBuffer != NULL ? BSSID_LIST_BUFFER_SIZE : 0;
  return BssidListBuffer != NULL;
}

void FreeBssidListBuffer() {
  FreeLocked(BssidListBuffer);
  BssidListBuffer = NULL;
  BssidListBufferSize = 0;
}

BOOL GrowBssidListBuffer(DWORD needed) {
  if (BssidListBuffer == NULL || BssidListBufferSize >= BSSID_LIST_BUFFER_LIMIT) return FALSE;
  const DWORD doubled = std::min<DWORD>(BssidListBufferSize * 2, BSSID_LIST_BUFFER_LIMIT);
  const DWORD size = needed > BssidListBufferSize ? std::min<DWORD>(needed, BSSID_LIST_BUFFER_LIMIT) : doubled;
  BYTE* grown = AllocLocked(size, NULL);
  if (grown == NULL) return FALSE;
  std::memcpy(grown, BssidListBuffer, BssidListBufferSize);
  FreeLocked(BssidListBuffer);
  BssidListBuffer = grown;
  BssidListBufferSize = size;
  return TRUE;
}

BOOL FetchBssidList() {
  if (BssidListBuffer == NULL) return FALSE;
  for (;;) {
    DWORD returned = 0;
    if (QueryOid(OID_802_11_BSSID_LIST, BssidListBuffer, BssidListBufferSize, &returned)) return TRUE;
    const DWORD error = GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER && error != ERROR_MORE_DATA) return FALSE;
    if (!GrowBssidListBuffer(returned)) return FALSE;
  }
}

BOOL RefreshBssidListCopy(BssidListCopy* copy) {
  const DWORD size = BssidListBuffer != NULL ? BssidListBufferSize : BSSID_LIST_BUFFER_SIZE;
  if (copy->bytes == NULL || copy->size != size) {
    FreeBssidListCopy(copy);
    copy->bytes = AllocLocked(size, &copy->memory);
    if (copy->bytes == NULL) return FALSE;
    copy->size = size;
  }
  if (BssidListBuffer != NULL) {
    std::memcpy(copy->bytes, BssidListBuffer, size);
  } else {
    std::memset(copy->bytes, 0, size);
  }
  return TRUE;
}

BOOL BssidListCopyIsCurrent(const BssidListCopy& copy) {
  return BssidListBuffer != NULL && copy.bytes != NULL && copy.size == BssidListBufferSize &&
         std::memcmp(copy.bytes, BssidListBuffer, copy.size) == 0;
}

void FreeBssidListCopy(BssidListCopy* copy) {
  if (copy->memory != NULL) {
    GlobalUnlock(copy->memory);
    GlobalFree(copy->memory);
  }
  *copy = BssidListCopy{};
}

CBssidListWalker::CBssidListWalker(const BYTE* buffer, size_t size)
    : m_Buffer(buffer), m_Size(size), m_Offset(sizeof(ULONG)), m_Remaining(0) {
  if (buffer != NULL && size >= sizeof(ULONG)) m_Remaining = ReadWord(buffer);
}

const NDIS_WLAN_BSSID_EX* CBssidListWalker::Next() {
  if (m_Remaining == 0) return NULL;
  ULONG remaining = m_Remaining;
  m_Remaining = 0;  // an entry that does not hold together ends the list
  if (m_Offset > m_Size || m_Size - m_Offset < BSSID_ENTRY_MIN_LENGTH) return NULL;
  const BYTE* entry = m_Buffer + m_Offset;
  if (reinterpret_cast<UINT_PTR>(entry) % alignof(NDIS_WLAN_BSSID_EX) != 0) return NULL;
  ULONG length = ReadWord(entry + offsetof(NDIS_WLAN_BSSID_EX, Length));
  if (length < BSSID_ENTRY_MIN_LENGTH || length % 4 != 0 || length > m_Size - m_Offset) return NULL;
  if (length >= BSSID_ENTRY_FIXED_LENGTH) {
    ULONG ieLength = ReadWord(entry + offsetof(NDIS_WLAN_BSSID_EX, IELength));
    if (ieLength > length - BSSID_ENTRY_FIXED_LENGTH) return NULL;
  }
  m_Offset += length;
  m_Remaining = remaining - 1;
  return reinterpret_cast<const NDIS_WLAN_BSSID_EX*>(entry);
}

ULONG BssidEntryIeLength(const NDIS_WLAN_BSSID_EX* entry) {
  return entry->Length >= BSSID_ENTRY_FIXED_LENGTH ? entry->IELength : 0;
}

ULONG BssidEntrySsidLength(const NDIS_WLAN_BSSID_EX* entry) {
  return std::min<ULONG>(entry->Ssid.SsidLength, NDIS_802_11_LENGTH_SSID);
}

ULONG CountBssidListEntries(const BYTE* buffer, size_t size) {
  ULONG count = 0;
  CBssidListWalker walker(buffer, size);
  while (walker.Next() != NULL) ++count;
  return count;
}
