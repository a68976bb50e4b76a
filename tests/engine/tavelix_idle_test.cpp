// TAVELIX.exe left alone on a fresh headless machine: once its start is over, ten seconds of polls in a
// world where nothing changes rewrite none of its window or icon records and add nothing to the
// machine's logs (the adapter's own driver log aside).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "main_frame_fixture.h"
#include "real_process.h"
#include "zx/ui/machine_windows.h"

namespace frame_testing {
namespace {

namespace fs = std::filesystem;
using process_testing::Program;
using process_testing::Within;

// Every file of the folder with its inode, size and change time: a rewrite shows in one of them.
std::map<std::string, std::string> Stamps(const fs::path& folder) {
  std::map<std::string, std::string> stamps;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    struct stat st {};
    if (::stat(entry.path().c_str(), &st) != 0) continue;
    stamps[entry.path().filename().string()] = std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
                                               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return stamps;
}

TEST(TavelixIdle, TenSecondsOfPollsRewriteNoRecordAndLogNothing) {
  const fs::path root = fs::temp_directory_path() / ("zx-tavelix-idle-" + std::to_string(::getpid()));
  zx::sim::InitMachine(root, StreetScenario(), "test.ini");  // on the real clock
  ::setenv(zx::machine::kRootVariable, root.c_str(), 1);
  InstallLinkInfoMovie();
  {
    Program tavelix(TAVELIX_EXE, true);
    ASSERT_GT(tavelix.pid, 0);
    ASSERT_TRUE(Within(20, [&] {
      for (const auto& t : zx::ui::machine::TrayIcons())
        if (t.pid == static_cast<std::uint32_t>(tavelix.pid)) return true;
      return false;
    })) << "no icon";
    // The start is over once its scans, its join and their records are done: nothing written for four
    // seconds (two polls). A loaded machine may take longer than a quiet one to get there.
    auto records = Stamps(root / "windows"), logs = Stamps(root / "log");
    ASSERT_TRUE(Within(60, [&] {
      std::this_thread::sleep_for(std::chrono::seconds(4));
      auto records_now = Stamps(root / "windows"), logs_now = Stamps(root / "log");
      const bool still = records_now == records && logs_now == logs;
      records = std::move(records_now);
      logs = std::move(logs_now);
      return still;
    })) << "the start never came to rest";
    std::this_thread::sleep_for(std::chrono::seconds(10));
    EXPECT_EQ(Stamps(root / "windows"), records) << "a window or icon record was written again";
    EXPECT_EQ(Stamps(root / "log"), logs) << "an idle poll wrote to the machine's logs";
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace frame_testing
