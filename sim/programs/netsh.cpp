// netsh.exe: the interface-ip commands that change a connection's address and DNS configuration on the
// machine (sim/netsh.h). Logged in the tool log like every stand-in; the knobs of `zxsim tool netsh`
// make it fail, run longer or never end.

#include "sim/netsh.h"
#include "sim/programs.h"
#include "sim/tool_knobs.h"
#include "win32/process.h"

int main() {
  using namespace zx::sim::programs;
  RecordStart();
  const ToolKnobs knobs = LoadToolKnobs("netsh", 300);
  if (knobs.hang) RunFor(knobs);
  const std::string line = GetCommandLineA();
  const bool refused = !knobs.fail_on.empty() && line.find(knobs.fail_on) != std::string::npos;
  sim::network::ToolResult result{refused ? 1 : knobs.exit_code.value_or(0), "failed by the machine's tool settings\n"};
  if (!knobs.exit_code && !refused) result = sim::network::RunNetsh(zx::process::SplitCommandLine(line.c_str()));
  Print(result.output);
  RunFor(knobs);
  std::string said = result.output;
  while (!said.empty() && said.back() == '\n') said.pop_back();
  RecordEnd(result.exit_code, said);
  return result.exit_code;
}
