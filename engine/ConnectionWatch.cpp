#include "ConnectionWatch.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DriverAccess.h"
#include "KeyDerivation.h"
#include "MainFrame.h"
#include "MainFrameEngine.h"
#include "Wzc.h"

namespace {

const ULONG kRtsThresholdOff = 2347;
const ULONG kLongPreamble = 2;

// Queues a command and runs the queue at once when the command is alone in it.
void Queue(LONG type, void* data) {
  if (MainFrameEngine == NULL) {
    if (type == APPLY_COMMAND_RECORD) FreeUnsentApplyRecord(static_cast<ProfileApplyRecord*>(data));
    return;
  }
  if (MainFrameEngine->EnqueueCommand(ApplyCommand{type, data})) MainFrameEngine->ProcessCommandQueue();
}

ULONG BoundedSsidLength(ULONG length) { return std::min<ULONG>(length, NDIS_802_11_LENGTH_SSID); }

void SetSsid(NDIS_802_11_SSID& ssid, const char* text, size_t length) {
  std::memset(&ssid, 0, sizeof(ssid));
  const size_t kept = std::min<size_t>(length, NDIS_802_11_LENGTH_SSID);
  if (text != NULL) std::memcpy(ssid.Ssid, text, kept);
  ssid.SsidLength = static_cast<ULONG>(kept);
}

}  // namespace

int AuthClassOfText(const char* authentication) {
  if (authentication == NULL) return AUTH_CLASS_NONE;
  if (std::strcmp(authentication, "WPA") == 0) return AUTH_CLASS_WPA;
  if (std::strcmp(authentication, "WPA-PSK") == 0) return AUTH_CLASS_WPA_PSK;
  if (std::strcmp(authentication, "WPA-NONE") == 0) return AUTH_CLASS_WPA_NONE;
  return AUTH_CLASS_NONE;
}

void FillOpenJoinRecord(ProfileApplyRecord* record, ULONG infrastructureMode) {
  record->AdhocFrequency = 0;
  record->PowerMode = Ndis802_11PowerModeCAM;
  record->AcPowerCam = 0;
  record->RtsThreshold = kRtsThresholdOff;
  record->FragThreshold = 0;
  record->Preamble = kLongPreamble;
  record->InfrastructureMode = infrastructureMode;
  std::memset(&record->Leap, 0, sizeof(record->Leap));
  record->TxPowerIndex = TX_POWER_INDEX_AUTO;
  record->AuthenticationMode = Ndis802_11AuthModeOpen;
  record->EncryptionStatus = Ndis802_11EncryptionDisabled;
}

BOOL BssidTextMatches(const char* text, const BYTE* bssid) {
  if (text == NULL) return FALSE;
  std::string digits;
  for (const char* c = text; *c != '\0'; ++c)
    if (*c != '-') digits += *c;
  if (!IsHexText(digits.c_str(), 12)) return FALSE;
  BYTE bytes[6];
  HexToBytes(digits.c_str(), bytes, 6);
  return std::memcmp(bytes, bssid, 6) == 0;
}

BOOL SameSsid(const NDIS_802_11_SSID& a, const NDIS_802_11_SSID& b) {
  const ULONG length = BoundedSsidLength(a.SsidLength);
  return length == BoundedSsidLength(b.SsidLength) && std::memcmp(a.Ssid, b.Ssid, length) == 0;
}

CConnectionWatch::CConnectionWatch(const ConnectionWatchCadence& cadence)
    : m_DesiredSsid{}, m_DesiredBssid{}, m_bKeepSsid(0), m_bKeepBssid(0), m_bTypedSsid(FALSE), m_nTick(0),
      m_Cadence(cadence) {}

ConnectionWatchTick CConnectionWatch::Tick(BYTE& refresh, const RowFinder& findRow) {
  ConnectionWatchTick result{};
  result.link = WATCH_LINK_UNKNOWN;
  result.connectedRow = -1;
  if (WzcMode == WZC_MODE_MANAGED) StopKeeping();

  ULONG state = NdisMediaStateDisconnected;
  DWORD returned = 0;
  if (!QueryOid(OID_GEN_MEDIA_CONNECT_STATUS, &state, sizeof(state), &returned)) return result;
  if (RadioState == 0) {
    result.link = WATCH_LINK_RADIO_OFF;
  } else if (state == NdisMediaStateConnected) {
    result.link = WATCH_LINK_CONNECTED;
    ConnectedTick(refresh, findRow, result);
  } else {
    result.link = WATCH_LINK_DISCONNECTED;
    DisconnectedTick(refresh);
  }
  return result;
}

void CConnectionWatch::ConnectedTick(BYTE& refresh, const RowFinder& findRow, ConnectionWatchTick& result) {
  m_nTick = -1;
  refresh = 1;
  NDIS_802_11_MAC_ADDRESS bssid = {};
  NDIS_802_11_SSID& ssid = result.currentSsid;
  DWORD returned = 0;
  QueryOid(OID_802_11_BSSID, bssid, sizeof(bssid), &returned);
  QueryOid(OID_802_11_SSID, &ssid, sizeof(ssid), &returned);
  ssid.SsidLength = BoundedSsidLength(ssid.SsidLength);

  if (m_bKeepSsid) {
    if (ssid.SsidLength != 0 && m_DesiredSsid.SsidLength != 0 && !SameSsid(ssid, m_DesiredSsid))
      Queue(APPLY_COMMAND_SSID, &m_DesiredSsid);
  } else if (m_bKeepBssid) {
    if (std::memcmp(bssid, m_DesiredBssid, sizeof(bssid)) != 0) Queue(APPLY_COMMAND_BSSID, m_DesiredBssid);
  }

  result.connectedRow = findRow ? findRow(bssid) : -1;
  if (result.connectedRow >= 0) {
    refresh = 0;
  } else {
    RequestRescan();
  }
}

void CConnectionWatch::DisconnectedTick(BYTE& refresh) {
  if (m_nTick == -1) {
    refresh = 1;
    RequestRescan();
  } else if (m_nTick == 0) {
    // the first tick of a watch that started without a connection
  } else if (m_nTick % m_Cadence.rescanEvery == 0) {
    refresh = 1;
    RequestRescan();
  } else if (m_nTick % m_Cadence.reassertEvery == 0 && m_bKeepBssid) {
    Queue(APPLY_COMMAND_BSSID, m_DesiredBssid);
    if (m_nTick >= m_Cadence.keepSsidFrom) {
      m_bKeepBssid = 0;
      m_bKeepSsid = 1;
    }
  }
  ++m_nTick;
}

void CConnectionWatch::Join(ProfileApplyRecord* record, const NDIS_WLAN_BSSID_EX& entry) {
  record->DisassociateFirst = 1;
  if (!m_bTypedSsid) {
    m_DesiredSsid = entry.Ssid;
    m_DesiredSsid.SsidLength = BoundedSsidLength(m_DesiredSsid.SsidLength);
  }
  std::memcpy(m_DesiredBssid, entry.MacAddress, sizeof(m_DesiredBssid));
  if (entry.InfrastructureMode == Ndis802_11IBSS || m_bTypedSsid) {
    record->Ssid = m_DesiredSsid;
    record->ByBssid = 0;
    Queue(APPLY_COMMAND_RECORD, record);
    m_bKeepSsid = 1;
    m_bKeepBssid = 0;
  } else {
    std::memcpy(record->Bssid, entry.MacAddress, sizeof(record->Bssid));
    record->ByBssid = 1;
    Queue(APPLY_COMMAND_RECORD, record);
    m_bKeepBssid = 1;
    m_bKeepSsid = 0;
  }
}

void CConnectionWatch::TypeSsid(const char* text, size_t length) {
  SetSsid(m_DesiredSsid, text, length);
  m_bTypedSsid = TRUE;
}

void CConnectionWatch::KeepSsid(const char* text, size_t length) {
  SetSsid(m_DesiredSsid, text, length);
  m_bKeepSsid = 1;
  m_bKeepBssid = 0;
}

void CConnectionWatch::StopKeeping() {
  m_bKeepSsid = 0;
  m_bKeepBssid = 0;
}
