// Test machines with programs installed on them, and the processes a test starts there.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/process.h"

namespace zx::testing {

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { first_ = NewMachine("a"); }

  void TearDown() override {
    for (DWORD pid : started_) ::kill(static_cast<pid_t>(pid), SIGKILL);
    for (HANDLE h : handles_) {
      WaitForSingleObject(h, 5000);
      CloseHandle(h);
    }
    std::error_code ec;
    for (const auto& root : roots_) std::filesystem::remove_all(root, ec);
  }

  // A fresh machine (Windows XP unless set otherwise) that this process then runs on.
  std::filesystem::path NewMachine(const std::string& tag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("zx-proc-") + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                       info->name() + "-" + tag;
    for (char& c : name)
      if (c == '/') c = '_';
    auto root = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "drive_c");
    roots_.push_back(root);
    Use(root);
    Set("os", "xp");
    return root;
  }

  void Use(const std::filesystem::path& root) { zx::machine::UseRoot(root); }

  void Set(const std::string& key, const std::string& value) {
    auto file = zx::machine::Root() / zx::machine::kSettingsFile;
    auto settings = zx::machine::Settings::Load(file);
    settings.Set(key, value);
    settings.Save(file);
    zx::machine::Reload();
  }

  static std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static std::filesystem::path BinFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

  // Copies a built program (default: the probe) into a folder of the current machine under `image`.
  void Install(const std::string& image, const std::string& windows_folder = "", const std::string& built = "process_probe") {
    std::string folder = windows_folder.empty() ? zx::paths::ProgramFolder() : windows_folder;
    auto host = zx::paths::ToHost(zx::paths::Join(folder, image));
    ASSERT_TRUE(host) << folder;
    std::filesystem::create_directories(host->parent_path());
    std::filesystem::copy_file(BinFolder() / built, *host, std::filesystem::copy_options::overwrite_existing);
  }

  // Starts a command line with CreateProcessA (show state SW_HIDE); the test keeps the process handle.
  PROCESS_INFORMATION Start(const std::string& command_line) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi{};
    std::string line = command_line;
    EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << command_line << ": error " << GetLastError();
    if (pi.hProcess) {
      started_.push_back(pi.dwProcessId);
      handles_.push_back(pi.hProcess);
      CloseHandle(pi.hThread);
    }
    return pi;
  }

  // The probe's report (<root>/probe/<pid>.txt), waiting for it to be written.
  std::map<std::string, std::string> Report(DWORD pid) {
    auto file = zx::machine::Root() / "probe" / (std::to_string(pid) + ".txt");
    std::map<std::string, std::string> fields;
    for (int i = 0; i < 5000 && fields.count("word0") == 0; ++i) {
      fields.clear();
      std::ifstream in(file);
      for (std::string line; std::getline(in, line);) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = zx::process::UnescapeLogText(line.substr(eq + 1));
      }
      if (fields.count("word0") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return fields;
  }

  // Waits until a process is (or is no longer) among the machine's processes.
  static bool WaitListed(DWORD pid, bool listed) {
    for (int i = 0; i < 5000; ++i) {
      if (zx::process::OnThisMachine(pid) == listed) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  std::filesystem::path first_;
  std::vector<std::filesystem::path> roots_;
  std::vector<DWORD> started_;
  std::vector<HANDLE> handles_;
};

}  // namespace zx::testing
