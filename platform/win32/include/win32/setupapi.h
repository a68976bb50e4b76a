// Setup API over the simulated machine's device tree, and the device database behind it (zx::devices).
//
// The device database is <machine root>/devices, a text file (one [device] section a device, in the
// order the machine was built, which is the Setup API member order of every list), locked with flock on
// devices.lock and replaced atomically (temporary file, flush, rename), so every process of the machine
// sees one consistent device tree. The format is described in sim/scenarios/README.md.
//
// Behaviour the programs rely on:
//  - SetupDiGetClassDevsA(DIGCF_PRESENT) lists the plugged devices of a class, disabled ones included,
//    unplugged ones not; member indexes follow the database order, so two lists taken in a row (in one
//    process or in two) give every device the same index, and on 98/ME the n-th "NetTrans" device is
//    the TCP/IP instance of the n-th "Net" device.
//  - A property the device does not have fails with ERROR_INVALID_DATA; a buffer too small fails with
//    ERROR_INSUFFICIENT_BUFFER and the required size.
//  - SetupDiOpenDevRegKey(DICS_FLAG_GLOBAL, 0, DIREG_DRV) opens the class key + "\" + SPDRP_DRIVER
//    with RegOpenKeyExA, so the key and its access rules are the registry's own.
//  - DIF_PROPERTYCHANGE with DICS_DISABLE stops the device's driver, DICS_ENABLE starts it again (its
//    start counter goes up, which makes the driver re-read its parameters). On the NT family only an
//    administrator may do that (ERROR_ACCESS_DENIED otherwise).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/types.h"

// Setup API error codes (customer bit and error severity set, as the platform reports them).
#ifndef ERROR_INVALID_FLAGS
#define ERROR_INVALID_FLAGS 1004L
#endif
#ifndef ERROR_INVALID_USER_BUFFER
#define ERROR_INVALID_USER_BUFFER 1784L
#endif
#define ERROR_NO_ASSOCIATED_CLASS 0xE0000200L
#define ERROR_KEY_DOES_NOT_EXIST 0xE0000204L
#define ERROR_INVALID_CLASS 0xE0000206L
#define ERROR_INVALID_REG_PROPERTY 0xE0000209L
#define ERROR_NO_SUCH_DEVINST 0xE000020BL
#define ERROR_DI_DO_DEFAULT 0xE000020EL
#define ERROR_INVALID_HWPROFILE 0xE0000210L
#define ERROR_NO_CLASSINSTALL_PARAMS 0xE0000215L

// SetupDiGetClassDevsA flags.
#define DIGCF_DEFAULT 0x00000001
#define DIGCF_PRESENT 0x00000002
#define DIGCF_ALLCLASSES 0x00000004
#define DIGCF_PROFILE 0x00000008
#define DIGCF_DEVICEINTERFACE 0x00000010

// Device registry properties.
#define SPDRP_DEVICEDESC 0x00000000
#define SPDRP_HARDWAREID 0x00000001
#define SPDRP_COMPATIBLEIDS 0x00000002
#define SPDRP_SERVICE 0x00000004
#define SPDRP_CLASS 0x00000007
#define SPDRP_CLASSGUID 0x00000008
#define SPDRP_DRIVER 0x00000009
#define SPDRP_CONFIGFLAGS 0x0000000A
#define SPDRP_MFG 0x0000000B
#define SPDRP_FRIENDLYNAME 0x0000000C
#define SPDRP_LOCATION_INFORMATION 0x0000000D
#define SPDRP_PHYSICAL_DEVICE_OBJECT_NAME 0x0000000E
#define SPDRP_CAPABILITIES 0x0000000F
#define SPDRP_UI_NUMBER 0x00000010
#define SPDRP_ENUMERATOR_NAME 0x00000016
#define SPDRP_MAXIMUM_PROPERTY 0x00000025

// State changes, scopes and key types.
#define DICS_ENABLE 0x00000001
#define DICS_DISABLE 0x00000002
#define DICS_PROPCHANGE 0x00000003
#define DICS_START 0x00000004
#define DICS_STOP 0x00000005
#define DICS_FLAG_GLOBAL 0x00000001
#define DICS_FLAG_CONFIGSPECIFIC 0x00000002
#define DICS_FLAG_CONFIGGENERAL 0x00000004
#define DIREG_DEV 0x00000001
#define DIREG_DRV 0x00000002
#define DIREG_BOTH 0x00000004

// Device installation functions.
typedef UINT DI_FUNCTION;
#define DIF_SELECTDEVICE 0x00000001
#define DIF_INSTALLDEVICE 0x00000002
#define DIF_REMOVE 0x00000005
#define DIF_PROPERTYCHANGE 0x00000012

// Configuration flags of a device node (SPDRP_CONFIGFLAGS).
#define CONFIGFLAG_DISABLED 0x00000001

struct SP_DEVINFO_DATA {
  DWORD cbSize;  // sizeof(SP_DEVINFO_DATA)
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
};
typedef SP_DEVINFO_DATA* PSP_DEVINFO_DATA;

struct SP_CLASSINSTALL_HEADER {
  DWORD cbSize;  // sizeof(SP_CLASSINSTALL_HEADER)
  DI_FUNCTION InstallFunction;
};
typedef SP_CLASSINSTALL_HEADER* PSP_CLASSINSTALL_HEADER;

struct SP_PROPCHANGE_PARAMS {
  SP_CLASSINSTALL_HEADER ClassInstallHeader;
  DWORD StateChange;
  DWORD Scope;
  DWORD HwProfile;
};
typedef SP_PROPCHANGE_PARAMS* PSP_PROPCHANGE_PARAMS;

static_assert(sizeof(SP_CLASSINSTALL_HEADER) == 8, "SP_CLASSINSTALL_HEADER layout");
static_assert(sizeof(SP_PROPCHANGE_PARAMS) == 20, "SP_PROPCHANGE_PARAMS layout");
static_assert(offsetof(SP_DEVINFO_DATA, ClassGuid) == 4 && offsetof(SP_DEVINFO_DATA, DevInst) == 20,
              "SP_DEVINFO_DATA layout");

BOOL WINAPI SetupDiClassGuidsFromNameA(PCSTR ClassName, LPGUID ClassGuidList, DWORD ClassGuidListSize,
                                       PDWORD RequiredSize);
HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID* ClassGuid, PCSTR Enumerator, HWND hwndParent, DWORD Flags);
BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData);
BOOL WINAPI SetupDiGetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                              DWORD Property, PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                              DWORD PropertyBufferSize, PDWORD RequiredSize);
BOOL WINAPI SetupDiGetDeviceInstanceIdA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        PSTR DeviceInstanceId, DWORD DeviceInstanceIdSize, PDWORD RequiredSize);
HKEY WINAPI SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope,
                                 DWORD HwProfile, DWORD KeyType, REGSAM samDesired);
BOOL WINAPI SetupDiSetClassInstallParamsA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                          PSP_CLASSINSTALL_HEADER ClassInstallParams, DWORD ClassInstallParamsSize);
BOOL WINAPI SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                      PSP_DEVINFO_DATA DeviceInfoData);
BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);

namespace zx::devices {

inline constexpr const char* kFileName = "devices";
inline constexpr const char* kLockFileName = "devices.lock";

inline constexpr const char* kNetClassGuid = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
inline constexpr const char* kNetTransClassGuid = "{4D36E975-E325-11CE-BFC1-08002BE10318}";

// The class GUID of a setup class name ("Net", "NetTrans"; case-insensitive), or nothing.
std::optional<GUID> ClassGuid(const std::string& class_name);
std::string GuidText(const GUID& guid);  // "{4D36E972-E325-11CE-BFC1-08002BE10318}"

// The class key below HKEY_LOCAL_MACHINE that driver properties are relative to on this machine:
// "SYSTEM\CurrentControlSet\Control\Class" (NT family) or "System\CurrentControlSet\Services\Class".
std::string ClassRootKey();

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Device {
  std::string class_name;   // "Net", "NetTrans"
  std::string instance_id;  // device instance id, unique (case-insensitive)
  std::vector<std::string> hardware_ids;
  std::vector<std::string> compatible_ids;
  std::optional<std::string> friendly_name;
  std::optional<std::string> description;   // SPDRP_DEVICEDESC
  std::optional<std::string> manufacturer;  // SPDRP_MFG
  std::optional<std::string> location;      // SPDRP_LOCATION_INFORMATION
  std::optional<std::string> service;       // SPDRP_SERVICE
  std::string driver;       // SPDRP_DRIVER: driver key below the class root, e.g. "{4D36E972-...}\0001"
  std::string adapter;      // the scenario adapter id it stands for, "" for other devices
  std::string bound_to;     // instance id of the device it belongs to (98/ME TCP/IP instances): it is
                            // plugged and unplugged with that device
  bool present = true;      // plugged in
  bool enabled = true;      // not disabled
  std::uint32_t start_count = 0;  // goes up every time the driver starts (enable, plug, restart)

  bool Running() const { return present && enabled; }  // the driver is started
};

// The database file of this process's machine.
std::filesystem::path DatabaseFile();

// Every device, in database order. A missing file is an empty tree; a damaged one throws Error
// ("devices:LINE: reason"). Reads are cached and re-read only when the file was replaced.
std::vector<Device> Load();
// Replaces the whole database (zxsim init). Throws Error when a device is invalid or the file cannot
// be written.
void Save(const std::vector<Device>& devices);
// Read-modify-write under the lock: `change` edits the list; it is written back when `change` returns
// true. Returns what `change` returned.
bool Update(const std::function<bool(std::vector<Device>&)>& change);

// The device with an instance id (case-insensitive), or of a scenario adapter id.
std::optional<Device> Find(const std::string& instance_id);
std::optional<Device> FindByAdapter(const std::string& adapter_id);

// State changes as the world makes them; each returns false when no such device exists. Starting a
// stopped driver (enable of a plugged device, plug of an enabled one) counts one start; so does
// Restart of a running one. Devices bound to the device follow its plug state.
bool SetEnabled(const std::string& instance_id, bool enabled);
bool SetPresent(const std::string& instance_id, bool present);
bool Restart(const std::string& instance_id);

// Whether this process's user may change the device tree: always on 9x and NT 4, else the machine
// setting admin.
bool UserMayChangeDevices();

}  // namespace zx::devices
