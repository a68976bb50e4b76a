#include "AdapterDiscovery.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "ClassDeviceList.h"
#include "DriverAccess.h"
#include "Trace.h"

int OsCode = OS_CODE_UNKNOWN;
BOOL UserIsAdmin = FALSE;
std::string DevicePath;
std::string DriverKeyPath;
std::string AdapterInstanceId;
WORD DriverNdisVersion = 0;
BOOL Supports11a = FALSE;

namespace {

const char kDevicePrefix[] = "\\\\.\\";
const char k9xClassKey[] = "System\\CurrentControlSet\\Services\\Class";
const char kNtClassKey[] = "System\\CurrentControlSet\\Control\\Class";

#define HARDWARE_ID_BUFFER_SIZE 256
#define INSTANCE_ID_BUFFER_SIZE 128

// Reads up to size bytes of a text property into buffer, which has room for size + 1: a property that
// fills the whole size still ends in a NUL.
BOOL ReadTextProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, char* buffer, DWORD size) {
  std::memset(buffer, 0, size + 1);
  DWORD type = 0;
  return SetupDiGetDeviceRegistryPropertyA(set, device, property, &type, reinterpret_cast<BYTE*>(buffer), size,
                                           NULL);
}

// 0 no supported adapter, 1 the PCI card, 2 the USB adapter.
int SupportedAdapterKind(HDEVINFO set, SP_DEVINFO_DATA* device) {
  char hardwareId[HARDWARE_ID_BUFFER_SIZE + 1];
  if (!ReadTextProperty(set, device, SPDRP_HARDWAREID, hardwareId, HARDWARE_ID_BUFFER_SIZE)) return 0;
  for (char* c = hardwareId; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  if (std::strncmp(hardwareId, ZX3100_HARDWARE_ID, std::strlen(ZX3100_HARDWARE_ID)) == 0) return 1;
  if (std::strncmp(hardwareId, ZX3170_HARDWARE_ID, std::strlen(ZX3170_HARDWARE_ID)) == 0) return 2;
  return 0;
}

BOOL ReadDriverName(HDEVINFO set, SP_DEVINFO_DATA* device, std::string* name) {
  char buffer[MAX_PATH + 1];
  if (!ReadTextProperty(set, device, SPDRP_DRIVER, buffer, MAX_PATH)) return FALSE;
  *name = buffer;
  return TRUE;
}

BOOL ReadInstanceId(HDEVINFO set, SP_DEVINFO_DATA* device, std::string* id) {
  HKEY key = SetupDiOpenDevRegKey(set, device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ);
  if (key == reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE) || key == NULL) return FALSE;
  char buffer[INSTANCE_ID_BUFFER_SIZE + 1] = {};
  DWORD size = INSTANCE_ID_BUFFER_SIZE;
  DWORD type = 0;
  LONG status = RegQueryValueExA(key, "NetCfgInstanceId", NULL, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    EngineTrace("RegQueryValueEx 'REGSTR_NETCFG_INSTANCEID' failed\n");
    return FALSE;
  }
  *id = buffer;
  return TRUE;
}

BOOL DeviceAnswers(const std::string& path) {
  HANDLE device = GetDeviceIo()->Open(path.c_str());
  if (device == INVALID_HANDLE_VALUE) return FALSE;
  GetDeviceIo()->Close(device);
  return TRUE;
}

}  // namespace

int OsCodeOf(const OSVERSIONINFOA& version, int previous) {
  if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && version.dwMajorVersion == 4) {
    if (version.dwMinorVersion == 0) return OS_CODE_WIN95;
    if (version.dwMinorVersion == 10) return version.szCSDVersion[1] == 'A' ? OS_CODE_WIN98SE : OS_CODE_WIN98;
    if (version.dwMinorVersion == 90) return OS_CODE_WINME;
    return previous;
  }
  if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    if (version.dwMajorVersion <= 4) return OS_CODE_NT4;
    if (version.dwMajorVersion == 5) {
      switch (version.dwMinorVersion) {
        case 0: return OS_CODE_WIN2000;
        case 1: return OS_CODE_WINXP;
        case 2: return OS_CODE_NT52;
        default: return OS_CODE_NT_LATER;
      }
    }
    return OS_CODE_NT_LATER;
  }
  return previous;
}

BOOL DetectOsVersion(CMainFrameEngine* /*frame*/) {
  OSVERSIONINFOEXA extended{};
  extended.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  OSVERSIONINFOA* version = reinterpret_cast<OSVERSIONINFOA*>(&extended);
  if (!GetVersionExA(version)) {
    extended = OSVERSIONINFOEXA{};
    extended.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(version)) return FALSE;
  }
  OsCode = OsCodeOf(*version, OsCode);
  return TRUE;
}

void IsUserAdministrator(CMainFrameEngine* /*frame*/) {
  if (OsCode <= OS_CODE_NT4) {
    UserIsAdmin = TRUE;
    return;
  }
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID administrators = NULL;
  if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                0, 0, &administrators)) {
    return;
  }
  HANDLE token = NULL;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    std::vector<BYTE> groups(1024);
    DWORD needed = 0;
    BOOL ok = GetTokenInformation(token, TokenGroups, groups.data(), static_cast<DWORD>(groups.size()), &needed);
    if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > groups.size()) {
      groups.resize(needed);
      ok = GetTokenInformation(token, TokenGroups, groups.data(), static_cast<DWORD>(groups.size()), &needed);
    }
    if (ok) {
      const auto* list = reinterpret_cast<const TOKEN_GROUPS*>(groups.data());
      for (DWORD i = 0; i < list->GroupCount; ++i) {
        if (EqualSid(list->Groups[i].Sid, administrators)) {
          UserIsAdmin = TRUE;
          break;
        }
      }
    }
    CloseHandle(token);
  }
  FreeSid(administrators);
}

BOOL FindAdapters(CMainFrameEngine* frame) {
  frame->m_AdapterIndexes.clear();
  CClassDeviceList list("Net");
  if (!list.IsOpen()) return FALSE;
  BOOL found = FALSE;
  SP_DEVINFO_DATA device;
  for (DWORD index = 0; list.Member(index, &device); ++index) {
    int kind = SupportedAdapterKind(list.Set(), &device);
    if (kind == 0) continue;
    if (Is98MeFamily()) {
      std::string path = std::string(kDevicePrefix) + (kind == 1 ? "ZX3100" : "ZX3170");
      if (!DeviceAnswers(path)) {
        EngineTrace("Create file failed: GetLastError returned %u\n", GetLastError());
        continue;
      }
      DevicePath = path;
      std::string driver;
      ReadDriverName(list.Set(), &device, &driver);
      DriverKeyPath = std::string(k9xClassKey) + "\\" + driver;
      found = TRUE;
      frame->m_bAdapterOpen = TRUE;
      break;
    }
    if (IsNtFamily()) {
      // Probed on a path of its own: DevicePath keeps naming the adapter the engine runs on until
      // OpenAdapter has the final choice, so nothing sent meanwhile reaches another adapter.
      std::string id;
      if (!ReadInstanceId(list.Set(), &device, &id)) continue;
      if (DeviceAnswers(kDevicePrefix + id)) {
        found = TRUE;
        frame->m_AdapterIndexes.push_back(index);
      }
    }
  }
  return found;
}

BOOL OpenAdapter(CMainFrameEngine* frame, BOOL choiceAllowed) {
  CClassDeviceList list("Net");
  if (!list.IsOpen() || frame->m_AdapterIndexes.empty()) return FALSE;
  DWORD index = frame->m_AdapterIndexes.front();
  if (frame->m_AdapterIndexes.size() > 1 && choiceAllowed) {
    frame->m_bBusy = TRUE;
    index = frame->SelectAdapter(list.Set(), frame->m_AdapterIndexes);
    frame->m_bBusy = FALSE;
  }
  SP_DEVINFO_DATA device;
  std::string id;
  if (!list.Member(index, &device) || !ReadInstanceId(list.Set(), &device, &id)) return FALSE;
  DevicePath = kDevicePrefix + id;
  AdapterInstanceId = id;
  std::string driver;
  ReadDriverName(list.Set(), &device, &driver);
  DriverKeyPath = std::string(kNtClassKey) + "\\" + driver;
  return TRUE;
}

BOOL QueryDriverVersion(CMainFrameEngine* /*frame*/) {
  DriverNdisVersion = 0;
  DWORD returned = 0;
  return QueryOid(OID_GEN_DRIVER_VERSION, &DriverNdisVersion, sizeof(DriverNdisVersion), &returned);
}

void QueryNetworkTypesSupported(CMainFrameEngine* /*frame*/) {
  ULONG types[5] = {};  // a count and room for four types
  DWORD returned = 0;
  QueryOid(OID_802_11_NETWORK_TYPES_SUPPORTED, types, sizeof(types), &returned);
  ULONG count = types[0] < 4 ? types[0] : 4;
  for (ULONG i = 0; i < count; ++i) {
    if (types[1 + i] == Ndis802_11OFDM5) Supports11a = TRUE;
  }
}
