// What the windows that describe the utility and the adapter read, each reader once for all of them:
// a file's version, copyright line and date, the driver file's place, the adapter's EEPROM version and
// MAC address, and the link-quality scale with its moving average. Each window formats the values as
// it shows them.
#pragma once

#include "afxwin.h"

// The four 16-bit parts of a file's fixed version, most significant first. FALSE when the file has no
// version information.
BOOL ReadFileVersion(LPCSTR path, WORD parts[4]);
// "%d.%d.%d.%d\n" of the version; empty without version information.
CString FileVersionText(LPCSTR path);
// The English copyright line of the version block; empty when there is none.
CString FileCopyrightText(LPCSTR path);
// The last change of the file as "%m-%d-%Y"; empty when its status cannot be read.
CString FileDateText(LPCSTR path);

// The program's own file.
CString ProgramFilePath();
// The adapter's driver file in the system directory for the Windows version: "\drivers\zx3100.sys"
// on the NT 5 family and later, "\zx31009x.sys" from Windows 98 to NT 4; empty where no driver file is
// known (an unrecognised version or Windows 95).
CString DriverFilePath(int osCode);

// OID_PRIV_EEPROM_VERSION: byte 0 the major, byte 1 the minor version. FALSE when the driver did not
// answer (version then zero).
BOOL QueryEepromVersion(BYTE version[2]);
// "%d.%d\n" of the two bytes.
CString EepromVersionText(const BYTE version[2]);
// OID_802_3_CURRENT_ADDRESS into mac (zero when the driver did not answer).
BOOL QueryMacAddress(BYTE mac[6]);
// "%02X-%02X-%02X-%02X-%02X-%02X".
CString MacAddressText(const BYTE mac[6]);

// The driver's raw link quality as a percentage: raw x 1.2 + 10, truncated, at most 100 (a raw value
// far off the scale gives 100).
int ScaleLinkQuality(ULONG raw);
// The moving average of a level: the new value alone while previous is 0 (no average taken yet), else
// the rounded mean of both.
int AverageLevel(int previous, int current);
