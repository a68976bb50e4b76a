// CRegistryKey: one registry job on a key handle that the caller owns. After a failed Open the wrapper
// holds no key, so a fixed sequence of reads and writes on it turns into no-ops.
#pragma once

#include <windows.h>

class CRegistryKey {
 public:
  CRegistryKey();
  virtual ~CRegistryKey();

  // Opens with full access into *phKey (the caller's variable, which the wrapper remembers).
  BOOL Open(HKEY hRootKey, LPCSTR lpszSubKey, HKEY* phKey);
  // Closes a non-empty handle and empties the variable; FALSE for an empty one.
  BOOL Close(HKEY* phKey);
  // Reads the value, whatever its type, into lpData (dwSize bytes).
  BOOL QueryValue(HKEY hKey, LPCSTR lpszValueName, LPBYTE lpData, DWORD dwSize, LONG* plError = nullptr);
  // Writes a REG_SZ with its terminating NUL counted.
  BOOL SetString(HKEY hKey, LPCSTR lpszValueName, LPCSTR lpszText, LONG* plError = nullptr);
  // Writes a value of any type on the open key.
  BOOL SetValue(LPCSTR lpszValueName, const BYTE* lpData, DWORD dwType, DWORD cbData);
  // Deletes the named value; the result is not reported.
  BOOL DeleteValue(HKEY hKey, LPCSTR lpszValueName);

  LONG GetLastError() const { return m_lLastError; }

 protected:
  HKEY* m_phKey;       // the caller's handle variable
  HKEY m_hKey;         // the open key, NULL when the last open failed
  LONG m_lLastError;
};
