#include "sim/tool_knobs.h"

#include <cstdlib>

#include <unistd.h>

#include "win32/clock.h"
#include "win32/machine.h"

namespace zx::sim::programs {
namespace {

std::filesystem::path KnobFile() { return zx::machine::Root() / "programs" / "tools"; }

bool Number(const std::string& text, long low, long high, long* out) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || v < low || v > high) return false;
  *out = v;
  return true;
}

}  // namespace

ToolKnobs LoadToolKnobs(const std::string& tool, std::uint32_t default_run_ms) {
  zx::machine::Settings s = zx::machine::Settings::Load(KnobFile());
  ToolKnobs k;
  long v = 0;
  if (auto code = s.Get(tool + ".exit_code"); code && Number(*code, -2147483647L, 2147483647L, &v)) k.exit_code = int(v);
  k.run_ms = default_run_ms;
  if (auto ms = s.Get(tool + ".run_ms"); ms && Number(*ms, 0, 3600000, &v)) k.run_ms = static_cast<std::uint32_t>(v);
  k.hang = s.GetFlag(tool + ".hang", false);
  k.fail_on = s.GetText(tool + ".fail_on", "");
  return k;
}

bool SetToolKnob(const std::string& tool, const std::string& knob, const std::string& value) {
  long v = 0;
  const bool reset = value == "default";
  if (knob == "exit_code" && !reset && !Number(value, -2147483647L, 2147483647L, &v)) return false;
  if (knob == "run_ms" && !reset && !Number(value, 0, 3600000, &v)) return false;
  if (knob == "hang" && !reset && value != "yes" && value != "no") return false;
  if (knob != "exit_code" && knob != "run_ms" && knob != "hang" && knob != "fail_on") return false;
  std::filesystem::create_directories(KnobFile().parent_path());
  zx::machine::Settings s = zx::machine::Settings::Load(KnobFile());
  s.Set(tool + "." + knob, reset ? "" : value);
  s.Save(KnobFile());
  return true;
}

void RunFor(const ToolKnobs& knobs) {
  if (knobs.hang) {
    for (;;) ::pause();  // as a tool that waits for something that never comes
  }
  if (knobs.run_ms > 0) Sleep(knobs.run_ms);
}

}  // namespace zx::sim::programs
