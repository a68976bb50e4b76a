// How a stand-in tool behaves on a machine beyond what its command line asks: the exit code it ends
// with, how long it runs on the machine clock, or that it never ends. <root>/programs/tools holds
// "<tool>.exit_code", "<tool>.run_ms" and "<tool>.hang" lines (written by zxsim init from the scenario's
// [tool.NAME] sections and by `zxsim tool`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zx::sim::programs {

struct ToolKnobs {
  std::optional<int> exit_code;  // none: the tool's own result
  std::uint32_t run_ms = 0;
  bool hang = false;  // the tool never ends (until it is ended by its pid)
  std::string fail_on;  // a command line holding this text changes nothing and ends with code 1
};

// The knobs of a tool ("netsh", "devcon"), with `run_ms` defaulting to `default_run_ms`.
ToolKnobs LoadToolKnobs(const std::string& tool, std::uint32_t default_run_ms);
// Sets one knob ("exit_code", "run_ms", "hang", "fail_on"; a value "default" removes it). False for an unknown knob
// or a bad value.
bool SetToolKnob(const std::string& tool, const std::string& knob, const std::string& value);

// What a tool does before it ends: runs for `run_ms` on the machine clock, or hangs for ever.
void RunFor(const ToolKnobs& knobs);

}  // namespace zx::sim::programs
