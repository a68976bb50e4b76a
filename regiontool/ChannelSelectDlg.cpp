/*
 * Implements the country-region dialog. When it is dismissed through OnCancel, the combo box index
 * is mapped to a region number and a channel range. These are written under every network adapter
 * instance key that CNetCardLocator yields. The configuration utility is closed first, and each
 * instance's "Radio" value is saved and set to "1" before the write and restored after it. On the
 * 9x family the user is told to reboot; otherwise present adapters with a matching hardware id are
 * disabled and re-enabled through SetupAPI.
 */
#include "ChannelSelectDlg.h"

#include <cctype>
#include <cstring>

#include <psapi.h>
#include <setupapi.h>
#include <tlhelp32.h>

#include "ChannelSelect.h"
#include "NetCardLocator.h"
#include "RegistryKey.h"

namespace {

const char kConfigUtilityImage[] = "ZeConfig3100.exe";
const char kConfigUtilityTitle[] = "Configuration Utility - Zx3100";
const char kChannelSubKey[] = "\\Ndi\\Params\\SelectedChannel\\enum";
const int kInitialSelection = 74;  // "United States of America - (1-11)"
const int kHighestChannel = 14;

// The entry points the process search takes from the system libraries by name.
typedef HANDLE(WINAPI* PFN_CREATETOOLHELP32SNAPSHOT)(DWORD, DWORD);
// Process32First and Process32Next share this signature, as do the two module walkers below, so
// one type serves each pair.
typedef BOOL(WINAPI* PFN_PROCESS32WALK)(HANDLE, LPPROCESSENTRY32);
typedef BOOL(WINAPI* PFN_MODULE32WALK)(HANDLE, LPMODULEENTRY32);
typedef BOOL(WINAPI* PFN_ENUMPROCESSES)(DWORD*, DWORD, DWORD*);
typedef BOOL(WINAPI* PFN_ENUMPROCESSMODULES)(HANDLE, HMODULE*, DWORD, LPDWORD);
typedef DWORD(WINAPI* PFN_GETMODULEBASENAMEA)(HANDLE, HMODULE, LPSTR, DWORD);

// Case-insensitive comparison of the first `count` characters (ASCII letters only).
bool SameText(const char* a, const char* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return false;
    // Both strings ended together within count, so they match. A count of strlen + 1 therefore
    // demands an exact match, while strlen alone accepts any name that merely starts with the
    // image name.
    if (ca == 0) return true;
  }
  return true;
}

// Windows 9x: a process whose modules include one named like the image (over the image name's length).
DWORD FindProcessByToolHelp(LPCSTR lpszImageName) {
  // The entry points are resolved at run time; if any one is missing, found stays 0.
  HMODULE hKernel = ::LoadLibraryA("kernel32.dll");
  if (!hKernel) return 0;
  auto pSnapshot = reinterpret_cast<PFN_CREATETOOLHELP32SNAPSHOT>(::GetProcAddress(hKernel, "CreateToolhelp32Snapshot"));
  auto pProcessFirst = reinterpret_cast<PFN_PROCESS32WALK>(::GetProcAddress(hKernel, "Process32First"));
  auto pProcessNext = reinterpret_cast<PFN_PROCESS32WALK>(::GetProcAddress(hKernel, "Process32Next"));
  auto pModuleFirst = reinterpret_cast<PFN_MODULE32WALK>(::GetProcAddress(hKernel, "Module32First"));
  auto pModuleNext = reinterpret_cast<PFN_MODULE32WALK>(::GetProcAddress(hKernel, "Module32Next"));
  DWORD found = 0;
  if (pSnapshot && pProcessFirst && pProcessNext && pModuleFirst && pModuleNext) {
    const size_t length = std::strlen(lpszImageName);
    HANDLE hProcesses = pSnapshot(TH32CS_SNAPPROCESS, 0);
    if (hProcesses != INVALID_HANDLE_VALUE) {
      PROCESSENTRY32 pe{};
      pe.dwSize = sizeof pe;
      // The loop stops at the first process with a matching module, because found becomes nonzero.
      for (BOOL more = pProcessFirst(hProcesses, &pe); more && !found; more = pProcessNext(hProcesses, &pe)) {
        // Takes one module snapshot per process; a process whose snapshot fails is skipped.
        HANDLE hModules = pSnapshot(TH32CS_SNAPMODULE, pe.th32ProcessID);
        if (hModules == INVALID_HANDLE_VALUE) continue;
        MODULEENTRY32 me{};
        me.dwSize = sizeof me;
        for (BOOL mod = pModuleFirst(hModules, &me); mod; mod = pModuleNext(hModules, &me)) {
          if (SameText(me.szModule, lpszImageName, length)) {
            found = pe.th32ProcessID;
            break;
          }
        }
        ::CloseHandle(hModules);
      }
      ::CloseHandle(hProcesses);
    }
  }
  ::FreeLibrary(hKernel);
  return found;
}

// NT: a process whose first module's base name is the image name.
DWORD FindProcessByPsapi(LPCSTR lpszImageName) {
  HMODULE hPsapi = ::LoadLibraryA("psapi.dll");
  if (!hPsapi) return 0;
  auto pEnumProcesses = reinterpret_cast<PFN_ENUMPROCESSES>(::GetProcAddress(hPsapi, "EnumProcesses"));
  auto pEnumModules = reinterpret_cast<PFN_ENUMPROCESSMODULES>(::GetProcAddress(hPsapi, "EnumProcessModules"));
  auto pBaseName = reinterpret_cast<PFN_GETMODULEBASENAMEA>(::GetProcAddress(hPsapi, "GetModuleBaseNameA"));
  DWORD found = 0;
  // At most 1024 ids are read; needed reports bytes, so the count is needed divided by
  // sizeof(DWORD).
  DWORD ids[1024];
  DWORD needed = 0;
  if (pEnumProcesses && pEnumModules && pBaseName && pEnumProcesses(ids, sizeof ids, &needed)) {
    const DWORD count = needed / sizeof(DWORD);
    for (DWORD i = 0; i < count && !found; ++i) {
      // Processes that cannot be opened with these rights are skipped.
      HANDLE hProcess = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
      if (!hProcess) continue;
      HMODULE hModule = nullptr;
      DWORD cb = 0;
      char name[MAX_PATH] = "";
      // Asks for room for one module handle only, which yields the process's executable module.
      if (pEnumModules(hProcess, &hModule, sizeof hModule, &cb) && pBaseName(hProcess, hModule, name, MAX_PATH) &&
          SameText(name, lpszImageName, std::strlen(lpszImageName) + 1))
        found = ids[i];
      ::CloseHandle(hProcess);
    }
  }
  ::FreeLibrary(hPsapi);
  return found;
}

// Every adapter instance key ("<class key>\NNNN"), in index order.
template <class Visit>
void VisitAdapterInstances(Visit visit) {
  CNetCardLocator locator;
  const CString classKey = locator.GetNetClassKey();
  // Each search starts one past the last index found, until NO_ADAPTER_INDEX ends the walk.
  for (int index = locator.FindAdapterIndex(0); index != NO_ADAPTER_INDEX; index = locator.FindAdapterIndex(index + 1)) {
    CString instanceKey;
    // Example: index 3 gives "<class key>\0003".
    instanceKey.Format("%s\\%04d", static_cast<LPCSTR>(classKey), index);
    visit(instanceKey);
  }
}

}  // namespace

CChannelSelectDlg::CChannelSelectDlg(CWnd* pParent)
    : CDialog(CChannelSelectDlg::IDD, pParent), m_nSelection(-1), m_nRegion(2), m_nFirstChannel(1), m_nLastChannel(13) {
  m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

void CChannelSelectDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_COUNTRY, m_ctlCountry);
}

BEGIN_MESSAGE_MAP(CChannelSelectDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

BOOL CChannelSelectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  CNetCardLocator locator;
  if (locator.IsUnsupportedOs()) {
    CString text;
    text.LoadString(IDS_OS_UNSUPPORTED);
    AfxMessageBox(text, MB_OK);
    // EndProgram ends the dialog while it is still being initialised, so it is never shown.
    EndProgram(0);
    return TRUE;
  }
  m_ctlCountry.SetCurSel(kInitialSelection);
  return TRUE;
}

void CChannelSelectDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  const int cxIcon = ::GetSystemMetrics(SM_CXICON);
  const int cyIcon = ::GetSystemMetrics(SM_CYICON);
  CRect rect;
  GetClientRect(&rect);
  // Centres the icon in the client area; the +1 rounds an odd difference up.
  dc.DrawIcon((rect.Width() - cxIcon + 1) / 2, (rect.Height() - cyIcon + 1) / 2, m_hIcon);
}

HCURSOR CChannelSelectDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

// The apply sequence. No step reports to the user, and a failed step does not stop the next ones.
void CChannelSelectDlg::OnCancel() {
  // Cancel is the apply path, so the combo box selection is read into the members first.
  UpdateData(TRUE);
  ShowWindow(SW_HIDE);
  CloseConfigUtility();
  // Saves each instance's "Radio" value and writes "1"; SetRadioState(TRUE) below restores it, so
  // the two calls must bracket the region write in this order.
  SetRadioState(FALSE);
  SelectionToRegion();
  ::Sleep(500);
  WriteRegionSettings();
  SetRadioState(TRUE);
  // The 9x family gets a reboot notice instead of an adapter restart.
  if (IsWin9xFamily()) {
    CString text;
    text.LoadString(IDS_REBOOT_NOTICE);
    AfxMessageBox(text, MB_OK);
  } else {
    RestartAdapters();
  }
  // Ends the modal loop, so DoModal in InitInstance returns.
  CDialog::OnCancel();
}

void CChannelSelectDlg::CloseConfigUtility() {
  if (IsWin9xFamily()) {
    // On 9x the utility's process is terminated; elsewhere its window, found by exact title, is
    // only asked to close.
    const DWORD pid = FindProcessByName(kConfigUtilityImage);
    if (pid) KillProcess(pid);
    return;
  }
  HWND hUtility = ::FindWindowA(nullptr, kConfigUtilityTitle);
  if (hUtility) ::SendMessageA(hUtility, WM_CLOSE, 0, 0);
}

DWORD CChannelSelectDlg::FindProcessByName(LPCSTR lpszImageName) {
  // GetVersion sets the high bit on the 9x family, which selects Tool Help; other systems use
  // PSAPI.
  if (::GetVersion() & 0x80000000u) return FindProcessByToolHelp(lpszImageName);
  return FindProcessByPsapi(lpszImageName);
}

void CChannelSelectDlg::KillProcess(DWORD dwProcessId) {
  HANDLE hProcess = ::OpenProcess(PROCESS_TERMINATE, FALSE, dwProcessId);
  if (!hProcess) return;
  ::TerminateProcess(hProcess, static_cast<UINT>(-1));
  ::CloseHandle(hProcess);
}

void CChannelSelectDlg::SetRadioState(BOOL bOn) {
  VisitAdapterInstances([this, bOn](const CString& instanceKey) {
    CRegistryKey registry;
    HKEY hKey = nullptr;
    // An instance key that cannot be opened is skipped in either pass and gets no saved entry.
    if (!registry.Open(HKEY_LOCAL_MACHINE, instanceKey, &hKey)) return;
    const std::string instance(static_cast<LPCSTR>(instanceKey));
    if (!bOn) {
      // Saved entries are keyed by instance path, and each off pass overwrites the previous one.
      m_SavedRadio[instance] = ReadRadio(hKey);
      registry.SetString(hKey, "Radio", "1");
    } else {
      auto saved = m_SavedRadio.find(instance);
      // An instance that was not saved during the off pass gets "0".
      if (saved == m_SavedRadio.end()) {
        registry.SetString(hKey, "Radio", "0");
      } else if (!saved->second.present) {
        registry.DeleteValue(hKey, "Radio");
      } else {
        // Writes the original bytes back with their original registry type.
        registry.SetValue("Radio", saved->second.data.data(), saved->second.type,
                          static_cast<DWORD>(saved->second.data.size()));
      }
    }
    registry.Close(&hKey);
  });
}

CChannelSelectDlg::SavedRadio CChannelSelectDlg::ReadRadio(HKEY hKey) {
  SavedRadio saved;
  DWORD size = 0;
  // The first query asks only for size and type; any failure returns the default SavedRadio.
  if (::RegQueryValueExA(hKey, "Radio", nullptr, &saved.type, nullptr, &size) != ERROR_SUCCESS) return saved;
  saved.data.resize(size);
  // If the second read fails, everything is discarded, including the type from the first query.
  if (::RegQueryValueExA(hKey, "Radio", nullptr, &saved.type, saved.data.data(), &size) != ERROR_SUCCESS) {
    return SavedRadio{};
  }
  // Shrinks the buffer to the size the read actually returned.
  saved.data.resize(size);
  saved.present = true;
  return saved;
}

int CChannelSelectDlg::SelectionToRegion() {
  m_nSelection = m_ctlCountry.GetCurSel();
  switch (m_nSelection) {
    // These eight indices all get region 0 with channels 1 to 11.
    case 0: case 7: case 9: case 12: case 45: case 69: case 74:
    // "Yugoslavia - (1-11)": the channels its text promises.
    case 77:
      m_nRegion = 0, m_nFirstChannel = 1, m_nLastChannel = 11;
      break;
    case 66: m_nRegion = 3, m_nFirstChannel = 10, m_nLastChannel = 11; break;
    case 22: case 36: m_nRegion = 4, m_nFirstChannel = 10, m_nLastChannel = 13; break;
    case 35: m_nRegion = 5, m_nFirstChannel = 14, m_nLastChannel = 14; break;
    case 34: m_nRegion = 6, m_nFirstChannel = 1, m_nLastChannel = 14; break;
    case 32: m_nRegion = 7, m_nFirstChannel = 3, m_nLastChannel = 9; break;
    // Any other index, including -1 from GetCurSel when nothing is selected, gets region 2 with
    // channels 1 to 13.
    default: m_nRegion = 2, m_nFirstChannel = 1, m_nLastChannel = 13; break;
  }
  return m_nRegion;
}

void CChannelSelectDlg::WriteRegionSettings() {
  // Copies the members so the lambda captures plain values.
  const int region = m_nRegion, first = m_nFirstChannel, last = m_nLastChannel;
  VisitAdapterInstances([=](const CString& instanceKey) {
    CRegistryKey registry;
    HKEY hKey = nullptr;
    CString text;
    registry.Open(HKEY_LOCAL_MACHINE, instanceKey, &hKey);
    text.Format("%d", region);
    registry.SetString(hKey, "CountryRegion", text);
    registry.Close(&hKey);

    CRegistryKey channels;
    HKEY hChannels = nullptr;
    // Without the channel subkey, only CountryRegion is written for this instance.
    if (!channels.Open(HKEY_LOCAL_MACHINE, instanceKey + kChannelSubKey, &hChannels)) return;
    // Every value of an earlier choice goes, whatever its data (a value too long for a small read buffer
    // would otherwise survive and leave a channel outside the new range).
    for (int channel = 1; channel <= kHighestChannel; ++channel) {
      CString name;
      name.Format("%d", channel);
      channels.DeleteValue(hChannels, name);
    }
    for (int channel = first; channel <= last; ++channel) {
      CString name;
      name.Format("%d", channel);
      // Example: channel 3 is named "3" with data "03"; channel 11 is named "11" with data "11".
      text.Format(channel < 10 ? "%02d" : "%d", channel);
      channels.SetString(hChannels, name, text);
    }
    channels.Close(&hChannels);
  });
}

void CChannelSelectDlg::RestartAdapters() {
  GUID classGuid{};
  DWORD required = 0;
  if (!::SetupDiClassGuidsFromNameA("Net", &classGuid, 1, &required)) return;
  // Lists only devices currently present in the "Net" class.
  HDEVINFO devices = ::SetupDiGetClassDevsA(&classGuid, nullptr, m_hWnd, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  // Runs until SetupDiEnumDeviceInfo fails, which marks the end of the list.
  for (DWORD index = 0; ::SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    // One byte more than the property may fill keeps the first id terminated.
    char hardwareId[501] = {};
    ::SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_HARDWAREID, nullptr, reinterpret_cast<BYTE*>(hardwareId),
                                        500, nullptr);
    ::CharUpperA(hardwareId);
    // The id was upper-cased just above, so the match sees uppercase text.
    if (!IsAdapterHardwareId(hardwareId)) continue;
    // Each matching device is disabled and then enabled, with a two-second pause after the
    // disable.
    for (DWORD stateChange : {static_cast<DWORD>(DICS_DISABLE), static_cast<DWORD>(DICS_ENABLE)}) {
      SP_PROPCHANGE_PARAMS params{};
      params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
      params.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
      params.StateChange = stateChange;
      params.Scope = DICS_FLAG_CONFIGSPECIFIC;
      // The change applies to the current configuration; profile 0 stands for the current hardware
      // profile.
      params.HwProfile = 0;
      ::SetupDiSetClassInstallParamsA(devices, &device, &params.ClassInstallHeader, sizeof params);
      ::SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, devices, &device);
      if (stateChange == DICS_DISABLE) ::Sleep(2000);
    }
  }
  ::SetupDiDestroyDeviceInfoList(devices);
}
