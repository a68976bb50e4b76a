#include "sim/wzc.h"

#include <stdexcept>

#include "win32/registry.h"

namespace zx::sim::wzc {
namespace {

using zx::services::kZeroConfig;

const char* StateName(DWORD state) {
  switch (state) {
    case SERVICE_STOPPED: return "stopped";
    case SERVICE_START_PENDING: return "starting";
    case SERVICE_STOP_PENDING: return "stopping";
    case SERVICE_RUNNING: return "running";
    default: return "in another state";
  }
}

void Require(bool done) {
  if (!done) throw std::runtime_error("this machine has no Zero Configuration service (zxsim wzc present)");
}

}  // namespace

void SetUp(const zx::scenario::Scenario& scenario) {
  auto wzc = zx::services::StockZeroConfig();
  if (!wzc) {
    zx::services::Remove(kZeroConfig);
    return;
  }
  wzc->stop_ms = scenario.wzc.stop_ms;
  wzc->start_ms = scenario.wzc.start_ms;
  wzc->refuse_stop = scenario.wzc.refuse_stop;
  zx::services::Put(*wzc);
}

void Start() { Require(zx::services::SetState(kZeroConfig, SERVICE_RUNNING)); }
void Stop() { Require(zx::services::SetState(kZeroConfig, SERVICE_STOPPED)); }

void SetPresent(bool present) {
  if (!present) {
    zx::services::Remove(kZeroConfig);
    return;
  }
  if (zx::services::Find(kZeroConfig)) return;
  zx::services::Service s;
  s.name = kZeroConfig;
  s.display_name = "Wireless Zero Configuration";
  s.start_type = SERVICE_DEMAND_START;
  s.state = SERVICE_STOPPED;
  zx::services::Put(s);
}

std::optional<DWORD> State() {
  auto s = zx::services::Find(kZeroConfig);
  if (!s) return std::nullopt;
  return s->state;
}

bool ManagesAdapter(const std::string& guid) {
  if (State() != SERVICE_RUNNING) return false;
  HKEY key = nullptr;
  std::string path = std::string(kInterfacesKey) + "\\" + guid;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return true;
  BYTE data[4] = {0, 0, 0, 0};
  DWORD size = sizeof data;
  DWORD type = 0;
  LONG rc = RegQueryValueExA(key, "ControlFlags", nullptr, &type, data, &size);
  RegCloseKey(key);
  // The flags are four bytes whatever type they were stored with; a longer value is not flags.
  if (rc != ERROR_SUCCESS) return false;
  std::uint32_t flags = 0;
  for (DWORD i = 0; i < size; ++i) flags |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  return (flags & kManagesAdapter) != 0;
}

int Command(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 1) throw std::invalid_argument("wzc takes one of start, stop, absent, present, show");
  const std::string& op = args[0];
  if (op == "start") Start();
  else if (op == "stop") Stop();
  else if (op == "absent") SetPresent(false);
  else if (op == "present") SetPresent(true);
  else if (op != "show") throw std::invalid_argument("wzc takes one of start, stop, absent, present, show");
  auto state = State();
  out << kZeroConfig << ": " << (state ? StateName(*state) : "absent") << "\n";
  return 0;
}

}  // namespace zx::sim::wzc
