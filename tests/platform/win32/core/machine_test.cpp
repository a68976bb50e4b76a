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

namespace {

TEST(OsProfiles, NamesAndFamilies) {
  struct Case {
    const char* name;
    const char* canonical;
    unsigned long platform, major, minor;
  } cases[] = {
      {"98 SE", "98se", 1, 4, 10}, {"ME", "me", 1, 4, 90},   {"NT 4", "nt4", 2, 4, 0},
      {"2000", "2000", 2, 5, 0},   {"XP", "xp", 2, 5, 1},    {"2003", "2003", 2, 5, 2},
      {"later", "vista", 2, 6, 0}, {"95", "95", 1, 4, 0},    {"unknown", "unknown", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const zx::machine::OsProfile* p = zx::machine::FindOsProfile(c.name);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_STREQ(p->name, c.canonical);
    EXPECT_EQ(p->platform_id, c.platform) << c.name;
    EXPECT_EQ(p->major, c.major) << c.name;
    EXPECT_EQ(p->minor, c.minor) << c.name;
  }
  EXPECT_EQ(zx::machine::FindOsProfile("os/2"), nullptr);
  EXPECT_EQ(zx::machine::FindOsProfile("98se")->csd[1], 'A');
}

}  // namespace
