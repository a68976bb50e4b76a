// The records of the command queue: ApplyCommand, ProfileApplyRecord with its key blocks, the
// remove-key record, the kept copies of the last applied settings and the scan-list buffer.
//
// ProfileApplyRecord is a fixed 1680-byte layout. Its key references are 32-bit fields holding the
// handle of a moveable global-memory block (such handles fit 32 bits); KeyRefToHandle and HandleToKeyRef
// convert between the two.
#pragma once

#include <windows.h>

#include <cstddef>

#include "win32/ndis.h"

// ---- ApplyCommand ----

#define APPLY_COMMAND_SCAN 0     // data: none
#define APPLY_COMMAND_RECORD 1   // data: a locked ProfileApplyRecord; the queue owns it from then on
#define APPLY_COMMAND_SSID 2     // data: the caller's NDIS_802_11_SSID, valid until processed
#define APPLY_COMMAND_BSSID 3    // data: the caller's 6-byte BSSID, valid until processed

struct ApplyCommand {
  LONG type;
  void* data;
};

// ---- ProfileApplyRecord ----

#define PROFILE_TEXT_SIZE 128
#define PROFILE_CERT_DATA_SIZE 152

// Transmit power indexes and the percentages OID_PRIV_TX_POWER takes for them (-1: automatic).
#define TX_POWER_INDEX_AUTO 0
#define TX_POWER_INDEX_LOWEST 5

struct ApplyKeyRef {
  DWORD Key;   // handle of the key block, 0 for none
  DWORD Size;  // bytes of the key block, 0: no key
};

struct ProfileApplyRecord {
  ULONG ByBssid;               // 1: associate by Bssid, 0: by Ssid
  NDIS_802_11_SSID Ssid;
  NDIS_802_11_MAC_ADDRESS Bssid;
  UCHAR BssidPadding[2];
  ULONG InfrastructureMode;    // 0 ad hoc, 1 infrastructure
  ULONG Preamble;              // 0 automatic, 2 long
  ULONG RtsThreshold;
  ULONG FragThreshold;
  ULONG AuthenticationMode;    // NDIS_802_11_AUTHENTICATION_MODE
  ULONG EncryptionStatus;      // NDIS_802_11_ENCRYPTION_STATUS
  ULONG TxPowerIndex;          // 0 automatic, 1 100 %, 2 75 %, 3 50 %, 4 25 %, 5 12 %
  DWORD WpaKey;                // key block of authentication modes 4 and 5
  DWORD WpaKeySize;            // 71
  ApplyKeyRef WepKeys[4];      // keys 1 to 4
  ULONG PowerMode;             // NDIS_802_11_POWER_MODE
  ULONG AcPowerCam;
  ULONG AdhocFrequency;        // DSConfig in kHz
  ULONG PhyValid;              // 1: the wireless mode, Phy and DesiredRates are sent
  NDIS_802_11_RATES DesiredRates;
  PhySettingsBlock Phy;
  ULONG DisassociateFirst;
  ULONG Use8021X;
  ULONG AuthenProtocol;
  ULONG TunnelProtocol;
  ULONG UseClientCert;
  ULONG UseServerCert;
  ULONG IntermediateCert;
  ULONG NameRule;
  CHAR ID[PROFILE_TEXT_SIZE];
  CHAR Password[PROFILE_TEXT_SIZE];
  CHAR TunnelID[PROFILE_TEXT_SIZE];
  CHAR TunnelPassword[PROFILE_TEXT_SIZE];
  CHAR ServerName[PROFILE_TEXT_SIZE];
  ULONG ServerCertLen;
  BYTE ServerCertData[PROFILE_CERT_DATA_SIZE];
  ULONG ClientCertLen;
  BYTE ClientCertData[PROFILE_CERT_DATA_SIZE];
  LeapBlock Leap;              // sent unchanged with OID_PRIV_LEAP
};

#define PROFILE_APPLY_RECORD_SIZE 1680

static_assert(sizeof(ProfileApplyRecord) == PROFILE_APPLY_RECORD_SIZE);
static_assert(offsetof(ProfileApplyRecord, ByBssid) == 0);
static_assert(offsetof(ProfileApplyRecord, Ssid) == 4);
static_assert(offsetof(ProfileApplyRecord, Bssid) == 40);
static_assert(offsetof(ProfileApplyRecord, InfrastructureMode) == 48);
static_assert(offsetof(ProfileApplyRecord, Preamble) == 52);
static_assert(offsetof(ProfileApplyRecord, RtsThreshold) == 56);
static_assert(offsetof(ProfileApplyRecord, FragThreshold) == 60);
static_assert(offsetof(ProfileApplyRecord, AuthenticationMode) == 64);
static_assert(offsetof(ProfileApplyRecord, EncryptionStatus) == 68);
static_assert(offsetof(ProfileApplyRecord, TxPowerIndex) == 72);
static_assert(offsetof(ProfileApplyRecord, WpaKey) == 76);
static_assert(offsetof(ProfileApplyRecord, WpaKeySize) == 80);
static_assert(offsetof(ProfileApplyRecord, WepKeys) == 84 && sizeof(ApplyKeyRef) == 8);
static_assert(offsetof(ProfileApplyRecord, PowerMode) == 116);
static_assert(offsetof(ProfileApplyRecord, AcPowerCam) == 120);
static_assert(offsetof(ProfileApplyRecord, AdhocFrequency) == 124);
static_assert(offsetof(ProfileApplyRecord, PhyValid) == 128);
static_assert(offsetof(ProfileApplyRecord, DesiredRates) == 132);
static_assert(offsetof(ProfileApplyRecord, Phy) == 140);
static_assert(offsetof(ProfileApplyRecord, DisassociateFirst) == 172);
static_assert(offsetof(ProfileApplyRecord, Use8021X) == 176);
static_assert(offsetof(ProfileApplyRecord, AuthenProtocol) == 180);
static_assert(offsetof(ProfileApplyRecord, TunnelProtocol) == 184);
static_assert(offsetof(ProfileApplyRecord, UseClientCert) == 188);
static_assert(offsetof(ProfileApplyRecord, UseServerCert) == 192);
static_assert(offsetof(ProfileApplyRecord, IntermediateCert) == 196);
static_assert(offsetof(ProfileApplyRecord, NameRule) == 200);
static_assert(offsetof(ProfileApplyRecord, ID) == 204);
static_assert(offsetof(ProfileApplyRecord, Password) == 332);
static_assert(offsetof(ProfileApplyRecord, TunnelID) == 460);
static_assert(offsetof(ProfileApplyRecord, TunnelPassword) == 588);
static_assert(offsetof(ProfileApplyRecord, ServerName) == 716);
static_assert(offsetof(ProfileApplyRecord, ServerCertLen) == 844);
static_assert(offsetof(ProfileApplyRecord, ServerCertData) == 848);
static_assert(offsetof(ProfileApplyRecord, ClientCertLen) == 1000);
static_assert(offsetof(ProfileApplyRecord, ClientCertData) == 1004);
static_assert(offsetof(ProfileApplyRecord, Leap) == 1156);
static_assert(offsetof(ProfileApplyRecord, Leap) + offsetof(LeapBlock, LeapUserName) == 1160);
static_assert(offsetof(ProfileApplyRecord, Leap) + offsetof(LeapBlock, LeapUserNameLength) == 1416);
static_assert(offsetof(ProfileApplyRecord, Leap) + offsetof(LeapBlock, LeapPassword) == 1420);
static_assert(offsetof(ProfileApplyRecord, Leap) + offsetof(LeapBlock, LeapPasswordLength) == 1676);

// A new zero-filled record in moveable global memory, locked; NULL when memory runs out.
ProfileApplyRecord* AllocApplyRecord();
// Unlocks and frees a record (its key blocks are not touched).
void FreeApplyRecord(ProfileApplyRecord* record);
// A record owns every key block it references, whether or not its modes send them: this frees them all
// and clears the references (a WEP key on an open record, or on a mode-3 record, would otherwise leak).
void FreeRecordKeyBlocks(ProfileApplyRecord* record);
// Frees a record that was never sent, with its key blocks.
void FreeUnsentApplyRecord(ProfileApplyRecord* record);

// ---- key blocks (NDIS_802_11_KEY as the engine fills it) ----

#define KEY_BLOCK_OVERHEAD 39          // a key block is KeyLength + 39 bytes
#define KEY_BLOCK_MATERIAL_OFFSET 32
#define WEP_KEY_BLOCK_SIZE(keyLength) ((keyLength) + KEY_BLOCK_OVERHEAD)
#define WPA_KEY_BLOCK_SIZE ZX_WPA_PSK_KEY_BLOCK_SIZE
static_assert(WPA_KEY_BLOCK_SIZE == WEP_KEY_BLOCK_SIZE(32));
static_assert(offsetof(NDIS_802_11_KEY, KeyMaterial) == KEY_BLOCK_MATERIAL_OFFSET);

inline HGLOBAL KeyRefToHandle(DWORD ref) { return reinterpret_cast<HGLOBAL>(static_cast<UINT_PTR>(ref)); }
inline DWORD HandleToKeyRef(HGLOBAL handle) { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(handle)); }

// WEP key keyNumber (1 to 4) of keyLength bytes (5 or 13), bit 31 of KeyIndex set for the transmit key,
// BSSID FF-FF-FF-FF-FF-FF. Returns the block's reference (0 when memory runs out or the key does not
// fit 32 bytes); its size is WEP_KEY_BLOCK_SIZE(keyLength).
DWORD NewWepKeyBlock(int keyNumber, BOOL transmit, const BYTE* key, ULONG keyLength);
// The 71-byte block of a 32-byte WPA key: KeyIndex 0x80000000, KeyLength 32, BSSID zero.
DWORD NewWpaKeyBlock(const BYTE key[32]);
// Frees a key block by its reference; 0 and references that name no block are ignored.
void FreeKeyBlock(DWORD ref);

// ---- kept copies ----

#define KEPT_KEY_HEAD_SIZE 40      // Length up to the first 8 bytes of key material
#define KEPT_KEY_MATERIAL_SIZE 32
#define KEPT_KEY_WPA 0             // m_KeptKeys[0]; WEP key i is m_KeptKeys[i]
#define KEPT_KEY_COUNT 5

struct KeptKey {
  BYTE Head[KEPT_KEY_HEAD_SIZE];          // the first 40 bytes of the key block
  BYTE Material[KEPT_KEY_MATERIAL_SIZE];  // up to 32 bytes of key material
  ULONG Length() const;                   // 0: absent
  ULONG KeyLength() const;
};

// Copies the key block ref into kept (its head and KeyLength bytes of material, each bounded by the
// block and the kept room). A reference that names no block leaves the kept key absent.
void KeepKey(KeptKey* kept, DWORD ref);
// A new block of size bytes with the kept head and, when KeyLength is 32 or less, KeyLength bytes of
// kept material (bounded by the block). Returns its reference, 0 when memory runs out.
DWORD RebuildKey(const KeptKey& kept, DWORD size);

// ---- the scan list ----

#define BSSID_LIST_BUFFER_SIZE 65536                  // the buffer's first size
#define BSSID_LIST_BUFFER_LIMIT (16 * 1024 * 1024)    // the most it grows to

// The main frame's buffer holding the last OID_802_11_BSSID_LIST answer (NULL until allocated), and its
// size in bytes: BSSID_LIST_BUFFER_SIZE at first, grown when a list does not fit, kept from then on.
extern BYTE* BssidListBuffer;
extern DWORD BssidListBufferSize;
// TRUE from a scan request until the list has been fetched.
extern BOOL ScanPending;

// Allocates BssidListBuffer (zero-filled, moveable, locked for the whole run) / unlocks and frees it.
BOOL AllocBssidListBuffer();
void FreeBssidListBuffer();
// Grows the buffer to hold at least `needed` bytes: to `needed` when the driver named more than the
// buffer has, else to twice its size, never past BSSID_LIST_BUFFER_LIMIT. The bytes held stay, the new
// ones are zero. FALSE when the buffer is at the limit already or memory runs out (it is then as it was).
BOOL GrowBssidListBuffer(DWORD needed);
// Queries OID_802_11_BSSID_LIST into the buffer; while the driver answers that the buffer is too small,
// grows it and asks again. FALSE when no list was read (the buffer keeps its bytes).
BOOL FetchBssidList();

// A window's own copy of the scan list: moveable memory, locked while the window holds it, as large as
// the engine's buffer (made again when that size changed) and holding its bytes, or zeros while the
// engine has no buffer. FALSE, with the copy freed, when memory runs out.
struct BssidListCopy {
  HGLOBAL memory;
  BYTE* bytes;
  DWORD size;
};
BOOL RefreshBssidListCopy(BssidListCopy* copy);
// TRUE when the copy holds the engine's scan list as it is now, byte for byte (FALSE while the engine
// has no buffer or the copy none): rows made from it need not be made again.
BOOL BssidListCopyIsCurrent(const BssidListCopy& copy);
void FreeBssidListCopy(BssidListCopy* copy);

// An entry's fixed fields end with its IELength at 116 bytes; an entry of the older layout ends after
// the supported rates, at 104 bytes, and has neither IELength nor IEs.
#define BSSID_ENTRY_MIN_LENGTH 104
#define BSSID_ENTRY_FIXED_LENGTH 116

// Walks an NDIS_802_11_BSSID_LIST_EX held in size bytes. The list ends at the count, or at the first
// entry that does not hold together: one that does not fit the rest of the buffer, whose Length is below
// 104 bytes or not a multiple of 4, or whose IELength (read when its Length reaches 116) runs past its
// Length. Entries returned are whole and 4-byte aligned (when the buffer is); an entry's SsidLength may
// be above 32 (read its SSID through BssidEntrySsidLength) and its IEs through BssidEntryIeLength.
class CBssidListWalker {
 public:
  CBssidListWalker(const BYTE* buffer, size_t size);
  // The next entry, or NULL at the end of the list.
  const NDIS_WLAN_BSSID_EX* Next();

 private:
  const BYTE* m_Buffer;
  size_t m_Size;
  size_t m_Offset;
  ULONG m_Remaining;
};

// The bytes of IEs a whole entry holds: its IELength when its Length reaches 116, else 0.
ULONG BssidEntryIeLength(const NDIS_WLAN_BSSID_EX* entry);
// The bytes of SSID an entry holds: its SsidLength, cut to the 32 bytes of the field.
ULONG BssidEntrySsidLength(const NDIS_WLAN_BSSID_EX* entry);

// Number of whole entries of a list (the count the walker reaches).
ULONG CountBssidListEntries(const BYTE* buffer, size_t size);
