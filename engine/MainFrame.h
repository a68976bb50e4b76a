// The hidden main window of TAVELIX: a modal dialog that nobody sees, in whose message loop all of the
// engine's work runs. It owns the poll timer, the notification-area icon with its menus, the scan-list
// buffer and, through CMainFrameEngine, the adapter's discovery state and the command queue; it runs
// the adapter's start-up sequence whenever the adapter is opened.
#pragma once

#include "afxwin.h"

#include "MainFrameEngine.h"
#include "MonitorDlg.h"
#include "ZePropSheet.h"

#define POLL_TIMER_ID 1            // timer 1: the status poll
#define POLL_INTERVAL_MS 2000
#define TRAY_ICON_ID 268           // the notification icon's identifier
#define WM_TRAY_NOTIFY (WM_USER + 100)  // 1124: the icon's callback message
// The hidden main frame's window text, by which a second start finds the running one.
#define MAIN_FRAME_WINDOW_NAME "TAVELIX engine"

class CMainFrame : public CDialog, public CMainFrameEngine {
 public:
  explicit CMainFrame(CWnd* pParent = NULL);
  ~CMainFrame() override;

  // The adapter's start-up sequence; showUI opens the monitor window at its end.
  void InitAdapterSession(BOOL showUI);
  // Opens (or shows again) the monitor window, unless a guarded modal loop runs.
  void LaunchConfigUI();
  // Opens the tabbed configuration window, or brings the open one to the front; without an adapter
  // the user hears "NIC or driver not ready" instead.
  void OpenTabbedWindow();

  // The notification-area icon.
  BOOL AddTrayIcon();
  BOOL DeleteTrayIcon();
  BOOL UpdateTrayIcon(UINT iconId);
  void ShowTrayMenu();

  BOOL m_bTrayIconAdded;
  UINT_PTR m_nPollTimer;
  int m_nDisconnectedTicks;
  CZePropSheet* m_pPropSheet;   // the tabbed window, from the first ID_OPEN_TABBED_WINDOW on
  BOOL m_bTabbedWindowAtStart;  // the command line asked for the tabbed window: opened once started
  // The tabbed window was closed by the engine while one of its pages still ran a modal loop: the
  // object is deleted once that loop has returned (m_pPropSheet stays set until then).
  BOOL m_bPropSheetDeletePending;
  CMonitorDlg* m_pMonitorDlg;

  // ---- CMainFrameEngine ----
  void StartScanListTimer() override;
  DWORD SelectAdapter(HDEVINFO deviceInfoSet, const std::vector<DWORD>& indexes) override;
  void Stop8021x() override;
  BOOL IsSupplicantReady() override;
  void Start8021x(const ProfileApplyRecord& record, BOOL wpa) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;

  afx_msg void OnPaint();
  afx_msg void OnLaunchConfigUtilities();
  afx_msg void OnExit();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnClose();
  afx_msg void OnUseZeroConfig();
  afx_msg void OnUseOwnUtility();
  afx_msg void OnSwitchToApMode();
  afx_msg void OnOpenTabbedWindow();
  DECLARE_MESSAGE_MAP()

 private:
  // Destroys the monitor window when it exists (its object stays); m_pMonitorDlg = none.
  void DestroyMonitorWindow();
  // Whether a tabbed window is open (its object kept and its window there).
  BOOL TabbedWindowOpen() const;
  // Exit and adapter loss: ends the tabbed window's profile edit, destroys its window and deletes it,
  // or marks it for deletion while a modal loop of one of its pages has not returned.
  void CloseTabbedWindow();
  // Deletes a tabbed window marked for deletion whose modal loops have all returned.
  void DeleteClosedTabbedWindow();
  // Poll step 4: looks for the adapter again; TRUE when it is open (and started) again.
  BOOL RecoverAdapter();
  // Poll step 6: the rescan every 30th disconnected tick.
  void CountDisconnectedTick();
  // Poll step 5: the icon for a signal percentage.
  static UINT SignalIcon(int percent);
};

// The one main frame, set first thing in OnInitDialog; the windows that queue commands reach it here.
extern CMainFrame* MainFrame;

// The driver's radio state (OID_PRIV_RADIO), read at every adapter start-up: 1 on, 0 off.
extern int RadioState;

// The tip of a status icon: the icon's string with the SSID put in as text (never read as a format).
CString TrayTipText(UINT iconId, const CString& ssid);
// The string id of a status icon's tip (0 for an unknown icon).
UINT TrayTipStringId(UINT iconId);
// The icon menu for the user's rights, the Zero Configuration mode, the Windows version and whether the
// access-point tool is installed.
UINT TrayMenuId(BOOL userIsAdmin, int wzcMode, int osCode, BOOL apToolPresent);
