// Installing the programs on a machine and describing a machine for a person.
#include <algorithm>
#include <strings.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <optional>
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
        out = std::string("(").append(std::to_string(got)).append(" bytes)");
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

const char* const kSecretNames[] = {"WPAPSK",    "PassPhraseKey", "WEPKey1",      "WEPKey2",       "WEPKey3",
                                    "WEPKey4",   "InputKey1",     "InputKey2",    "InputKey3",     "InputKey4",
                                    "LeapPassword", "Password",   "TunnelPassword"};

bool IsSecretName(const std::string& name) {
  for (const char* secret : kSecretNames)
    if (strcasecmp(name.c_str(), secret) == 0) return true;  // value names ignore case
  return false;
}

// A quoted REGEDIT4 text at `at` (on its opening quote): the text without its escapes, `at` moved past the
// closing quote; nullopt when it does not close on the line.
std::optional<std::string> Unquote(const std::string& line, size_t& at) {
  std::string text;
  for (size_t i = at + 1; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      text += line[++i];
    } else if (line[i] == '"') {
      at = i + 1;
      return text;
    } else {
      text += line[i];
    }
  }
  return std::nullopt;
}

// The length of a value's data as a person counts it: a text's characters, or the bytes of a hex form
// (its continuation lines included), minus a text's NUL.
size_t DataLength(const std::string& data, const std::vector<std::string>& continuation) {
  if (!data.empty() && data[0] == '"') {
    size_t at = 0;
    auto text = Unquote(data, at);
    return text ? text->size() : 0;
  }
  size_t colon = data.find(':');
  if (colon == std::string::npos || data.compare(0, 3, "hex") != 0) return 4;  // dword
  std::string digits = data.substr(colon + 1);
  for (const std::string& line : continuation) digits += line;
  size_t bytes = 0, last_zero = 0;
  for (size_t i = 0; i + 1 < digits.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(digits[i])) || !std::isxdigit(static_cast<unsigned char>(digits[i + 1])))
      continue;
    ++bytes;
    last_zero = digits.compare(i, 2, "00") == 0;
    ++i;
  }
  return bytes - (data.compare(0, 7, "hex(1):") == 0 && last_zero ? 1 : 0);
}

bool Continues(const std::string& line) { return !line.empty() && line.back() == '\\'; }

// The Windows folder a built program goes to: the platform's network tools where the machine keeps
// them (netsh.exe in the system folder on the NT family; devcon.exe as the `devcon` setting says), none
// when the machine has no such tool; every other program into the program folder.
std::optional<std::string> ToolFolder(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const zx::machine::Settings& settings = zx::machine::Current();
  if (lower == "netsh.exe") {
    if (!zx::machine::CurrentOs().NtFamily() || settings.GetText("netsh", "present") != "present") return std::nullopt;
    return zx::paths::SystemFolder();
  }
  if (lower == "devcon.exe") {
    const std::string where = settings.GetText("devcon", "system");
    if (where == "absent") return std::nullopt;
    return where == "program" ? zx::paths::ProgramFolder() : zx::paths::SystemFolder();
  }
  return zx::paths::ProgramFolder();
}

}  // namespace

std::string MaskSecrets(const std::string& regedit_text) {
  std::istringstream in(regedit_text);
  std::ostringstream out;
  std::string line;
  while (std::getline(in, line)) {
    size_t at = 0;
    std::optional<std::string> name;
    if (!line.empty() && line[0] == '"') name = Unquote(line, at);
    if (!name || !IsSecretName(*name) || at >= line.size() || line[at] != '=') {
      out << line << (in.eof() ? "" : "\n");
      continue;
    }
    const std::string data = line.substr(at + 1);
    std::vector<std::string> continuation;
    for (bool more = Continues(line); more && std::getline(in, line);) {
      more = Continues(line);
      continuation.push_back(line);
    }
    out << "; \"" << *name << "\" (" << DataLength(data, continuation) << " characters) left out: a secret\n";
  }
  return out.str();
}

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
    std::optional<std::string> folder = ToolFolder(name);
    if (!folder) continue;
    auto host = zx::paths::ToHost(*folder);
    if (!host) throw std::runtime_error("the folder " + *folder + " is not a path of the machine");
    fs::create_directories(*host);
    // Install under the name the folder already has for it, in whatever case it was written.
    auto existing = zx::paths::ToHost(zx::paths::Join(*folder, name));
    fs::path dest = existing ? *existing : *host / name;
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
