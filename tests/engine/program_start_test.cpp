// TAVELIX's start on a machine that cannot serve it: a damaged registry file is reported once in a
// message box and left as it is; without a machine the program refuses to start and makes none.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "main_frame_fixture.h"

namespace frame_testing {
namespace {

using ProgramStartTest = MainFrameTest;

std::string TextOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(ProgramStartTest, ADamagedRegistryIsReportedOnceWithItsLine) {
  MakeMachine(StreetScenario());
  const std::filesystem::path file = root_ / "registry.reg";
  std::ofstream(file, std::ios::app) << "garbage\n";
  const std::string damaged = TextOf(file);
  const size_t line = static_cast<size_t>(std::count(damaged.begin(), damaged.end(), '\n'));
  StartProgram();
  auto box = Ui().MessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, "The machine's registry is damaged (registry.reg:" + std::to_string(line) +
                           ": unrecognised line). It is left as it is; the settings it holds cannot be read until it "
                           "is repaired.");
  EXPECT_EQ(box->flags & MB_TYPEMASK, MB_OK);
  Ui().AnswerBox(IDOK);
  EXPECT_FALSE(Ui().MessageBox().has_value());  // said once
  EXPECT_EQ(TextOf(file), damaged);
}

TEST_F(ProgramStartTest, NoMachineNoStart) {
  const std::filesystem::path missing = root_ / "nowhere";
  const std::string command = "ZX_MACHINE='" + missing.string() + "' '" TAVELIX_EXE "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[512];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(out, "TAVELIX.exe: no machine in " + missing.string() + " (zxsim init)\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace frame_testing
