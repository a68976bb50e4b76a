#include "NetCardLocator.h"

#include <cstring>

#include "ChannelSelect.h"
#include "RegistryKey.h"
#include "regionpick_ids.h"

namespace {

const char* const kAdapterHardwareIds[] = {"PCI\\VEN_1F3A&DEV_0201", "USB\\VID_04B4&PID_3170"};
const char kNt5ClassKey[] = "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
const char k9xClassKey[] = "System\\CurrentControlSet\\Services\\Class\\Net";
const char kUnknownClassKey[] = "UnKnown";

}  // namespace

BOOL IsAdapterHardwareId(LPCSTR lpszId) {
  for (const char* id : kAdapterHardwareIds)
    if (std::strncmp(lpszId, id, std::strlen(id)) == 0) return TRUE;
  return FALSE;
}

CNetCardLocator::CNetCardLocator() : m_osvi{}, m_bNt5Family(FALSE), m_b98SeMeFamily(FALSE), m_bUnsupported(FALSE) {
  DetectOs();
}

CNetCardLocator::~CNetCardLocator() = default;

void CNetCardLocator::DetectOs() {
  std::memset(&m_osvi, 0, sizeof m_osvi);
  m_osvi.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  if (!::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&m_osvi))) {
    m_osvi.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&m_osvi))) {
      CString text;
      text.LoadString(IDS_OS_UNKNOWN);
      AfxMessageBox(text, MB_OK);
      EndProgram(0);
      return;
    }
  }
  switch (m_osvi.dwPlatformId) {
    case VER_PLATFORM_WIN32_NT:
      if (m_osvi.dwMajorVersion == 5) m_bNt5Family = TRUE;
      break;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (m_osvi.dwMinorVersion == 0)
        m_bUnsupported = TRUE;  // Windows 95
      else if (m_osvi.dwMinorVersion == 10 && std::strncmp(m_osvi.szCSDVersion, " A", 2) != 0)
        m_bUnsupported = TRUE;  // Windows 98 First Edition
      else
        m_b98SeMeFamily = TRUE;
      break;
    default: m_bNt5Family = TRUE; break;
  }
}

CString CNetCardLocator::GetNetClassKey() const {
  if (m_b98SeMeFamily) return k9xClassKey;
  if (m_bNt5Family) return kNt5ClassKey;
  return kUnknownClassKey;
}

int CNetCardLocator::FindAdapterIndex(int nStart) const {
  const CString classKey = GetNetClassKey();
  for (int i = nStart < 0 ? 0 : nStart; i < NO_ADAPTER_INDEX; ++i) {
    CString instanceKey;
    instanceKey.Format("%s\\%04d", static_cast<LPCSTR>(classKey), i);
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, instanceKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) continue;
    // One byte more than the value may fill keeps the text terminated whatever the value holds.
    char id[256] = {};
    DWORD size = 255;
    ::RegQueryValueExA(hKey, "MatchingDeviceId", nullptr, nullptr, reinterpret_cast<BYTE*>(id), &size);
    ::CharUpperA(id);
    ::RegCloseKey(hKey);
    if (IsAdapterHardwareId(id)) return i;
  }
  return NO_ADAPTER_INDEX;
}

BOOL IsWin9xFamily() {
  OSVERSIONINFOA osvi{};
  osvi.dwOSVersionInfoSize = sizeof osvi;
  if (!::GetVersionExA(&osvi)) return TRUE;
  if (osvi.dwMajorVersion == 0) return TRUE;
  return osvi.dwMajorVersion == 4 && (osvi.dwMinorVersion == 10 || osvi.dwMinorVersion == 90);
}
