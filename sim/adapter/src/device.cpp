#include "sim/adapter/device.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include <openssl/sha.h>

#include "win32/errors.h"
#include "win32/ndis.h"

namespace sim::adapter {
namespace {

constexpr std::uint32_t kLoggedBytes = 64;

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string Hex(const std::uint8_t* data, size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// Requests whose data holds key material or a password.
bool Secret(std::uint32_t oid) {
  std::uint32_t base = oid & ~NDIS_OID_SET_BIT;
  return base == OID_802_11_ADD_KEY || base == OID_PRIV_WPA_PSK_KEY || base == OID_PRIV_LEAP;
}

// The adapters that answer to a device name now, in device order.
std::vector<std::string> Candidates(Store& store, const std::string& name) {
  std::vector<std::string> out;
  const bool nt = store.host().NtFamily();
  for (const std::string& id : store.Adapters()) {
    const Identity identity = store.IdentityOf(id);
    if (nt ? SameName(name, identity.guid) : SameName(name, identity.Family())) out.push_back(id);
  }
  return out;
}

}  // namespace

std::string DescribeRequest(std::uint32_t now, const std::string& adapter, std::uint32_t oid, const std::uint8_t* data,
                            std::uint32_t size, const Outcome& outcome) {
  const bool set = (oid & NDIS_OID_SET_BIT) != 0;
  char head[160];
  const char* name = OidName(oid);
  std::snprintf(head, sizeof head, "t=%u %s %s 0x%08X %s len=%u data=", now, adapter.c_str(), set ? "S" : "Q", oid,
                *name ? name : "unknown", size);
  std::string line = head;
  if (set && Secret(oid) && data && size > 0) {
    // Key material stays out of the log; a short fingerprint lets a reader tell two keys apart.
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(data, size, digest);
    line += "<secret sha256:" + Hex(digest, 4) + ">";
  } else if (data && size > 0) {
    line += Hex(data, std::min(size, kLoggedBytes));
    if (size > kLoggedBytes) line += "...";
  }
  char tail[64];
  if (outcome.error == 0)
    std::snprintf(tail, sizeof tail, " -> OK %u", outcome.bytes);
  else
    std::snprintf(tail, sizeof tail, " -> ERR %u%s", outcome.error, outcome.injected ? " injected" : "");
  return line + tail;
}

// The common open needs no lock: a driver that runs as stored, under the device's present start and
// the machine's power generation, with no open failure to count, opens as it stands.
std::optional<DeviceSession> QuickOpen(Store& store, const std::string& id, const std::string& name) {
  const std::shared_ptr<const DriverState> held = store.Stored(id);
  const DriverState& stored = *held;
  if (!stored.started || stored.fail_open_remaining > 0) return std::nullopt;
  const PowerState power = store.LoadPower();
  const Host::Device device = store.host().DeviceOf(id);
  if (power.suspended || !device.running || device.start_count != stored.start_count ||
      power.generation != stored.power_generation)
    return std::nullopt;
  store.LogLater(id, "t=" + std::to_string(store.host().Now()) + " " + id + " OPEN " + name);
  return DeviceSession{id, stored.start_count, stored.power_generation};
}

std::optional<DeviceSession> OpenDevice(Store& store, const std::string& name, std::uint32_t* error) {
  *error = ERROR_FILE_NOT_FOUND;
  for (const std::string& id : Candidates(store, name)) {
    std::optional<DeviceSession> session = QuickOpen(store, id, name);
    if (session) {
      *error = 0;
      return session;
    }
    std::uint32_t failure = ERROR_FILE_NOT_FOUND;
    const bool suspended = store.LoadPower().suspended;
    store.WithDriver(id, [&](Driver&, DriverState& state) {
      if (!state.started || suspended) return;
      if (state.fail_open_remaining > 0) {
        if (state.fail_open_remaining != 0xFFFFFFFFu) --state.fail_open_remaining;
        failure = state.fail_open_error;
        store.Log(id, "t=" + std::to_string(store.host().Now()) + " " + id + " OPEN " + name + " -> ERR " +
                          std::to_string(failure) + " injected");
        session = DeviceSession{};
        session->adapter.clear();
        return;
      }
      session = DeviceSession{id, state.start_count, state.power_generation};
      store.LogLater(id, "t=" + std::to_string(store.host().Now()) + " " + id + " OPEN " + name);
    });
    if (!session) continue;  // not running: a later adapter of the family may answer
    if (session->adapter.empty()) {
      *error = failure;
      return std::nullopt;
    }
    *error = 0;
    return session;
  }
  return std::nullopt;
}

std::uint32_t DeviceControl(Store& store, const DeviceSession& session, std::uint32_t code, const void* in,
                            std::uint32_t in_size, void* out, std::uint32_t out_size, std::uint32_t* returned) {
  if (returned) *returned = 0;
  if (code != IOCTL_NDIS_QUERY_GLOBAL_STATS) return ERROR_INVALID_FUNCTION;
  if (!in || in_size != sizeof(NDIS_OID)) return ERROR_INVALID_PARAMETER;
  if (!out && out_size > 0) return ERROR_INVALID_PARAMETER;
  NDIS_OID oid;
  std::memcpy(&oid, in, sizeof oid);
  std::uint32_t error = 0;
  const bool suspended = store.LoadPower().suspended;
  store.WithDriver(session.adapter, [&](Driver& driver, DriverState& state) {
    if (!state.started || suspended || state.start_count != session.start_count ||
        state.power_generation != session.power_generation) {
      error = ERROR_DEVICE_NOT_CONNECTED;
      store.Log(session.adapter, DescribeRequest(store.host().Now(), session.adapter, oid, nullptr, out_size,
                                                 Outcome{error, 0, false}));
      return;
    }
    // The driver writes the caller's buffer only when it answers.
    auto* bytes = static_cast<std::uint8_t*>(out);
    Outcome outcome = driver.Request(oid, std::span<std::uint8_t>(bytes, out_size));
    store.Log(session.adapter, DescribeRequest(store.host().Now(), session.adapter, oid, bytes, out_size, outcome));
    error = outcome.error;
    if (returned && (error == 0 || error == ERROR_INSUFFICIENT_BUFFER)) *returned = outcome.bytes;
  });
  return error;
}

void CloseDevice(Store& store, const DeviceSession& session) {
  try {
    store.LogLater(session.adapter, "t=" + std::to_string(store.host().Now()) + " " + session.adapter + " CLOSE");
  } catch (const StoreError&) {
  }
}

}  // namespace sim::adapter
