// What IP Helper shows: the stored TCP/IP state joined with the adapters' drivers as they are now.
#include <cstring>

#include "sim/adapter/store.h"
#include "sim/tcpip_state.h"
#include "win32/registry.h"

namespace sim::network {
namespace {

std::string DriverDescription(const std::string& driver_key) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, driver_key.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "";
  char text[256] = {};
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  LONG rc = RegQueryValueExA(key, "DriverDesc", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return "";
  return std::string(text, strnlen(text, size));
}

}  // namespace

TcpipState IpHelperView() {
  adapter::Store adapters = adapter::Store::ForMachine();
  // Each driver is brought up to date first: it reports its link and commits a lease that is due.
  std::vector<adapter::DriverState> drivers;
  for (const std::string& id : adapters.Adapters())
    adapters.WithDriver(id, [&](adapter::Driver&, adapter::DriverState& state) { drivers.push_back(state); });
  TcpipState stored = TcpipStore::ForMachine().Load();
  TcpipState view;
  view.iphlp_fail = stored.iphlp_fail;
  for (const adapter::DriverState& driver : drivers) {
    if (!driver.started) continue;
    const InterfaceState* known = stored.Find(driver.identity.id);
    InterfaceState iface = known ? *known : InterfaceState{};  // unknown: a fresh interface on DHCP
    iface.adapter = driver.identity.id;
    iface.guid = driver.identity.guid;
    iface.mac = driver.identity.mac;
    if (iface.description.empty()) iface.description = DriverDescription(driver.identity.driver_key);
    iface.running = true;
    if (!known) iface.media_connected = driver.link == adapter::LinkState::kConnected;
    Recompute(iface);
    view.interfaces.push_back(std::move(iface));
  }
  return view;
}

}  // namespace sim::network
