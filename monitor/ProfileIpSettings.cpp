// The profile frame's IP settings: an activated profile's own TCP/IP configuration applied to the
// adapter's connection, by the network tools on the NT family and in the TCP/IP registry values on
// 98 SE and ME, and the activation that follows an adapter restart.
#include <cstring>

#include "AdapterDiscovery.h"
#include "ClassDeviceList.h"
#include "IpSettingsText.h"
#include "ProfileActivation.h"
#include "ProfileDlg.h"

namespace {

const char kNetworkKey[] = "System\\CurrentControlSet\\Control\\Network\\{4d36e972-e325-11ce-bfc1-08002be10318}\\";
const char kEnumKey[] = "System\\CurrentControlSet\\Enum\\";
const char kMsTcpKey[] = "System\\CurrentControlSet\\Services\\VxD\\MSTCP";
const char kBindingPrefix[] = "MSTCP\\";
const char kRestartText[] = "Setting successful! Please restart your computer to take effect!";
const char kWriteFailedFormat[] = "Setting failed: %s could not be written.";

#define CONNECTION_TEXT_SIZE 128
#define DEVICE_TEXT_SIZE 256

// A tool that has not ended by then is taken for one that never will.
const DWORD kToolLimitMs = 60000;

// The ProfileListRow columns of the IP settings.
enum { COLUMN_DHCP = 6, COLUMN_IP_SETTING = 7, COLUMN_ADDRESS = 8 };

// A text value of at most CONNECTION_TEXT_SIZE bytes of the connection key; FALSE when the key or the
// value is missing.
BOOL ReadConnectionText(LPCSTR name, CString* text) {
  const CString path = CString(kNetworkKey) + AdapterInstanceId.c_str() + "\\Connection";
  HKEY key = NULL;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  char data[CONNECTION_TEXT_SIZE + 1] = {};
  DWORD size = CONNECTION_TEXT_SIZE;
  DWORD type = 0;
  const LONG read = RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return FALSE;
  *text = data;
  return TRUE;
}

// Runs a command line hidden, as the system's tools are run, and waits for its end: TRUE when it
// started, ended within the limit and ended with code 0. A tool past the limit is ended.
BOOL RunTool(const CString& commandLine) {
  STARTUPINFOA startup = {};
  startup.cb = 68;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  std::vector<char> line(commandLine.GetLength() + 1);
  std::memcpy(line.data(), static_cast<LPCSTR>(commandLine), line.size());
  if (!CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) return FALSE;
  CloseHandle(process.hThread);
  DWORD exitCode = 1;
  if (WaitForSingleObject(process.hProcess, kToolLimitMs) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &exitCode);
  else
    TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hProcess);
  return exitCode == 0;
}

void ShowFailure(LPCSTR text) { AfxMessageBox(text, MB_OK); }

// The TCP/IP instance ("NetTrans\NNNN") bound to the opened adapter's network device, as its Enum node's
// "Bindings" names it; empty when the adapter or its binding cannot be found.
CString BoundTcpipInstance() {
  CClassDeviceList nets("Net");
  if (!nets.IsOpen()) return CString();
  SP_DEVINFO_DATA device;
  for (DWORD index = 0; nets.Member(index, &device); ++index) {
    char driver[DEVICE_TEXT_SIZE + 1];
    if (!nets.TextProperty(&device, SPDRP_DRIVER, driver, DEVICE_TEXT_SIZE)) continue;
    const CString classKey = CString("System\\CurrentControlSet\\Services\\Class\\") + driver;
    if (classKey.CompareNoCase(DriverKeyPath.c_str()) != 0) continue;
    char id[DEVICE_TEXT_SIZE + 1] = {};
    if (!SetupDiGetDeviceInstanceIdA(nets.Set(), &device, id, DEVICE_TEXT_SIZE, NULL)) return CString();
    HKEY bindings = NULL;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, CString(kEnumKey) + id + "\\Bindings", 0, KEY_READ, &bindings) !=
        ERROR_SUCCESS)
      return CString();
    CString instance;
    char name[DEVICE_TEXT_SIZE + 1];
    for (DWORD value = 0;; ++value) {
      DWORD length = DEVICE_TEXT_SIZE;
      if (RegEnumValueA(bindings, value, name, &length, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
      const CString binding(name);
      if (binding.GetLength() == 10 && binding.Left(6).CompareNoCase(kBindingPrefix) == 0 &&
          binding.Mid(6).SpanIncluding("0123456789").GetLength() == 4) {
        instance = "NetTrans\\" + binding.Mid(6);
        break;
      }
    }
    RegCloseKey(bindings);
    return instance;
  }
  return CString();
}

// The driver key of the present TCP/IP device of that instance, opened for writing; NULL for none.
HKEY OpenTcpipInstance(const CString& instance) {
  CClassDeviceList protocols("NetTrans");
  if (!protocols.IsOpen() || instance.IsEmpty()) return NULL;
  SP_DEVINFO_DATA device;
  for (DWORD index = 0; protocols.Member(index, &device); ++index) {
    char driver[DEVICE_TEXT_SIZE + 1];
    if (!protocols.TextProperty(&device, SPDRP_DRIVER, driver, DEVICE_TEXT_SIZE)) continue;
    if (instance.CompareNoCase(driver) != 0) continue;
    HKEY key = SetupDiOpenDevRegKey(protocols.Set(), &device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_WRITE);
    return key == reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE) ? NULL : key;
  }
  return NULL;
}

// A REG_SZ value with its terminating NUL counted; the name joins failed when it cannot be written.
void WriteText(HKEY key, LPCSTR name, const CString& text, CString* failed) {
  const DWORD size = static_cast<DWORD>(text.GetLength() + 1);
  if (RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(text)), size) ==
      ERROR_SUCCESS)
    return;
  if (!failed->IsEmpty()) *failed += ", ";
  *failed += name;
}

}  // namespace

ProfileIpSettings CProfileDlg::RowIpSettings(int row) const {
  ProfileIpSettings settings;
  settings.dhcp = m_ProfileList.GetItemText(row, COLUMN_DHCP) == "On";
  CString* texts[] = {&settings.address, &settings.mask, &settings.gateway, &settings.dns1, &settings.dns2};
  for (int i = 0; i < 5; ++i) *texts[i] = m_ProfileList.GetItemText(row, COLUMN_ADDRESS + i);
  return settings;
}

void CProfileDlg::ApplyActiveRowIpSettings() {
  if (ApplyIpOnActivate != 1) return;
  const int row = FindActiveRow();
  if (row < 0 || m_ProfileList.GetItemText(row, COLUMN_IP_SETTING) != "On") return;
  const ProfileIpSettings settings = RowIpSettings(row);
  if (IsNtFamily())
    ApplyIpSettingsNt(settings);
  else
    ApplyIpSettings9x(settings);
}

BOOL CProfileDlg::ApplyIpSettingsNt(const ProfileIpSettings& settings) {
  CString connection;
  if (!ReadConnectionText("Name", &connection)) {
    // Without its name no command can say which connection it is for.
    ShowFailure(IP_SETTING_FAIL_TEXT);
    return FALSE;
  }
  return ApplyIpSettingsNetsh(connection, settings);
}

BOOL CProfileDlg::ApplyIpSettingsNetsh(const CString& connection, const ProfileIpSettings& settings) {
  CString instanceId;
  ReadConnectionText("PnpInstanceID", &instanceId);
  // The texts go into command lines: anything that could add words to them runs nothing.
  if (!IsQuotableText(connection) || (!settings.dhcp && !IsQuotableText(instanceId)) ||
      !CanApplyWithNetsh(settings)) {
    ShowFailure(IP_SETTING_FAIL_TEXT);
    return FALSE;
  }
  for (const IpToolCommand& command : NetshCommands(connection, instanceId, settings)) {
    if (!RunTool(command.commandLine)) {
      ShowFailure(command.failureText);
      return FALSE;
    }
  }
  if (settings.dhcp) return TRUE;
  // The restarted adapter gets the profile's settings once more.
  ApplyIpOnActivate = 0;
  m_strReactivateProfile = m_strCurProfile;
  SetTimer(PROFILE_REACTIVATE_TIMER_ID, 0, nullptr);
  return TRUE;
}

BOOL CProfileDlg::ApplyIpSettings9x(const ProfileIpSettings& settings) {
  if (!Is98MeFamily()) return TRUE;
  if (!CanApplyTo9x(settings)) {
    ShowFailure(IP_SETTING_FAIL_TEXT);
    return FALSE;
  }
  // Taken by its binding, never by position: another adapter's TCP/IP settings stay as they are.
  HKEY tcpip = OpenTcpipInstance(BoundTcpipInstance());
  if (tcpip == NULL) {
    ShowFailure(IP_SETTING_FAIL_TEXT);
    return FALSE;
  }
  CString failed;
  WriteText(tcpip, "IPAddress", settings.dhcp ? CString("0.0.0.0") : settings.address, &failed);
  WriteText(tcpip, "IPMask", settings.dhcp ? CString("0.0.0.0") : settings.mask, &failed);
  WriteText(tcpip, "DefaultGateway", settings.gateway, &failed);
  RegCloseKey(tcpip);
  HKEY msTcp = NULL;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMsTcpKey, 0, KEY_WRITE, &msTcp) == ERROR_SUCCESS) {
    const CString servers = NameServerList(settings);
    WriteText(msTcp, "EnableDNS", servers.IsEmpty() ? "0" : "1", &failed);
    WriteText(msTcp, "NameServer", servers, &failed);
    RegCloseKey(msTcp);
  } else {
    failed += failed.IsEmpty() ? "EnableDNS, NameServer" : ", EnableDNS, NameServer";
  }
  if (!failed.IsEmpty()) {
    CString text;
    text.Format(kWriteFailedFormat, static_cast<LPCSTR>(failed));
    ShowFailure(text);
    return FALSE;
  }
  AfxMessageBox(kRestartText, MB_OK);
  return TRUE;
}

// Timer 654: the profile activated before the adapter restart, whichever row the user focused meanwhile.
void CProfileDlg::Reactivate() {
  KillTimer(PROFILE_REACTIVATE_TIMER_ID);
  m_strCurProfile = m_strReactivateProfile;
  ActivateProfile();
  LoadProfiles();
  ApplyIpOnActivate = 1;
}
