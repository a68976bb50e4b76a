// The adapters' driver state in the machine root, shared by every process of the machine.
//
// Layout (all below <root>/adapters/). The records are shared records (sim/common/shared_record.h):
// memory-mapped, replaced whole, each write with a new generation, so a process decodes a record again
// only after a change and a process killed at any moment leaves the old bytes or the new ones.
//   order                 record: the adapter ids, one a line, in device order (98/ME names take the first)
//   radio                 record: the radio environment (binary)
//   radio.lock            flock held while the environment, the power state or the adapter list changes
//   power                 record: the machine's power state ("key = value" lines, see PowerState)
//   <id>/state            record: the driver state of one adapter (binary)
//   <id>/scan             record: its last scan's list (binary), written only when a scan gives a new one
//   <id>/lock             flock held for the whole of every request to that adapter
//   <id>/driver.log       one line a request: "t=<ms> <id> Q|S 0x<oid> <name> len=<n> data=<hex> -> OK <n>"
//                         or "-> ERR <code> [injected]"; OPEN and CLOSE lines; key material is never logged.
//                         A handle's OPEN and CLOSE lines go out with the process's next line (or at its
//                         exit): a process killed meanwhile leaves them out, never a request's line
//
// The state files hold keys the driver was given, so they are created readable by their owner only.
// Every request takes the adapter's lock, reads its state, brings it up to date with the device
// database and the clock (a driver whose device stopped loses its state; one whose start counter moved
// starts again and reads its driver key), runs, and writes the state back when it changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/adapter/driver.h"
#include "sim/adapter/radio.h"

namespace sim::adapter {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the driver learns from the rest of the machine.
class Host {
 public:
  virtual ~Host() = default;
  virtual std::uint32_t Now() = 0;  // machine clock, ms
  struct Device {
    bool exists = false;
    bool running = false;  // present and enabled: the driver is started
    std::uint32_t start_count = 0;
  };
  virtual Device DeviceOf(const std::string& adapter_id) = 0;
  virtual DriverParameters Parameters(const Identity& identity) = 0;  // the driver key's text values
  virtual bool NtFamily() = 0;
};

// This process's machine: the machine clock, the device database and the registry.
Host& MachineHost();

// The machine's power state. Every resume raises `generation` (drivers start again) and `resumes`, and
// records its time, so that the user-interface layer can deliver WM_POWERBROADCAST to running programs.
struct PowerState {
  bool suspended = false;
  std::uint32_t generation = 0;
  std::uint32_t resumes = 0;
  std::uint32_t last_resume_ms = 0;
  std::uint32_t last_suspend_ms = 0;
};

class Store {
 public:
  Store(std::filesystem::path root, Host& host);
  // The store of this process's machine (zx::machine::Root(), MachineHost()).
  static Store ForMachine();

  const std::filesystem::path& root() const { return root_; }
  Host& host() const { return host_; }
  std::filesystem::path Folder() const { return root_ / "adapters"; }

  // Replaces every adapter and the radio environment (zxsim init).
  void Create(const std::vector<DriverState>& adapters, const RadioEnvironment& radio);
  // Adds one adapter (a second stick plugged in).
  void AddAdapter(const DriverState& adapter);

  // Adapter ids in device order; empty when the machine has no adapter state.
  std::vector<std::string> Adapters() const;

  RadioEnvironment LoadRadio() const;
  std::shared_ptr<const RadioEnvironment> Radio() const;  // the same without a copy
  // Changes the environment under the world lock. Every adapter's driver is brought up to the present
  // first, so that what happened before the change is computed with the world as it was.
  void ChangeRadio(const std::function<void(RadioEnvironment&)>& change);

  PowerState LoadPower() const;
  void ChangePower(const std::function<void(PowerState&)>& change);

  // Runs `fn` on the adapter's driver, up to date, under the adapter's lock, and writes the state back
  // when it changed. Throws StoreError for an unknown adapter or a damaged state file.
  void WithDriver(const std::string& id, const std::function<void(Driver&, DriverState&)>& fn);
  // The state as it is now, read-only (brought up to date in memory, not written).
  DriverState Snapshot(const std::string& id) const;
  // The state as last written, not brought up to date (shared, decoded once a change).
  std::shared_ptr<const DriverState> Stored(const std::string& id) const;
  // What the scenario fixed about an adapter (never changes while it exists).
  Identity IdentityOf(const std::string& id) const;

  // The request log of an adapter: appends a line; holds one that may wait until this process's next
  // line to the log (or its exit, or a read of the log); reads the last `count` lines.
  void Log(const std::string& id, const std::string& line) const;
  void LogLater(const std::string& id, const std::string& line) const;
  std::vector<std::string> ReadLog(const std::string& id, size_t count = SIZE_MAX) const;

 private:
  void Sync(const std::string& id, DriverState& state, const RadioEnvironment& radio, const PowerState& power) const;
  bool Known(const std::string& id) const;
  // Tells the machine's TCP/IP of a change of the driver's link (and when a lease it asked for is due).
  void ReportToTcpip(DriverState& state, const RadioEnvironment& radio) const;
  void WriteState(const std::string& id, const DriverState& state);
  // The scan list of an adapter's scan record (shared, decoded once a change) / written from a state.
  std::shared_ptr<const DriverState::ScanList> ScanListOf(const std::string& id) const;
  void WriteScanList(const std::string& id, const DriverState& state);
  void WriteOrder(const std::vector<std::string>& ids);

  std::string Place(const std::string& name) const { return folder_text_ + name; }  // below Folder()

  std::filesystem::path root_;
  Host& host_;
  std::string folder_text_;
};

// Byte formats of the state files (bounds-checked; a damaged file throws StoreError). The driver state
// holds the revision of its scan list, the scan record the list with the revision it was written under.
std::string EncodeState(const DriverState& state);
DriverState DecodeState(const std::string& bytes);
struct ScanRecord {
  std::uint64_t revision = 0;
  std::shared_ptr<const DriverState::ScanList> list = std::make_shared<const DriverState::ScanList>();
};
std::string EncodeScanList(std::uint64_t revision, const DriverState::ScanList& list);
ScanRecord DecodeScanList(const std::string& bytes);
std::string EncodeRadio(const RadioEnvironment& radio);
RadioEnvironment DecodeRadio(const std::string& bytes);

}  // namespace sim::adapter
