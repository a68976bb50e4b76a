// Setup API calls over the device database.
#include <cctype>
#include <cstring>
#include <memory>

#include "win32/handles.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace {

using zx::devices::Device;

// Same ASCII case fold as the database code, used here to compare enumerator prefixes.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Compares every byte of the two GUIDs.
bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// The three fields of SP_PROPCHANGE_PARAMS that SetupDiSetClassInstallParamsA stores and
// ChangeState acts on.
struct PropChange {
  DWORD state = 0;
  DWORD scope = 0;
  DWORD profile = 0;
};

// A device information set: the devices a SetupDiGetClassDevsA call listed, by member index. Each
// member keeps the instance id; its state is read from the database when asked.
class DeviceInfoSet : public zx::handles::KernelObject {
 public:
  // device is a copy taken when the list was built; calls that need live state reread it through
  // Current.
  struct Member {
    Device device;
    DWORD dev_inst = 0;  // position in the database + 1: the same in every list and process
    // Per-member parameters; SetupDiCallClassInstaller prefers them over the set-wide ones.
    std::optional<PropChange> params;
  };
  std::vector<Member> members;
  std::optional<PropChange> params;  // set-wide class install parameters
};

// Null and INVALID_HANDLE_VALUE are rejected before the table lookup; a handle of another object
// type also fails with ERROR_INVALID_HANDLE.
DeviceInfoSet* LookupSet(HDEVINFO set) {
  if (set == nullptr || set == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* s = zx::handles::LookupAs<DeviceInfoSet>(set);
  if (!s) SetLastError(ERROR_INVALID_HANDLE);
  return s;
}

// The member a SP_DEVINFO_DATA of this set names (filled by SetupDiEnumDeviceInfo), or nullptr.
DeviceInfoSet::Member* LookupMember(DeviceInfoSet* set, PSP_DEVINFO_DATA data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (data->cbSize != sizeof(SP_DEVINFO_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return nullptr;
  }
  // Reserved holds the member index plus one, as SetupDiEnumDeviceInfo writes it, so 0 means the
  // structure was never filled; DevInst must match as well. Member 2 gives Reserved 3, which reads
  // members[2].
  ULONG_PTR index = data->Reserved;
  if (index == 0 || index > set->members.size() || set->members[index - 1].dev_inst != data->DevInst) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &set->members[index - 1];
}

// The device's current record (its state may have changed since the list was taken).
std::optional<Device> Current(const DeviceInfoSet::Member& member) {
  // Rereads the database by instance id; a device since removed, or a database that fails to load,
  // gives nullopt.
  try {
    return zx::devices::Find(member.device.instance_id);
  } catch (const zx::devices::Error&) {
    return std::nullopt;
  }
}

// REG_SZ bytes: the text followed by its terminating NUL.
std::vector<BYTE> Text(const std::string& s) {
  std::vector<BYTE> out(s.begin(), s.end());
  out.push_back(0);
  return out;
}

// REG_MULTI_SZ bytes: each string NUL-terminated, then one more NUL; A and B give A, NUL, B, NUL,
// NUL, five bytes.
std::vector<BYTE> MultiText(const std::vector<std::string>& list) {
  std::vector<BYTE> out;
  for (const auto& s : list) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  }
  out.push_back(0);
  return out;
}

// The bytes and type of a property, or false with the error for a property the device lacks.
bool PropertyOf(const Device& d, DWORD property, DWORD* type, std::vector<BYTE>* bytes, DWORD* error) {
  auto text = [&](const std::optional<std::string>& v) {
    if (!v) return false;
    *type = REG_SZ;
    *bytes = Text(*v);
    return true;
  };
  auto multi = [&](const std::vector<std::string>& v) {
    if (v.empty()) return false;
    *type = REG_MULTI_SZ;
    *bytes = MultiText(v);
    return true;
  };
  // Properties below SPDRP_MAXIMUM_PROPERTY that have no case here, and fields left unset, fail
  // with ERROR_INVALID_DATA.
  bool have = false;
  switch (property) {
    case SPDRP_DEVICEDESC: have = text(d.description); break;
    case SPDRP_HARDWAREID: have = multi(d.hardware_ids); break;
    case SPDRP_COMPATIBLEIDS: have = multi(d.compatible_ids); break;
    case SPDRP_SERVICE: have = text(d.service); break;
    case SPDRP_CLASS: have = text(d.class_name); break;
    // Absent for a class that ClassGuid does not know.
    case SPDRP_CLASSGUID: {
      auto guid = zx::devices::ClassGuid(d.class_name);
      have = guid && text(zx::devices::GuidText(*guid));
      break;
    }
    case SPDRP_DRIVER: have = !d.driver.empty() && text(d.driver); break;
    // Four bytes of the DWORD in host byte order; the disabled bit is the only flag reported.
    case SPDRP_CONFIGFLAGS: {
      DWORD flags = d.enabled ? 0 : CONFIGFLAG_DISABLED;
      *type = REG_DWORD;
      bytes->assign(reinterpret_cast<const BYTE*>(&flags), reinterpret_cast<const BYTE*>(&flags) + 4);
      have = true;
      break;
    }
    case SPDRP_MFG: have = text(d.manufacturer); break;
    case SPDRP_FRIENDLYNAME: have = text(d.friendly_name); break;
    case SPDRP_LOCATION_INFORMATION: have = text(d.location); break;
    // The part of the instance id before the first backslash, so PCI\X gives PCI; an id with no
    // backslash gives the whole id.
    case SPDRP_ENUMERATOR_NAME: have = text(d.instance_id.substr(0, d.instance_id.find('\\'))); break;
    default:
      // A code past the table gets its own error, distinct from a known property the device lacks.
      if (property >= SPDRP_MAXIMUM_PROPERTY) {
        *error = static_cast<DWORD>(ERROR_INVALID_REG_PROPERTY);
        return false;
      }
      break;
  }
  if (!have) *error = ERROR_INVALID_DATA;
  return have;
}

// Accepts the contiguous range of state codes from DICS_ENABLE to DICS_STOP.
bool ValidStateChange(DWORD state) { return state >= DICS_ENABLE && state <= DICS_STOP; }
bool ValidScope(DWORD scope) { return scope == DICS_FLAG_GLOBAL || scope == DICS_FLAG_CONFIGSPECIFIC; }

// Carries out a DIF_PROPERTYCHANGE on one device.
DWORD ChangeState(const Device& device, const PropChange& change) {
  // A config-specific change is accepted only for profile 0; the permission check follows, then
  // the device must still exist and be present.
  if (change.scope == DICS_FLAG_CONFIGSPECIFIC && change.profile != 0) return static_cast<DWORD>(ERROR_INVALID_HWPROFILE);
  if (!zx::devices::UserMayChangeDevices()) return ERROR_ACCESS_DENIED;
  auto current = zx::devices::Find(device.instance_id);
  if (!current || !current->present) return static_cast<DWORD>(ERROR_NO_SUCH_DEVINST);
  // Enable and start both set enabled, disable and stop both clear it, and a property change
  // counts one restart when the device is running.
  switch (change.state) {
    case DICS_ENABLE:
    case DICS_START:
      zx::devices::SetEnabled(device.instance_id, true);
      break;
    case DICS_DISABLE:
    case DICS_STOP:
      zx::devices::SetEnabled(device.instance_id, false);
      break;
    case DICS_PROPCHANGE:
      zx::devices::Restart(device.instance_id);
      break;
    default:
      return ERROR_INVALID_PARAMETER;
  }
  return ERROR_SUCCESS;
}

// Sets the thread's last error and returns FALSE, for one-line error exits.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

// At most one GUID matches a name; RequiredSize is written before the size check, so a call with
// size 0 learns the count, and an unknown name succeeds with a count of 0.
BOOL WINAPI SetupDiClassGuidsFromNameA(PCSTR ClassName, LPGUID ClassGuidList, DWORD ClassGuidListSize,
                                       PDWORD RequiredSize) {
  if (!ClassName || (ClassGuidListSize > 0 && !ClassGuidList)) return Fail(ERROR_INVALID_PARAMETER);
  auto guid = zx::devices::ClassGuid(ClassName);
  DWORD count = guid ? 1 : 0;
  if (RequiredSize) *RequiredSize = count;
  if (count > ClassGuidListSize) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (guid) ClassGuidList[0] = *guid;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID* ClassGuid, PCSTR Enumerator, HWND, DWORD Flags) {
  // Device interface lists are not supported and are refused.
  if (Flags & DIGCF_DEVICEINTERFACE) {
    SetLastError(ERROR_INVALID_FLAGS);
    return INVALID_HANDLE_VALUE;
  }
  bool all_classes = (Flags & DIGCF_ALLCLASSES) != 0;
  if (!ClassGuid && !all_classes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<Device> devices;
  try {
    // A database that fails to read or parse is reported as ERROR_BADDB.
    devices = zx::devices::Load();
  } catch (const zx::devices::Error&) {
    SetLastError(ERROR_BADDB);
    return INVALID_HANDLE_VALUE;
  }
  // The enumerator becomes a lowercase prefix ending in a backslash, so pci matches PCI\X but not
  // PCIX\X.
  std::string prefix = Enumerator && *Enumerator ? Lower(Enumerator) + "\\" : "";
  auto set = std::make_unique<DeviceInfoSet>();
  for (size_t i = 0; i < devices.size(); ++i) {
    const Device& d = devices[i];
    auto guid = zx::devices::ClassGuid(d.class_name);
    if (!all_classes && (!guid || !SameGuid(*guid, *ClassGuid))) continue;
    if ((Flags & DIGCF_PRESENT) && !d.present) continue;
    if (!prefix.empty() && Lower(d.instance_id).rfind(prefix, 0) != 0) continue;
    // dev_inst comes from the position in the whole database, not in this filtered list, so it
    // does not depend on the filters.
    set->members.push_back({d, static_cast<DWORD>(i + 1), std::nullopt});
  }
  // An empty list still yields a valid handle; the handle table takes ownership of the set.
  HANDLE handle = zx::handles::Insert(std::move(set));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData) {
  auto* set = LookupSet(DeviceInfoSet);
  if (!set) return FALSE;
  if (!DeviceInfoData) return Fail(ERROR_INVALID_PARAMETER);
  if (DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
  if (MemberIndex >= set->members.size()) return Fail(ERROR_NO_MORE_ITEMS);
  const auto& member = set->members[MemberIndex];
  // A class without a GUID reports a value-initialized GUID.
  DeviceInfoData->ClassGuid = zx::devices::ClassGuid(member.device.class_name).value_or(GUID{});
  DeviceInfoData->DevInst = member.dev_inst;
  // Stores the index plus one so LookupMember can find the member again and tell an unfilled
  // structure from member 0.
  DeviceInfoData->Reserved = MemberIndex + 1;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI SetupDiGetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                              DWORD Property, PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                              DWORD PropertyBufferSize, PDWORD RequiredSize) {
  auto* set = LookupSet(DeviceInfoSet);
  if (!set) return FALSE;
  auto* member = LookupMember(set, DeviceInfoData);
  if (!member) return FALSE;
  if (!PropertyBuffer && PropertyBufferSize > 0) return Fail(ERROR_INVALID_PARAMETER);
  // Properties come from the current record, not the copy taken at listing, so a change made since
  // is visible.
  auto device = Current(*member);
  if (!device) return Fail(static_cast<DWORD>(ERROR_NO_SUCH_DEVINST));
  DWORD type = REG_NONE, error = ERROR_SUCCESS;
  std::vector<BYTE> bytes;
  if (!PropertyOf(*device, Property, &type, &bytes, &error)) return Fail(error);
  DWORD size = static_cast<DWORD>(bytes.size());
  // Size and type are reported before the size check, so a query without a buffer fails with
  // ERROR_INSUFFICIENT_BUFFER yet learns how much to allocate.
  if (RequiredSize) *RequiredSize = size;
  if (PropertyRegDataType) *PropertyRegDataType = type;
  if (size > PropertyBufferSize) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(PropertyBuffer, bytes.data(), size);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI SetupDiGetDeviceInstanceIdA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        PSTR DeviceInstanceId, DWORD DeviceInstanceIdSize, PDWORD RequiredSize) {
  auto* set = LookupSet(DeviceInfoSet);
  if (!set) return FALSE;
  auto* member = LookupMember(set, DeviceInfoData);
  if (!member) return FALSE;
  if (!DeviceInstanceId && DeviceInstanceIdSize > 0) return Fail(ERROR_INVALID_PARAMETER);
  // The instance id comes from the listed copy; the size counts the terminating NUL.
  const std::string& id = member->device.instance_id;
  DWORD size = static_cast<DWORD>(id.size() + 1);
  if (RequiredSize) *RequiredSize = size;
  if (size > DeviceInstanceIdSize) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(DeviceInstanceId, id.c_str(), size);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

HKEY WINAPI SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope,
                                 DWORD /*HwProfile: only global keys are kept*/, DWORD KeyType, REGSAM samDesired) {
  HKEY invalid = reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
  auto* set = LookupSet(DeviceInfoSet);
  if (!set) return invalid;
  auto* member = LookupMember(set, DeviceInfoData);
  if (!member) return invalid;
  // Only the global driver key is served; the hardware profile argument is ignored.
  if (Scope != DICS_FLAG_GLOBAL || KeyType != DIREG_DRV) {
    SetLastError(ERROR_INVALID_FLAGS);
    return invalid;
  }
  if (member->device.driver.empty()) {
    SetLastError(static_cast<DWORD>(ERROR_KEY_DOES_NOT_EXIST));
    return invalid;
  }
  // The driver key is the device's driver value under the class root in HKEY_LOCAL_MACHINE; a
  // missing key is reported as ERROR_KEY_DOES_NOT_EXIST, the same as for a device with no driver.
  std::string path = zx::devices::ClassRootKey() + "\\" + member->device.driver;
  HKEY key = nullptr;
  LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, samDesired, &key);
  if (result != ERROR_SUCCESS) {
    SetLastError(result == ERROR_FILE_NOT_FOUND ? static_cast<DWORD>(ERROR_KEY_DOES_NOT_EXIST)
                                                : static_cast<DWORD>(result));
    return invalid;
  }
  SetLastError(ERROR_SUCCESS);
  return key;
}

BOOL WINAPI SetupDiSetClassInstallParamsA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                          PSP_CLASSINSTALL_HEADER ClassInstallParams, DWORD ClassInstallParamsSize) {
  auto* set = LookupSet(DeviceInfoSet);
  if (!set) return FALSE;
  DeviceInfoSet::Member* member = nullptr;
  if (DeviceInfoData && !(member = LookupMember(set, DeviceInfoData))) return FALSE;
  // Without a SP_DEVINFO_DATA the parameters apply to the whole set; with one, only to that
  // member.
  std::optional<PropChange>& slot = member ? member->params : set->params;
  // A null buffer with size 0 clears the slot.
  if (!ClassInstallParams) {
    if (ClassInstallParamsSize != 0) return Fail(ERROR_INVALID_PARAMETER);
    slot.reset();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  // The header's cbSize must be the header size while the total size must be that of
  // SP_PROPCHANGE_PARAMS; only property-change parameters are kept, and their fields are checked
  // before being stored.
  if (ClassInstallParamsSize < sizeof(SP_CLASSINSTALL_HEADER) ||
      ClassInstallParams->cbSize != sizeof(SP_CLASSINSTALL_HEADER))
    return Fail(ERROR_INVALID_USER_BUFFER);
  if (ClassInstallParams->InstallFunction != DIF_PROPERTYCHANGE) return Fail(ERROR_INVALID_PARAMETER);
  if (ClassInstallParamsSize != sizeof(SP_PROPCHANGE_PARAMS)) return Fail(ERROR_INVALID_PARAMETER);
  const auto* p = reinterpret_cast<const SP_PROPCHANGE_PARAMS*>(ClassInstallParams);
  if (!ValidStateChange(p->StateChange) || !ValidScope(p->Scope)) return Fail(ERROR_INVALID_FLAGS);
  slot = PropChange{p->StateChange, p->Scope, p->HwProfile};
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                      PSP_DEVINFO_DATA DeviceInfoData) {
  auto* set = LookupSet(DeviceInfoSet);
  if (!set) return FALSE;
  // Any other install function is answered with ERROR_DI_DO_DEFAULT.
  if (InstallFunction != DIF_PROPERTYCHANGE) return Fail(static_cast<DWORD>(ERROR_DI_DO_DEFAULT));
  // The call needs a member; a null SP_DEVINFO_DATA fails in LookupMember.
  auto* member = LookupMember(set, DeviceInfoData);
  if (!member) return FALSE;
  // Member parameters take precedence over set-wide ones.
  const std::optional<PropChange>& params = member->params ? member->params : set->params;
  if (!params) return Fail(static_cast<DWORD>(ERROR_NO_CLASSINSTALL_PARAMS));
  DWORD error;
  // Database errors thrown while changing state become ERROR_BADDB.
  try {
    error = ChangeState(member->device, *params);
  } catch (const zx::devices::Error&) {
    error = ERROR_BADDB;
  }
  if (error != ERROR_SUCCESS) return Fail(error);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  // Checks that the handle is a device information set before closing it, so other handle kinds
  // are refused.
  if (!LookupSet(DeviceInfoSet)) return FALSE;
  return CloseHandle(DeviceInfoSet);
}
