#include "sim/adapter/world.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "win32/ndis.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace sim::adapter::world {
namespace {

zx::devices::Device DeviceOf(const std::string& adapter) {
  std::optional<zx::devices::Device> device = zx::devices::FindByAdapter(adapter);
  if (!device) throw StoreError("no device for adapter \"" + adapter + "\"");
  return *device;
}

// Runs a change on one driver under the world lock, so that it is ordered with the other events.
void OnDriver(Store& store, const std::string& adapter, const std::function<void(Driver&, DriverState&)>& fn) {
  store.ChangeRadio([&](RadioEnvironment&) { store.WithDriver(adapter, fn); });
}

AccessPoint& FindAp(RadioEnvironment& radio, const std::string& id) {
  AccessPoint* ap = radio.Find(id);
  if (!ap) throw StoreError("no access point \"" + id + "\"");
  return *ap;
}

std::string NextInstance(const std::vector<zx::devices::Device>& devices, const std::string& driver) {
  // The driver key is "<class>\NNNN": take the next number that no device of the class uses.
  std::string prefix = driver.substr(0, driver.find_last_of('\\') + 1);
  for (int n = 1; n < 10000; ++n) {
    char instance[8];
    std::snprintf(instance, sizeof instance, "%04d", n);
    bool used = false;
    for (const zx::devices::Device& d : devices) used = used || d.driver == prefix + instance;
    if (!used) return instance;
  }
  throw StoreError("no free driver instance");
}

}  // namespace

void Unplug(Store& store, const std::string& adapter) {
  zx::devices::SetPresent(DeviceOf(adapter).instance_id, false);
  OnDriver(store, adapter, [](Driver&, DriverState&) {});
}

std::string Replug(Store& store, const std::string& adapter, bool as_new) {
  zx::devices::Device device = DeviceOf(adapter);
  if (!as_new) {
    zx::devices::SetPresent(device.instance_id, true);
    return adapter;
  }
  // A second adapter of the same kind: its own device, driver key, NetCfgInstanceId and MAC.
  DriverState state = store.Snapshot(adapter);
  std::vector<std::string> ids = store.Adapters();
  int ordinal = 2;
  while (std::find(ids.begin(), ids.end(), adapter + "#" + std::to_string(ordinal)) != ids.end()) ++ordinal;
  const std::string id = adapter + "#" + std::to_string(ordinal);
  std::string instance = NextInstance(zx::devices::Load(), device.driver);
  zx::devices::Device added = device;
  added.adapter = id;
  added.instance_id = device.instance_id + "&" + std::to_string(ordinal);
  added.driver = device.driver.substr(0, device.driver.find_last_of('\\') + 1) + instance;
  if (added.friendly_name) *added.friendly_name += " #" + std::to_string(ordinal);
  added.present = true;
  added.enabled = true;
  added.start_count = 0;

  DriverState fresh;
  fresh.identity = state.identity;
  fresh.identity.id = id;
  fresh.identity.mac[5] = static_cast<std::uint8_t>(fresh.identity.mac[5] + ordinal - 1);
  std::string guid = state.identity.guid;
  if (guid.size() == 38) {
    char tail[13];
    std::snprintf(tail, sizeof tail, "%012X", static_cast<unsigned>(ordinal));
    guid.replace(25, 12, tail);
  }
  fresh.identity.guid = guid;
  std::string old_key = state.identity.driver_key;
  fresh.identity.driver_key = old_key.substr(0, old_key.find_last_of('\\') + 1) + instance;
  std::string text = zx::registry::Export("HKEY_LOCAL_MACHINE\\" + old_key);
  std::string from = "[HKEY_LOCAL_MACHINE\\" + old_key, to = "[HKEY_LOCAL_MACHINE\\" + fresh.identity.driver_key;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  zx::registry::Import(text, "replug");
  zx::registry::Batch().SetTextWithNul("HKEY_LOCAL_MACHINE\\" + fresh.identity.driver_key, "NetCfgInstanceId", guid).Commit();
  store.AddAdapter(fresh);
  zx::devices::Update([&](std::vector<zx::devices::Device>& devices) {
    devices.push_back(added);
    return true;
  });
  return id;
}

void Disable(Store& store, const std::string& adapter) {
  zx::devices::SetEnabled(DeviceOf(adapter).instance_id, false);
  OnDriver(store, adapter, [](Driver&, DriverState&) {});
}

void Enable(Store& store, const std::string& adapter) {
  zx::devices::SetEnabled(DeviceOf(adapter).instance_id, true);
  OnDriver(store, adapter, [](Driver&, DriverState&) {});
}

void RestartDriver(Store& store, const std::string& adapter) {
  zx::devices::Restart(DeviceOf(adapter).instance_id);
  OnDriver(store, adapter, [](Driver&, DriverState&) {});
}

void SetHardwareRadio(Store& store, const std::string& adapter, bool on) {
  OnDriver(store, adapter, [&](Driver& driver, DriverState&) { driver.SetHardwareRadio(on); });
}

void Move(Store& store, const std::string& location) {
  store.ChangeRadio([&](RadioEnvironment& radio) {
    bool known = false;
    for (const Location& place : radio.locations) known = known || place.id == location;
    if (!known) throw StoreError("no location \"" + location + "\"");
    radio.location = location;
  });
}

void SetSignal(Store& store, const std::string& ap, std::optional<int> dbm) {
  store.ChangeRadio([&](RadioEnvironment& radio) { FindAp(radio, ap).rssi_override = dbm; });
}

void SetPowered(Store& store, const std::string& ap, bool on) {
  store.ChangeRadio([&](RadioEnvironment& radio) { FindAp(radio, ap).powered = on; });
}

void SetTraffic(Store& store, std::uint32_t tx, std::uint32_t rx) {
  store.ChangeRadio([&](RadioEnvironment& radio) {
    radio.knobs.traffic_tx = tx;
    radio.knobs.traffic_rx = rx;
  });
}

bool Roam(Store& store, const std::string& adapter, const Mac& bssid) {
  bool moved = false;
  store.ChangeRadio([&](RadioEnvironment& radio) {
    auto ap = std::find_if(radio.access_points.begin(), radio.access_points.end(),
                           [&](const AccessPoint& a) { return a.bssid == bssid; });
    if (ap == radio.access_points.end()) throw StoreError("no access point has that BSSID");
    store.WithDriver(adapter, [&](Driver& driver, DriverState&) { moved = driver.Roam(*ap); });
  });
  return moved;
}

void FailNext(Store& store, const std::string& adapter, std::uint32_t oid, FaultRule::Kind kind, std::int32_t count,
              std::uint32_t error) {
  OnDriver(store, adapter, [&](Driver&, DriverState& state) {
    state.faults.push_back(FaultRule{oid & ~NDIS_OID_SET_BIT, kind, count, error});
  });
}

void FailOpen(Store& store, const std::string& adapter, std::uint32_t count, std::uint32_t error) {
  OnDriver(store, adapter, [&](Driver&, DriverState& state) {
    state.fail_open_remaining = count;
    state.fail_open_error = error;
  });
}

void ClearFaults(Store& store, const std::string& adapter) {
  OnDriver(store, adapter, [](Driver&, DriverState& state) {
    state.faults.clear();
    state.fail_open_remaining = 0;
  });
}

void Suspend(Store& store) {
  store.ChangePower([&](PowerState& power) {
    power.suspended = true;
    power.last_suspend_ms = store.host().Now();
  });
}

void Resume(Store& store) {
  store.ChangePower([&](PowerState& power) {
    if (!power.suspended) return;
    power.suspended = false;
    ++power.generation;
    ++power.resumes;
    power.last_resume_ms = store.host().Now();
  });
  for (const std::string& id : store.Adapters()) store.WithDriver(id, [](Driver&, DriverState&) {});
}

bool AuthorisePort(Store& store, const std::string& adapter, const Mac& bssid, bool success) {
  bool done = false;
  store.WithDriver(adapter, [&](Driver& driver, DriverState&) { done = driver.AuthorisePort(bssid, success); });
  return done;
}

bool Preset(Store& store, const std::string& adapter, const std::string& field, std::int64_t value) {
  static const char* kStatistics[12] = {"TransmittedFragmentCount", "MulticastTransmittedFrameCount",
                                        "FailedCount",              "RetryCount",
                                        "MultipleRetryCount",       "RTSSuccessCount",
                                        "RTSFailureCount",          "ACKFailureCount",
                                        "FrameDuplicateCount",      "ReceivedFragmentCount",
                                        "MulticastReceivedFrameCount", "FCSErrorCount"};
  bool known = true;
  OnDriver(store, adapter, [&](Driver&, DriverState& state) {
    Presets& p = state.presets;
    auto word = static_cast<std::uint32_t>(value);
    auto optional = value < 0 ? std::nullopt : std::optional<std::uint32_t>(word);
    if (field == "noise_raw") p.noise_raw = optional;
    else if (field == "rx_rate_index") p.rx_rate_index = optional;
    else if (field == "extra_info") p.extra_info = optional;
    else if (field == "tx_count") p.tx_count = word;
    else if (field == "rx_count") p.rx_count = word;
    else if (field == "rcv_ok") p.rcv_ok = word;
    else if (field == "rcv_no_buffer") p.rcv_no_buffer = word;
    else {
      known = false;
      for (int i = 0; i < 12; ++i)
        if (field == kStatistics[i]) {
          p.statistics[i] = static_cast<std::uint64_t>(value);
          known = true;
        }
    }
  });
  return known;
}

std::optional<std::uint32_t> ParseOid(const std::string& text) {
  if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str() + 2, &end, 16);
    if (end == text.c_str() + 2 || *end != 0 || v > 0xFFFFFFFFul) return std::nullopt;
    return static_cast<std::uint32_t>(v) & ~NDIS_OID_SET_BIT;
  }
  for (std::uint32_t group : {0x00010100u, 0x00020100u, 0x01010100u, 0x0D010100u, 0x0D010200u, 0x0D020200u,
                              0x0D710100u}) {
    for (std::uint32_t n = 0; n < 0x100; ++n)
      if (text == OidName(group | n)) return group | n;
  }
  return std::nullopt;
}

}  // namespace sim::adapter::world
