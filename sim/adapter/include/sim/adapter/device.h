// The adapters' device interface, as the platform layer's CreateFileA and DeviceIoControl use it: the
// driver model runs in the calling process against the adapter's shared state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/adapter/store.h"

namespace sim::adapter {

// What an open device handle refers to: one start of one adapter's driver. A handle of an earlier start
// (the adapter was unplugged, disabled, restarted or the machine suspended since) no longer works.
struct DeviceSession {
  std::string adapter;
  std::uint32_t start_count = 0;
  std::uint32_t power_generation = 0;
};

// Opens the device NAME of "\\.\NAME": on the NT family the NetCfgInstanceId of an adapter (braces,
// any case), on 98/ME "ZX3100" or "ZX3170", the first running adapter of that family. Nothing when no
// running driver answers to the name; *error is then the Windows error (ERROR_FILE_NOT_FOUND, or what
// an injected open failure names).
std::optional<DeviceSession> OpenDevice(Store& store, const std::string& name, std::uint32_t* error);

// IOCTL_NDIS_QUERY_GLOBAL_STATS: `in` holds the 4-byte OID, `out` the data (read on queries too). The
// caller's buffer changes only on success. Returns the Windows error, 0 on success; *returned is the
// bytes answered, or for a query buffer too small (ERROR_INSUFFICIENT_BUFFER) the bytes it needs.
std::uint32_t DeviceControl(Store& store, const DeviceSession& session, std::uint32_t code, const void* in,
                            std::uint32_t in_size, void* out, std::uint32_t out_size, std::uint32_t* returned);

void CloseDevice(Store& store, const DeviceSession& session);

// One line of the request log (for the log and for `zxsim show`): key material is not shown.
std::string DescribeRequest(std::uint32_t now, const std::string& adapter, std::uint32_t oid,
                            const std::uint8_t* data, std::uint32_t size, const Outcome& outcome);

}  // namespace sim::adapter
