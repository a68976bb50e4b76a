// The service control manager calls over the machine's service database.
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "call_log.h"
#include "win32/clock.h"
#include "win32/machine.h"
#include "win32/process.h"
#include "win32/services.h"

namespace {

using zx::services::Service;

// ----- rights -----

constexpr DWORD kManagerRead = READ_CONTROL | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS;
constexpr DWORD kManagerWrite = READ_CONTROL | SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG;
constexpr DWORD kManagerExecute = READ_CONTROL | SC_MANAGER_CONNECT | SC_MANAGER_LOCK;
constexpr DWORD kManagerUser = SC_MANAGER_CONNECT | kManagerRead;

constexpr DWORD kServiceRead =
    READ_CONTROL | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE | SERVICE_ENUMERATE_DEPENDENTS;
constexpr DWORD kServiceWrite = READ_CONTROL | SERVICE_CHANGE_CONFIG;
constexpr DWORD kServiceExecute = READ_CONTROL | SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE |
                                  SERVICE_USER_DEFINED_CONTROL;
constexpr DWORD kServiceUser = kServiceRead | SERVICE_USER_DEFINED_CONTROL;

struct Rights {
  DWORD read, write, execute, all, user;
};
constexpr Rights kManagerRights = {kManagerRead, kManagerWrite, kManagerExecute, SC_MANAGER_ALL_ACCESS, kManagerUser};
constexpr Rights kServiceRights = {kServiceRead, kServiceWrite, kServiceExecute, SERVICE_ALL_ACCESS, kServiceUser};

bool UserIsAdministrator() {
  const zx::machine::OsProfile& os = zx::machine::CurrentOs();
  if (!os.NtFamily() || os.major < 5) return true;
  return zx::machine::Current().GetFlag("admin", true);
}

// The rights a request grants, or nullopt when the user may not have them.
std::optional<DWORD> Grant(DWORD desired, const Rights& rights) {
  const bool admin = UserIsAdministrator();
  const DWORD may = admin ? rights.all : rights.user;
  DWORD wanted = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
  if (desired & GENERIC_READ) wanted |= rights.read;
  if (desired & GENERIC_WRITE) wanted |= rights.write;
  if (desired & GENERIC_EXECUTE) wanted |= rights.execute;
  if (desired & GENERIC_ALL) wanted |= rights.all;
  if (wanted & ~may) return std::nullopt;
  return (desired & MAXIMUM_ALLOWED) ? (wanted | may) : wanted;
}

// ----- handles -----

struct ScObject {
  bool manager = false;
  DWORD access = 0;
  std::string service;  // for a service handle, its name as the database has it
};

struct HandleTable {
  std::mutex lock;
  std::map<std::uintptr_t, std::unique_ptr<ScObject>> objects;
  std::uintptr_t next = 0x00CC0000;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // never destroyed: handles may be closed during exit
  return *table;
}

SC_HANDLE Insert(std::unique_ptr<ScObject> object) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  std::uintptr_t value = t.next;
  t.next += 8;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<SC_HANDLE>(value);
}

// A copy of the object a handle names, so no lock is held while the database is read.
std::optional<ScObject> Lookup(SC_HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.objects.end()) return std::nullopt;
  return *it->second;
}

std::string Hex(DWORD value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(value));
  return buf;
}

bool IsStatusQuery(const std::string& call) {
  for (const char* name : {"OpenSCManagerA ", "OpenServiceA ", "QueryServiceStatus ", "CloseServiceHandle "})
    if (call.rfind(name, 0) == 0) return true;
  return false;
}

void Log(const std::string& call, const std::string& result) {
  std::string line = call + " -> " + result;
  if (IsStatusQuery(call) && result.rfind("OK", 0) == 0)
    zx::services::detail::CallLog::Instance().Query(std::move(line));
  else
    zx::services::detail::CallLog::Instance().Change(line);
}

// Fails a call: logs it, sets the last error, returns `failed`.
template <class T>
T Fail(const std::string& call, DWORD error, T failed) {
  Log(call, "ERR " + std::to_string(error));
  SetLastError(error);
  return failed;
}

std::string Shown(LPCSTR text) {
  if (!text) return "NULL";
  const std::string escaped = zx::process::EscapeLogText(text);
  return "\"" + escaped + "\"";
}

// The service a handle names, with the right it needs; the error otherwise.
struct Target {
  std::optional<ScObject> object;
  DWORD error = ERROR_SUCCESS;
};
Target ServiceHandle(SC_HANDLE handle, DWORD right) {
  auto object = Lookup(handle);
  if (!object || object->manager) return {std::nullopt, ERROR_INVALID_HANDLE};
  if ((object->access & right) != right) return {std::nullopt, ERROR_ACCESS_DENIED};
  return {object, ERROR_SUCCESS};
}

// A stop or start of a service, applied under the database lock at the machine's time.
DWORD ChangeService(const std::string& name, DWORD (*change)(Service*, std::uint64_t), Service* after) {
  return zx::services::Update(name, [change](Service* s) { return change(s, zx::clock::Now()); }, after);
}

}  // namespace

SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess) {
  std::string call = "OpenSCManagerA " + Shown(lpMachineName) + " " + Shown(lpDatabaseName) + " " + Hex(dwDesiredAccess);
  const zx::machine::OsProfile& os = zx::machine::CurrentOs();
  if (!os.NtFamily()) return Fail(call, ERROR_CALL_NOT_IMPLEMENTED, SC_HANDLE{});
  if (lpMachineName && *lpMachineName) return Fail(call, RPC_S_SERVER_UNAVAILABLE, SC_HANDLE{});
  if (lpDatabaseName && std::string(lpDatabaseName) != SERVICES_ACTIVE_DATABASEA)
    return Fail(call, ERROR_DATABASE_DOES_NOT_EXIST, SC_HANDLE{});
  auto granted = Grant(dwDesiredAccess, kManagerRights);
  if (!granted) return Fail(call, ERROR_ACCESS_DENIED, SC_HANDLE{});
  SC_HANDLE handle = Insert(std::make_unique<ScObject>(ScObject{true, *granted, ""}));
  Log(call, "OK " + Hex(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(handle))));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess) {
  std::string call = "OpenServiceA " + Shown(lpServiceName) + " " + Hex(dwDesiredAccess);
  auto manager = Lookup(hSCManager);
  if (!manager || !manager->manager) return Fail(call, ERROR_INVALID_HANDLE, SC_HANDLE{});
  if (!(manager->access & SC_MANAGER_CONNECT)) return Fail(call, ERROR_ACCESS_DENIED, SC_HANDLE{});
  if (!lpServiceName || !*lpServiceName) return Fail(call, ERROR_INVALID_NAME, SC_HANDLE{});
  std::optional<Service> service;
  try {
    service = zx::services::Find(lpServiceName);
  } catch (const std::exception&) {
    return Fail(call, ERROR_GEN_FAILURE, SC_HANDLE{});
  }
  if (!service) return Fail(call, ERROR_SERVICE_DOES_NOT_EXIST, SC_HANDLE{});
  auto granted = Grant(dwDesiredAccess, kServiceRights);
  if (!granted) return Fail(call, ERROR_ACCESS_DENIED, SC_HANDLE{});
  SC_HANDLE handle = Insert(std::make_unique<ScObject>(ScObject{false, *granted, service->name}));
  Log(call, "OK " + Hex(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(handle))));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
  std::string call = "QueryServiceStatus";
  Target target = ServiceHandle(hService, SERVICE_QUERY_STATUS);
  if (!target.object) return Fail(call, target.error, FALSE);
  call += " " + target.object->service;
  if (!lpServiceStatus) return Fail(call, ERROR_INVALID_PARAMETER, FALSE);
  std::optional<Service> service;
  try {
    service = zx::services::Find(target.object->service);
  } catch (const std::exception&) {
    return Fail(call, ERROR_GEN_FAILURE, FALSE);
  }
  if (!service) return Fail(call, ERROR_SERVICE_DOES_NOT_EXIST, FALSE);
  *lpServiceStatus = zx::services::StatusOf(*service);
  Log(call, "OK state=" + std::to_string(lpServiceStatus->dwCurrentState));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
  std::string call = "ControlService";
  const DWORD right = dwControl == SERVICE_CONTROL_STOP          ? SERVICE_STOP
                      : dwControl == SERVICE_CONTROL_INTERROGATE ? SERVICE_INTERROGATE
                      : dwControl == SERVICE_CONTROL_PAUSE || dwControl == SERVICE_CONTROL_CONTINUE
                          ? SERVICE_PAUSE_CONTINUE
                          : SERVICE_USER_DEFINED_CONTROL;
  Target target = ServiceHandle(hService, right);
  if (!target.object) return Fail(call + " control=" + std::to_string(dwControl), target.error, FALSE);
  call += " " + target.object->service + " control=" + std::to_string(dwControl);
  if (!lpServiceStatus) return Fail(call, ERROR_INVALID_PARAMETER, FALSE);
  Service after;
  DWORD error = ERROR_SUCCESS;
  try {
    if (dwControl == SERVICE_CONTROL_STOP) {
      error = ChangeService(target.object->service, zx::services::ApplyStop, &after);
    } else {
      auto service = zx::services::Find(target.object->service);
      if (!service) return Fail(call, ERROR_SERVICE_DOES_NOT_EXIST, FALSE);
      after = *service;
      // The service takes no pause and no control of its own; an interrogation is answered.
      if (dwControl != SERVICE_CONTROL_INTERROGATE) error = ERROR_INVALID_SERVICE_CONTROL;
      else if (after.state == SERVICE_STOPPED) error = ERROR_SERVICE_NOT_ACTIVE;
    }
  } catch (const std::exception&) {
    return Fail(call, ERROR_GEN_FAILURE, FALSE);
  }
  if (error == ERROR_SERVICE_DOES_NOT_EXIST) return Fail(call, error, FALSE);
  *lpServiceStatus = zx::services::StatusOf(after);
  if (error != ERROR_SUCCESS)
    return Fail(call + " state=" + std::to_string(lpServiceStatus->dwCurrentState), error, FALSE);
  Log(call, "OK state=" + std::to_string(lpServiceStatus->dwCurrentState));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI StartServiceA(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCSTR* lpServiceArgVectors) {
  std::string call = "StartServiceA";
  Target target = ServiceHandle(hService, SERVICE_START);
  if (!target.object) return Fail(call, target.error, FALSE);
  call += " " + target.object->service + " args=" + std::to_string(dwNumServiceArgs);
  if (dwNumServiceArgs && !lpServiceArgVectors) return Fail(call, ERROR_INVALID_PARAMETER, FALSE);
  for (DWORD i = 0; i < dwNumServiceArgs; ++i) call.append(" ").append(Shown(lpServiceArgVectors[i]));
  Service after;
  DWORD error = ERROR_SUCCESS;
  try {
    error = ChangeService(target.object->service, zx::services::ApplyStart, &after);
  } catch (const std::exception&) {
    return Fail(call, ERROR_GEN_FAILURE, FALSE);
  }
  if (error != ERROR_SUCCESS) return Fail(call, error, FALSE);
  Log(call, "OK state=" + std::to_string(after.state));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject) {
  std::unique_ptr<ScObject> object;
  bool last = false;
  {
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(hSCObject));
    if (it != t.objects.end()) {
      object = std::move(it->second);
      t.objects.erase(it);
      last = t.objects.empty();
    }
  }
  std::string call = "CloseServiceHandle " + Hex(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(hSCObject)));
  if (!object) return Fail(call, ERROR_INVALID_HANDLE, FALSE);
  Log(call, "OK");
  if (last) zx::services::detail::CallLog::Instance().HandlesClosed();
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
