// A fresh simulated machine in a temporary folder for each test, with its settings written on demand.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "win32/machine.h"

namespace zx::testing {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    root_ = std::filesystem::temp_directory_path() / ("zx-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "drive_c");
    settings_.Save(root_ / zx::machine::kSettingsFile);
    zx::machine::UseRoot(root_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
  }

  // Sets one machine setting and makes the process read the settings again.
  void Set(const std::string& key, const std::string& value) {
    settings_.Set(key, value);
    settings_.Save(root_ / zx::machine::kSettingsFile);
    zx::machine::Reload();
  }

  // Creates a host file (and its folders) below the machine root.
  void MakeFile(const std::filesystem::path& relative, const std::string& content = "") {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }

  std::filesystem::path root_;
  zx::machine::Settings settings_;
};

}  // namespace zx::testing
