// Building a fresh machine from a scenario.
#include "sim/machine_setup.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/registry.h"
#include "win32/setupapi.h"
#include "driver_file.h"
#include "sim/adapter/setup.h"
#include "sim/common/shared_record.h"
#include "sim/certs/setup.h"
#include "sim/network_setup.h"
#include "sim/wzc.h"

namespace zx::sim {
namespace {

using scenario::Adapter;
using scenario::Scenario;

const char* const kHklm = "HKEY_LOCAL_MACHINE\\";
const char* const kNetGuid = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
const char* const kNetGuidLower = "{4d36e972-e325-11ce-bfc1-08002be10318}";

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool NtLayout(const std::string& os) {
  const auto* p = zx::machine::FindOsProfile(os);
  return p && p->NtFamily();
}

// Zero Configuration exists on XP and 2003 unless the scenario says otherwise; on 2000 only when asked.
bool HasWzc(const Scenario& s) {
  const std::string& os = s.machine.os;
  bool nt5 = os == "2000" || os == "xp" || os == "2003";
  if (s.wzc.state == "absent") return false;
  if (s.wzc.state == "auto") return os == "xp" || os == "2003";
  return nt5;
}

std::string Instance(size_t n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04u", static_cast<unsigned>(n));
  return buf;
}

std::string Dword(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u", v);
  return buf;
}

std::vector<BYTE> Multi(const std::vector<std::string>& items) {
  std::vector<BYTE> out;
  for (const auto& s : items) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  }
  out.push_back(0);
  return out;
}

std::string Join(const std::vector<std::string>& items, const char* sep) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : sep) + s;
  return out;
}

// What the INF matched: the first hardware id without its subsystem, revision and class parts, in
// lower case as the installer writes it.
std::string MatchingDeviceId(const Adapter& a) {
  std::string id = Lower(a.hardware_ids.front());
  for (const char* cut : {"&subsys_", "&rev_", "&cc_"}) {
    size_t at = id.find(cut);
    if (at != std::string::npos) id.resize(at);
  }
  return id;
}

std::vector<std::string> CompatibleIds(const Adapter& a) {
  if (a.Usb()) return {"USB\\Class_FF&SubClass_FF&Prot_FF", "USB\\Class_FF&SubClass_FF", "USB\\Class_FF"};
  return {"PCI\\VEN_1F3A&DEV_0201&REV_01", "PCI\\VEN_1F3A&DEV_0201", "PCI\\VEN_1F3A&CC_028000",
          "PCI\\VEN_1F3A&CC_0280",        "PCI\\CC_028000",         "PCI\\CC_0280"};
}

// The settings the driver reads at its start, as its installation writes them (with their NUL).
// Empty texts are left out: an empty WEP key text stored with its NUL would read as a key of one byte.
const std::vector<std::pair<const char*, const char*>>& ActiveSettings() {
  static const std::vector<std::pair<const char*, const char*>> kSettings = {
      {"NetworkType", "1"},   {"Channel", "1"},         {"CountryRegion", "0"},  {"Radio", "0"},
      {"WirelessMode", "0"},  {"TXBurst", "0"},         {"TurboRate", "0"},      {"BGProtection", "0"},
      {"ShortSlot", "0"},     {"AdhocOfdm", "1"},       {"TransRate", "0"},      {"PreambleType", "0"},
      {"RtsThresh", "2347"},  {"FragThresh", "2346"},   {"AuthenType", "0"},     {"Encryption", "1"},
      {"WEPKeyUse", "1"},     {"WEPKey1Type", "0"},     {"WEPKey2Type", "0"},    {"WEPKey3Type", "0"},
      {"WEPKey4Type", "0"},   {"TXPower", "0"},         {"PSMode", "0"},         {"ACPowerCam", "0"},
      {"LeapEnabled", "0"},   {"Use8021X", "0"},        {"AuthenProtocol", "0"}, {"TunnelProtocol", "3"},
      {"UseClientCert", "0"}, {"UseServerCert", "0"},   {"NameRule", "0"},       {"IntermediateCert", "0"},
      {"ClientCertLen", "0"}, {"ServerCertLen", "0"},
  };
  return kSettings;
}

class Layout {
 public:
  explicit Layout(const Scenario& s) : s_(s), nt_(NtLayout(s.machine.os)) {}

  void Build(zx::registry::Batch& b) {
    if (nt_)
      BuildNt(b);
    else
      Build9x(b);
  }

 private:
  std::string Key(const std::string& path) const { return kHklm + path; }

  void SetTexts(zx::registry::Batch& b, const std::string& key,
                const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values) b.SetTextWithNul(Key(key), name, value);
  }

  void DriverSettings(zx::registry::Batch& b, const std::string& dk, const Adapter& a) {
    for (const auto& [name, value] : ActiveSettings()) {
      b.SetTextWithNul(Key(dk), name, value);
      b.SetTextWithNul(Key(dk + "\\Default"), name, value);
    }
    if (a.profiles_key) b.CreateKey(Key(dk + "\\Profile\\Station"));
    b.SetTextWithNul(Key(dk + "\\Ndi"), "Service", a.Family());
    SetTexts(b, dk + "\\Ndi\\Interfaces", {{"UpperRange", "ndis5"}, {"LowerRange", "ethernet"}});
    SetTexts(b, dk + "\\Ndi\\Params\\SelectedChannel", {{"ParamDesc", "Channel"}, {"type", "enum"}, {"default", "1"}});
    std::string channels = dk + "\\Ndi\\Params\\SelectedChannel\\enum";
    b.CreateKey(Key(channels));
    for (int ch = 1; ch <= 11; ++ch) {  // region 0: channels 1-11
      char text[4];
      std::snprintf(text, sizeof text, "%02d", ch);
      b.SetTextWithNul(Key(channels), std::to_string(ch), text);
    }
    for (const auto& v : a.registry) {
      if (v.form == scenario::RegistryValue::Form::kDelete)
        b.DeleteValue(Key(dk), v.name);
      else
        b.SetValue(Key(dk), v.name, v.type, std::vector<BYTE>(v.data.begin(), v.data.end()));
    }
  }

  std::vector<std::pair<std::string, std::string>> ClassValues(const Adapter& a) {
    std::string match = MatchingDeviceId(a);
    return {{"DriverDesc", a.description},
            {"ProviderName", "Zenoba"},
            {"DriverDate", DriverDateText()},
            {"DriverVersion", a.driver_file_version},
            {"MatchingDeviceId", match},
            {"InfSection", std::string(a.Family()) + ".ndi"}};
  }

  void DeviceNode(zx::registry::Batch& b, const std::string& instance_id, const std::vector<std::string>& hw,
                  const std::vector<std::string>& compatible, const std::string& desc, const std::string& mfg,
                  const std::string& cls, const std::string& driver, const std::string& service,
                  const std::string& location, const std::optional<std::string>& friendly, bool enabled) {
    std::string node = "SYSTEM\\CurrentControlSet\\Enum\\" + instance_id;
    if (nt_) {
      b.SetValue(Key(node), "HardwareID", REG_MULTI_SZ, Multi(hw));
      if (!compatible.empty()) b.SetValue(Key(node), "CompatibleIDs", REG_MULTI_SZ, Multi(compatible));
    } else {
      b.SetTextWithNul(Key(node), "HardwareID", Join(hw, ","));
      if (!compatible.empty()) b.SetTextWithNul(Key(node), "CompatibleIDs", Join(compatible, ","));
    }
    SetTexts(b, node, {{"DeviceDesc", desc}, {"Mfg", mfg}, {"Class", cls}, {"Driver", driver}});
    if (nt_) b.SetTextWithNul(Key(node), "ClassGUID", cls == "Net" ? kNetGuidLower : "{4d36e975-e325-11ce-bfc1-08002be10318}");
    if (!service.empty()) b.SetTextWithNul(Key(node), "Service", service);
    if (!location.empty()) b.SetTextWithNul(Key(node), "LocationInformation", location);
    if (friendly) b.SetTextWithNul(Key(node), "FriendlyName", *friendly);
    DWORD flags = enabled ? 0 : CONFIGFLAG_DISABLED;
    if (nt_)
      b.SetDword(Key(node), "ConfigFlags", flags);
    else
      b.SetValue(Key(node), "ConfigFlags", REG_BINARY, {BYTE(flags), 0, 0, 0});
  }

  void Interface(zx::registry::Batch& b, const std::string& guid, const std::string& name,
                 const std::string& pnp_id, DWORD media) {
    std::string conn = std::string("SYSTEM\\CurrentControlSet\\Control\\Network\\") + kNetGuidLower + "\\" + guid + "\\Connection";
    SetTexts(b, conn, {{"Name", name}, {"PnpInstanceID", pnp_id}});
    b.SetDword(Key(conn), "MediaSubType", media);
    std::string tcp = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" + guid;
    b.SetDword(Key(tcp), "EnableDHCP", 1);
    b.SetValue(Key(tcp), "IPAddress", REG_MULTI_SZ, Multi({"0.0.0.0"}));
    b.SetValue(Key(tcp), "SubnetMask", REG_MULTI_SZ, Multi({"0.0.0.0"}));
    b.SetValue(Key(tcp), "DefaultGateway", REG_MULTI_SZ, Multi({}));
    SetTexts(b, tcp, {{"NameServer", ""}, {"Domain", ""}, {"DhcpIPAddress", "0.0.0.0"},
                      {"DhcpSubnetMask", "0.0.0.0"}, {"DhcpNameServer", ""}});
    b.SetValue(Key(tcp), "DhcpDefaultGateway", REG_MULTI_SZ, Multi({}));
  }

  void Wzc(zx::registry::Batch& b, const std::string& guid) {
    if (!HasWzc(s_) || s_.wzc.interface_key == "absent") return;
    std::string key = "SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces\\" + guid;
    b.CreateKey(Key(key));
    if (s_.wzc.interface_key == "no_value") return;
    std::uint32_t f = s_.wzc.control_flags;
    if (s_.wzc.flags_type == "binary")
      b.SetValue(Key(key), "ControlFlags", REG_BINARY, {BYTE(f), BYTE(f >> 8), BYTE(f >> 16), BYTE(f >> 24)});
    else
      b.SetDword(Key(key), "ControlFlags", f);
  }

  void BuildNt(zx::registry::Batch& b) {
    const std::string ck = std::string("SYSTEM\\CurrentControlSet\\Control\\Class\\") + kNetGuid;
    SetTexts(b, ck, {{"", "Network adapters"}, {"Class", "Net"}});
    if (s_.machine.stock_devices) {
      const std::string guid = "{3B1E9A40-5C2D-4E6F-8A7B-0C1D2E3F4A50}";
      const std::string dk = ck + "\\0000";
      SetTexts(b, dk, {{"DriverDesc", "Generic Fast Ethernet Adapter"}, {"ProviderName", "Generic"},
                       {"DriverDate", "7-1-2001"}, {"DriverVersion", "1.0.0.0"}, {"InfPath", "net.inf"},
                       {"InfSection", "GENFE.ndi"}, {"MatchingDeviceId", "pci\\ven_1ab0&dev_0100"},
                       {"ComponentId", "pci\\ven_1ab0&dev_0100"}, {"NetCfgInstanceId", guid}, {"BusType", "5"}});
      b.SetDword(Key(dk), "Characteristics", 0x84);
      DeviceNode(b, kWiredInstance, {"PCI\\VEN_1AB0&DEV_0100&SUBSYS_01001AB0&REV_10", "PCI\\VEN_1AB0&DEV_0100"}, {},
                 "Generic Fast Ethernet Adapter", "Generic", "Net", std::string(kNetGuid) + "\\0000", "GENFE",
                 "PCI bus 1, device 8, function 0", std::nullopt, true);
      Interface(b, guid, "Local Area Connection", kWiredInstance, 1);
    }
    std::set<std::string> services;
    for (size_t i = 0; i < s_.adapters.size(); ++i) {
      const Adapter& a = s_.adapters[i];
      const std::string dk = ck + "\\" + a.instance;
      auto values = ClassValues(a);
      values.push_back({"InfPath", "oem7.inf"});
      values.push_back({"ComponentId", MatchingDeviceId(a)});
      values.push_back({"NetCfgInstanceId", a.guid});
      values.push_back({"BusType", a.Usb() ? "15" : "5"});
      SetTexts(b, dk, values);
      b.SetDword(Key(dk), "Characteristics", 0x84);
      DriverSettings(b, dk, a);
      DeviceNode(b, a.instance_id, a.hardware_ids, CompatibleIds(a), a.description, a.manufacturer, "Net",
                 std::string(kNetGuid) + "\\" + a.instance, a.Family(), a.location, a.friendly_name, a.enabled);
      Interface(b, a.guid, scenario::ConnectionName(a, i, s_.machine.os), a.instance_id, 2);
      Wzc(b, a.guid);
      if (services.insert(a.Family()).second) {
        std::string svc = std::string("SYSTEM\\CurrentControlSet\\Services\\") + a.Family();
        b.SetDword(Key(svc), "Type", 1);
        b.SetDword(Key(svc), "Start", 3);
        b.SetDword(Key(svc), "ErrorControl", 1);
        b.SetValue(Key(svc), "ImagePath", REG_EXPAND_SZ,
                   Text(std::string("system32\\DRIVERS\\") + Lower(a.Family()) + ".sys"));
        b.SetTextWithNul(Key(svc), "DisplayName", a.description);
      }
    }
    if (HasWzc(s_)) {
      std::string svc = "SYSTEM\\CurrentControlSet\\Services\\WZCSVC";
      b.SetDword(Key(svc), "Type", 0x20);
      b.SetDword(Key(svc), "Start", s_.wzc.state == "stopped" ? 3 : 2);
      b.SetTextWithNul(Key(svc), "DisplayName", "Wireless Zero Configuration");
      b.CreateKey(Key("SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces"));
    }
  }

  // 98/ME keep which TCP/IP instance is bound to a network device in its Enum node: "Bindings" with a
  // value named "MSTCP\NNNN".
  void Binding(zx::registry::Batch& b, const std::string& node, size_t trans_index) {
    b.SetValue(Key("SYSTEM\\CurrentControlSet\\Enum\\" + node + "\\Bindings"), "MSTCP\\" + Instance(trans_index), REG_SZ, {0});
  }

  void Build9x(zx::registry::Batch& b) {
    const std::string net = "System\\CurrentControlSet\\Services\\Class\\Net";
    const std::string trans = "System\\CurrentControlSet\\Services\\Class\\NetTrans";
    SetTexts(b, net, {{"", "Network adapters"}, {"Class", "Net"}});
    SetTexts(b, trans, {{"", "Network Protocols"}, {"Class", "NetTrans"}});
    size_t trans_index = 0;
    auto tcpip = [&]() {
      std::string key = trans + "\\" + Instance(trans_index);
      SetTexts(b, key, {{"DriverDesc", "TCP/IP"}, {"MatchingDeviceId", "MSTCP"}, {"DevLoader", "*vtdi"},
                        {"IPAddress", "0.0.0.0"}, {"IPMask", "0.0.0.0"}});
      DeviceNode(b, "NETWORK\\MSTCP\\" + Instance(trans_index), {"MSTCP"}, {}, "TCP/IP", "Standard", "NetTrans",
                 "NetTrans\\" + Instance(trans_index), "", "", std::nullopt, true);
      ++trans_index;
    };
    if (s_.machine.stock_devices) {
      SetTexts(b, net + "\\0000", {{"DriverDesc", "Dial-Up Adapter"}, {"ProviderName", "Standard"},
                                   {"MatchingDeviceId", "*pnp8387"}, {"DevLoader", "*ndis"},
                                   {"DeviceVxDs", "pppmac.vxd"}, {"InfPath", "NETPPP.INF"}});
      DeviceNode(b, kDialUpInstance, {"*PNP8387"}, {}, "Dial-Up Adapter", "Standard", "Net", "Net\\0000", "", "",
                 std::nullopt, true);
      Binding(b, kDialUpInstance, trans_index);
      tcpip();
    }
    for (const Adapter& a : s_.adapters) {
      const std::string dk = net + "\\" + a.instance;
      auto values = ClassValues(a);
      values.push_back({"InfPath", "ZX31009X.INF"});
      values.push_back({"DevLoader", "*ndis"});
      values.push_back({"DeviceVxDs", "zx31009x.sys"});
      values.push_back({"EnumPropPages", "netdi.dll,EnumPropPages"});
      SetTexts(b, dk, values);
      DriverSettings(b, dk, a);
      DeviceNode(b, a.instance_id_9x, a.hardware_ids, CompatibleIds(a), a.description, a.manufacturer, "Net",
                 "Net\\" + a.instance, "", a.location, a.friendly_name, a.enabled);
      Binding(b, a.instance_id_9x, trans_index);
      tcpip();
    }
    SetTexts(b, "System\\CurrentControlSet\\Services\\VxD\\MSTCP",
             {{"EnableDNS", "0"}, {"HostName", "SIM98"}, {"Domain", ""}, {"NameServer", ""}});
  }

  static std::vector<BYTE> Text(const std::string& s) {
    std::vector<BYTE> out(s.begin(), s.end());
    out.push_back(0);
    return out;
  }

 public:
  static constexpr const char* kWiredInstance = "PCI\\VEN_1AB0&DEV_0100&SUBSYS_01001AB0&REV_10\\3&61AAA01&0&40";
  static constexpr const char* kDialUpInstance = "ROOT\\NET\\0000";

 private:
  const Scenario& s_;
  bool nt_;
};

void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::path temp = file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      const int error = errno;  // what the failed write left
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      throw std::system_error(error, std::generic_category(), "cannot write " + file.filename().string());
    }
  }
  std::filesystem::rename(temp, file);
}

std::filesystem::path HostFolder(const std::string& windows_path) {
  auto host = zx::paths::ToHost(windows_path);
  if (!host) throw std::runtime_error("'" + windows_path + "' is not a path of the machine");
  return *host;
}

// The scenario with the command line's overrides applied.
Scenario WithOptions(Scenario s, const InitOptions& options) {
  if (options.os) {
    const auto* p = zx::machine::FindOsProfile(*options.os);
    if (!p) throw std::runtime_error("'" + *options.os + "' is not a Windows version (95, 98, 98se, me, nt4, 2000, xp, 2003, vista, unknown)");
    s.machine.os = p->name;
  }
  if (options.admin) s.machine.admin = *options.admin;
  return s;
}

// Empties a folder that holds a machine; refuses one that holds something else.
// Refuses a root that is not a folder, or a folder of something other than a machine.
void CheckReplaceable(const std::filesystem::path& root) {
  std::error_code ec;
  if (!std::filesystem::exists(root, ec)) return;
  if (!std::filesystem::is_directory(root)) throw std::runtime_error(root.string() + " is not a folder");
  if (!std::filesystem::is_empty(root) && !std::filesystem::exists(root / zx::machine::kSettingsFile))
    throw std::runtime_error(root.string() + " is not empty and holds no machine (no machine.ini); not touching it");
}

// A new empty folder beside `root`, named after it: where a machine is built, or an old one set aside.
std::filesystem::path SiblingFolder(const std::filesystem::path& root, const char* purpose) {
  std::string pattern = (root.parent_path() / ("." + root.filename().string() + "." + purpose + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    throw std::system_error(errno, std::generic_category(), "cannot make a folder beside " + root.string());
  return pattern;
}

// Puts the machine built in `built` at `root`, replacing the machine there, if any.
void MoveIntoPlace(const std::filesystem::path& built, const std::filesystem::path& root) {
  std::error_code ec;
  std::filesystem::path aside;
  if (std::filesystem::exists(root, ec) && !std::filesystem::is_empty(root, ec)) {
    aside = SiblingFolder(root, "old");
    std::filesystem::rename(root, aside);  // over the empty folder just made
  }
  std::filesystem::rename(built, root);
  if (!aside.empty()) std::filesystem::remove_all(aside, ec);
}

}  // namespace

std::string DriverKeyPath(const Adapter& adapter, const std::string& os) { return scenario::DriverKeyPath(adapter, os); }

void WriteSettings(const Scenario& s) {
  const scenario::Machine& m = s.machine;
  zx::machine::Settings settings;
  settings.Set("os", m.os);
  settings.Set("admin", m.admin ? "yes" : "no");
  settings.Set("system_lcid", Dword(m.system_lcid));
  settings.Set("user_lcid", Dword(m.user_lcid));
  settings.Set("acp", Dword(m.acp.value_or(m.user_lcid == 1028 ? 950 : 1252)));
  settings.Set("program_dir", m.program_dir);
  settings.Set("program_files", Join(m.program_files, ","));
  settings.Set("devcon", m.devcon == scenario::Tool::kSystem ? "system" : m.devcon == scenario::Tool::kProgram ? "program" : "absent");
  settings.Set("netsh", m.netsh ? "present" : "absent");
  char scale[32];
  std::snprintf(scale, sizeof scale, "%g", m.time_scale);
  settings.Set("time_scale", scale);
  settings.Set("seed", Dword(m.seed));
  settings.Set("clock", m.clock);
  settings.Set("acl_user_writable", Join(m.acl_user_writable, ";"));
  if (m.platform_id) settings.Set("platform_id", Dword(*m.platform_id));
  if (m.major) settings.Set("major", Dword(*m.major));
  if (m.minor) settings.Set("minor", Dword(*m.minor));
  if (m.build) settings.Set("build", Dword(*m.build));
  if (m.csd) settings.Set("csd", *m.csd);
  settings.Set("version_ex", m.version_ex);
  settings.Set("version_fails", m.version_fails ? "yes" : "no");
  settings.Set("token_groups", Dword(m.token_groups));
  settings.Set("psapi", m.psapi ? "yes" : "no");
  settings.Set("toolhelp", m.toolhelp ? "yes" : "no");
  settings.Set("toolhelp_names", m.toolhelp_names);
  settings.Set("screen", std::to_string(m.screen_width) + "x" + std::to_string(m.screen_height));
  settings.Set("wzc", HasWzc(s) ? (s.wzc.state == "stopped" ? "stopped" : "running") : "absent");
  settings.Set("scenario", scenario::kMachineCopy);
  std::filesystem::path root = zx::machine::Root();
  std::filesystem::create_directories(root);
  settings.Save(root / zx::machine::kSettingsFile);
  zx::machine::Reload();
}

void WriteDevices(const Scenario& s) {
  using zx::devices::Device;
  bool nt = NtLayout(s.machine.os);
  std::vector<Device> devices;
  std::vector<Device> protocols;  // 98/ME: one TCP/IP instance a network device, in the same order
  auto protocol_for = [&](const Device& net) {
    Device p;
    p.class_name = "NetTrans";
    p.instance_id = "NETWORK\\MSTCP\\" + Instance(protocols.size());
    p.hardware_ids = {"MSTCP"};
    p.description = "TCP/IP";
    p.manufacturer = "Standard";
    p.driver = "NetTrans\\" + Instance(protocols.size());
    p.adapter = net.adapter;
    p.bound_to = net.instance_id;
    p.present = net.present;
    p.start_count = net.present ? 1 : 0;
    protocols.push_back(p);
  };
  if (s.machine.stock_devices) {
    Device d;
    d.class_name = "Net";
    if (nt) {
      d.instance_id = Layout::kWiredInstance;
      d.hardware_ids = {"PCI\\VEN_1AB0&DEV_0100&SUBSYS_01001AB0&REV_10", "PCI\\VEN_1AB0&DEV_0100"};
      d.description = "Generic Fast Ethernet Adapter";
      d.manufacturer = "Generic";
      d.location = "PCI bus 1, device 8, function 0";
      d.service = "GENFE";
      d.driver = std::string(kNetGuid) + "\\0000";
    } else {
      d.instance_id = Layout::kDialUpInstance;
      d.hardware_ids = {"*PNP8387"};
      d.description = "Dial-Up Adapter";
      d.manufacturer = "Standard";
      d.driver = "Net\\0000";
    }
    d.start_count = 1;
    devices.push_back(d);
    if (!nt) protocol_for(d);
  }
  for (const Adapter& a : s.adapters) {
    Device d;
    d.class_name = "Net";
    d.instance_id = nt ? a.instance_id : a.instance_id_9x;
    d.hardware_ids = a.hardware_ids;
    d.compatible_ids = CompatibleIds(a);
    d.friendly_name = a.friendly_name;
    d.description = a.description;
    d.manufacturer = a.manufacturer;
    d.location = a.location;
    if (nt) d.service = a.Family();
    d.driver = (nt ? std::string(kNetGuid) + "\\" : std::string("Net\\")) + a.instance;
    d.adapter = a.id;
    d.present = a.present;
    d.enabled = a.enabled;
    d.start_count = d.Running() ? 1 : 0;  // started once at boot
    devices.push_back(d);
    if (!nt) protocol_for(d);
  }
  if (s.machine.nettrans_reversed) std::reverse(protocols.begin(), protocols.end());
  devices.insert(devices.end(), protocols.begin(), protocols.end());
  zx::devices::Save(devices);
}

void WriteRegistry(const Scenario& s) {
  zx::registry::Batch batch;
  Layout(s).Build(batch);
  batch.Commit();
}

void PrepareFolders(const Scenario& s) {
  std::filesystem::create_directories(zx::paths::DriveFolder('C'));
  std::filesystem::create_directories(HostFolder(s.machine.program_dir));
  std::filesystem::path system = HostFolder(zx::paths::SystemFolder());
  bool nt = NtLayout(s.machine.os);
  std::filesystem::create_directories(nt ? system / "drivers" : system);
  WriteDriverFile(s);
  for (const char* folder : {"log", "adapters"}) std::filesystem::create_directories(zx::machine::Root() / folder);
}

// Writes every file of a machine from its scenario into the machine this process runs on.
void BuildMachine(const Scenario& s, const std::string& text);

void InitMachine(const std::filesystem::path& root, const std::string& text, const std::string& name,
                 const InitOptions& options) {
  Scenario s = WithOptions(scenario::Parse(text, name), options);
  std::filesystem::path final_root = std::filesystem::absolute(root).lexically_normal();
  if (!final_root.has_filename()) final_root = final_root.parent_path();  // "dir/"
  CheckReplaceable(final_root);
  std::filesystem::create_directories(final_root.parent_path());
  // The machine is built beside its place and renamed into it whole: a failure leaves no half-made
  // machine that later commands would take for a real one, and the old machine stays until then.
  const std::filesystem::path built = SiblingFolder(final_root, "init");
  try {
    zx::machine::UseRoot(built);
    BuildMachine(s, text);
    MoveIntoPlace(built, final_root);
    ::sim::files::MachineRemade();
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove_all(built, ec);
    zx::machine::UseRoot(final_root);
    throw;
  }
  zx::machine::UseRoot(final_root);
}

void BuildMachine(const Scenario& s, const std::string& text) {
  WriteFile(zx::machine::Root() / scenario::kMachineCopy, text);
  WriteFile(zx::machine::Root() / scenario::kSupplicantCopy, scenario::SupplicantExcerpt(s, text));
  WriteSettings(s);
  WriteDevices(s);
  WriteRegistry(s);
  PrepareFolders(s);

  // ---- The rest of the world sets itself up here, from the scenario --------------------------------
  // Each component of the simulated world that keeps state of its own in the machine root (the adapter
  // model's driver state, the services, the certificate stores...) adds one call here, in this order,
  // taking the scenario `s` as the machine now has it (settings, devices and registry are written).
  // ----------------------------------------------------------------------------------------------------
  ::sim::adapter::SetUpMachine(s);
  ::sim::network::SetUpMachine(s);
  wzc::SetUp(s);
  ::sim::certs::SetUpMachine(s);
}

}  // namespace zx::sim
