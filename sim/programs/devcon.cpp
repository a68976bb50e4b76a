// devcon.exe: `devcon.exe restart "@<device instance id>"` restarts that device (its driver stops, and
// starts again after the driver's restart time, reading its driver key) and ends once it runs again.
// No matching device, another verb or a user who is not an administrator: exit code 1. Logged in the
// tool log; the knobs of `zxsim tool devcon` make it fail, run longer or never end.
#include <algorithm>
#include <cctype>

#include "sim/adapter/store.h"
#include "sim/programs.h"
#include "sim/tool_knobs.h"
#include "win32/clock.h"
#include "win32/process.h"
#include "win32/setupapi.h"

namespace {

struct Result {
  int exit_code = 1;
  std::string output;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

Result Restart(const std::vector<std::string>& words) {
  if (!zx::devices::UserMayChangeDevices()) return {1, "devcon failed: the user is not an administrator.\n"};
  if (words.size() != 3 || Lower(words[1]) != "restart" || words[2].size() < 2 || words[2][0] != '@')
    return {1, "devcon failed: the command line is not a restart of one device.\n"};
  const std::string wanted = words[2].substr(1);
  std::optional<zx::devices::Device> device = zx::devices::Find(wanted);
  if (!device || !device->Running() || !zx::devices::Restart(device->instance_id))
    return {1, "No devices restarted.\n"};
  // The driver is down for its restart time; it starts again with the next look at it.
  sim::adapter::Store store = sim::adapter::Store::ForMachine();
  Sleep(store.Radio()->knobs.restart_ms);
  if (!device->adapter.empty()) {
    try {
      store.WithDriver(device->adapter, [](sim::adapter::Driver&, sim::adapter::DriverState&) {});
    } catch (const sim::adapter::StoreError&) {
      // A device without driver state restarts all the same.
    }
  }
  return {0, device->instance_id + ": Restarted\n1 device(s) restarted.\n"};
}

}  // namespace

int main() {
  using namespace zx::sim::programs;
  RecordStart();
  const ToolKnobs knobs = LoadToolKnobs("devcon", 0);
  if (knobs.hang) RunFor(knobs);
  const std::string line = GetCommandLineA();
  const bool refused = !knobs.fail_on.empty() && line.find(knobs.fail_on) != std::string::npos;
  Result result{refused ? 1 : knobs.exit_code.value_or(0), "failed by the machine's tool settings\n"};
  if (!knobs.exit_code && !refused) result = Restart(zx::process::SplitCommandLine(line.c_str()));
  Print(result.output);
  RunFor(knobs);
  std::string said = result.output;
  std::replace(said.begin(), said.end(), '\n', ' ');
  while (!said.empty() && said.back() == ' ') said.pop_back();
  RecordEnd(result.exit_code, said);
  return result.exit_code;
}
