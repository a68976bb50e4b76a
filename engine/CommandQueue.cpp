// The command queue: scan requests, apply records and bare SSID or BSSID commands, sent to the driver
// in order; a scan holds the queue until the scan-list timer has fetched the list.
#include <algorithm>
#include <cstring>
#include <functional>

#include "AdapterDiscovery.h"
#include "DriverAccess.h"
#include "MainFrameEngine.h"

CMainFrameEngine* MainFrameEngine = NULL;
std::vector<ApplyCommand> CommandQueue;
int PhyMode = ZX_PHY_MODE_BG;

namespace {

void Set(DWORD oid, LPCVOID data, DWORD length) {
  DWORD returned = 0;
  SetOid(oid, data, length, &returned, SET_OID_ATTEMPTS);
}

void SetWord(DWORD oid, ULONG value) { Set(oid, &value, sizeof(value)); }

BOOL IsWpaKeyMode(ULONG mode) { return mode == Ndis802_11AuthModeWPAPSK || mode == Ndis802_11AuthModeWPANone; }

BOOL UsesWepKeys(const ProfileApplyRecord* record) {
  return record->AuthenticationMode == Ndis802_11AuthModeShared ||
         record->EncryptionStatus == Ndis802_11WEPEnabled;
}

// Sends a key block by reference with the size the record gives, bounded by the block itself.
void SendKeyBlock(DWORD oid, DWORD ref, DWORD size) {
  HGLOBAL memory = KeyRefToHandle(ref);
  SIZE_T blockSize = ref != 0 ? GlobalSize(memory) : 0;
  if (blockSize == 0 || size > blockSize) return;  // names no block, or would read past it
  const void* block = GlobalLock(memory);
  if (block == NULL) return;
  Set(oid, block, size);
  GlobalUnlock(memory);
}

void RemoveKey(int index) {
  NDIS_802_11_REMOVE_KEY removal{};
  removal.Length = sizeof(removal);
  removal.KeyIndex = static_cast<ULONG>(index);
  std::memset(removal.BSSID, 0xFF, sizeof(removal.BSSID));
  Set(OID_802_11_REMOVE_KEY, &removal, sizeof(removal));
}

}  // namespace

LONG TxPowerPercent(ULONG index) {
  static const LONG kPercent[] = {-1, 100, 75, 50, 25, 12};
  return index < sizeof(kPercent) / sizeof(kPercent[0]) ? kPercent[index] : -1;
}

CMainFrameEngine::CMainFrameEngine()
    : m_bAdapterMissing(TRUE),
      m_bAdapterOpen(FALSE),
      m_bAdapterFound(FALSE),
      m_KeptRecord{},
      m_KeptKeys{},
      m_bRecordKept(FALSE),
      m_bReapply(0),
      m_bBusy(FALSE) {}

CMainFrameEngine::~CMainFrameEngine() {
  if (MainFrameEngine == this) MainFrameEngine = NULL;
}

void CMainFrameEngine::Stop8021x() {}
BOOL CMainFrameEngine::IsSupplicantReady() { return FALSE; }
void CMainFrameEngine::Start8021x(const ProfileApplyRecord& /*record*/, BOOL /*wpa*/) {}

DWORD CMainFrameEngine::SelectAdapter(HDEVINFO /*deviceInfoSet*/, const std::vector<DWORD>& indexes) {
  // The selection dialog (template 177) takes this place once the class library is there.
  return indexes.front();
}

BOOL CMainFrameEngine::EnqueueCommand(ApplyCommand command) {
  CommandQueue.push_back(command);
  return CommandQueue.size() == 1;
}

void CMainFrameEngine::ProcessCommandQueue() {
  if (ScanPending) {
    FetchBssidList();
    ScanPending = FALSE;
    if (!CommandQueue.empty()) CommandQueue.erase(CommandQueue.begin());
  }
  while (!CommandQueue.empty()) {
    ApplyCommand command = CommandQueue.front();
    if (command.type == APPLY_COMMAND_SCAN) {
      Set(OID_802_11_BSSID_LIST_SCAN, NULL, 0);
      ScanPending = TRUE;
      StartScanListTimer();
      return;  // the request stays at the head until the list is fetched
    }
    // Taken off before it is sent, so that a nested call never sees it again.
    CommandQueue.erase(CommandQueue.begin());
    switch (command.type) {
      case APPLY_COMMAND_RECORD:
        if (command.data != NULL) SendRecord(static_cast<ProfileApplyRecord*>(command.data));
        break;
      case APPLY_COMMAND_SSID:
        if (command.data != NULL) Set(OID_802_11_SSID, command.data, sizeof(NDIS_802_11_SSID));
        break;
      case APPLY_COMMAND_BSSID:
        if (command.data != NULL) Set(OID_802_11_BSSID, command.data, sizeof(NDIS_802_11_MAC_ADDRESS));
        break;
      default:
        break;
    }
  }
}

void CMainFrameEngine::SendRecord(ProfileApplyRecord* record) {
  Stop8021x();
  std::memcpy(&m_KeptRecord, record, sizeof(m_KeptRecord));
  m_bRecordKept = TRUE;
  ULONG mode = record->AuthenticationMode;
  if (IsWpaKeyMode(mode)) KeepKey(&m_KeptKeys[KEPT_KEY_WPA], record->WpaKey);

  if (record->DisassociateFirst) Set(OID_802_11_DISASSOCIATE, NULL, 0);
  SetWord(OID_802_11_INFRASTRUCTURE_MODE, record->InfrastructureMode);
  SetWord(OID_PRIV_PREAMBLE, record->Preamble);
  SetWord(OID_802_11_RTS_THRESHOLD, record->RtsThreshold);
  SetWord(OID_802_11_FRAGMENTATION_THRESHOLD, record->FragThreshold);
  SetWord(OID_802_11_AUTHENTICATION_MODE, mode);
  SetWord(OID_802_11_ENCRYPTION_STATUS, record->EncryptionStatus);
  SetWord(OID_PRIV_TX_POWER, static_cast<ULONG>(TxPowerPercent(record->TxPowerIndex)));

  if (IsSupplicantReady() &&
      (mode == Ndis802_11AuthModeWPA ||
       ((mode == Ndis802_11AuthModeOpen || mode == Ndis802_11AuthModeShared) && record->Use8021X != 0))) {
    Start8021x(*record, mode == Ndis802_11AuthModeWPA);
  }
  Set(OID_PRIV_LEAP, &record->Leap, sizeof(record->Leap));
  SendKeys(record);
  SendPowerOrFrequency(record);

  if (record->PhyValid) {
    record->Phy.AdhocOfdm = 1;
    SetWord(OID_PRIV_WIRELESS_MODE, static_cast<ULONG>(PhyMode));
    Set(OID_PRIV_PHY_SETTINGS, &record->Phy, sizeof(record->Phy));
    Set(OID_802_11_DESIRED_RATES, record->DesiredRates, sizeof(record->DesiredRates));
  }
  if (record->ByBssid) {
    Set(OID_802_11_BSSID, record->Bssid, sizeof(record->Bssid));
  } else {
    Set(OID_802_11_SSID, &record->Ssid, sizeof(record->Ssid));
  }
  FreeRecordKeyBlocks(record);  // the blocks its modes did not send
  FreeApplyRecord(record);
}

void CMainFrameEngine::SendKeys(ProfileApplyRecord* record) {
  ULONG mode = record->AuthenticationMode;
  if (mode == Ndis802_11AuthModeWPAPSK) {
    SendKeyBlock(OID_PRIV_WPA_PSK_KEY, record->WpaKey, record->WpaKeySize);
    return;
  }
  if (mode == Ndis802_11AuthModeWPANone) {
    SendKeyBlock(OID_802_11_ADD_KEY | NDIS_OID_SET_BIT, record->WpaKey, record->WpaKeySize);
    return;
  }
  if (!UsesWepKeys(record)) return;
  for (int i = 0; i < 4; ++i) {
    ApplyKeyRef& key = record->WepKeys[i];
    KeptKey& kept = m_KeptKeys[1 + i];
    if (key.Size != 0) {
      KeepKey(&kept, key.Key);
      SendKeyBlock(OID_802_11_ADD_KEY, key.Key, key.Size);
    } else {
      std::memset(&kept, 0, sizeof(kept));
      RemoveKey(i);
    }
  }
}

void CMainFrameEngine::SendPowerOrFrequency(const ProfileApplyRecord* record) {
  if (record->InfrastructureMode != Ndis802_11IBSS) {
    SetWord(OID_802_11_POWER_MODE, record->PowerMode);
    if (DriverNdisVersion >= 0x0501) SetWord(OID_PRIV_AC_POWER_CAM, record->AcPowerCam);
    return;
  }
  // When the query fails the block goes out with its length and the frequency alone.
  NDIS_802_11_CONFIGURATION configuration{};
  configuration.Length = sizeof(configuration);
  DWORD returned = 0;
  QueryOid(OID_802_11_CONFIGURATION, &configuration, sizeof(configuration), &returned);
  configuration.DSConfig = record->AdhocFrequency;
  Set(OID_802_11_CONFIGURATION, &configuration, sizeof(configuration));
}

void CMainFrameEngine::ReapplyKeptSettings() {
  m_bReapply = 0;
  // An all-zero record would drop the link that somebody else set up.
  if (!m_bRecordKept) return;
  ProfileApplyRecord* record = AllocApplyRecord();
  if (record == NULL) return;
  std::memcpy(record, &m_KeptRecord, sizeof(*record));
  // The kept record's references named blocks that were freed once sent; only rebuilt keys go out.
  record->WpaKey = 0;
  for (ApplyKeyRef& key : record->WepKeys) key.Key = 0;
  if (IsWpaKeyMode(record->AuthenticationMode)) {
    record->WpaKey = RebuildKey(m_KeptKeys[KEPT_KEY_WPA], WPA_KEY_BLOCK_SIZE);
    if (record->WpaKey == 0) record->WpaKeySize = 0;
  } else if (UsesWepKeys(record)) {
    for (int i = 0; i < 4; ++i) {
      const KeptKey& kept = m_KeptKeys[1 + i];
      ApplyKeyRef& key = record->WepKeys[i];
      key.Size = 0;
      if (kept.Length() > 0 && kept.KeyLength() > 0 && kept.KeyLength() <= KEPT_KEY_MATERIAL_SIZE) {
        key.Key = RebuildKey(kept, WEP_KEY_BLOCK_SIZE(kept.KeyLength()));
        if (key.Key != 0) key.Size = WEP_KEY_BLOCK_SIZE(kept.KeyLength());
      }
    }
  }
  if (EnqueueCommand(ApplyCommand{APPLY_COMMAND_RECORD, record})) ProcessCommandQueue();
}

void CMainFrameEngine::DrainCommandQueue() {
  std::vector<ApplyCommand> commands;
  commands.swap(CommandQueue);
  for (const ApplyCommand& command : commands) {
    if (command.type == APPLY_COMMAND_RECORD) FreeUnsentApplyRecord(static_cast<ProfileApplyRecord*>(command.data));
  }
  ScanPending = FALSE;
}

void CMainFrameEngine::RemoveCommandsWithData(const void* block, size_t size) {
  const BYTE* begin = static_cast<const BYTE*>(block);
  const BYTE* end = begin + size;
  // Pointers into unrelated objects are ordered by std::less, not by the built-in operators.
  const std::less<const BYTE*> before;
  auto inBlock = [&](const ApplyCommand& command) {
    if (command.type != APPLY_COMMAND_SSID && command.type != APPLY_COMMAND_BSSID) return false;
    const BYTE* data = static_cast<const BYTE*>(command.data);
    return !before(data, begin) && before(data, end);
  };
  CommandQueue.erase(std::remove_if(CommandQueue.begin(), CommandQueue.end(), inBlock), CommandQueue.end());
}

void RequestRescan() {
  if (MainFrameEngine == NULL) return;
  if (MainFrameEngine->EnqueueCommand(ApplyCommand{APPLY_COMMAND_SCAN, NULL})) {
    MainFrameEngine->ProcessCommandQueue();
  }
}
