#include "win32/machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class MachineSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zx-machine-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(MachineSettingsTest, SavedSettingsReadBackWithTheirTypes) {
  zx::machine::Settings s;
  s.Set("OS", "98se");
  s.Set("admin", "no");
  s.Set("system_lcid", "1028");
  s.Set("csd", " A ");
  s.Save(dir_ / "machine.ini");

  auto back = zx::machine::Settings::Load(dir_ / "machine.ini");
  EXPECT_EQ(back.GetText("os", ""), "98se");
  EXPECT_FALSE(back.GetFlag("admin", true));
  EXPECT_EQ(back.GetNumber("system_lcid", 0), 1028);
  EXPECT_EQ(back.GetText("csd", ""), " A ") << "quoted values keep their blanks";
  EXPECT_EQ(back.GetNumber("missing", 7), 7);
}

TEST_F(MachineSettingsTest, UseRootSwitchesTheCurrentMachine) {
  zx::machine::Settings s;
  s.Set("os", "me");
  s.Save(dir_ / "machine.ini");
  zx::machine::UseRoot(dir_);
  EXPECT_EQ(zx::machine::Root(), dir_);
  EXPECT_EQ(std::string(std::getenv("ZX_MACHINE")), dir_.string());
  EXPECT_EQ(zx::machine::Current().GetText("os", ""), "me");
}

}  // namespace
