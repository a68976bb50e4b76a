// The host of a real machine root: the machine clock, the device database and the registry.
#include <cctype>

#include "sim/adapter/store.h"
#include "win32/clock.h"
#include "win32/machine.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace sim::adapter {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class MachineHostImpl : public Host {
 public:
  std::uint32_t Now() override { return GetTickCount(); }

  Device DeviceOf(const std::string& adapter_id) override {
    Device out;
    try {
      std::optional<zx::devices::Device> device = zx::devices::FindByAdapter(adapter_id);
      if (!device) return out;
      out.exists = true;
      out.running = device->Running();
      out.start_count = device->start_count;
    } catch (const zx::devices::Error&) {
      // A damaged device database: the device is not there for the driver.
    }
    return out;
  }

  // Every text value of the driver key; a key that cannot be read gives none (the driver's defaults).
  DriverParameters Parameters(const Identity& identity) override {
    DriverParameters params;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, identity.driver_key.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
      return params;
    for (DWORD index = 0;; ++index) {
      char name[256];
      DWORD name_size = sizeof name;
      BYTE data[1024];
      DWORD data_size = sizeof data;
      DWORD type = 0;
      LONG rc = RegEnumValueA(key, index, name, &name_size, nullptr, &type, data, &data_size);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc != ERROR_SUCCESS || type != REG_SZ) continue;
      std::string text(reinterpret_cast<const char*>(data), data_size);
      while (!text.empty() && text.back() == '\0') text.pop_back();
      params[Lower(std::string(name, name_size))] = text;
    }
    RegCloseKey(key);
    return params;
  }

  bool NtFamily() override { return zx::machine::CurrentOs().NtFamily(); }
};

}  // namespace

Host& MachineHost() {
  static MachineHostImpl* host = new MachineHostImpl;  // never destroyed: used until the process ends
  return *host;
}

}  // namespace sim::adapter
