// Installing the programs on a machine and describing a machine for a person.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "sim/machine_setup.h"
#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace zx::sim {
namespace {

bool EndsWithExe(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".exe";
}

// A registry value as a person reads it, or nullopt when it is missing.
std::optional<std::string> ReadValue(const std::string& key_path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<std::string> out;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    std::vector<BYTE> data(size + 1, 0);
    DWORD got = size;
    if (RegQueryValueExA(key, name, nullptr, &type, data.data(), &got) == ERROR_SUCCESS) {
      if (type == REG_DWORD && got == 4) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%08X", data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24));
        out = buf;
      } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        out = std::string(reinterpret_cast<const char*>(data.data()), strnlen(reinterpret_cast<const char*>(data.data()), got));
      } else {
        out = "(" + std::to_string(got) + " bytes)";
      }
    }
  }
  RegCloseKey(key);
  return out;
}

void CountRegistry(std::ostringstream& out) {
  try {
    std::string text = zx::registry::Export("HKEY_LOCAL_MACHINE");
    size_t keys = 0, values = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '[') ++keys;
      if (!line.empty() && (line[0] == '"' || line[0] == '@')) ++values;
    }
    out << "registry: " << keys << " keys, " << values << " values under HKEY_LOCAL_MACHINE\n";
  } catch (const zx::registry::Error& e) {
    out << "registry: " << e.what() << "\n";
  }
}

}  // namespace

std::vector<std::string> InstallPrograms(const std::filesystem::path& bindir) {
  namespace fs = std::filesystem;
  if (!fs::is_directory(bindir)) throw std::runtime_error(bindir.string() + " is not a folder");
  DWORD error = 0;
  auto target = zx::paths::ToHost(zx::paths::ProgramFolder(), &error);
  if (!target) throw std::runtime_error("the program folder " + zx::paths::ProgramFolder() + " is not a path of the machine");
  fs::create_directories(*target);
  std::vector<std::string> copied;
  for (const auto& entry : fs::directory_iterator(bindir)) {
    std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || !EndsWithExe(name)) continue;
    // Install under the name the folder already has for it, in whatever case it was written.
    auto existing = zx::paths::ToHost(zx::paths::Join(zx::paths::ProgramFolder(), name));
    fs::path dest = existing ? *existing : *target / name;
    fs::copy_file(entry.path(), dest, fs::copy_options::overwrite_existing);
    copied.push_back(name);
  }
  fs::path res = bindir / "res";
  if (fs::is_directory(res)) {
    auto existing = zx::paths::ToHost(zx::paths::Join(zx::paths::ProgramFolder(), "res"));
    fs::path dest = existing ? *existing : *target / "res";
    fs::remove_all(dest);
    fs::copy(res, dest, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    copied.push_back("res");
  }
  std::sort(copied.begin(), copied.end());
  return copied;
}

std::string Describe() {
  std::ostringstream out;
  const zx::machine::OsProfile& os = zx::machine::CurrentOs();
  const zx::machine::Settings& settings = zx::machine::Current();
  bool admin = zx::devices::UserMayChangeDevices();
  out << "machine: " << zx::machine::Root().string() << "\n";
  out << "windows: " << os.name << " (" << os.major << "." << os.minor << "." << os.build;
  if (*os.csd) out << ", \"" << os.csd << "\"";
  out << ")\n";
  out << "user: " << (admin ? "administrator" : "user (not an administrator)") << "\n";
  out << "program folder: " << zx::paths::ProgramFolder() << "\n";
  out << "locale: system " << settings.GetText("system_lcid", "1033") << ", user " << settings.GetText("user_lcid", "1033")
      << "\n";
  std::vector<zx::devices::Device> devices;
  try {
    devices = zx::devices::Load();
  } catch (const zx::devices::Error& e) {
    out << "devices: " << e.what() << "\n";
  }
  out << "network adapters:\n";
  size_t index = 0;
  for (const auto& d : devices) {
    if (d.class_name != "Net") continue;
    const char* state = !d.present ? "unplugged" : !d.enabled ? "disabled" : "running";
    out << "  " << index++ << ". " << d.friendly_name.value_or(d.description.value_or(d.instance_id)) << " - " << state
        << ", started " << d.start_count << " time(s)" << (d.adapter.empty() ? "" : ", adapter " + d.adapter) << "\n";
    out << "     instance " << d.instance_id << "\n";
    std::string dk = zx::devices::ClassRootKey() + "\\" + d.driver;
    out << "     driver key HKLM\\" << dk << "\n";
    if (d.adapter.empty()) continue;
    std::string line;
    for (const char* name : {"NetCfgInstanceId", "SSID", "Channel", "CountryRegion", "Radio", "CurProfile"}) {
      auto v = ReadValue(dk, name);
      if (v) line += std::string(line.empty() ? "" : ", ") + name + " \"" + *v + "\"";
    }
    out << "     " << (line.empty() ? "(no settings)" : line) << "\n";
    if (auto guid = ReadValue(dk, "NetCfgInstanceId")) {
      auto flags = ReadValue("SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces\\" + *guid, "ControlFlags");
      auto name = ReadValue("SYSTEM\\CurrentControlSet\\Control\\Network\\{4d36e972-e325-11ce-bfc1-08002be10318}\\" + *guid +
                                "\\Connection",
                            "Name");
      if (name) out << "     connection \"" << *name << "\"";
      if (flags) out << (name ? ", " : "     ") << "Zero Configuration ControlFlags " << *flags;
      if (name || flags) out << "\n";
    }
  }
  if (index == 0) out << "  (none)\n";
  CountRegistry(out);
  return out.str();
}

}  // namespace zx::sim
