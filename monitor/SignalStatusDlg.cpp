#include "SignalStatusDlg.h"

#include <algorithm>
#include <cstring>

#include "AdapterDiscovery.h"
#include "AdapterInfoText.h"
#include "AdapterReadings.h"
#include "ApplyRecord.h"
#include "DriverAccess.h"
#include "MainFrameEngine.h"
#include "MultiResCtrl.h"
#include "RadioTables.h"
#include "SiteSurveyRow.h"
#include "SkinHelpers.h"
#include "SkinSiteSurveyDlg.h"
#include "resource.h"

namespace {

const int kWindowX = 177;
const int kWindowY = 276;
const int kWindowWidth = 400;
const int kWindowHeight = 500;
const DWORD kShapeKeyBlue = 0x0000FF;

const ControlPlace kLabelLayout[SIGNAL_STATUS_LABELS] = {
    {IDC_STATUS_NETWORK_LABEL, 39, 68, 116, 15}, {IDC_STATUS_TYPE_LABEL, 39, 92, 116, 15},
    {IDC_STATUS_CHANNEL_LABEL, 39, 114, 116, 15}, {IDC_STATUS_ENCRYPTION_LABEL, 39, 137, 116, 15},
    {IDC_STATUS_SPEED_LABEL, 39, 159, 116, 15},   {IDC_STATUS_DHCP_LABEL, 39, 276, 116, 15},
    {IDC_STATUS_IP_LABEL, 39, 298, 116, 15},      {IDC_STATUS_MASK_LABEL, 39, 321, 116, 15},
    {IDC_STATUS_GATEWAY_LABEL, 39, 343, 116, 15}, {IDC_STATUS_DNS_LABEL, 39, 366, 116, 15},
    {IDC_STATUS_SIGNAL_LABEL, 81, 184, 49, 15},   {IDC_STATUS_LINK_LABEL, 240, 184, 37, 15},
};
const ControlPlace kValueLayout[STATUS_FIELD_COUNT] = {
    {IDC_STATUS_NETWORK, 177, 68, 173, 15}, {IDC_STATUS_TYPE, 177, 92, 173, 15},
    {IDC_STATUS_CHANNEL, 177, 114, 173, 15}, {IDC_STATUS_ENCRYPTION, 177, 137, 173, 15},
    {IDC_STATUS_SPEED, 177, 159, 173, 15},   {IDC_STATUS_DHCP, 177, 276, 116, 15},
    {IDC_STATUS_IP, 177, 298, 116, 15},      {IDC_STATUS_MASK, 177, 321, 116, 15},
    {IDC_STATUS_GATEWAY, 177, 343, 116, 15}, {IDC_STATUS_DNS, 177, 366, 116, 15},
};
const int kSignalBarX = 39;
const int kLinkBarX = 191;
const int kBarY = 199;
const int kBarWidth = 127;
const int kBarHeight = 20;
const int kCoverY = 200;
const int kCoverWidth = 126;
const int kCoverHeight = 18;

const char kMsTcpKey[] = "System\\CurrentControlSet\\Services\\VxD\\MSTCP";
const char kTcpipInterfacesKey[] = "System\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";

// A scan is asked for or running: another one would only wait behind it.
BOOL ScanQueued() {
  if (ScanPending) return TRUE;
  return std::any_of(CommandQueue.begin(), CommandQueue.end(),
                     [](const ApplyCommand& command) { return command.type == APPLY_COMMAND_SCAN; });
}

// The engine's scan-list entry of this BSSID, NULL when the list has none.
const NDIS_WLAN_BSSID_EX* ScanEntryOf(const BYTE bssid[6]) {
  if (BssidListBuffer == NULL) return NULL;
  CBssidListWalker walker(BssidListBuffer, BssidListBufferSize);
  for (const NDIS_WLAN_BSSID_EX* entry = walker.Next(); entry != NULL; entry = walker.Next())
    if (std::memcmp(entry->MacAddress, bssid, 6) == 0) return entry;
  return NULL;
}

// A text value of an open key into text (SIGNAL_STATUS_DNS_SIZE bytes offered, always terminated);
// FALSE, text unchanged, when it cannot be read as a text.
BOOL ReadDnsValue(HKEY key, LPCSTR name, char* text) {
  char data[SIGNAL_STATUS_DNS_SIZE + 1] = {};
  DWORD type = 0;
  DWORD size = SIGNAL_STATUS_DNS_SIZE;
  if (RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) return FALSE;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return FALSE;
  std::memcpy(text, data, sizeof data);
  return TRUE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSignalStatusDlg, CDialog)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_NCHITTEST()
  ON_WM_SHOWWINDOW()
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_STATUS_BACK, OnBack)
END_MESSAGE_MAP()

CSignalStatusDlg::CSignalStatusDlg(CWnd* pParent)
    : CDialog(IDD_SIGNAL_STATUS, pParent),
      m_nSignalAverage(0),
      m_nLinkAverage(0),
      m_MacAddress{},
      m_szDns{},
      m_szKeptDns{} {}

void CSignalStatusDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  for (int i = 0; i < SIGNAL_STATUS_LABELS; ++i) DDX_Control(pDX, kLabelLayout[i].id, m_Labels[i]);
  for (int i = 0; i < STATUS_FIELD_COUNT; ++i) DDX_Control(pDX, kValueLayout[i].id, m_Values[i]);
  DDX_Control(pDX, IDC_STATUS_SIGNAL_BAR, m_SignalBar);
  DDX_Control(pDX, IDC_STATUS_SIGNAL_COVER, m_SignalCover);
  DDX_Control(pDX, IDC_STATUS_LINK_BAR, m_LinkBar);
  DDX_Control(pDX, IDC_STATUS_LINK_COVER, m_LinkCover);
  DDX_Control(pDX, IDC_STATUS_BACK, m_BackButton);
}

// ---- the window ----

int CSignalStatusDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
  m_Background.AttachShaped(this, g_MultiResCtrl.GetBitmap(SKIN_STATUS_FRAME), kShapeKeyBlue);
  return 0;
}

void CSignalStatusDlg::OnDestroy() {
  CDialog::OnDestroy();
  m_Background.Release();
}

BOOL CSignalStatusDlg::OnEraseBkgnd(CDC* pDC) {
  m_Background.Paint(this, pDC);
  return FALSE;
}

// The whole window drags; its controls still take their own clicks.
LRESULT CSignalStatusDlg::OnNcHitTest(CPoint) { return HTCAPTION; }

BOOL CSignalStatusDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  LayOutControls();
  m_BackButton.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_BTN_STATUS_BACK));
  m_SignalBar.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_SIGNAL_STRENGTH));
  m_LinkBar.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_SIGNAL_STRENGTH));
  m_SignalCover.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_SIGNAL_STRENGTH_MASK));
  m_LinkCover.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_SIGNAL_STRENGTH_MASK));
  return TRUE;
}

void CSignalStatusDlg::LayOutControls() {
  SetWindowPos(nullptr, kWindowX, kWindowY, kWindowWidth, kWindowHeight, SWP_NOZORDER);
  PlaceControls(this, kLabelLayout);
  PlaceControls(this, kValueLayout);
  m_SignalBar.SetWindowPos(nullptr, kSignalBarX, kBarY, kBarWidth, kBarHeight, SWP_NOZORDER);
  m_LinkBar.SetWindowPos(nullptr, kLinkBarX, kBarY, kBarWidth, kBarHeight, SWP_NOZORDER);
  // The covers lie over their bars.
  m_SignalCover.SetWindowPos(&CWnd::wndTop, kSignalBarX, kCoverY, kCoverWidth, kCoverHeight, 0);
  m_LinkCover.SetWindowPos(&CWnd::wndTop, kLinkBarX, kCoverY, kCoverWidth, kCoverHeight, 0);
  m_BackButton.SetWindowPos(nullptr, 280, 411, 63, 22, SWP_NOZORDER);
}

// Shown or hidden, the refresh runs on: the averages keep following the link.
void CSignalStatusDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  SetTimer(SIGNAL_STATUS_TIMER_ID, SIGNAL_STATUS_TIMER_MS, nullptr);
}

void CSignalStatusDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == SIGNAL_STATUS_TIMER_ID) Refresh();
  CDialog::OnTimer(nIDEvent);
}

void CSignalStatusDlg::OnBack() { EndDialog(1); }

// ---- the refresh ----

void CSignalStatusDlg::Refresh() {
  for (CColorStatic& value : m_Values) value.SetTransparent(FALSE);
  RequestScan();
  ShowChannel();
  BYTE bssid[6] = {};
  const BOOL associated = ShowNetwork(bssid);
  ShowSignal();
  ShowLink();
  ShowIpConfig();
  ShowScanEntry(bssid, associated);
  ShowDns();
}

void CSignalStatusDlg::SetValue(int field, const CString& text) {
  m_Values[field].SetTextColor(SIGNAL_STATUS_TEXT_COLOUR);
  m_Values[field].SetWindowText(text);
}

void CSignalStatusDlg::RequestScan() {
  if (ScanQueued()) return;
  RequestRescan();
  GlobalSiteSurveyDlg.m_bRefresh = 1;
}

void CSignalStatusDlg::ShowChannel() {
  NDIS_802_11_CONFIGURATION config = {};
  DWORD returned = 0;
  CString text;
  if (QueryOid(OID_802_11_CONFIGURATION, &config, sizeof config, &returned)) {
    DWORD channel = 0;
    if (FrequencyToChannel(config.DSConfig, &channel))
      text.Format("%u\n", static_cast<unsigned>(channel));
    else
      text.Format("%s\n", "None");
  }
  SetValue(STATUS_CHANNEL, text);
}

BOOL CSignalStatusDlg::ShowNetwork(BYTE bssid[6]) {
  NDIS_802_11_SSID ssid = {};
  DWORD returned = 0;
  QueryOid(OID_802_11_SSID, &ssid, sizeof ssid, &returned);
  std::memset(bssid, 0, 6);
  QueryOid(OID_802_11_BSSID, bssid, 6, &returned);
  const ULONG length = std::min<ULONG>(ssid.SsidLength, sizeof ssid.Ssid);
  const CString name(reinterpret_cast<const char*>(ssid.Ssid), static_cast<int>(length));
  const BYTE none[6] = {};
  const BOOL associated = !name.IsEmpty() && std::memcmp(bssid, none, 6) != 0;
  CString text = "Disabled";
  if (associated)
    text.Format("%s[%02X:%02X:%02X:%02X:%02X:%02X]", static_cast<LPCSTR>(name), bssid[0], bssid[1], bssid[2],
                bssid[3], bssid[4], bssid[5]);
  SetValue(STATUS_NETWORK, text);
  return associated;
}

void CSignalStatusDlg::ShowSignal() {
  LONG rssi = 0;
  DWORD returned = 0;
  if (!QueryOid(OID_802_11_RSSI, &rssi, sizeof rssi, &returned)) {
    MoveCover(m_SignalCover, kSignalBarX, 0);
    return;
  }
  m_nSignalAverage = static_cast<UINT>(AverageLevel(static_cast<int>(m_nSignalAverage), RssiToPercent(rssi)));
  MoveCover(m_SignalCover, kSignalBarX, m_nSignalAverage);
}

void CSignalStatusDlg::ShowLink() {
  LinkCounters counters = {};
  DWORD returned = 0;
  if (!QueryOid(OID_PRIV_COUNTERS, &counters, sizeof counters, &returned)) {
    MoveCover(m_LinkCover, kLinkBarX, 0);
    SetValue(STATUS_SPEED, CString());
    return;
  }
  m_nLinkAverage = static_cast<UINT>(AverageLevel(static_cast<int>(m_nLinkAverage), ScaleLinkQuality(counters.LinkQuality)));
  MoveCover(m_LinkCover, kLinkBarX, m_nLinkAverage);
  CString speed;
  speed.Format("%.1f Mbps", counters.TxRate / 2.0);
  SetValue(STATUS_SPEED, speed);
}

void CSignalStatusDlg::MoveCover(CStatic& cover, int barX, UINT percent) {
  const int shown = static_cast<int>(std::min<UINT>(percent, 100) * kCoverWidth / 100);
  cover.SetWindowPos(nullptr, barX + shown, kCoverY, kCoverWidth - shown, kCoverHeight, SWP_NOZORDER);
}

void CSignalStatusDlg::ShowIpConfig() {
  QueryMacAddress(m_MacAddress);
  AdapterIpConfig config;
  if (!ReadAdapterIpConfig(m_MacAddress, &config)) return;
  SetValue(STATUS_IP, config.address);
  SetValue(STATUS_MASK, config.mask);
  SetValue(STATUS_GATEWAY, config.gateway);
  SetValue(STATUS_DHCP, config.dhcp ? "Enabled" : "Disabled");
}

// Encryption and network type of the network the adapter is on, as the survey's row of its BSSID
// shows them; nothing while it is on none or the scan list lacks it.
void CSignalStatusDlg::ShowScanEntry(const BYTE bssid[6], BOOL associated) {
  const NDIS_WLAN_BSSID_EX* entry = associated ? ScanEntryOf(bssid) : NULL;
  if (entry == NULL) {
    SetValue(STATUS_ENCRYPTION, CString());
    SetValue(STATUS_TYPE, CString());
    return;
  }
  const SiteSurveyRow row = DescribeBssidEntry(*entry);
  SetValue(STATUS_ENCRYPTION, row.texts[SURVEY_COLUMN_ENCRYPTION]);
  SetValue(STATUS_TYPE, row.texts[SURVEY_COLUMN_NETWORK_TYPE]);
}

// The opened adapter's DNS servers: on 98/ME the TCP/IP stack's, on the NT family its interface's
// static servers, else the ones DHCP gave; an empty answer shows the first servers seen.
void CSignalStatusDlg::ShowDns() {
  HKEY key = NULL;
  if (Is98MeFamily()) {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMsTcpKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    ReadDnsValue(key, "NameServer", m_szDns);
  } else if (IsNtFamily() && !AdapterInstanceId.empty()) {
    CString path;
    path.Format("%s\\%s", kTcpipInterfacesKey, AdapterInstanceId.c_str());
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    if (!ReadDnsValue(key, "NameServer", m_szDns) || m_szDns[0] == '\0') ReadDnsValue(key, "DhcpNameServer", m_szDns);
    if (m_szDns[0] == '\0')
      std::memcpy(m_szDns, m_szKeptDns, sizeof m_szDns);
    else if (m_szKeptDns[0] == '\0')
      std::memcpy(m_szKeptDns, m_szDns, sizeof m_szKeptDns);
  } else {
    return;
  }
  RegCloseKey(key);
  SetValue(STATUS_DNS, m_szDns);
}
