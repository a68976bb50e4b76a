// The entry of a program written on the class library: runs its application object.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "state.h"
#include "win32/machine.h"
#include "zx/present/presenter.h"
#include "zx/ui/screen.h"

int main(int argc, char** argv) {
  // A program runs on a machine made by zxsim init; it makes no half a machine where there is none.
  const std::filesystem::path root = zx::machine::Root();
  std::error_code error;
  if (!std::filesystem::exists(root / zx::machine::kSettingsFile, error)) {
    std::fprintf(stderr, "%s: no machine in %s (zxsim init)\n", std::filesystem::path(argv[0]).filename().c_str(),
                 root.c_str());
    return 1;
  }
  // The command line as the program's own arguments, separated by blanks (quoted when they hold one).
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    std::string argument = argv[i];
    command_line += argument.find(' ') == std::string::npos ? argument : '"' + argument + '"';
  }
  // With a display the virtual screen is shown there (and takes its input from there); else headless.
  if (zx::present::WantX11()) zx::ui::screen::AttachPresenter(zx::present::Open());
  int code = AfxWinMain(::GetModuleHandleA(nullptr), nullptr, command_line.data(), SW_SHOWNORMAL);
  zx::afx::g_process_ending = true;
  return code;
}
