// The Ac functions: argument checks, the library's answer, one log line per call.
#include <cstring>
#include <functional>

#include "library.h"
#include "sim/supplicant/supplicant.h"
#include "win32/clock.h"
#include "win32/sync.h"

using zx::supplicant::AdapterConfig;
using zx::supplicant::AdapterInfo;
using zx::supplicant::AdapterObject;
using zx::supplicant::Credentials;
using zx::supplicant::GlobalObject;
using zx::supplicant::IteratorObject;
using zx::supplicant::Library;
using zx::supplicant::Method;
using zx::supplicant::Object;
using zx::supplicant::QueryObject;
using zx::supplicant::StatusObject;

namespace {

std::string Id(AcContext context) {
  return context ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(context)) : "NULL";
}

std::string Quote(LPCSTR text) {
  if (!text) return "NULL";
  std::string out = "\"";
  for (size_t i = 0; text[i] && i <= AC_MAX_TEXT; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Passwords and pass phrases never reach the log: only whether one was given, and its length.
std::string Secret(LPCSTR text) {
  if (!text) return "NULL";
  return "<" + std::to_string(::strnlen(text, AC_MAX_TEXT + 1)) + " chars>";
}

std::string Hex(const BYTE* data, size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

std::string Certificate(const AcCertificateBlock* block) {
  if (!block) return "NULL";
  if (block->Length > AC_CERT_DATA_SIZE) return "len=" + std::to_string(block->Length) + " (too long)";
  return "len=" + std::to_string(block->Length) + " hash=" + Hex(block->Data, block->Length);
}

std::string Pointer(const void* p) { return p ? "buffer" : "NULL"; }

// Runs one call under the library's lock and logs it. A fault inside answers AcErrorFailure.
AcContext Call(const char* name, const std::function<std::string(Library&)>& args,
               const std::function<AcContext(Library&)>& body) {
  Library& library = Library::Get();
  auto lock = library.Lock();
  library.FollowMachine();
  const std::string arguments = args(library);
  AcContext result = nullptr;
  std::string fault;
  try {
    result = body(library);
  } catch (const std::exception& e) {
    fault = std::string(" fault: ") + e.what();
    result = library.NewStatus(AcErrorFailure);
  }
  library.Log(std::string(name) + "(" + arguments + ") -> " + library.Describe(result) + fault);
  return result;
}

int CallNumber(const char* name, const std::function<std::string(Library&)>& args,
               const std::function<int(Library&)>& body) {
  Library& library = Library::Get();
  auto lock = library.Lock();
  library.FollowMachine();
  const std::string arguments = args(library);
  int result = 0;
  std::string fault;
  try {
    result = body(library);
  } catch (const std::exception& e) {
    fault = std::string(" fault: ") + e.what();
  }
  library.Log(std::string(name) + "(" + arguments + ") -> " + std::to_string(result) + fault);
  return result;
}

// The adapter behind a context, or the status that refuses the call.
AcContext CheckAdapter(Library& library, AcContext context, std::shared_ptr<AdapterObject>* adapter,
                       bool must_be_present = true) {
  if (!context) return library.NewStatus(AcErrorNullContext);
  std::shared_ptr<Object> object = library.Find(context);
  if (!object) return library.NewStatus(AcErrorNotCorrectContext);
  if (object->kind != zx::supplicant::kAdapter) return library.NewStatus(AcErrorNotAdapterContext);
  *adapter = std::static_pointer_cast<AdapterObject>(object);
  if (must_be_present && !zx::supplicant::StillPresent((*adapter)->info)) return library.NewStatus(AcErrorFailure);
  return nullptr;
}

// 0 when the text is usable, else the refusing status.
int CheckText(LPCSTR text) {
  if (!text) return AcErrorNullFunctionParamater;
  return ::strnlen(text, AC_MAX_TEXT + 1) > AC_MAX_TEXT ? AcErrorInvalidParameter : 0;
}

int CheckCertificate(const AcCertificateBlock* block) {
  return block && block->Length > AC_CERT_DATA_SIZE ? AcErrorInvalidParameter : 0;
}

// A text argument as the library keeps it; a refused one (NULL, too long) is never kept.
std::string Text(LPCSTR text) { return text ? std::string(text, ::strnlen(text, AC_MAX_TEXT + 1)) : std::string(); }

std::optional<zx::supplicant::Hash> HashOf(const AcCertificateBlock* block) {
  // Length 0 means the same as no block; a block too long is refused before it is kept.
  if (!block || block->Length == 0 || block->Length > AC_CERT_DATA_SIZE) return std::nullopt;
  return zx::supplicant::Hash(block->Data, block->Data + block->Length);
}

// The common end of the credentials calls: checks, then the adapter's credentials are replaced.
AcContext Configure(Library& library, AcContext adapter, std::initializer_list<LPCSTR> texts,
                    std::initializer_list<const AcCertificateBlock*> certificates, Credentials credentials) {
  std::shared_ptr<AdapterObject> a;
  if (AcContext refused = CheckAdapter(library, adapter, &a)) return refused;
  for (LPCSTR text : texts)
    if (int status = CheckText(text)) return library.NewStatus(status);
  for (const AcCertificateBlock* block : certificates)
    if (int status = CheckCertificate(block)) return library.NewStatus(status);
  AdapterConfig& config = library.Config(a->info.key);
  config.credentials = std::move(credentials);
  config.pending_query.reset();
  return library.NewStatus(AcStatusSuccess);
}

AcContext ConfigureTunnel(const char* name, Method method, AcContext adapter, LPCSTR identity,
                          const AcCertificateBlock* server, const AcCertificateBlock* client, int inner, LPCSTR user,
                          LPCSTR password, LPCSTR server_name, int use_password, int keep) {
  return Call(
      name,
      [&](Library&) {
        return Id(adapter) + ", identity=" + Quote(identity) + ", server=" + Certificate(server) +
               ", client=" + Certificate(client) + ", inner=" + std::to_string(inner) + ", user=" + Quote(user) +
               ", password=" + Secret(password) + ", server_name=" + Quote(server_name) + ", " +
               std::to_string(use_password) + ", " + std::to_string(keep);
      },
      [&](Library& library) {
        Credentials c;
        c.method = method;
        c.identity = Text(identity);
        c.user = Text(user);
        c.password = Text(password);
        c.server_name = Text(server_name);
        c.server_cert = HashOf(server);
        c.client_cert = HashOf(client);
        c.inner = inner;
        c.use_password = use_password;
        c.keep = keep;
        return Configure(library, adapter, {identity, user, password, server_name}, {server, client}, std::move(c));
      });
}

AcContext ConfigurePassword(const char* name, Method method, AcContext adapter, LPCSTR user, LPCSTR password) {
  return Call(
      name, [&](Library&) { return Id(adapter) + ", user=" + Quote(user) + ", password=" + Secret(password); },
      [&](Library& library) {
        Credentials c;
        c.method = method;
        c.user = Text(user);
        c.password = Text(password);
        return Configure(library, adapter, {user, password}, {}, std::move(c));
      });
}

}  // namespace

extern "C" {

AcContext WINAPI AcGlobalOpenContextA(LPCSTR lpChipFamily) {
  return Call(
      "AcGlobalOpenContextA", [&](Library&) { return Quote(lpChipFamily); },
      [&](Library& library) {
        if (int status = CheckText(lpChipFamily)) return library.NewStatus(status);
        const zx::scenario::Scenario& scenario = library.Scenario();
        if (!scenario.supplicant.available) return library.NewStatus(AcErrorInitializationFailure);
        if (scenario.supplicant.strict && library.Live(zx::supplicant::kGlobal) > 0)
          return library.NewStatus(AcErrorOnlyOneGlobalContext);
        auto global = std::make_shared<GlobalObject>();
        global->family = lpChipFamily;
        global->known = zx::supplicant::ListAdapters(scenario);
        return library.Insert(std::move(global));
      });
}

int WINAPI AcContextType(AcContext context) {
  return CallNumber(
      "AcContextType", [&](Library&) { return Id(context); },
      [&](Library& library) {
        std::shared_ptr<Object> object = library.Find(context);
        return object ? static_cast<int>(object->kind) : 0;
      });
}

AcContext WINAPI AcIterateAdapters(AcContext global) {
  return Call(
      "AcIterateAdapters", [&](Library&) { return Id(global); },
      [&](Library& library) {
        if (!global) return library.NewStatus(AcErrorNullContext);
        std::shared_ptr<Object> object = library.Find(global);
        if (!object) return library.NewStatus(AcErrorNotCorrectContext);
        if (object->kind != zx::supplicant::kGlobal) return library.NewStatus(AcErrorNotGlobalContext);
        auto iterator = std::make_shared<IteratorObject>();
        iterator->list = zx::supplicant::ListAdapters(library.Scenario());
        return library.Insert(std::move(iterator));
      });
}

AcContext WINAPI AcIterateAdaptersNext(AcContext iterator) {
  return Call(
      "AcIterateAdaptersNext", [&](Library&) { return Id(iterator); },
      [&](Library& library) -> AcContext {
        if (!iterator) return library.NewStatus(AcErrorNullContext);
        std::shared_ptr<Object> object = library.Find(iterator);
        if (!object) return library.NewStatus(AcErrorNotCorrectContext);
        if (object->kind != zx::supplicant::kIterator) return library.NewStatus(AcErrorNotIteratorContext);
        auto& it = static_cast<IteratorObject&>(*object);
        if (it.next >= it.list.size())
          return library.Scenario().supplicant.end == "status45" ? library.NewStatus(AcErrorNoMoreAdapters) : nullptr;
        return library.Insert(std::make_shared<AdapterObject>(it.list[it.next++]));
      });
}

AcContext WINAPI AcAdapterGetMacAddress(AcContext adapter, BYTE* lpMac6) {
  return Call(
      "AcAdapterGetMacAddress", [&](Library&) { return Id(adapter) + ", " + Pointer(lpMac6); },
      [&](Library& library) {
        std::shared_ptr<AdapterObject> a;
        if (AcContext refused = CheckAdapter(library, adapter, &a)) return refused;
        if (!lpMac6) return library.NewStatus(AcErrorNullFunctionParamater);
        std::memcpy(lpMac6, a->info.mac.data(), 6);
        return library.NewStatus(AcStatusSuccess);
      });
}

AcContext WINAPI AcAdapterGetNameA(AcContext adapter, LPSTR lpName, DWORD cchName) {
  return Call(
      "AcAdapterGetNameA",
      [&](Library&) { return Id(adapter) + ", " + Pointer(lpName) + ", " + std::to_string(cchName); },
      [&](Library& library) {
        std::shared_ptr<AdapterObject> a;
        if (AcContext refused = CheckAdapter(library, adapter, &a, false)) return refused;
        if (!lpName) return library.NewStatus(AcErrorNullFunctionParamater);
        const std::string& name = a->info.name;
        if (cchName < name.size() + 1) return library.NewStatus(AcErrorBufferTooSmall);
        std::memcpy(lpName, name.c_str(), name.size() + 1);
        return library.NewStatus(AcStatusSuccess);
      });
}

AcContext WINAPI AcContextCopyHandle(AcContext context) {
  return Call(
      "AcContextCopyHandle", [&](Library&) { return Id(context); },
      [&](Library& library) {
        if (!context) return library.NewStatus(AcErrorNullContext);
        std::shared_ptr<Object> object = library.Find(context);
        if (!object) return library.NewStatus(AcErrorNotCorrectContext);
        return library.Insert(std::move(object));
      });
}

int WINAPI AcStatusNumber(AcContext status) {
  return CallNumber(
      "AcStatusNumber", [&](Library&) { return Id(status); },
      [&](Library& library) {
        if (!status) return static_cast<int>(AcErrorNullContext);
        std::shared_ptr<Object> object = library.Find(status);
        if (!object || object->kind != zx::supplicant::kStatus) return static_cast<int>(AcErrorNotCorrectContext);
        return static_cast<const StatusObject&>(*object).number;
      });
}

int WINAPI AcContextRelease(AcContext context) {
  Library& library = Library::Get();
  auto lock = library.Lock();
  library.FollowMachine();
  const std::string described = library.Describe(context);
  const bool released = context && library.Release(context);
  // With its last global context the program has closed the library: its sessions end with it.
  if (library.Live(zx::supplicant::kGlobal) == 0) library.Sessions().clear();
  library.UpdateTimer();
  library.Log("AcContextRelease(" + described + ") -> " + (released ? "1" : context ? "0 double release" : "0"));
  return released ? 1 : 0;
}

AcContext WINAPI AcGlobalQueryStatus(AcContext global) {
  return Call(
      "AcGlobalQueryStatus", [&](Library&) { return Id(global); },
      [&](Library& library) {
        if (!global) return library.NewStatus(AcErrorNullContext);
        std::shared_ptr<Object> object = library.Find(global);
        if (!object) return library.NewStatus(AcErrorNotCorrectContext);
        if (object->kind != zx::supplicant::kGlobal) return library.NewStatus(AcErrorNotGlobalContext);
        auto& g = static_cast<GlobalObject&>(*object);
        library.RefreshAdapters(g);
        if (g.changes.empty()) return library.NewStatus(AcStatusNoStatusChange);
        auto [number, adapter] = g.changes.front();
        g.changes.pop_front();
        return library.NewStatus(number, adapter);
      });
}

AcContext WINAPI AcStatusGetAdapter(AcContext status) {
  return Call(
      "AcStatusGetAdapter", [&](Library&) { return Id(status); },
      [&](Library& library) {
        if (!status) return library.NewStatus(AcErrorNullContext);
        std::shared_ptr<Object> object = library.Find(status);
        if (!object || object->kind != zx::supplicant::kStatus) return library.NewStatus(AcErrorNotCorrectContext);
        const auto& s = static_cast<const StatusObject&>(*object);
        if (!s.adapter) return library.NewStatus(AcErrorNotAdapterContext);
        return library.Insert(std::make_shared<AdapterObject>(*s.adapter));
      });
}

AcContext WINAPI AcContextConfigWpa(AcContext adapter, int on) {
  return Call(
      "AcContextConfigWpa", [&](Library&) { return Id(adapter) + ", " + std::to_string(on); },
      [&](Library& library) {
        std::shared_ptr<AdapterObject> a;
        if (AcContext refused = CheckAdapter(library, adapter, &a)) return refused;
        library.Config(a->info.key).wpa = on != 0;
        return library.NewStatus(AcStatusSuccess);
      });
}

AcContext WINAPI AcContextConfigWpaPskAscii(AcContext adapter, LPCSTR lpPassPhrase) {
  return Call(
      "AcContextConfigWpaPskAscii", [&](Library&) { return Id(adapter) + ", " + Secret(lpPassPhrase); },
      [&](Library& library) {
        std::shared_ptr<AdapterObject> a;
        if (AcContext refused = CheckAdapter(library, adapter, &a)) return refused;
        if (!lpPassPhrase) return library.NewStatus(AcErrorNullFunctionParamater);
        const size_t length = ::strnlen(lpPassPhrase, 64);
        if (length < 8 || length > 63) return library.NewStatus(AcErrorInvalidParameter);
        library.Config(a->info.key).psk_length = length;
        return library.NewStatus(AcStatusSuccess);
      });
}

AcContext WINAPI AcContextConfigLeapCredentialsA(AcContext adapter, LPCSTR lpUserName, LPCSTR lpPassword) {
  return ConfigurePassword("AcContextConfigLeapCredentialsA", Method::kLeap, adapter, lpUserName, lpPassword);
}

AcContext WINAPI AcContextConfigMd5CredentialsA(AcContext adapter, LPCSTR lpUserName, LPCSTR lpPassword) {
  return ConfigurePassword("AcContextConfigMd5CredentialsA", Method::kMd5, adapter, lpUserName, lpPassword);
}

AcContext WINAPI AcContextConfigPeapCredentialsA(AcContext adapter, LPCSTR lpIdentity,
                                                 const AcCertificateBlock* lpServerCert,
                                                 const AcCertificateBlock* lpClientCert, int nInnerProtocol,
                                                 LPCSTR lpUserName, LPCSTR lpPassword, LPCSTR lpServerName,
                                                 int bUsePassword, int bKeep) {
  return ConfigureTunnel("AcContextConfigPeapCredentialsA", Method::kPeap, adapter, lpIdentity, lpServerCert,
                         lpClientCert, nInnerProtocol, lpUserName, lpPassword, lpServerName, bUsePassword, bKeep);
}

AcContext WINAPI AcContextConfigTTLSCredentialsA(AcContext adapter, LPCSTR lpIdentity,
                                                 const AcCertificateBlock* lpServerCert,
                                                 const AcCertificateBlock* lpClientCert, int nInnerProtocol,
                                                 LPCSTR lpUserName, LPCSTR lpPassword, LPCSTR lpServerName,
                                                 int bUsePassword, int bKeep) {
  return ConfigureTunnel("AcContextConfigTTLSCredentialsA", Method::kTtls, adapter, lpIdentity, lpServerCert,
                         lpClientCert, nInnerProtocol, lpUserName, lpPassword, lpServerName, bUsePassword, bKeep);
}

AcContext WINAPI AcContextConfigTLSCredentialsA(AcContext adapter, LPCSTR lpIdentity,
                                                const AcCertificateBlock* lpServerCert,
                                                const AcCertificateBlock* lpClientCert, LPCSTR lpServerName,
                                                int bUsePassword, int bKeep) {
  return Call(
      "AcContextConfigTLSCredentialsA",
      [&](Library&) {
        return Id(adapter) + ", identity=" + Quote(lpIdentity) + ", server=" + Certificate(lpServerCert) +
               ", client=" + Certificate(lpClientCert) + ", server_name=" + Quote(lpServerName) + ", " +
               std::to_string(bUsePassword) + ", " + std::to_string(bKeep);
      },
      [&](Library& library) {
        Credentials c;
        c.method = Method::kTls;
        c.identity = Text(lpIdentity);
        c.server_name = Text(lpServerName);
        c.server_cert = HashOf(lpServerCert);
        c.client_cert = HashOf(lpClientCert);
        c.use_password = bUsePassword;
        c.keep = bKeep;
        return Configure(library, adapter, {lpIdentity, lpServerName}, {lpServerCert, lpClientCert}, std::move(c));
      });
}

AcContext WINAPI AcAdapterSet8021xValues(AcContext adapter, int nHeldPeriod, int nAuthPeriod, int nStartPeriod,
                                         int nMaxStart) {
  return Call(
      "AcAdapterSet8021xValues",
      [&](Library&) {
        return Id(adapter) + ", " + std::to_string(nHeldPeriod) + ", " + std::to_string(nAuthPeriod) + ", " +
               std::to_string(nStartPeriod) + ", " + std::to_string(nMaxStart);
      },
      [&](Library& library) {
        std::shared_ptr<AdapterObject> a;
        if (AcContext refused = CheckAdapter(library, adapter, &a)) return refused;
        if (nHeldPeriod < 0 || nAuthPeriod < 0 || nStartPeriod < 0 || nMaxStart < 1)
          return library.NewStatus(AcErrorInvalidParameter);
        AdapterConfig& config = library.Config(a->info.key);
        config.held_period = nHeldPeriod;
        config.auth_period = nAuthPeriod;
        config.start_period = nStartPeriod;
        config.max_start = nMaxStart;
        return library.NewStatus(AcStatusSuccess);
      });
}

AcContext WINAPI AcContextAttachEvent(AcContext context, HANDLE hEvent) {
  return Call(
      "AcContextAttachEvent",
      [&](Library&) {
        return Id(context) + ", " +
               (hEvent ? "event " + std::to_string(reinterpret_cast<std::uintptr_t>(hEvent)) : std::string("NULL"));
      },
      [&](Library& library) {
        if (!context) return library.NewStatus(AcErrorNullContext);
        std::shared_ptr<Object> object = library.Find(context);
        if (!object) return library.NewStatus(AcErrorNotCorrectContext);
        if (object->kind == zx::supplicant::kGlobal) {
          static_cast<GlobalObject&>(*object).event = hEvent;
        } else if (object->kind == zx::supplicant::kAdapter) {
          library.Config(static_cast<AdapterObject&>(*object).info.key).event = hEvent;
        } else {
          return library.NewStatus(AcErrorNotCorrectContextForEvent);
        }
        library.UpdateTimer();
        return library.NewStatus(hEvent ? AcStatusEventAttached : AcStatusEventDetached);
      });
}

AcContext WINAPI AcContextGetEvent(AcContext context, HANDLE* lphEvent) {
  return Call(
      "AcContextGetEvent", [&](Library&) { return Id(context) + ", " + Pointer(lphEvent); },
      [&](Library& library) {
        if (!context) return library.NewStatus(AcErrorNullContext);
        if (!lphEvent) return library.NewStatus(AcErrorNullFunctionParamater);
        std::shared_ptr<Object> object = library.Find(context);
        if (!object) return library.NewStatus(AcErrorNotCorrectContext);
        if (object->kind == zx::supplicant::kGlobal)
          *lphEvent = static_cast<GlobalObject&>(*object).event;
        else if (object->kind == zx::supplicant::kAdapter)
          *lphEvent = library.Config(static_cast<AdapterObject&>(*object).info.key).event;
        else
          return library.NewStatus(AcErrorNotCorrectContextForEvent);
        return library.NewStatus(AcStatusSuccess);
      });
}

AcContext WINAPI AcAdapterAuthenticate(AcContext adapter, int nFlags) {
  return Call(
      "AcAdapterAuthenticate", [&](Library&) { return Id(adapter) + ", " + std::to_string(nFlags); },
      [&](Library& library) {
        std::shared_ptr<AdapterObject> a;
        if (AcContext refused = CheckAdapter(library, adapter, &a)) return refused;
        zx::supplicant::Session session;
        session.adapter = a->info;
        session.started_ms = static_cast<std::uint32_t>(zx::clock::Now());
        library.Sessions()[a->info.key] = session;
        ++library.Config(a->info.key).started;
        library.UpdateTimer();
        return library.NewStatus(AcStatusSuccess);
      });
}

AcContext WINAPI AcAdapterAuthenticateStop(AcContext adapter) {
  return Call(
      "AcAdapterAuthenticateStop", [&](Library&) { return Id(adapter); },
      [&](Library& library) {
        std::shared_ptr<AdapterObject> a;
        if (AcContext refused = CheckAdapter(library, adapter, &a, false)) return refused;
        AdapterConfig& config = library.Config(a->info.key);
        if (library.Sessions().erase(a->info.key)) {
          ++config.stopped;
          config.last_status = AcStatus8021xStopped;
          if (config.event) SetEvent(config.event);
        }
        library.UpdateTimer();
        return library.NewStatus(AcStatus8021xStopped);
      });
}

AcContext WINAPI AcAdapterGetStatistics(AcContext adapter, AcAdapterStatistics* lpStatistics) {
  return Call(
      "AcAdapterGetStatistics", [&](Library&) { return Id(adapter) + ", " + Pointer(lpStatistics); },
      [&](Library& library) {
        std::shared_ptr<AdapterObject> a;
        if (AcContext refused = CheckAdapter(library, adapter, &a, false)) return refused;
        if (!lpStatistics) return library.NewStatus(AcErrorNullFunctionParamater);
        const AdapterConfig& c = library.Config(a->info.key);
        AcAdapterStatistics s{};
        s.Size = sizeof s;
        s.Started = c.started;
        s.Stopped = c.stopped;
        s.Succeeded = c.succeeded;
        s.Failed = c.failed;
        s.LastStatus = static_cast<DWORD>(c.last_status);
        s.HeldPeriod = static_cast<DWORD>(c.held_period);
        s.AuthPeriod = static_cast<DWORD>(c.auth_period);
        s.StartPeriod = static_cast<DWORD>(c.start_period);
        s.MaxStart = static_cast<DWORD>(c.max_start);
        s.WpaMode = c.wpa ? 1 : 0;
        *lpStatistics = s;
        return library.NewStatus(AcStatusSuccess);
      });
}

AcContext WINAPI AcAdapterQueryCredentials(AcContext adapter) {
  return Call(
      "AcAdapterQueryCredentials", [&](Library&) { return Id(adapter); },
      [&](Library& library) {
        std::shared_ptr<AdapterObject> a;
        if (AcContext refused = CheckAdapter(library, adapter, &a)) return refused;
        AdapterConfig& config = library.Config(a->info.key);
        if (!config.pending_query) return library.NewStatus(AcStatusNoStatusChange);
        const int type = *config.pending_query;
        config.pending_query.reset();
        return library.Insert(std::make_shared<QueryObject>(type));
      });
}

int WINAPI AcCredentialsNumber(AcContext query) {
  return CallNumber(
      "AcCredentialsNumber", [&](Library&) { return Id(query); },
      [&](Library& library) {
        std::shared_ptr<Object> object = library.Find(query);
        if (!object || object->kind != zx::supplicant::kQuery) return -1;
        return static_cast<const QueryObject&>(*object).type;
      });
}

}  // extern "C"
