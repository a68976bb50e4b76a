// Who configures the adapter: this program or the Windows Zero Configuration service "WZCSVC". The
// service manages an adapter while it runs and bit 0x8000 of the adapter's "ControlFlags" is set; the
// program stops the service, hands the adapter to it and takes it back, and switches the adapter to
// access-point mode through the swap tool.
//
// How the main frame (CMainFrame) uses this:
//   start-up sequence (InitAdapterSession), step 6:
//       WzcMode = GetWzcMode();
//       if (WzcMode != WZC_MODE_OWN) { StopWzc(); WzcMode = GetWzcMode(); }  (0 unless the stop was refused)
//   every poll tick, step 8:            WzcMode = GetWzcMode();
//   message map (the command ids of res/resource.h):
//       command 32777 (ID_USE_ZERO_CONFIG) -> CMainFrame::OnUseZeroConfig():
//           when UseZeroConfig() succeeds, hide the monitor window when it exists (SW_HIDE; it stays)
//       command 32780 (ID_USE_OWN_UTILITY) -> CMainFrame::OnUseOwnUtility(): UseOwnUtility();
//       command 32781 (ID_SWITCH_TO_AP_MODE) -> CMainFrame::OnSwitchToApMode():
//           SwitchToApMode([this] { OnExit(); });
#pragma once

#include <windows.h>

#include <functional>

// WzcMode values
#define WZC_MODE_UNKNOWN -1   // before the first start-up sequence or poll tick
#define WZC_MODE_OWN 0        // this program configures the adapter
#define WZC_MODE_RUNNING 1    // the service runs but does not manage this adapter
#define WZC_MODE_MANAGED 2    // the service manages the adapter; the program configures nothing

#define WZC_SERVICE_NAME "WZCSVC"
#define WZC_INTERFACES_KEY "SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces\\"
#define WZC_CONTROL_FLAGS_VALUE "ControlFlags"
#define WZC_MANAGES_ADAPTER 0x8000

// The swap tool's command line, started minimised.
#define AP_SWAP_COMMAND_LINE "\"ZeSwap.exe\" ON ZeConfig3100 ApConfig3100 Zenoba Zx3100"

extern int WzcMode;

// 0 below Windows XP (OsCode < 8) or while the service is not running; 2 when it runs and manages the
// adapter; else 1.
int GetWzcMode();
// The service's state is SERVICE_RUNNING; FALSE when the manager or the service cannot be opened. Asks
// only for connect and status rights, which every user has.
BOOL IsWzcRunning();
// Bit 0x8000 of the adapter's "ControlFlags": TRUE when the interface key cannot be opened, FALSE when
// the value is missing.
BOOL IsWzcControllingAdapter();
// Sends the stop control unless the service is stopped; does not wait.
void StopWzc();
// Sets (on) or clears bit 0x8000 of "ControlFlags", keeping the other bits: a running or starting
// service is stopped before the write, and a service that is not running is started afterwards (once a
// stop in progress has ended, waiting a few seconds at most). Nothing is written when the bit already
// has the wanted state. TRUE when the service runs or is starting at the end.
BOOL SetWzcControl(BOOL on);

// The icon menu's commands, without the main frame's windows.
// 32777: SetWzcControl(TRUE), and WzcMode = 2 when the service then runs and manages the adapter: TRUE,
// and the caller hides the monitor window. FALSE: WzcMode as it was, this program stays in charge.
BOOL UseZeroConfig();
// 32780: StopWzc, WzcMode = 0, the driver key's settings applied with radio parameters.
void UseOwnUtility();
// 32781: StopWzc, the swap tool started minimised with AP_SWAP_COMMAND_LINE (its result is not looked
// at), then exitProgram (the main frame's Exit, which ends the program unless it is busy).
void SwitchToApMode(const std::function<void()>& exitProgram);
