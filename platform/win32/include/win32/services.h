// The service control manager of the simulated machine, and the service database it works on.
//
// The services of a machine live in <root>/services/: one file per service (<NAME>.service, "key = value"
// lines) written crash safe (temporary file, flush, rename) under an advisory lock (services.lock), so
// every process of the machine sees one state. A machine whose database was never written starts with
// the Zero Configuration service WZCSVC as the machine setting `wzc` says (running, stopped or absent;
// unset: running on Windows XP and 2003, absent elsewhere); the simulation's set-up writes it with its
// timings.
//
// States and timing: a start or stop takes the service's start_ms / stop_ms on the machine clock. With
// 0 (the default) the change is complete when the call returns: ControlService(SERVICE_CONTROL_STOP)
// leaves the service SERVICE_STOPPED, so a caller that stops, changes the service's settings and starts
// it again finds it stopped. With a time, the service is SERVICE_START_PENDING / SERVICE_STOP_PENDING
// until it has passed. A stop is accepted only while the service runs (SERVICE_STOPPED:
// ERROR_SERVICE_NOT_ACTIVE; a pending state: ERROR_SERVICE_CANNOT_ACCEPT_CTRL; refuse_stop:
// ERROR_DEPENDENT_SERVICES_RUNNING), a start only while it is stopped (ERROR_SERVICE_ALREADY_RUNNING).
//
// Rights: the 9x family has no service control manager (OpenSCManagerA fails with
// ERROR_CALL_NOT_IMPLEMENTED). On the NT family a user who is not an administrator may connect,
// enumerate, query and interrogate, nothing more: asking for any other right (full access among them)
// fails with ERROR_ACCESS_DENIED. Each handle keeps the rights it was opened with; a call outside them
// fails with ERROR_ACCESS_DENIED.
//
// Every call is logged in <root>/log/services.log: "<call> <arguments> -> OK ..." or "-> ERR <code>".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/access.h"
#include "win32/types.h"


#ifndef ERROR_DEPENDENT_SERVICES_RUNNING
#define ERROR_DEPENDENT_SERVICES_RUNNING 1051L
#endif
#ifndef ERROR_INVALID_SERVICE_CONTROL
#define ERROR_INVALID_SERVICE_CONTROL 1052L
#endif
#ifndef ERROR_SERVICE_DISABLED
#define ERROR_SERVICE_DISABLED 1058L
#endif
#ifndef ERROR_SERVICE_CANNOT_ACCEPT_CTRL
#define ERROR_SERVICE_CANNOT_ACCEPT_CTRL 1061L
#endif
#ifndef ERROR_DATABASE_DOES_NOT_EXIST
#define ERROR_DATABASE_DOES_NOT_EXIST 1065L
#endif
#ifndef RPC_S_SERVER_UNAVAILABLE
#define RPC_S_SERVER_UNAVAILABLE 1722L
#endif

// Service control manager rights.
#define SC_MANAGER_CONNECT 0x0001u
#define SC_MANAGER_CREATE_SERVICE 0x0002u
#define SC_MANAGER_ENUMERATE_SERVICE 0x0004u
#define SC_MANAGER_LOCK 0x0008u
#define SC_MANAGER_QUERY_LOCK_STATUS 0x0010u
#define SC_MANAGER_MODIFY_BOOT_CONFIG 0x0020u
#define SC_MANAGER_ALL_ACCESS 0x000F003Fu
#define SERVICES_ACTIVE_DATABASEA "ServicesActive"

// Service rights.
#define SERVICE_QUERY_CONFIG 0x0001u
#define SERVICE_CHANGE_CONFIG 0x0002u
#define SERVICE_QUERY_STATUS 0x0004u
#define SERVICE_ENUMERATE_DEPENDENTS 0x0008u
#define SERVICE_START 0x0010u
#define SERVICE_STOP 0x0020u
#define SERVICE_PAUSE_CONTINUE 0x0040u
#define SERVICE_INTERROGATE 0x0080u
#define SERVICE_USER_DEFINED_CONTROL 0x0100u
#define SERVICE_ALL_ACCESS 0x000F01FFu

// Service types and start types.
#define SERVICE_KERNEL_DRIVER 0x00000001u
#define SERVICE_WIN32_OWN_PROCESS 0x00000010u
#define SERVICE_WIN32_SHARE_PROCESS 0x00000020u
#define SERVICE_INTERACTIVE_PROCESS 0x00000100u
#define SERVICE_BOOT_START 0x00000000u
#define SERVICE_SYSTEM_START 0x00000001u
#define SERVICE_AUTO_START 0x00000002u
#define SERVICE_DEMAND_START 0x00000003u
#define SERVICE_DISABLED 0x00000004u

// Current states.
#define SERVICE_STOPPED 0x00000001u
#define SERVICE_START_PENDING 0x00000002u
#define SERVICE_STOP_PENDING 0x00000003u
#define SERVICE_RUNNING 0x00000004u
#define SERVICE_CONTINUE_PENDING 0x00000005u
#define SERVICE_PAUSE_PENDING 0x00000006u
#define SERVICE_PAUSED 0x00000007u

// Controls, and the controls a service accepts.
#define SERVICE_CONTROL_STOP 0x00000001u
#define SERVICE_CONTROL_PAUSE 0x00000002u
#define SERVICE_CONTROL_CONTINUE 0x00000003u
#define SERVICE_CONTROL_INTERROGATE 0x00000004u
#define SERVICE_CONTROL_SHUTDOWN 0x00000005u
#define SERVICE_ACCEPT_STOP 0x00000001u
#define SERVICE_ACCEPT_PAUSE_CONTINUE 0x00000002u
#define SERVICE_ACCEPT_SHUTDOWN 0x00000004u

struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};
typedef SERVICE_STATUS* LPSERVICE_STATUS;
static_assert(sizeof(SERVICE_STATUS) == 28);

// lpMachineName NULL or "" (this machine); lpDatabaseName NULL or "ServicesActive".
SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess);
// Names are case-insensitive; a service the machine does not have fails with ERROR_SERVICE_DOES_NOT_EXIST.
SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess);
BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus);
// SERVICE_CONTROL_STOP and SERVICE_CONTROL_INTERROGATE; other controls fail with
// ERROR_INVALID_SERVICE_CONTROL. *lpServiceStatus gets the status after the call, also when the control
// was refused (ERROR_SERVICE_NOT_ACTIVE, ERROR_SERVICE_CANNOT_ACCEPT_CTRL, ...).
BOOL WINAPI ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus);
// The arguments are recorded in the log only.
BOOL WINAPI StartServiceA(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCSTR* lpServiceArgVectors);
BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject);

namespace zx::services {

inline constexpr const char* kZeroConfig = "WZCSVC";

// One service of the machine as the database keeps it.
struct Service {
  std::string name;  // as created, e.g. "WZCSVC"
  std::string display_name;
  DWORD type = SERVICE_WIN32_SHARE_PROCESS;
  DWORD start_type = SERVICE_AUTO_START;
  DWORD state = SERVICE_STOPPED;
  std::uint64_t pending_until_ms = 0;  // machine clock: when a pending state ends
  std::uint32_t start_ms = 0;          // how long a start takes
  std::uint32_t stop_ms = 0;           // how long a stop takes
  bool refuse_stop = false;            // stops fail with ERROR_DEPENDENT_SERVICES_RUNNING
  std::uint32_t starts = 0;            // how often it was started, and stopped, since it was made
  std::uint32_t stops = 0;
};

// The status QueryServiceStatus reports for a service.
SERVICE_STATUS StatusOf(const Service& service);

// The services of this machine. Each call takes the database lock, brings pending states up to date with
// the machine clock, and (for the changing calls) writes back. Throw std::runtime_error when the
// database cannot be read or written; a damaged service file names itself and its line.
std::optional<Service> Find(const std::string& name);
std::vector<Service> All();
void Put(const Service& service);          // adds or replaces (by name, case-insensitive)
bool Remove(const std::string& name);      // false when there was none
// Runs `change` on the service under the database lock and writes it back when it returns
// ERROR_SUCCESS; ERROR_SERVICE_DOES_NOT_EXIST when there is no such service. *after (when given) gets the
// service as it is after the call.
DWORD Update(const std::string& name, const std::function<DWORD(Service*)>& change, Service* after = nullptr);
// The world's own hand: the state changes at once, whatever the timings and rights.
bool SetState(const std::string& name, DWORD state);

// What a stop or start control does to a service at machine time `now_ms`: ERROR_SUCCESS and the new
// state in *service, or the error the control manager gives (the service unchanged).
DWORD ApplyStop(Service* service, std::uint64_t now_ms);
DWORD ApplyStart(Service* service, std::uint64_t now_ms);

// The Zero Configuration service as a machine without a database starts with it (nullopt: absent).
std::optional<Service> StockZeroConfig();

}  // namespace zx::services
