// zxsim: creates a simulated machine and acts on it as the world would.
//
// Exit codes: 0 done, 1 the command failed, 2 bad use (the usage goes to stderr).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/adapter/zxsim.h"
#include "sim/certs/zxsim.h"
#include "sim/machine_setup.h"
#include "sim/network_zxsim.h"
#include "sim/scenario.h"
#include "sim/wzc.h"
#include "zxsim_windows.h"
#include "win32/message.h"
#include "zx/ui/machine_windows.h"
#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace zx::sim {
extern const char* const kDefaultScenarioText;
}

namespace {

constexpr const char* kUsage =
    "usage: zxsim <command> [arguments]\n"
    "  root                                 print the machine's folder (ZX_MACHINE or the default)\n"
    "  init [DIR] [--scenario FILE] [--os NAME] [--user admin|user] [--force]\n"
    "                                       create a fresh machine (default scenario: the built-in one);\n"
    "                                       --force replaces a machine that is there\n"
    "  install BINDIR                       copy BINDIR/*.exe and BINDIR/res into the program folder\n"
    "  run IMAGE [ARGS...]                  run an installed program on the machine (.exe may be left off)\n"
    "  show                                 print the machine's state\n"
    "  reg export [--secrets] KEY [FILE]    write a registry key as REGEDIT4 text (stdout without FILE);\n"
    "                                       keys and passwords only as comments unless --secrets\n"
    "  reg import FILE                      apply a REGEDIT4 file\n"
    "  unplug|replug|disable|enable|restart ADAPTER\n"
    "                                       change an adapter's device (scenario id or instance id)\n"
    "  os [NAME] | admin yes|no             change the Windows version (without NAME: list them) or the\n"
    "                                       user's rights\n"
    "  wzc start|stop|absent|present|show   the Zero Configuration service\n"
    "  cert list [MY|ROOT]                  print the certificates of the stores\n"
    "  cert add MY|ROOT FILE [--friendly-name TEXT] [--private-key]\n"
    "                                       copy a DER or PEM certificate into a store\n"
    "  cert remove MY|ROOT SHA1|STEM        remove a certificate by its SHA-1 hash or file stem\n"
    "  check FILE                           validate a scenario file\n"
    "logs: the machine's log/*.log (services, process, tools, shell, supplicant) and each adapter's\n"
    "  adapters/ID/driver.log, each below 1 MB and moved to NAME.1 past it: at most 2 MB a log\n";

struct UsageError {
  std::string message;
};

[[noreturn]] void Usage(const std::string& message) { throw UsageError{message}; }

// A scenario or REGEDIT4 file given on the command line: a regular file of at most 16 MiB.
std::string ReadAll(const std::string& path) {
  constexpr std::uintmax_t kMaxInputSize = 16u << 20;
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    throw std::runtime_error(path + " is not a regular file");
  if (!error && std::filesystem::is_regular_file(status) && std::filesystem::file_size(path, error) > kMaxInputSize)
    throw std::runtime_error(path + " is larger than 16 MiB");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The Windows versions a machine can run, as "95, 98, ...".
std::string OsNames() {
  size_t count = 0;
  const zx::machine::OsProfile* profiles = zx::machine::OsProfiles(&count);
  std::string names;
  for (size_t i = 0; i < count; ++i) names += (i ? ", " : "") + std::string(profiles[i].name);
  return names;
}

// A machine is a folder: a file where one should be is refused alike by every command.
void RequireFolder(const std::filesystem::path& root) {
  std::error_code ec;
  if (std::filesystem::exists(root, ec) && !std::filesystem::is_directory(root, ec))
    throw std::runtime_error(root.string() + " is a file, not a machine folder (ZX_MACHINE or init DIR names the folder)");
}

bool HasMachine(const std::filesystem::path& root) {
  std::error_code ec;
  return std::filesystem::exists(root / zx::machine::kSettingsFile, ec);
}

int Init(const std::vector<std::string>& args) {
  std::optional<std::string> dir, scenario_file;
  zx::sim::InitOptions options;
  bool force = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) Usage(a + " needs a value");
      return args[++i];
    };
    if (a == "--scenario") {
      scenario_file = value();
    } else if (a == "--os") {
      options.os = value();
    } else if (a == "--force") {
      force = true;
    } else if (a == "--user") {
      std::string u = value();
      if (u != "admin" && u != "user") Usage("--user is admin or user");
      options.admin = u == "admin";
    } else if (!a.empty() && a[0] == '-') {
      Usage("unknown option " + a);
    } else if (!dir) {
      dir = a;
    } else {
      Usage("init takes one folder");
    }
  }
  std::filesystem::path root = dir ? std::filesystem::path(*dir) : zx::machine::Root();
  RequireFolder(root);
  if (HasMachine(root) && !force)
    throw std::runtime_error("a machine is in " + root.string() +
                             " already; init would wipe its programs and settings (zxsim init --force replaces it)");
  std::string text = scenario_file ? ReadAll(*scenario_file) : zx::sim::kDefaultScenarioText;
  std::string name = scenario_file ? std::filesystem::path(*scenario_file).filename().string() : "default.ini";
  zx::sim::InitMachine(root, text, name, options);
  std::cout << "machine created in " << zx::machine::Root().string() << " (" << zx::machine::CurrentOs().name << ", "
            << (zx::devices::UserMayChangeDevices() ? "administrator" : "user") << ")\n";
  return 0;
}

int Install(const std::vector<std::string>& args) {
  if (args.size() != 1) Usage("install takes the folder of the built programs");
  auto copied = zx::sim::InstallPrograms(args[0]);
  std::cout << "installed into " << zx::paths::ProgramFolder() << ":";
  for (const auto& name : copied) std::cout << " " << name;
  std::cout << (copied.empty() ? " nothing\n" : "\n");
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) Usage("run needs the image name of an installed program");
  const std::string& image = args[0];
  if (image.find_first_of("\\/") != std::string::npos || image == "." || image == "..")
    Usage("run takes the image name of an installed program, not a path");
  auto installed = [](const std::string& name) -> std::optional<std::filesystem::path> {
    auto host = zx::paths::ToHost(zx::paths::Join(zx::paths::ProgramFolder(), name));
    if (!host || ::access(host->c_str(), X_OK) != 0) return std::nullopt;
    return host;
  };
  // As the Windows command line does, a name without an extension is the program of that name.
  auto host = installed(image);
  if (!host && image.find('.') == std::string::npos) host = installed(image + ".exe");
  if (!host)
    throw std::runtime_error(image + " is not installed in " + zx::paths::ProgramFolder() + " (zxsim install BINDIR)");
  std::string root = std::filesystem::absolute(zx::machine::Root()).string();
  ::setenv(zx::machine::kRootVariable, root.c_str(), 1);
  std::vector<std::string> words;
  words.push_back(host->string());
  words.insert(words.end(), args.begin() + 1, args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::cout.flush();
  ::execv(host->c_str(), argv.data());
  throw std::runtime_error("cannot start " + host->string() + ": " + std::strerror(errno));
}

int Reg(const std::vector<std::string>& args) {
  if (args.empty()) Usage("reg needs export or import");
  if (args[0] == "export") {
    std::vector<std::string> words(args.begin() + 1, args.end());
    const bool secrets = !words.empty() && words[0] == "--secrets";
    if (secrets) words.erase(words.begin());
    if (words.empty() || words.size() > 2) Usage("reg export [--secrets] KEY [FILE]");
    std::string text = zx::registry::Export(words[0]);
    if (!secrets) text = zx::sim::MaskSecrets(text);
    if (words.size() == 1) {
      std::cout << text;
    } else {
      std::ofstream out(words[1], std::ios::binary | std::ios::trunc);
      out << text;
      if (!out.flush()) throw std::runtime_error("cannot write " + words[1]);
    }
    return 0;
  }
  if (args[0] == "import") {
    if (args.size() != 2) Usage("reg import FILE");
    zx::registry::Import(ReadAll(args[1]), std::filesystem::path(args[1]).filename().string());
    return 0;
  }
  Usage("reg needs export or import");
}

// An adapter named by its scenario id, else a device by its instance id.
std::string InstanceOf(const std::string& name) {
  if (auto d = zx::devices::FindByAdapter(name)) return d->instance_id;
  if (auto d = zx::devices::Find(name)) return d->instance_id;
  std::string adapters;
  for (const auto& d : zx::devices::Load())
    if (!d.adapter.empty()) adapters += (adapters.empty() ? "" : ", ") + d.adapter;
  throw std::runtime_error("no adapter or device '" + name + "' on this machine (adapters: " +
                           (adapters.empty() ? "none" : adapters) + "; or a device's instance id, see zxsim show)");
}

int Device(const std::string& op, const std::vector<std::string>& args) {
  if (args.size() != 1) Usage(op + " takes one adapter");
  std::string id = InstanceOf(args[0]);
  if (op == "unplug" || op == "replug") zx::devices::SetPresent(id, op == "replug");
  if (op == "disable" || op == "enable") zx::devices::SetEnabled(id, op == "enable");
  if (op == "restart") zx::devices::Restart(id);
  auto d = zx::devices::Find(id);
  std::cout << args[0] << ": " << (!d->present ? "unplugged" : !d->enabled ? "disabled" : "running") << ", started "
            << d->start_count << " time(s)\n";
  return 0;
}

int Setting(const std::string& op, const std::vector<std::string>& args) {
  if (op == "os" && args.empty()) {
    std::cout << "os = " << zx::machine::CurrentOs().name << "; one of: " << OsNames() << "\n";
    return 0;
  }
  if (args.size() != 1) Usage(op + " takes one value");
  std::filesystem::path file = zx::machine::Root() / zx::machine::kSettingsFile;
  if (!std::filesystem::exists(file)) throw std::runtime_error("no machine in " + zx::machine::Root().string() + " (zxsim init)");
  std::string value = args[0];
  if (op == "os") {
    const auto* p = zx::machine::FindOsProfile(args[0]);
    if (!p) Usage("'" + args[0] + "' is not a Windows version (" + OsNames() + ")");
    value = p->name;
  } else if (value != "yes" && value != "no") {
    Usage("admin is yes or no");
  }
  zx::machine::Settings::Update(file, [&](zx::machine::Settings& settings) { settings.Set(op, value); });
  std::cout << op << " = " << value << " (from the next program start)\n";
  return 0;
}

// The running programs hear of a suspend or a resume as the system tells them: WM_POWERBROADCAST to every
// top-level window. A resume is announced as the automatic one, then (on the NT family after it) the one a
// user's action brings; the 9x family sends only the latter.
void TellProgramsOfPower(bool resume) {
  std::vector<WPARAM> events;
  if (!resume) events = {PBT_APMSUSPEND};
  else if (zx::machine::CurrentOs().NtFamily()) events = {PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND};
  else events = {PBT_APMRESUMESUSPEND};
  int reached = 0;
  for (WPARAM event : events) reached = zx::ui::machine::BroadcastPower(event);
  std::cout << "WM_POWERBROADCAST sent to " << reached << " window(s)\n";
}

// The notification-area icons the running programs show, each with its icon resource and its tip (a line
// break in the tip written as \n).
std::string DescribeTray() {
  std::ostringstream out;
  out << "notification area:\n";
  const auto icons = zx::ui::machine::TrayIcons();
  if (icons.empty()) out << "  no icons\n";
  for (const auto& t : icons) {
    std::string tip;
    for (char c : t.tip) tip += c == '\n' ? std::string("\\n") : std::string(1, c);
    out << "  pid " << t.pid << " id " << t.id << ": icon " << t.icon_id << ", tip \"" << tip << "\"\n";
  }
  return out.str();
}

// A damaged registry file fails the commands that read the machine through it, naming the line.
void RequireReadableRegistry() {
  if (std::optional<std::string> damage = zx::registry::LoadError()) throw std::runtime_error(*damage);
}

int Dispatch(const std::vector<std::string>& words) {
  if (words.empty()) Usage("a command is missing");
  const std::string& cmd = words[0];
  std::vector<std::string> args(words.begin() + 1, words.end());
  if (cmd == "help" || cmd == "--help" || cmd == "-h") {
    std::cout << kUsage << zx::sim::kWindowsUsage << sim::adapter::kZxsimUsage << sim::network::kZxsimUsage;
    return 0;
  }
  if (cmd == "root") {
    if (!args.empty()) Usage("root takes no arguments");
    std::cout << zx::machine::Root().string() << "\n";
    return 0;
  }
  if (cmd == "init") return Init(args);
  if (cmd == "check") {
    if (args.size() != 1) Usage("check takes one scenario file");
    std::error_code ec;
    if (!std::filesystem::exists(args[0], ec)) throw std::runtime_error(args[0] + ": no such file");
    zx::scenario::Load(args[0]);
    std::cout << args[0] << ": fine\n";
    return 0;
  }
  // Every other command works on an existing machine.
  RequireFolder(zx::machine::Root());
  if (!HasMachine(zx::machine::Root()))
    throw std::runtime_error("no machine in " + zx::machine::Root().string() + " (zxsim init)");
  if (cmd == "install") return Install(args);
  if (cmd == "run") return Run(args);
  if (cmd == "show") {
    if (!args.empty()) Usage("show takes no arguments");
    zx::ui::machine::SweepDeadRecords();  // what programs killed outright left behind
    std::cout << zx::sim::Describe() << sim::adapter::DescribeMachine() << sim::network::DescribeMachine() << DescribeTray()
              << zx::sim::DescribeWindows();
    RequireReadableRegistry();  // what could be read is shown; the damage still fails the command
    return 0;
  }
  if (cmd == "suspend" || cmd == "resume") RequireReadableRegistry();
  if (cmd == "reg") return Reg(args);
  try {
    if (zx::sim::RunWindowsCommand(cmd, args, std::cout)) return 0;
  } catch (const std::invalid_argument& e) {
    Usage(e.what());
  }
  if (cmd == "wzc") return zx::sim::wzc::Command(args, std::cout);
  if (cmd == "cert") return sim::certs::Command(args, std::cout);
  if (int rc = 0; sim::adapter::RunZxsimCommand(cmd, args, std::cout, &rc)) {
    if (rc == 0 && (cmd == "suspend" || cmd == "resume")) TellProgramsOfPower(cmd == "resume");
    return rc;
  }
  if (int rc = 0; sim::network::RunZxsimCommand(cmd, args, std::cout, &rc)) return rc;
  if (cmd == "unplug" || cmd == "replug" || cmd == "disable" || cmd == "enable" || cmd == "restart")
    return Device(cmd, args);
  if (cmd == "os" || cmd == "admin") return Setting(cmd, args);
  Usage("unknown command '" + cmd + "'");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  try {
    return Dispatch(words);
  } catch (const UsageError& e) {
    std::cerr << "zxsim: " << e.message << "\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "zxsim: " << e.what() << "\n";
    return 1;
  }
}
