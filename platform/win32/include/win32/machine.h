// The simulated machine this process runs on: where its root folder is and what its settings say.
//
// Every process of one machine (the programs, the stand-ins, the control tool, the tests) finds the
// machine through the environment variable ZX_MACHINE; without it, a default folder in the user's home
// serves a person's own runs. The settings live in <root>/machine.ini as "key = value" lines.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace zx::machine {

inline constexpr const char* kRootVariable = "ZX_MACHINE";
inline constexpr const char* kSettingsFile = "machine.ini";

// The default root for a person's own runs: $HOME/.zxsim/machine.
std::filesystem::path DefaultRoot();

// The root of the machine this process runs on (ZX_MACHINE or the default).
std::filesystem::path Root();

// Points this process (and every process it starts) at another machine. Drops cached settings.
void UseRoot(const std::filesystem::path& root);

// The settings of a machine: an ordered map of lower-case keys to their text values.
class Settings {
 public:
  static Settings Load(const std::filesystem::path& file);  // missing file: empty settings
  void Save(const std::filesystem::path& file) const;       // crash safe (temporary file, rename)
  // A read-modify-write of the file under a lock (file + ".lock") that every updater takes, so
  // concurrent updates of different keys all stay. Throws std::system_error when it cannot be written.
  static void Update(const std::filesystem::path& file, const std::function<void(Settings&)>& change);

  std::optional<std::string> Get(const std::string& key) const;
  std::string GetText(const std::string& key, const std::string& fallback) const;
  long GetNumber(const std::string& key, long fallback) const;
  bool GetFlag(const std::string& key, bool fallback) const;  // yes/no, true/false, on/off, 1/0
  void Set(const std::string& key, const std::string& value);
  const std::map<std::string, std::string>& All() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

// A Windows version a machine can run, as GetVersionExA reports it. "unknown" is a version that no
// program recognises (platform id 0). The machine setting "os" names one of these.
struct OsProfile {
  const char* name;
  unsigned long platform_id;  // 1 Windows 9x family, 2 NT family, 0 neither
  unsigned long major;
  unsigned long minor;
  unsigned long build;
  const char* csd;            // service-pack text
  bool extended_refused;      // the 156-byte version record is refused
  const char* system_dir;     // Windows path of the system folder
  bool NtFamily() const { return platform_id == 2; }
};

// The profile of a name (case-insensitive; "98 SE", "98se" and "98-se" alike), or nullptr.
const OsProfile* FindOsProfile(const std::string& name);
// Every profile, in release order.
const OsProfile* OsProfiles(size_t* count);
// The profile of this process's machine ("os" setting; XP when unset or unknown).
const OsProfile& CurrentOs();

// The settings of this process's machine, read once and kept until UseRoot or Reload.
const Settings& Current();
void Reload();

}  // namespace zx::machine
