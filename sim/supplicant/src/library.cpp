#include "library.h"

#include <unistd.h>

#include <cstdio>

#include "sim/adapter/world.h"
#include "sim/supplicant/supplicant.h"
#include "win32/clock.h"
#include "win32/machine.h"
#include "win32/message.h"
#include "win32/process.h"
#include "win32/sync.h"

namespace zx::supplicant {
namespace {

constexpr UINT kPumpPeriodMs = 100;

std::uint32_t Now32() { return static_cast<std::uint32_t>(zx::clock::Now()); }

void CALLBACK PumpTimer(HWND, UINT, UINT_PTR, DWORD) { Pump(); }

void Signal(HANDLE event) {
  if (event) SetEvent(event);  // a handle the caller closed meanwhile is simply not signalled
}

}  // namespace

std::string MacText(const Mac& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

Library& Library::Get() {
  static Library library;
  return library;
}

std::unique_lock<std::mutex> Library::Lock() { return std::unique_lock<std::mutex>(mutex_); }

void Library::FollowMachine() {
  std::filesystem::path root = zx::machine::Root();
  if (root == root_) return;
  root_ = root;
  configs_.clear();
  sessions_.clear();
  scenario_.reset();
}

const scenario::Scenario& Library::Scenario() {
  std::error_code ec;
  auto time = std::filesystem::last_write_time(scenario::SupplicantFile(), ec);
  if (ec) time = {};
  if (!scenario_ || time != scenario_time_) {
    // What the library asks of the world, checked when the machine was made; the radio environment
    // and the rest are the driver's.
    scenario_ = scenario::LoadSupplicantView();
    scenario_time_ = time;
  }
  return *scenario_;
}

AcContext Library::Insert(std::shared_ptr<Object> object) {
  const std::uintptr_t id = next_id_++;
  contexts_[id] = std::move(object);
  return reinterpret_cast<AcContext>(id);
}

AcContext Library::NewStatus(int number, std::optional<AdapterInfo> adapter) {
  auto status = std::make_shared<StatusObject>(number);
  status->adapter = std::move(adapter);
  return Insert(std::move(status));
}

std::shared_ptr<Object> Library::Find(AcContext context) const {
  auto it = contexts_.find(reinterpret_cast<std::uintptr_t>(context));
  return it == contexts_.end() ? nullptr : it->second;
}

bool Library::Release(AcContext context) { return contexts_.erase(reinterpret_cast<std::uintptr_t>(context)) == 1; }

size_t Library::Live(int kind) const {
  size_t n = 0;
  for (const auto& [id, object] : contexts_)
    if (kind == kNoKind || object->kind == kind) ++n;
  return n;
}

std::string Library::Describe(AcContext context) const {
  if (!context) return "NULL";
  std::string text = "#";
  text += std::to_string(reinterpret_cast<std::uintptr_t>(context));
  std::shared_ptr<Object> object = Find(context);
  if (!object) return text + " stale";
  switch (object->kind) {
    case kAdapter: return text + " adapter";
    case kIterator: return text + " iterator";
    case kQuery: return text + " query";
    case kGlobal: return text + " global";
    case kStatus: {
      int n = static_cast<const StatusObject&>(*object).number;
      return text + " status " + std::to_string(n) + " " + StatusName(n);
    }
    case kNoKind: break;
  }
  return text;
}

void Library::UpdateTimer() {
  bool needed = !sessions_.empty();
  for (const auto& [id, object] : contexts_)
    if (object->kind == kGlobal && static_cast<const GlobalObject&>(*object).event) needed = true;
  // A windowless timer belongs to the thread that set it: only that thread changes it.
  if (needed && !timer_) {
    timer_ = SetTimer(nullptr, 0, kPumpPeriodMs, &PumpTimer);
    timer_thread_ = GetCurrentThreadId();
  } else if (!needed && timer_ && timer_thread_ == GetCurrentThreadId()) {
    KillTimer(nullptr, timer_);
    timer_ = 0;
  }
}

bool Library::RefreshAdapters(GlobalObject& global) {
  std::vector<AdapterInfo> now = ListAdapters(Scenario());
  auto has = [](const std::vector<AdapterInfo>& list, const AdapterInfo& a) {
    for (const AdapterInfo& b : list)
      if (b.key == a.key && b.mac == a.mac) return true;
    return false;
  };
  bool changed = false;
  for (const AdapterInfo& a : global.known)
    if (!has(now, a)) {
      global.changes.emplace_back(AcStatusRemoveAdapter, a);
      changed = true;
    }
  for (const AdapterInfo& a : now)
    if (!has(global.known, a)) {
      global.changes.emplace_back(AcStatusNewAdapter, a);
      changed = true;
    }
  global.known = std::move(now);
  return changed;
}

void Library::NoteStatus(const Session& session, const Mac& bss, int status) {
  AdapterConfig& config = configs_[session.adapter.key];
  config.last_status = status;
  Log("status adapter=" + session.adapter.key + " bss=" + MacText(bss) + " " + std::to_string(status) + " " +
      StatusName(status));
}

void Library::PumpSession(Session& session, sim::adapter::Store& store, const sim::adapter::RadioEnvironment& radio) {
  using sim::adapter::LinkState;
  if (session.adapter.store_id.empty()) return;  // not a simulated wireless adapter: no network answers
  sim::adapter::DriverState state;
  try {
    state = store.Snapshot(session.adapter.store_id);
  } catch (const std::exception&) {
    return;
  }
  const sim::adapter::AccessPoint* ap = nullptr;
  for (const auto& candidate : radio.access_points)
    if (candidate.id == state.bss_ap) ap = &candidate;
  const std::uint32_t now = Now32();
  const std::uint32_t since = now - state.link_since;
  const auto association = std::make_pair(state.link_since, state.bss_bssid);
  AdapterConfig& config = configs_[session.adapter.key];

  if (state.link == LinkState::kAwaitingPort && ap) {
    if (session.handled == association || since < Scenario().supplicant.eap_ms) return;
    session.handled = association;
    const int verdict = Verdict(Scenario(), *ap, config.wpa, config.credentials);
    NoteStatus(session, state.bss_bssid, AcStatus8021xConnecting);
    NoteStatus(session, state.bss_bssid, AcStatus8021xAuthenticating);
    NoteStatus(session, state.bss_bssid, verdict);
    const bool success = verdict == AcStatus8021xAuthenticated;
    if (success && config.wpa) NoteStatus(session, state.bss_bssid, AcStatus8021xSuccessKeyReceived);
    sim::adapter::world::AuthorisePort(store, session.adapter.store_id, state.bss_bssid, success);
    if (success) {
      ++config.succeeded;
    } else {
      ++config.failed;
      if (verdict == AcStatus8021xClientIdentityRejected || verdict == AcStatus8021xClientPasswordRejected) {
        switch (config.credentials.method) {
          case Method::kMd5: config.pending_query = AcCredentialsTypeMd5; break;
          case Method::kLeap: config.pending_query = AcCredentialsTypeLeap; break;
          case Method::kPeap: config.pending_query = AcCredentialsTypePeap; break;
          case Method::kTtls: config.pending_query = AcCredentialsTypeTtls; break;
          default: config.pending_query = AcCredentialsTypeIdentity; break;
        }
      }
    }
    Signal(config.event);
  } else if (state.link == LinkState::kConnected && ap && !Needs8021x(*ap)) {
    if (session.no_aaa_noted == association) return;
    session.no_aaa_noted = association;
    NoteStatus(session, state.bss_bssid, AcStatus8021xNoAAAServer);
    Signal(config.event);
  } else if (state.link != LinkState::kConnected && state.link != LinkState::kAwaitingPort) {
    if (session.not_associated_noted || now - session.started_ms < Scenario().supplicant.assoc_wait_ms) return;
    session.not_associated_noted = true;
    NoteStatus(session, state.bss_bssid, AcStatusNotAssociated);
    Signal(config.event);
  }
}

void Library::PumpLocked() {
  FollowMachine();
  sim::adapter::Store store = sim::adapter::Store::ForMachine();
  if (!sessions_.empty()) {
    sim::adapter::RadioEnvironment radio;
    try {
      radio = store.LoadRadio();
    } catch (const std::exception&) {
      return;  // no drivers on this machine
    }
    for (auto& [key, session] : sessions_) PumpSession(session, store, radio);
  }
  for (auto& [id, object] : contexts_)
    if (object->kind == kGlobal) {
      auto& global = static_cast<GlobalObject&>(*object);
      if (global.event && RefreshAdapters(global)) Signal(global.event);
    }
  UpdateTimer();
}

std::filesystem::path Library::LogFile() const { return zx::machine::Root() / "log" / "supplicant.log"; }

void Library::Log(const std::string& text) const {
  zx::process::AppendBoundedLog(LogFile(), "t=" + std::to_string(zx::clock::Now()) + " pid=" + std::to_string(::getpid()) +
                                               " " + text + "\n");
}

// ---------------------------------------------------------------------------------------------------

void Pump() {
  Library& library = Library::Get();
  auto lock = library.Lock();
  try {
    library.PumpLocked();
  } catch (const std::exception& e) {
    library.Log(std::string("pump failed: ") + e.what());
  }
}

size_t LiveContexts(int kind) {
  Library& library = Library::Get();
  auto lock = library.Lock();
  return library.Live(kind);
}

std::vector<std::uint8_t> CertificateHash(const std::string& cert_id) {
  Library& library = Library::Get();
  auto lock = library.Lock();
  library.FollowMachine();
  return CertificateHash(library.Scenario(), cert_id);
}

std::filesystem::path LogFile() { return Library::Get().LogFile(); }

const char* StatusName(int number) {
  switch (number) {
    case 1: return "AcStatusNewAdapter";
    case 2: return "AcStatusRemoveAdapter";
    case 3: return "AcStatusNotAssociated";
    case 4: return "AcStatusNotConnected";
    case 10: return "AcStatus8021xStopped";
    case 11: return "AcStatus8021xGenericInvalid";
    case 12: return "AcStatus8021xGenericSuccess";
    case 13: return "AcStatus8021xConnecting";
    case 14: return "AcStatus8021xDisconnected";
    case 15: return "AcStatus8021xHeld";
    case 16: return "AcStatus8021xAuthenticated";
    case 18: return "AcStatus8021xAcquired";
    case 19: return "AcStatus8021xAuthenticating";
    case 20: return "AcStatus8021xLogoff";
    case 30: return "AcStatusSuccess";
    case 31: return "AcStatusEventAttached";
    case 32: return "AcStatusEventDetached";
    case 33: return "AcStatusNoStatusChange";
    case 40: return "AcErrorBufferTooSmall";
    case 41: return "AcErrorFailure";
    case 42: return "AcErrorInitializationFailure";
    case 43: return "AcErrorKernelOutOfEventHandles";
    case 45: return "AcErrorNoMoreAdapters";
    case 46: return "AcErrorNotAdapterContext";
    case 47: return "AcErrorNotCorrectContext";
    case 48: return "AcErrorNotCorrectContextForEvent";
    case 49: return "AcErrorNotGlobalContext";
    case 50: return "AcErrorNotIteratorContext";
    case 51: return "AcErrorNullFunctionParamater";
    case 52: return "AcErrorNullContext";
    case 53: return "AcErrorOnlyOneCredentialsContext";
    case 54: return "AcErrorOnlyOneGlobalContext";
    case 55: return "AcErrorOnlyOneIteratorContext";
    case 56: return "AcErrorOnlyOneRemoveContext";
    case 57: return "AcErrorOnlyOneStatusContext";
    case 59: return "AcErrorInvalidParameter";
    case 60: return "AcStatus8021xClientGenericRejected";
    case 61: return "AcStatus8021xClientIdentityRejected";
    case 62: return "AcStatus8021xClientPasswordRejected";
    case 63: return "AcStatus8021xEapMethodRejected";
    case 64: return "AcStatus8021xInvalidServerCertificate";
    case 65: return "AcStatus8021xInvalidServerGeneric";
    case 66: return "AcStatus8021xInvalidServerIdentity";
    case 67: return "AcStatus8021xNoAAAServer";
    case 68: return "AcStatus8021xSuccessButInvalidKey";
    case 69: return "AcStatus8021xSuccessKeyReceived";
    case 70: return "AcStatus8021xTlsCertificateRejected";
    case 71: return "AcStatus8021xUnexpectedEarlySuccess";
    case 72: return "AcStatus8021xUnknown";
    case 73: return "AcStatus8021xWaitingForKey";
    case 74: return "AcStatus8021xLeapChallengeToApFailed";
    case 75: return "AcStatus8021xRogueAuthenticationTimeout";
    case 76: return "AcStatus8021xSpecial1AuthenticationTimeout";
    case 80: return "AcStatusDhcpStarting";
    case 81: return "AcStatusDhcpReleasing";
    case 82: return "AcStatusDhcpRenewing";
    case 83: return "AcStatusDhcpSuccess";
    case 84: return "AcStatusDhcpFailure";
    default: return number >= 1 && number <= 84 ? "?AcStatusEnum?" : "?";
  }
}

}  // namespace zx::supplicant
