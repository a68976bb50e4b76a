// CNetCardLocator: which Windows family runs, where that family keeps its network-adapter instances, and
// which of them belong to the ZX3100 / ZX3170 adapter. IsWin9xFamily: the 98/ME test of its own.
#pragma once

#include <afxwin.h>

// FindAdapterIndex's answer when no instance from the start index on belongs to the adapter.
#define NO_ADAPTER_INDEX 10000

class CNetCardLocator {
 public:
  CNetCardLocator();  // runs DetectOs
  virtual ~CNetCardLocator();

  // Fills the version record and the family flags; ends the program when the version cannot be read.
  void DetectOs();
  BOOL IsUnsupportedOs() const { return m_bUnsupported; }
  // The class key below HKEY_LOCAL_MACHINE of the detected family ("UnKnown" for none).
  CString GetNetClassKey() const;
  // The first instance index from nStart up to 9999 whose MatchingDeviceId names the adapter, else
  // NO_ADAPTER_INDEX.
  int FindAdapterIndex(int nStart) const;

 protected:
  OSVERSIONINFOEXA m_osvi;
  BOOL m_bNt5Family;
  BOOL m_b98SeMeFamily;
  BOOL m_bUnsupported;  // Windows 95 or Windows 98 First Edition
};

// TRUE for Windows 98 (4.10) and ME (4.90), also when the version cannot be read or its major is 0.
BOOL IsWin9xFamily();

// Whether a hardware id (already upper-cased) begins with one of the adapter's ids.
BOOL IsAdapterHardwareId(LPCSTR lpszId);
