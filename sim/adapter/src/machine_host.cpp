// The host of a real machine root: the machine clock, the device database and the registry.
#include <cctype>
#include <map>
#include <mutex>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

  // Asked at every request: answered from what this process read last while the database file it
  // holds open is unchanged (one fstat; every change replaces the file, which fstat sees as unlinked).
  Device DeviceOf(const std::string& adapter_id) override {
    std::lock_guard<std::mutex> guard(lock_);
    const Stamp stamp = CurrentStamp();
    if (!(stamp == stamp_)) {
      stamp_ = stamp;
      devices_.clear();
    }
    auto known = devices_.find(adapter_id);
    if (known != devices_.end()) return known->second;
    Device out = ReadDevice(adapter_id);
    if (stamp.exists) devices_[adapter_id] = out;
    return out;
  }

  Device ReadDevice(const std::string& adapter_id) {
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

 private:
  struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    bool operator==(const Stamp& o) const {
      return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
             mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
  };
  static Stamp StampOf(int fd) {
    struct stat st {};
    Stamp s;
    if (::fstat(fd, &st) != 0 || st.st_nlink == 0) return s;
    s = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return s;
  }

  // The database file of the machine this process runs on now, kept open; opened again when the root
  // moved or the file was replaced or removed.
  Stamp CurrentStamp() {
    if (!SameRoot()) {
      root_text_ = zx::machine::Root().native();
      Reopen();
    }
    Stamp stamp = fd_ >= 0 ? StampOf(fd_) : Stamp{};
    if (!stamp.exists) {
      Reopen();
      if (fd_ >= 0) stamp = StampOf(fd_);
    }
    return stamp;
  }
  // Cheap: no path is made when the root is set in the environment, as it is for every program.
  bool SameRoot() const {
    const char* env = std::getenv(zx::machine::kRootVariable);
    return env && *env ? root_text_ == env : root_text_ == zx::machine::Root().native();
  }
  void Reopen() {
    if (fd_ >= 0 && fd_pid_ == ::getpid()) ::close(fd_);
    fd_ = ::open((std::filesystem::path(root_text_) / zx::devices::kFileName).c_str(), O_RDONLY | O_CLOEXEC);
    fd_pid_ = ::getpid();
  }

  std::string root_text_;
  int fd_ = -1;
  pid_t fd_pid_ = 0;
  std::mutex lock_;
  Stamp stamp_;
  std::map<std::string, Device> devices_;
};

}  // namespace

Host& MachineHost() {
  static MachineHostImpl* host = new MachineHostImpl;  // never destroyed: used until the process ends
  return *host;
}

}  // namespace sim::adapter
