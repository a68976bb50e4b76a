// A program for the process tests, installed on a test machine under whatever image name a test needs.
// What it does is read from its own command line (the words after the program):
//   report          writes <root>/probe/<pid>.txt: its command line, start-up flags, machine and words
//   exit N          ends with exit code N (default 0)
//   sleep MS        waits MS real milliseconds before ending
//   hang            waits until it is killed
//   spawn IMAGE     starts IMAGE with the command line "IMAGE hang" (it stays a child of the probe)
// Words are handled in order, so "report sleep 100 exit 3" reports, waits, then ends with 3.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/process.h"

namespace {

void Report(const std::vector<std::string>& words) {
  STARTUPINFOA si;
  GetStartupInfoA(&si);
  std::filesystem::path folder = zx::machine::Root() / "probe";
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / (std::to_string(GetCurrentProcessId()) + ".txt"), std::ios::trunc);
  out << "cmdline=" << zx::process::EscapeLogText(GetCommandLineA()) << "\n"
      << "flags=" << si.dwFlags << "\n"
      << "show=" << si.wShowWindow << "\n"
      << "machine=" << (std::getenv("ZX_MACHINE") ? std::getenv("ZX_MACHINE") : "") << "\n"
      << "image=" << zx::paths::ImageName() << "\n"
      << "words=" << words.size() << "\n";
  for (size_t i = 0; i < words.size(); ++i) out << "word" << i << "=" << zx::process::EscapeLogText(words[i]) << "\n";
}

}  // namespace

int main() {
  std::vector<std::string> words = zx::process::SplitCommandLine(GetCommandLineA());
  int code = 0;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    bool has_value = i + 1 < words.size();
    if (w == "report") {
      Report(words);
    } else if (w == "exit" && has_value) {
      code = std::atoi(words[++i].c_str());
    } else if (w == "sleep" && has_value) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(words[++i].c_str())));
    } else if (w == "hang") {
      for (;;) ::pause();
    } else if (w == "spawn" && has_value) {
      std::string line = words[++i] + " hang";
      STARTUPINFOA si{};
      si.cb = sizeof si;
      PROCESS_INFORMATION pi{};
      if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 90;
    }
  }
  return code;
}
