// Adapter discovery and the environment: the Windows version, the user's rights, which installed network
// device is a supported adapter, the device name its driver answers to and where its driver key lies,
// and the driver's NDIS version and 802.11a capability.
#pragma once

#include <windows.h>

#include <string>

#include "MainFrameEngine.h"

// OsCode values: above OS_CODE_NT4 the NT paths, 98 SE and ME the 98/ME paths, no adapter otherwise.
#define OS_CODE_UNKNOWN 0
#define OS_CODE_WIN95 2
#define OS_CODE_WIN98 3
#define OS_CODE_WIN98SE 4
#define OS_CODE_WINME 5
#define OS_CODE_NT4 6
#define OS_CODE_WIN2000 7
#define OS_CODE_WINXP 8
#define OS_CODE_NT52 9
#define OS_CODE_NT_LATER 10

// Hardware id prefixes of the supported adapters (compared upper-cased over their length).
#define ZX3100_HARDWARE_ID "PCI\\VEN_1F3A&DEV_0201"
#define ZX3170_HARDWARE_ID "USB\\VID_04B4&PID_3170"

extern int OsCode;
extern BOOL UserIsAdmin;
extern std::string DevicePath;         // "\\.\" plus the device name; opened by every driver request
extern std::string DriverKeyPath;      // the adapter's driver key below HKEY_LOCAL_MACHINE
extern std::string AdapterInstanceId;  // NetCfgInstanceId (NT family)
extern WORD DriverNdisVersion;         // major version in the high byte
extern BOOL Supports11a;               // the driver offers network type 2 (OFDM5)

inline BOOL IsNtFamily() { return OsCode > OS_CODE_NT4; }
inline BOOL Is98MeFamily() { return OsCode == OS_CODE_WIN98SE || OsCode == OS_CODE_WINME; }

// Sets OsCode from the version query; returns the query's result.
BOOL DetectOsVersion(CMainFrameEngine* frame);
// Sets UserIsAdmin: always on the 9x family and NT 4, else membership of the Administrators group.
void IsUserAdministrator(CMainFrameEngine* frame);
// Collects the usable adapters into m_AdapterIndexes (NT family) or opens the first one (98/ME: sets
// DevicePath, DriverKeyPath and m_bAdapterOpen). Returns whether an adapter was found.
BOOL FindAdapters(CMainFrameEngine* frame);
// NT family, after FindAdapters found an adapter: sets DevicePath, AdapterInstanceId and DriverKeyPath
// for the first collected adapter, or for the one chosen in the selection dialog when several are
// present and choiceAllowed.
BOOL OpenAdapter(CMainFrameEngine* frame, BOOL choiceAllowed);
// DriverNdisVersion from OID_GEN_DRIVER_VERSION (0 when the query fails); returns the query's result.
BOOL QueryDriverVersion(CMainFrameEngine* frame);
// Sets Supports11a when OID_802_11_NETWORK_TYPES_SUPPORTED lists type 2; never clears it.
void QueryNetworkTypesSupported(CMainFrameEngine* frame);

// The OsCode of a version record (the rules of DetectOsVersion); previous when none applies.
int OsCodeOf(const OSVERSIONINFOA& version, int previous);
