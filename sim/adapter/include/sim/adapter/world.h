// World events: what happens to the machine's adapters and their radio environment from outside, as
// `zxsim` subcommands and the tests make it happen. Each call works on the machine of `store` (its
// device database, registry and clock are the machine's own); each throws StoreError (or the device
// database's error) for something that does not exist.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/adapter/store.h"

namespace sim::adapter::world {

// Devices (the device database's plug and enable states; a driver whose device stops loses its state,
// and starts again, reading its driver key, when its start counter moves).
void Unplug(Store& store, const std::string& adapter);
// Plugs the adapter in again. With as_new, a second adapter of the same kind appears instead, as a
// new stick would: new instance key, NetCfgInstanceId and MAC. Returns the id of the adapter plugged.
std::string Replug(Store& store, const std::string& adapter, bool as_new = false);
void Disable(Store& store, const std::string& adapter);
void Enable(Store& store, const std::string& adapter);
void RestartDriver(Store& store, const std::string& adapter);
void SetHardwareRadio(Store& store, const std::string& adapter, bool on);

// Radio environment.
void Move(Store& store, const std::string& location);
void SetSignal(Store& store, const std::string& ap, std::optional<int> dbm);  // nothing: the location's value
void SetPowered(Store& store, const std::string& ap, bool on);
// The traffic every connected link carries from now on, in bytes a second (what passed so far is
// counted at the old rates).
void SetTraffic(Store& store, std::uint32_t tx, std::uint32_t rx);
// Moves the adapter's link to the access point with `bssid` (of the same SSID) at once, also under a
// BSSID lock. False when the adapter has no link or cannot join it there; StoreError when no access
// point has that BSSID.
bool Roam(Store& store, const std::string& adapter, const Mac& bssid);

// Driver faults: the next `count` requests of `oid` (either form; -1: every one) fail with `error`.
void FailNext(Store& store, const std::string& adapter, std::uint32_t oid, FaultRule::Kind kind,
              std::int32_t count, std::uint32_t error = 31);
// The next `count` CreateFileA calls of the adapter fail with `error` (0xFFFFFFFF: every one).
void FailOpen(Store& store, const std::string& adapter, std::uint32_t count, std::uint32_t error = 2);
void ClearFaults(Store& store, const std::string& adapter);

// Power: suspend stops every driver (their names stop opening); resume starts them again (with the
// scenario's resume_state) and records the resume in <root>/adapters/power for the window layer to
// deliver WM_POWERBROADCAST.
void Suspend(Store& store);
void Resume(Store& store);

// 802.1X: the supplicant's verdict on the adapter's authentication with the BSS `bssid`. False when the
// adapter has no link to that BSS waiting for it.
bool AuthorisePort(Store& store, const std::string& adapter, const Mac& bssid, bool success);

// Presets the answers of the engineering OIDs: "noise_raw", "rx_rate_index", "extra_info" (value -1
// clears the preset), "tx_count", "rx_count", "rcv_ok", "rcv_no_buffer", or one of the 802.11 statistics
// by its field name ("FailedCount", ...). False for an unknown field.
bool Preset(Store& store, const std::string& adapter, const std::string& field, std::int64_t value);

// An OID by its name ("OID_802_11_SSID") or number ("0x0D010102"), in query form; nothing if unknown.
std::optional<std::uint32_t> ParseOid(const std::string& text);

}  // namespace sim::adapter::world
