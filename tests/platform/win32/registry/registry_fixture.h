// A temporary machine of its own for every registry test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "win32/handles.h"
#include "win32/machine.h"
#include "win32/registry.h"

namespace zx::registry::testing {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-registry-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    zx::machine::UseRoot(root_);
    open_handles_ = zx::handles::OpenCount();
  }

  void TearDown() override {
    EXPECT_EQ(zx::handles::OpenCount(), open_handles_) << "a key handle was not closed";
    std::filesystem::remove_all(root_);
  }

  // Writes machine.ini with these settings and makes this process read it.
  void UseMachine(const std::map<std::string, std::string>& settings) {
    zx::machine::Settings s;
    for (const auto& [k, v] : settings) s.Set(k, v);
    s.Save(root_ / "machine.ini");
    zx::machine::Reload();
  }

  std::filesystem::path RegFilePath() const { return root_ / kFileName; }

  // The registry file's text once every change is written into it (a damaged file stays as it is).
  std::string FileText() const {
    RegFlushKey(HKEY_LOCAL_MACHINE);
    std::ifstream in(RegFilePath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  void WriteFile(const std::string& text) const {
    std::filesystem::path temp = root_ / "replacement.reg";
    std::ofstream(temp, std::ios::binary) << text;
    std::filesystem::rename(temp, RegFilePath());
  }

  // Replaces the file by a copy of itself, as another process's write would, so that this process
  // must read everything back from the text.
  void RereadFromFile() const { WriteFile(FileText()); }

  // Creates (with its parents) a key below HKEY_LOCAL_MACHINE and returns an open handle.
  HKEY Create(const char* path, REGSAM sam = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS)
        << path;
    return key;
  }

  void SetText(HKEY key, const char* name, const std::string& text) {
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                             static_cast<DWORD>(text.size())),
              ERROR_SUCCESS);
  }

  std::filesystem::path root_;
  size_t open_handles_ = 0;
};

}  // namespace zx::registry::testing
