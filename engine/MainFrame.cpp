// CMainFrame: creation, the dialog start with the adapter's discovery, the adapter start-up sequence,
// the monitor window's opening, Exit and the clean-up at destruction.
#include "MainFrame.h"

#include <cstring>

#include "AdapterDiscovery.h"
#include "ChannelValidation.h"
#include "DriverAccess.h"
#include "DriverKeySettings.h"
#include "MultiResCtrl.h"
#include "SelectCardDlg.h"
#include "Supplicant.h"
#include "Wzc.h"
#include "resource.h"

CMainFrame* MainFrame = NULL;
int RadioState = 1;

namespace {

const char kInternalCodeFormat[] = "     %s  0x%08x .\n ";
const char kEepromMismatchLine[] = "Information : EEPROM version doesn't match.\n ";

// Reads OID_PRIV_PHY_SETTINGS into a zeroed block; FALSE when the driver did not answer.
BOOL QueryPhySettings(PhySettingsBlock* phy) {
  std::memset(phy, 0, sizeof(*phy));
  DWORD returned = 0;
  return QueryOid(OID_PRIV_PHY_SETTINGS, phy, sizeof(*phy), &returned);
}

void ShowNotReady(CMainFrameEngine* frame) {
  frame->m_bBusy = TRUE;
  AfxMessageBox(IDS_NIC_NOT_READY, MB_OK | MB_ICONSTOP);
  frame->m_bBusy = FALSE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CDialog)
  ON_WM_PAINT()
  ON_COMMAND(ID_LAUNCH_CONFIG_UTILITIES, OnLaunchConfigUtilities)
  ON_COMMAND(ID_EXIT, OnExit)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_COMMAND(ID_USE_ZERO_CONFIG, OnUseZeroConfig)
  ON_COMMAND(ID_USE_OWN_UTILITY, OnUseOwnUtility)
  ON_COMMAND(ID_SWITCH_TO_AP_MODE, OnSwitchToApMode)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_COMMAND(ID_OPEN_TABBED_WINDOW, OnOpenTabbedWindow)
END_MESSAGE_MAP()

CMainFrame::CMainFrame(CWnd* pParent)
    : CDialog(IDD_MAINFRAME, pParent),
      m_bTrayIconAdded(FALSE),
      m_nPollTimer(0),
      m_nDisconnectedTicks(0),
      m_pPropSheet(NULL),
      m_bTabbedWindowAtStart(FALSE),
      m_bPropSheetDeletePending(FALSE),
      m_pMonitorDlg(NULL) {}

CMainFrame::~CMainFrame() {
  if (MainFrame == this) MainFrame = NULL;
}

void CMainFrame::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg) { return CDialog::PreTranslateMessage(pMsg); }

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
  g_MultiResCtrl.SetInstance(AfxGetInstanceHandle());
  g_MultiResCtrl.LoadResources();
  return 0;
}

void CMainFrame::OnPaint() {
  ValidateRect(NULL);
  ShowWindow(SW_HIDE);
}

void CMainFrame::OnClose() { CDialog::OnClose(); }

BOOL CMainFrame::OnInitDialog() {
  CDialog::OnInitDialog();
  MainFrame = this;
  MainFrameEngine = this;
  SetWindowText(MAIN_FRAME_WINDOW_NAME);
  m_nPollTimer = SetTimer(POLL_TIMER_ID, POLL_INTERVAL_MS, NULL);
  std::memset(&m_KeptRecord, 0, sizeof(m_KeptRecord));
  std::memset(m_KeptKeys, 0, sizeof(m_KeptKeys));
  m_bRecordKept = FALSE;
  AllocBssidListBuffer();
  m_bReapply = 0;
  DetectOsVersion(this);
  IsUserAdministrator(this);

  m_bAdapterFound = FindAdapters(this);
  if (m_bAdapterFound) {
    if (IsNtFamily()) m_bAdapterOpen = OpenAdapter(this, FALSE);
    if (m_bAdapterOpen) {
      m_bAdapterMissing = FALSE;
      InitAdapterSession(TRUE);
    }
  }
  AddTrayIcon();
  // Once the start is through and the loop runs, as a second start's request would be.
  if (m_bTabbedWindowAtStart) PostMessage(WM_COMMAND, MAKEWPARAM(ID_OPEN_TABBED_WINDOW, 0), 0);
  return TRUE;
}

void CMainFrame::InitAdapterSession(BOOL showUI) {
  PhySettingsBlock phy;
  QueryPhySettings(&phy);
  if (phy.InternalCode != 0) {
    CString warning;
    warning.LoadString(IDS_INTERNAL_CODE);
    CString text;
    text.Format(kInternalCodeFormat, static_cast<LPCSTR>(warning), static_cast<unsigned>(phy.InternalCode));
    if (phy.InternalCode & ZX_INTERNAL_CODE_EEPROM_MISMATCH) text += kEepromMismatchLine;
    AfxMessageBox(text, MB_OK);
  }

  WriteSoftApDefaults(this);

  m_bBusy = TRUE;
  QueryNetworkTypesSupported(this);
  ValidateChannel(this);
  QueryDriverVersion(this);
  m_bBusy = FALSE;

  SupplicantReady = OpenSupplicantContext();
  if (SupplicantReady) WpaCipherCapability = WPA_CIPHER_CAPABILITY_READY;

  DWORD returned = 0;
  QueryOid(OID_PRIV_RADIO, &RadioState, sizeof(RadioState), &returned);

  // A running Zero Configuration service steps aside; its flag for the adapter stays as it is. A user
  // who may not stop it leaves it in charge.
  WzcMode = GetWzcMode();
  if (WzcMode != WZC_MODE_OWN) {
    StopWzc();
    WzcMode = GetWzcMode();
  }

  RequestRescan();
  ApplyDriverKeySettings(TRUE);

  // The radio block back to its neutral values; the queued driver-key settings follow it once the
  // scan list is in. Words 5 to 7 go back as the driver gave them, so nothing is sent when it gave none.
  if (QueryPhySettings(&phy)) {
    phy.TxBurst = 0;
    phy.TurboRate = 0;
    phy.BGProtection = 0;
    phy.ShortSlot = 0;
    phy.AdhocOfdm = 1;
    SetOid(OID_PRIV_PHY_SETTINGS, &phy, sizeof(phy), &returned, SET_OID_ATTEMPTS);
  }

  if (showUI) LaunchConfigUI();
}

void CMainFrame::LaunchConfigUI() {
  if (m_bBusy) return;
  if (m_bAdapterMissing) {
    ShowNotReady(this);
    return;
  }
  if (IsNtFamily()) {
    m_bAdapterFound = FindAdapters(this);
    if (m_bAdapterFound) m_bAdapterOpen = OpenAdapter(this, TRUE);
    if (!m_bAdapterFound || !m_bAdapterOpen) {
      ShowNotReady(this);
      return;
    }
    if (m_pMonitorDlg != NULL && m_pMonitorDlg->GetSafeHwnd() != NULL) m_pMonitorDlg->RefreshProfileFrame();
  }
  // The main frame's parent is none, so the class library makes the application's main window (this
  // frame) the monitor window's owner.
  if (m_pMonitorDlg == NULL) {
    m_pMonitorDlg = &GlobalMonitorDlg;
    if (m_pMonitorDlg->GetSafeHwnd() != NULL) m_pMonitorDlg->DestroyWindow();
    m_pMonitorDlg->Create(IDD_MONITOR, m_pParentWnd);
  } else if (!::IsWindow(m_pMonitorDlg->GetSafeHwnd())) {
    m_pMonitorDlg->Create(IDD_MONITOR, m_pParentWnd);
  }
  if (WzcMode == WZC_MODE_MANAGED) {
    AfxMessageBox("You are in Zero Configuration mode!", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  m_pMonitorDlg->CenterWindow();
  m_pMonitorDlg->ShowWindow(SW_SHOWNORMAL);
  m_pMonitorDlg->UpdateWindow();
  m_pMonitorDlg->SetForegroundWindow();
}

void CMainFrame::OpenTabbedWindow() {
  if (m_bBusy) return;
  if (m_bAdapterMissing) {
    ShowNotReady(this);
    return;
  }
  if (!TabbedWindowOpen()) {
    // A window closed with OK leaves its object: the new window gets a new one.
    if (m_pPropSheet != NULL) {
      m_bPropSheetDeletePending = TRUE;
      DeleteClosedTabbedWindow();
      if (m_pPropSheet != NULL) return;  // a page's modal loop has not returned yet
    }
    CZePropSheet* sheet = new CZePropSheet(IDS_SHEET_CAPTION, this);
    if (!sheet->Create(this)) {
      delete sheet;
      return;
    }
    m_pPropSheet = sheet;
  }
  m_pPropSheet->ShowWindow(SW_SHOWNORMAL);
  m_pPropSheet->SetForegroundWindow();
}

void CMainFrame::OnOpenTabbedWindow() { OpenTabbedWindow(); }

void CMainFrame::DestroyMonitorWindow() {
  if (m_pMonitorDlg != NULL && m_pMonitorDlg->GetSafeHwnd() != NULL) m_pMonitorDlg->DestroyWindow();
  m_pMonitorDlg = NULL;
}

void CMainFrame::OnLaunchConfigUtilities() {
  if (!m_bBusy) LaunchConfigUI();
}

void CMainFrame::OnExit() {
  if (m_bBusy) return;
  DestroyMonitorWindow();
  CloseTabbedWindow();
  DeleteTrayIcon();
  KillTimer(m_nPollTimer);
  EndDialog(1);
}

BOOL CMainFrame::TabbedWindowOpen() const {
  return m_pPropSheet != NULL && !m_bPropSheetDeletePending && m_pPropSheet->GetSafeHwnd() != NULL &&
         ::IsWindow(m_pPropSheet->GetSafeHwnd());
}

void CMainFrame::CloseTabbedWindow() {
  if (m_pPropSheet == NULL) return;
  if (TabbedWindowOpen()) {
    m_pPropSheet->EndProfileEdit();
    // Ends the message boxes and dialogs the pages have open over it, as cancelled.
    m_pPropSheet->DestroyWindow();
  }
  m_bPropSheetDeletePending = TRUE;
  DeleteClosedTabbedWindow();
}

void CMainFrame::DeleteClosedTabbedWindow() {
  if (m_pPropSheet == NULL || !m_bPropSheetDeletePending || m_pPropSheet->InModalLoop()) return;
  delete m_pPropSheet;
  m_pPropSheet = NULL;
  m_bPropSheetDeletePending = FALSE;
}

void CMainFrame::OnDestroy() {
  // Every modal loop has returned by now.
  CloseTabbedWindow();
  CDialog::OnDestroy();
  FreeBssidListBuffer();
  ReleaseSupplicantContexts();
  DrainCommandQueue();
  DrainRetryQueue();
}

void CMainFrame::OnUseZeroConfig() {
  if (!UseZeroConfig()) return;  // the service did not take the adapter: this program keeps it
  if (m_pMonitorDlg != NULL && m_pMonitorDlg->GetSafeHwnd() != NULL) m_pMonitorDlg->ShowWindow(SW_HIDE);
}

void CMainFrame::OnUseOwnUtility() { UseOwnUtility(); }

void CMainFrame::OnSwitchToApMode() {
  SwitchToApMode([this] { OnExit(); });
}

void CMainFrame::Stop8021x() { ::Stop8021x(); }

BOOL CMainFrame::IsSupplicantReady() { return SupplicantReady; }

void CMainFrame::Start8021x(const ProfileApplyRecord& record, BOOL wpa) {
  FillSupplicantCredentials(record);
  StartSupplicant8021x(wpa);
}

void CMainFrame::StartScanListTimer() { SetTimer(SCAN_LIST_TIMER_ID, SCAN_LIST_DELAY_MS, NULL); }

DWORD CMainFrame::SelectAdapter(HDEVINFO deviceInfoSet, const std::vector<DWORD>& indexes) {
  CSelectCardDlg dialog(this);
  dialog.SetDeviceInfoSet(deviceInfoSet);
  dialog.m_AdapterIndexes = indexes;
  // Closed without OK (Escape), the dialog keeps the first adapter.
  dialog.m_nChosenIndex = indexes.front();
  dialog.DoModal();
  return dialog.m_nChosenIndex;
}
