// The adapter commands of zxsim: world events on the machine's adapters and radio environment.
#include <cerrno>
#include <cstdlib>

#include "sim/adapter/world.h"
#include "sim/adapter/zxsim.h"

namespace sim::adapter {

const char* const kZxsimUsage =
    "  replug ADAPTER as_new                plug in a second adapter of the same kind (new instance, GUID, MAC)\n"
    "  move LOCATION                        move the machine to one of the scenario's places\n"
    "  set_rssi AP DBM|default              change a network's signal (default: the location's value)\n"
    "  ap_off AP | ap_on AP                 switch a network off or on\n"
    "  hw_radio ADAPTER on|off              the adapter's hardware radio switch\n"
    "  roam ADAPTER BSSID                   move the adapter's link to that access point (even when locked)\n"
    "  traffic TX RX                        bytes a second every connected link sends and receives\n"
    "  fail OID [set|query|any] [count=N|always] [error=N] [adapter=ID]\n"
    "                                       make the next N requests of an OID fail (default: 1 set)\n"
    "  fail_open [count=N|always] [error=N] [adapter=ID]\n"
    "                                       make the next N opens of the device fail\n"
    "  clear_faults [ADAPTER]               drop every injected fault\n"
    "  suspend | resume                     the machine sleeps; on resume the drivers start afresh\n"
    "  counters ADAPTER FIELD=VALUE         preset a counter (tx_count, rx_count, rcv_ok, rcv_no_buffer,\n"
    "                                       noise_raw, rx_rate_index, extra_info: 32 bits; or a 64-bit\n"
    "                                       statistics field)\n"
    "  authorise ADAPTER BSSID [fail]       the supplicant's 802.1X verdict for the adapter's link\n"
    "  driver                               print what every driver holds and its last requests\n";

namespace {

struct Bad {
  std::string message;
};

std::uint32_t Number(const std::string& text, const char* what) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end != 0 || v > 0xFFFFFFFFul) throw Bad{std::string(what) + " '" + text + "' is not a number"};
  return static_cast<std::uint32_t>(v);
}

// A counter's value: 64 bits unsigned (the 802.11 statistics), -1 for "the driver's own" where a preset
// can be dropped.
std::uint64_t Number64(const std::string& text, const char* what) {
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (text.empty() || text[0] == '-' || text[0] == '+' || *end != 0 || errno == ERANGE)
    throw Bad{std::string(what) + " '" + text + "' is not a number"};
  return static_cast<std::uint64_t>(v);
}

// The counters the driver keeps in 32 bits; the others are the 64-bit 802.11 statistics.
bool Is32BitCounter(const std::string& field) {
  for (const char* name : {"tx_count", "rx_count", "rcv_ok", "rcv_no_buffer", "noise_raw", "rx_rate_index", "extra_info"})
    if (field == name) return true;
  return false;
}

void Arity(const std::vector<std::string>& args, size_t low, size_t high, const std::string& command) {
  if (args.size() < low || args.size() > high) throw Bad{command + ": wrong number of arguments"};
}

std::vector<std::string> Targets(Store& store, const std::string& adapter) {
  if (!adapter.empty()) return {adapter};
  return store.Adapters();
}

Mac ParseMac(const std::string& text) {
  Mac mac{};
  unsigned v[6];
  if (text.size() != 17 || std::sscanf(text.c_str(), "%2x%*1[-:]%2x%*1[-:]%2x%*1[-:]%2x%*1[-:]%2x%*1[-:]%2x", &v[0], &v[1],
                                       &v[2], &v[3], &v[4], &v[5]) != 6)
    throw Bad{"'" + text + "' is not a MAC address"};
  for (int i = 0; i < 6; ++i) mac[i] = static_cast<std::uint8_t>(v[i]);
  return mac;
}

bool Run(Store& store, const std::string& cmd, const std::vector<std::string>& args, std::ostream& out) {
  if (cmd == "replug") {
    if (args.size() != 2 || args[1] != "as_new") return false;  // the plain replug is the device tool's
    out << "plugged in " << world::Replug(store, args[0], true) << "\n";
  } else if (cmd == "move") {
    Arity(args, 1, 1, cmd);
    world::Move(store, args[0]);
    out << "now at " << args[0] << "\n";
  } else if (cmd == "set_rssi") {
    Arity(args, 2, 2, cmd);
    std::optional<int> dbm;
    if (args[1] != "default") {
      char* end = nullptr;
      long v = std::strtol(args[1].c_str(), &end, 10);
      if (*end != 0 || v < -120 || v > 0) throw Bad{"'" + args[1] + "' is not a signal in dBm"};
      dbm = static_cast<int>(v);
    }
    world::SetSignal(store, args[0], dbm);
    out << args[0] << ": signal " << (dbm ? std::to_string(*dbm) + " dBm" : std::string("of the location")) << "\n";
  } else if (cmd == "ap_off" || cmd == "ap_on") {
    Arity(args, 1, 1, cmd);
    world::SetPowered(store, args[0], cmd == "ap_on");
    out << args[0] << ": " << (cmd == "ap_on" ? "on" : "off") << "\n";
  } else if (cmd == "hw_radio") {
    Arity(args, 2, 2, cmd);
    if (args[1] != "on" && args[1] != "off") throw Bad{"hw_radio takes on or off"};
    world::SetHardwareRadio(store, args[0], args[1] == "on");
    out << args[0] << ": hardware radio " << args[1] << "\n";
  } else if (cmd == "roam") {
    Arity(args, 2, 2, cmd);
    if (!world::Roam(store, args[0], ParseMac(args[1])))
      throw Bad{"roam: " + args[0] + " has no link that can move to " + args[1]};
    out << args[0] << ": roamed to " << args[1] << "\n";
  } else if (cmd == "traffic") {
    Arity(args, 2, 2, cmd);
    const std::uint32_t tx = Number(args[0], "tx"), rx = Number(args[1], "rx");
    if (tx > kMaxTrafficRate || rx > kMaxTrafficRate)
      throw Bad{"traffic is at most " + std::to_string(kMaxTrafficRate) + " bytes a second each way"};
    world::SetTraffic(store, tx, rx);
    out << "traffic " << tx << " B/s sent, " << rx << " B/s received\n";
  } else if (cmd == "fail" || cmd == "fail_open") {
    size_t first = cmd == "fail" ? 1 : 0;
    if (args.size() < first) throw Bad{"fail names an OID"};
    std::optional<std::uint32_t> oid;
    if (cmd == "fail") {
      oid = world::ParseOid(args[0]);
      if (!oid) throw Bad{"'" + args[0] + "' is not an OID"};
    }
    FaultRule::Kind kind = FaultRule::kSet;
    std::int32_t count = 1;
    std::uint32_t error = cmd == "fail" ? 31 : 2;
    std::string adapter;
    for (size_t i = first; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (cmd == "fail" && (a == "set" || a == "query" || a == "any")) {
        kind = a == "set" ? FaultRule::kSet : a == "query" ? FaultRule::kQuery : FaultRule::kAny;
      } else if (a == "count=always" || a == "always") {
        count = -1;
      } else if (a.rfind("count=", 0) == 0) {
        std::uint32_t n = Number(a.substr(6), "count");
        if (n == 0 || n > 0x7FFFFFFF) throw Bad{"count is 1 or more"};
        count = static_cast<std::int32_t>(n);
      } else if (a.rfind("error=", 0) == 0) {
        error = Number(a.substr(6), "error");
      } else if (a.rfind("adapter=", 0) == 0) {
        adapter = a.substr(8);
      } else {
        throw Bad{"'" + a + "' is not an option of " + cmd};
      }
    }
    for (const std::string& id : Targets(store, adapter)) {
      if (cmd == "fail")
        world::FailNext(store, id, *oid, kind, count, error);
      else
        world::FailOpen(store, id, count < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(count), error);
      out << id << ": " << (cmd == "fail" ? OidName(*oid) : "open") << " fails with " << error << ", "
          << (count < 0 ? std::string("always") : std::to_string(count) + " time(s)") << "\n";
    }
  } else if (cmd == "clear_faults") {
    Arity(args, 0, 1, cmd);
    for (const std::string& id : Targets(store, args.empty() ? "" : args[0])) world::ClearFaults(store, id);
    out << "faults cleared\n";
  } else if (cmd == "suspend" || cmd == "resume") {
    Arity(args, 0, 0, cmd);
    if (cmd == "suspend") world::Suspend(store); else world::Resume(store);
    out << "machine " << (cmd == "suspend" ? "suspended" : "resumed") << "\n";
  } else if (cmd == "counters") {
    Arity(args, 2, 2, cmd);
    size_t eq = args[1].find('=');
    if (eq == std::string::npos) throw Bad{"counters takes FIELD=VALUE"};
    std::string field = args[1].substr(0, eq);
    std::string value = args[1].substr(eq + 1);
    long long v = -1;
    if (value != "-1") {
      std::uint64_t n = Number64(value, "value");
      if (Is32BitCounter(field) && n > 0xFFFFFFFFull) throw Bad{"'" + field + "' is a 32-bit counter"};
      v = static_cast<long long>(n);  // the statistics take the bits as they are
    }
    if (!world::Preset(store, args[0], field, v)) throw Bad{"'" + field + "' is no counter"};
    out << args[0] << ": " << args[1] << "\n";
  } else if (cmd == "authorise" || cmd == "authorize") {
    Arity(args, 2, 3, cmd);
    if (args.size() == 3 && args[2] != "fail") throw Bad{"authorise takes 'fail' as its third word"};
    bool done = world::AuthorisePort(store, args[0], ParseMac(args[1]), args.size() == 2);
    out << args[0] << ": " << (done ? "port " + std::string(args.size() == 2 ? "authorised" : "refused") : std::string("no link waits for 802.1X at that BSS")) << "\n";
  } else if (cmd == "driver") {
    Arity(args, 0, 0, cmd);
    out << Describe(store, 40);
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool RunZxsimCommand(const std::string& command, const std::vector<std::string>& args, std::ostream& out,
                     int* exit_code) {
  Store store = Store::ForMachine();
  *exit_code = 0;
  try {
    return Run(store, command, args, out);
  } catch (const Bad& bad) {
    out << "zxsim: " << bad.message << "\n";
    *exit_code = 2;
    return true;
  }
}

}  // namespace sim::adapter
