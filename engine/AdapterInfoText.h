// What the about frames show of the program, its driver and the adapter, as texts: the version of a
// file's version block, a file's modification date, the driver file's place for the Windows version,
// the adapter's EEPROM version and MAC address. The monitor's about frame and the tabbed window's
// about page share them.
#pragma once

#include "afxwin.h"

// The fixed file version of a file's version block as "a.b.c.d" (the four 16-bit parts, most
// significant first); FALSE when the file has none.
BOOL ReadFileVersionText(LPCSTR path, CString* version);
// A file's last modification time as "%m-%d-%Y"; FALSE when its status cannot be read.
BOOL ReadFileDateText(LPCSTR path, CString* date);
// The program's own file.
CString ProgramFilePath();
// The adapter driver's file: the system directory with "\drivers\zx3100.sys" from Windows 2000 on
// (OsCode 7 and above), with "\zx31009x.sys" for OsCode 3 to 6; "" for a Windows without one.
CString DriverFilePath(int osCode);
// The adapter's EEPROM version: its first two bytes, major and minor (zero, and FALSE, when the query
// fails).
BOOL QueryEepromVersion(BYTE version[2]);
// The adapter's EEPROM version as "major.minor" of its first two bytes ("0.0" when the query fails).
CString EepromVersionText();
// The adapter's MAC address (zero when the query fails) and its "%02X-..." text.
void QueryMacAddress(BYTE mac[6]);
CString MacAddressText(const BYTE mac[6]);

// What IP Helper lists for the adapter of a MAC address: its first address and mask, its first
// gateway (each as IP Helper gives it, "0.0.0.0" for none) and whether DHCP configures it.
struct AdapterIpConfig {
  CString address;
  CString mask;
  CString gateway;
  BOOL dhcp = FALSE;
};
// FALSE when IP Helper fails or lists no adapter of that address (the last one listed wins).
BOOL ReadAdapterIpConfig(const BYTE mac[6], AdapterIpConfig* config);
