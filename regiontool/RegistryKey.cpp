#include "RegistryKey.h"

#include <cstring>

CRegistryKey::CRegistryKey() : m_phKey(nullptr), m_hKey(nullptr), m_lLastError(ERROR_SUCCESS) {}

CRegistryKey::~CRegistryKey() = default;

BOOL CRegistryKey::Open(HKEY hRootKey, LPCSTR lpszSubKey, HKEY* phKey) {
  m_phKey = phKey;
  m_lLastError = ::RegOpenKeyExA(hRootKey, lpszSubKey, 0, KEY_ALL_ACCESS, phKey);
  if (m_lLastError != ERROR_SUCCESS) {
    *phKey = nullptr;
    m_hKey = nullptr;
    return FALSE;
  }
  m_hKey = *phKey;
  return TRUE;
}

BOOL CRegistryKey::Close(HKEY* phKey) {
  if (!phKey || !*phKey) return FALSE;
  m_lLastError = ::RegCloseKey(*phKey);
  if (*phKey == m_hKey) m_hKey = nullptr;
  *phKey = nullptr;
  return TRUE;
}

BOOL CRegistryKey::QueryValue(HKEY hKey, LPCSTR lpszValueName, LPBYTE lpData, DWORD dwSize, LONG* plError) {
  if (!m_hKey) return FALSE;
  DWORD type = 0;
  DWORD size = dwSize;
  LONG result = ::RegQueryValueExA(hKey, lpszValueName, nullptr, &type, lpData, &size);
  m_lLastError = static_cast<LONG>(::GetLastError());
  if (plError) *plError = m_lLastError;
  return result == ERROR_SUCCESS;
}

BOOL CRegistryKey::SetString(HKEY hKey, LPCSTR lpszValueName, LPCSTR lpszText, LONG* plError) {
  if (!m_hKey) return FALSE;
  LONG result = ::RegSetValueExA(hKey, lpszValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszText),
                                 static_cast<DWORD>(std::strlen(lpszText) + 1));
  m_lLastError = static_cast<LONG>(::GetLastError());
  if (plError) *plError = m_lLastError;
  return result == ERROR_SUCCESS;
}

BOOL CRegistryKey::SetValue(LPCSTR lpszValueName, const BYTE* lpData, DWORD dwType, DWORD cbData) {
  LONG result = ::RegSetValueExA(m_hKey, lpszValueName, 0, dwType, lpData, cbData);
  m_lLastError = static_cast<LONG>(::GetLastError());
  return result == ERROR_SUCCESS;
}

BOOL CRegistryKey::DeleteValue(HKEY hKey, LPCSTR lpszValueName) {
  ::RegDeleteValueA(hKey, lpszValueName);
  m_lLastError = static_cast<LONG>(::GetLastError());
  return TRUE;
}
