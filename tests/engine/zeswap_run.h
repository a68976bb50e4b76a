// What a switch to access-point mode leaves behind: one finished run of the swap tool with its exact
// command line, and the adapter marked as handed to access-point mode.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "sim/programs.h"
#include "win32/showwindow.h"

namespace zx::engine_testing {

// The tool is a process of its own: waits (up to 10 s) for the run after the `before` logged ones to end.
inline std::vector<zx::sim::programs::ToolRun> AwaitToolRunAfter(size_t before) {
  std::vector<zx::sim::programs::ToolRun> runs;
  for (int i = 0; i < 1000; ++i) {
    runs = zx::sim::programs::ReadToolLog();
    if (runs.size() > before && runs.back().exit_code) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return runs;
}

// Exactly one swap-tool run after the `before` logged ones, as the switch starts it, and the mode it marks.
inline void ExpectOneSwapRunAfter(size_t before) {
  std::vector<zx::sim::programs::ToolRun> runs = AwaitToolRunAfter(before);
  ASSERT_EQ(runs.size(), before + 1);
  const zx::sim::programs::ToolRun& run = runs.back();
  EXPECT_EQ(run.image, "ZeSwap.exe");
  EXPECT_EQ(run.command_line, "\"ZeSwap.exe\" ON ZeConfig3100 ApConfig3100 Zenoba Zx3100");
  EXPECT_EQ(run.show, static_cast<DWORD>(SW_SHOWMINIMIZED));
  EXPECT_EQ(run.exit_code, 0);
  std::optional<zx::sim::programs::AccessPointMode> mode = zx::sim::programs::ReadAccessPointMode();
  ASSERT_TRUE(mode.has_value());
  EXPECT_TRUE(mode->on);
  EXPECT_EQ(mode->station_utility, "ZeConfig3100");
  EXPECT_EQ(mode->ap_utility, "ApConfig3100");
  EXPECT_EQ(mode->vendor, "Zenoba");
  EXPECT_EQ(mode->family, "Zx3100");
}

}  // namespace zx::engine_testing
