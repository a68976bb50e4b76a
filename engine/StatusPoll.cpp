// The status poll of the main frame (timer 1, and the scan-list timer 2), the notification-area icon
// with its tips and menus, and the default processing that catches resumes and the icon's clicks.
#include <cstring>
#include <string>

#include "AdapterDiscovery.h"
#include "DriverAccess.h"
#include "MainFrame.h"
#include "Supplicant.h"
#include "Wzc.h"
#include "resource.h"

namespace {

// Set by a resume notification; the next message that reaches the default processing turns it into
// a re-application of the last settings.
BOOL ResumeMark = FALSE;

const int kRescanEveryTicks = 30;
const char kApToolName[] = "\\ApConfig3100.exe";

// The SSID of the current network: SsidLength bytes of OID_802_11_SSID; empty when the query fails.
CString QueryCurrentSsid() {
  NDIS_802_11_SSID ssid;
  std::memset(&ssid, 0, sizeof(ssid));
  DWORD returned = 0;
  if (!QueryOid(OID_802_11_SSID, &ssid, sizeof(ssid), &returned)) return CString();
  ULONG length = ssid.SsidLength <= sizeof(ssid.Ssid) ? ssid.SsidLength : sizeof(ssid.Ssid);
  std::string text(reinterpret_cast<const char*>(ssid.Ssid), length);
  return CString(text.c_str());
}

// The access-point tool counts as installed when it can be opened for reading beside the program.
BOOL ApToolPresent() {
  char path[MAX_PATH] = "";
  DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return FALSE;
  std::string folder(path, length);
  size_t slash = folder.find_last_of('\\');
  folder.resize(slash == std::string::npos ? 0 : slash);
  std::string tool = folder + kApToolName;
  HANDLE file = CreateFileA(tool.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(file);
  return TRUE;
}

void FillTip(NOTIFYICONDATAA* data, const CString& tip) {
  std::strncpy(data->szTip, tip, sizeof(data->szTip) - 1);
  data->szTip[sizeof(data->szTip) - 1] = '\0';
}

}  // namespace

// ---- tips and menus ----

UINT TrayTipStringId(UINT iconId) {
  switch (iconId) {
    case IDI_NO_ADAPTER: return IDS_TIP_NOT_EXIST;
    case IDI_SIGNAL_NONE: return IDS_TIP_DISCONNECTED;
    case IDI_SIGNAL_WEAK: return IDS_TIP_WEAK;
    case IDI_SIGNAL_LOW:
    case IDI_SIGNAL_MEDIUM: return IDS_TIP_NORMAL;
    case IDI_SIGNAL_GOOD: return IDS_TIP_GOOD;
    case IDI_SIGNAL_VERY_GOOD: return IDS_TIP_VERY_GOOD;
    default: return 0;
  }
}

CString TrayTipText(UINT iconId, const CString& ssid) {
  CString format;
  UINT id = TrayTipStringId(iconId);
  if (id == 0 || !format.LoadString(id)) return CString();
  // The SSID is an argument, so a "%" in it is shown as typed.
  CString tip;
  tip.Format(static_cast<LPCSTR>(format), static_cast<LPCSTR>(ssid));
  return tip;
}

UINT TrayMenuId(BOOL userIsAdmin, int wzcMode, int osCode, BOOL apToolPresent) {
  if (!userIsAdmin) return IDR_MENU_BASIC;
  if (wzcMode == 2) return apToolPresent ? IDR_MENU_OWN_UTILITY_AP : IDR_MENU_OWN_UTILITY;
  if (osCode == OS_CODE_WINXP) return apToolPresent ? IDR_MENU_ZEROCONF_AP : IDR_MENU_ZEROCONF;
  return apToolPresent ? IDR_MENU_AP : IDR_MENU_BASIC;
}

// ---- the icon ----

BOOL CMainFrame::AddTrayIcon() {
  NOTIFYICONDATAA data;
  std::memset(&data, 0, sizeof(data));
  data.cbSize = NOTIFYICONDATAA_V2_SIZE;
  data.hWnd = m_hWnd;
  data.uID = TRAY_ICON_ID;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_TRAY_NOTIFY;
  data.hIcon = AfxGetApp()->LoadIcon(IDI_SIGNAL_VERY_GOOD);
  CString tip;
  tip.LoadString(IDS_TIP_DISCONNECTED);
  FillTip(&data, tip);
  if (!Shell_NotifyIconA(NIM_ADD, &data)) return FALSE;
  m_bTrayIconAdded = TRUE;
  return TRUE;
}

BOOL CMainFrame::DeleteTrayIcon() {
  NOTIFYICONDATAA data;
  std::memset(&data, 0, sizeof(data));
  data.cbSize = NOTIFYICONDATAA_V2_SIZE;
  data.hWnd = m_hWnd;
  data.uID = TRAY_ICON_ID;
  if (!Shell_NotifyIconA(NIM_DELETE, &data)) return FALSE;
  m_bTrayIconAdded = FALSE;
  return TRUE;
}

BOOL CMainFrame::UpdateTrayIcon(UINT iconId) {
  NOTIFYICONDATAA data;
  std::memset(&data, 0, sizeof(data));
  data.cbSize = NOTIFYICONDATAA_V2_SIZE;
  data.hWnd = m_hWnd;
  data.uID = TRAY_ICON_ID;
  data.uFlags = NIF_ICON | NIF_TIP;
  data.hIcon = AfxGetApp()->LoadIcon(iconId);
  FillTip(&data, TrayTipText(iconId, QueryCurrentSsid()));
  if (TabbedWindowOpen()) m_pPropSheet->SetIcon(data.hIcon, FALSE);
  return Shell_NotifyIconA(NIM_MODIFY, &data);
}

void CMainFrame::ShowTrayMenu() {
  HMENU menu = LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCE(TrayMenuId(UserIsAdmin, WzcMode, OsCode, ApToolPresent())));
  if (menu == NULL) return;
  HMENU popup = GetSubMenu(menu, 0);
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  SetForegroundWindow();
  if (popup != NULL) TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, m_hWnd, NULL);
  DestroyMenu(menu);
}

LRESULT CMainFrame::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_POWERBROADCAST &&
      (wParam == PBT_APMRESUMEAUTOMATIC || (wParam == PBT_APMRESUMESUSPEND && OsCode < OS_CODE_WIN2000))) {
    ResumeMark = TRUE;
  } else if (ResumeMark) {
    ResumeMark = FALSE;
    m_bReapply = 1;
  }
  if (message == WM_TRAY_NOTIFY && !m_bBusy) {
    if (lParam == WM_LBUTTONDBLCLK) {
      LaunchConfigUI();
    } else if (lParam == WM_RBUTTONDOWN) {
      ShowTrayMenu();
    }
  }
  return CDialog::DefWindowProc(message, wParam, lParam);
}

// ---- the poll ----

UINT CMainFrame::SignalIcon(int percent) {
  if (percent >= 82) return IDI_SIGNAL_VERY_GOOD;
  if (percent >= 62) return IDI_SIGNAL_GOOD;
  if (percent >= 42) return IDI_SIGNAL_MEDIUM;
  if (percent >= 22) return IDI_SIGNAL_LOW;
  if (percent >= 2) return IDI_SIGNAL_WEAK;
  return IDI_SIGNAL_NONE;
}

BOOL CMainFrame::RecoverAdapter() {
  DestroyMonitorWindow();
  CloseTabbedWindow();
  ReleaseSupplicantContexts();
  m_bAdapterFound = FindAdapters(this);
  if (m_bAdapterFound && IsNtFamily()) m_bAdapterOpen = OpenAdapter(this, TRUE);
  if (!m_bAdapterFound || !m_bAdapterOpen) {
    UpdateTrayIcon(IDI_NO_ADAPTER);
    m_bAdapterMissing = TRUE;
    return FALSE;
  }
  UpdateTrayIcon(IDI_SIGNAL_NONE);
  m_bAdapterMissing = FALSE;
  InitAdapterSession(FALSE);
  return TRUE;
}

void CMainFrame::CountDisconnectedTick() {
  if (WzcMode == WZC_MODE_MANAGED || RadioState == 0) return;
  // The counter also stands still while both the monitor window and a tabbed window are open.
  const BOOL monitorOpen = m_pMonitorDlg != NULL && ::IsWindow(m_pMonitorDlg->GetSafeHwnd());
  if (monitorOpen && TabbedWindowOpen()) return;
  if (m_nDisconnectedTicks > 0 && m_nDisconnectedTicks % kRescanEveryTicks == 0) RequestRescan();
  ++m_nDisconnectedTicks;
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
  if (m_bBusy) return;
  DeleteClosedTabbedWindow();
  if (nIDEvent == SCAN_LIST_TIMER_ID) {
    KillTimer(SCAN_LIST_TIMER_ID);
    ProcessCommandQueue();
  }

  ULONG linkState = NdisMediaStateDisconnected;
  BOOL answered = FALSE;
  if (m_bAdapterFound && m_bAdapterOpen) {
    ULONG status = 0;
    DWORD returned = 0;
    if (QueryOid(OID_GEN_MEDIA_CONNECT_STATUS, &status, sizeof(status), &returned)) {
      m_bAdapterMissing = FALSE;
      linkState = status;
      answered = TRUE;
    }
  }
  if (!answered) {
    if (!RecoverAdapter()) {
      CDialog::OnTimer(nIDEvent);
      return;
    }
    linkState = NdisMediaStateConnected;  // not read again in this tick
  }

  if (linkState == NdisMediaStateConnected) {
    // Below the scale when the driver gives no signal value.
    LONG rssi = -100;
    DWORD returned = 0;
    QueryOid(OID_802_11_RSSI, &rssi, sizeof(rssi), &returned);
    m_nDisconnectedTicks = 0;
    UpdateTrayIcon(SignalIcon(RssiToPercent(rssi)));
  } else {
    UpdateTrayIcon(IDI_SIGNAL_NONE);
    CountDisconnectedTick();
  }

  if (m_bReapply == 1) ReapplyKeptSettings();
  WzcMode = GetWzcMode();
  if (m_pMonitorDlg != NULL && m_pMonitorDlg->GetSafeHwnd() != NULL) m_pMonitorDlg->ResetStatusFlag();
  if (TabbedWindowOpen()) m_pPropSheet->UpdateProfilePage();
  CDialog::OnTimer(nIDEvent);
}
