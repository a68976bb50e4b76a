// The Zero Configuration hand-over: the service's state, its per-adapter flag and the icon menu's three
// commands. Every service operation opens the manager and the service itself and closes both at its end;
// when either cannot be opened (98/ME, a user without the rights, no such service) it does nothing.
#include "Wzc.h"

#include <string>

#include "AdapterDiscovery.h"
#include "DriverKeySettings.h"

int WzcMode = WZC_MODE_UNKNOWN;

namespace {

// How long a hand-over waits for a stopping service before it gives up, and how often it looks.
const DWORD kStopWaitMs = 5000;
const DWORD kStopPollMs = 250;

// The manager and the service, open for the length of one operation. A status query asks only for the
// rights every user has, so the mode is known also to a user who may not stop or start the service.
class CWzcService {
 public:
  enum Rights { kQuery, kControl };
  explicit CWzcService(Rights rights) {
    m_hManager = OpenSCManagerA(NULL, NULL, rights == kQuery ? SC_MANAGER_CONNECT : SC_MANAGER_ALL_ACCESS);
    if (m_hManager != NULL)
      m_hService = OpenServiceA(m_hManager, WZC_SERVICE_NAME, rights == kQuery ? SERVICE_QUERY_STATUS : SERVICE_ALL_ACCESS);
  }
  ~CWzcService() {
    if (m_hService != NULL) CloseServiceHandle(m_hService);
    if (m_hManager != NULL) CloseServiceHandle(m_hManager);
  }
  CWzcService(const CWzcService&) = delete;
  CWzcService& operator=(const CWzcService&) = delete;

  BOOL IsOpen() const { return m_hService != NULL; }
  // The current state, or 0 when it cannot be read.
  DWORD State() const {
    SERVICE_STATUS status{};
    if (!IsOpen() || !QueryServiceStatus(m_hService, &status)) return 0;
    return status.dwCurrentState;
  }
  void Start() const { StartServiceA(m_hService, 0, NULL); }
  void Stop() const {
    SERVICE_STATUS status{};
    ControlService(m_hService, SERVICE_CONTROL_STOP, &status);
  }
  // The state once a stop in progress has ended, or after kStopWaitMs: a stopping service refuses to
  // be started.
  DWORD StateAfterStopping() const {
    DWORD state = State();
    for (DWORD waited = 0; state == SERVICE_STOP_PENDING && waited < kStopWaitMs; waited += kStopPollMs) {
      Sleep(kStopPollMs);
      state = State();
    }
    return state;
  }

 private:
  SC_HANDLE m_hManager = NULL;
  SC_HANDLE m_hService = NULL;
};

BOOL IsRunningOrStarting(DWORD state) { return state == SERVICE_RUNNING || state == SERVICE_START_PENDING; }

std::string InterfaceKeyPath() { return std::string(WZC_INTERFACES_KEY) + AdapterInstanceId; }

// Reads "ControlFlags" of the open key with its type; FALSE when it cannot be read.
BOOL ReadControlFlags(HKEY key, DWORD* flags, DWORD* type) {
  DWORD size = sizeof(*flags);
  *flags = 0;
  return RegQueryValueExA(key, WZC_CONTROL_FLAGS_VALUE, NULL, type, reinterpret_cast<BYTE*>(flags), &size) ==
         ERROR_SUCCESS;
}

}  // namespace

int GetWzcMode() {
  if (OsCode < OS_CODE_WINXP || !IsWzcRunning()) return WZC_MODE_OWN;
  return IsWzcControllingAdapter() ? WZC_MODE_MANAGED : WZC_MODE_RUNNING;
}

BOOL IsWzcRunning() { return CWzcService(CWzcService::kQuery).State() == SERVICE_RUNNING; }

BOOL IsWzcControllingAdapter() {
  HKEY key = NULL;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, InterfaceKeyPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return TRUE;  // the service takes every wireless adapter it has not been told about
  }
  DWORD flags = 0, type = 0;
  BOOL read = ReadControlFlags(key, &flags, &type);
  RegCloseKey(key);
  return read && (flags & WZC_MANAGES_ADAPTER) != 0;
}

void StopWzc() {
  CWzcService service(CWzcService::kControl);
  DWORD state = service.State();
  if (state == 0 || state == SERVICE_STOPPED) return;
  service.Stop();
}

BOOL SetWzcControl(BOOL on) {
  CWzcService service(CWzcService::kControl);
  DWORD state = service.State();
  if (state == 0) return FALSE;

  HKEY key = NULL;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, InterfaceKeyPath().c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    DWORD flags = 0, type = 0;
    if (ReadControlFlags(key, &flags, &type)) {
      BOOL managed = (flags & WZC_MANAGES_ADAPTER) != 0;
      if ((on && !managed) || (!on && managed)) {
        // The service must not be running while its setting changes.
        if (IsRunningOrStarting(state)) StopWzc();
        flags = on ? (flags | WZC_MANAGES_ADAPTER) : (flags & ~static_cast<DWORD>(WZC_MANAGES_ADAPTER));
        RegSetValueExA(key, WZC_CONTROL_FLAGS_VALUE, 0, type, reinterpret_cast<const BYTE*>(&flags), sizeof(flags));
      }
    }
    RegCloseKey(key);
  }

  if (!IsRunningOrStarting(service.StateAfterStopping())) service.Start();
  return IsRunningOrStarting(service.State());
}

BOOL UseZeroConfig() {
  // Only a service that runs with the adapter's flag set manages the adapter; otherwise this program
  // stays in charge.
  if (!SetWzcControl(TRUE) || !IsWzcControllingAdapter()) return FALSE;
  WzcMode = WZC_MODE_MANAGED;
  return TRUE;
}

void UseOwnUtility() {
  StopWzc();
  WzcMode = WZC_MODE_OWN;
  ApplyDriverKeySettings(TRUE);
}

void SwitchToApMode(const std::function<void()>& exitProgram) {
  StopWzc();
  WinExec(AP_SWAP_COMMAND_LINE, SW_SHOWMINIMIZED);  // the program ends whether or not the tool started
  if (exitProgram) exitProgram();
}
