#include "sim/programs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "win32/machine.h"
#include "win32/process.h"

namespace zx::sim::programs {
namespace {

std::filesystem::path ModeFile() { return zx::machine::Root() / "programs" / "access_point_mode"; }

// "t=<ms> pid=<pid> <image>: <text>" split into its parts; false for a line of another shape.
bool SplitLine(const std::string& line, DWORD* pid, std::string* image, std::string* text) {
  size_t p = line.find(" pid=");
  if (line.rfind("t=", 0) != 0 || p == std::string::npos) return false;
  size_t blank = line.find(' ', p + 5);
  size_t colon = blank == std::string::npos ? blank : line.find(": ", blank);
  if (colon == std::string::npos) return false;
  *pid = static_cast<DWORD>(std::strtoul(line.c_str() + p + 5, nullptr, 10));
  *image = line.substr(blank + 1, colon - blank - 1);
  *text = line.substr(colon + 2);
  return true;
}

std::string Field(const std::string& text, const std::string& key) {
  size_t at = text.find(key + "=");
  if (at == std::string::npos) return "";
  size_t end = text.find(' ', at);
  return text.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
}

}  // namespace

void RecordStart() {
  STARTUPINFOA si;
  GetStartupInfoA(&si);
  zx::process::AppendMachineLog(kToolLog, "start flags=" + std::to_string(si.dwFlags) + " show=" +
                                              std::to_string(si.wShowWindow) +
                                              " cmdline=" + zx::process::EscapeLogText(GetCommandLineA()));
}

void Print(const std::string& output) {
  STARTUPINFOA si;
  GetStartupInfoA(&si);
  // Started hidden (as the programs start the tools) a console tool has no console anyone sees: its
  // output is only in its end line of the tool log.
  if ((si.dwFlags & STARTF_USESHOWWINDOW) && si.wShowWindow == SW_HIDE) return;
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
}

void RecordEnd(int exit_code, const std::string& result) {
  zx::process::AppendMachineLog(kToolLog, "end exit=" + std::to_string(exit_code) + " " + zx::process::EscapeLogText(result));
}

std::vector<ToolRun> ReadToolLog() {
  std::vector<ToolRun> runs;
  std::map<DWORD, size_t> running;  // pid -> its run without an end line yet
  std::ifstream in(zx::machine::Root() / "log" / kToolLog);
  for (std::string line; std::getline(in, line);) {
    DWORD pid = 0;
    std::string image, text;
    if (!SplitLine(line, &pid, &image, &text)) continue;
    if (text.rfind("start ", 0) == 0) {
      ToolRun run;
      run.pid = pid;
      run.image = image;
      run.flags = static_cast<DWORD>(std::strtoul(Field(text, "flags").c_str(), nullptr, 10));
      run.show = static_cast<DWORD>(std::strtoul(Field(text, "show").c_str(), nullptr, 10));
      size_t at = text.find(" cmdline=");
      if (at != std::string::npos) run.command_line = zx::process::UnescapeLogText(text.substr(at + 9));
      running[pid] = runs.size();
      runs.push_back(run);
    } else if (text.rfind("end exit=", 0) == 0 && running.count(pid)) {
      ToolRun& run = runs[running[pid]];
      run.exit_code = std::atoi(text.c_str() + 9);
      size_t blank = text.find(' ', 9);
      if (blank != std::string::npos) run.result = zx::process::UnescapeLogText(text.substr(blank + 1));
      running.erase(pid);
    }
  }
  return runs;
}

std::optional<AccessPointMode> ReadAccessPointMode() {
  if (!std::filesystem::exists(ModeFile())) return std::nullopt;
  auto s = zx::machine::Settings::Load(ModeFile());
  AccessPointMode mode;
  mode.on = s.GetText("mode", "off") == "on";
  mode.station_utility = s.GetText("station_utility", "");
  mode.ap_utility = s.GetText("ap_utility", "");
  mode.vendor = s.GetText("vendor", "");
  mode.family = s.GetText("family", "");
  mode.since_ms = static_cast<std::uint64_t>(s.GetNumber("since_ms", 0));
  mode.by_pid = static_cast<DWORD>(s.GetNumber("by_pid", 0));
  return mode;
}

void WriteAccessPointMode(const AccessPointMode& mode) {
  zx::machine::Settings s;
  s.Set("mode", mode.on ? "on" : "off");
  s.Set("station_utility", mode.station_utility);
  s.Set("ap_utility", mode.ap_utility);
  s.Set("vendor", mode.vendor);
  s.Set("family", mode.family);
  s.Set("since_ms", std::to_string(mode.since_ms));
  s.Set("by_pid", std::to_string(mode.by_pid));
  std::filesystem::create_directories(ModeFile().parent_path());
  s.Save(ModeFile());
}

}  // namespace zx::sim::programs
