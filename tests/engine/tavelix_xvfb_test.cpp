// TAVELIX.exe started as a real process on a simulated machine, shown through the X11 presenter on a
// private X server without a tray manager: the server's own screenshot shows the icon in the small icon
// window, zxsim show prints the tip the program set, and the icon menu's Exit ends the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "main_frame_fixture.h"
#include "zx/present/presenter.h"
#include "zx/present/xvfb.h"
#include "zx/ui/machine_windows.h"

extern char** environ;

namespace frame_testing {
namespace {

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

std::string Escaped(const std::string& tip) {
  std::string out;
  for (char c : tip) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

TEST(TavelixXvfb, TheTaskbarShowsTheIconAndZxsimShowPrintsTheTip) {
  if (!zx::present::HaveX11()) GTEST_SKIP() << "this build has no X11 presenter";
  std::string missing;
  if (!zx::present::testing::XvfbAvailable(&missing)) GTEST_SKIP() << missing << " not installed";
  const auto root = std::filesystem::temp_directory_path() / ("zx-tavelix-xvfb-" + std::to_string(::getpid()));
  zx::sim::InitMachine(root, StreetScenario(), "test.ini");  // on the real clock
  ::setenv(zx::machine::kRootVariable, root.c_str(), 1);
  InstallLinkInfoMovie();
  zx::present::testing::XvfbSession x;
  ASSERT_TRUE(x.Running()) << x.Error();

  std::string exe = TAVELIX_EXE;
  char* args[] = {exe.data(), nullptr};
  pid_t program = 0;
  ASSERT_EQ(posix_spawn(&program, exe.c_str(), nullptr, nullptr, args, environ), 0);

  // The first ticks: the icon is added, the settings go out after the scan (the driver's own first
  // association drops with them) and the card joins street-free again.
  std::optional<zx::ui::machine::TrayRecord> icon;
  const auto started = std::chrono::steady_clock::now();
  const auto settled = started + std::chrono::seconds(6), deadline = started + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    icon.reset();
    for (const auto& t : zx::ui::machine::TrayIcons())
      if (t.pid == static_cast<std::uint32_t>(program) && t.tip.find("street-free") != std::string::npos) icon = t;
    if (icon && std::chrono::steady_clock::now() > settled) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(icon.has_value()) << "TAVELIX did not show the connected state";
  EXPECT_EQ(icon->icon_id, IDI_SIGNAL_MEDIUM);
  // The notification area at the bottom right holds the icon once the server shows it: its navy tile
  // and the yellow of the three lit bars of the 42-61 % band.
  zx::gdi::Surface shot;
  int tile = 0, lit = 0;
  auto count_icon = [&] {
    tile = lit = 0;
    for (int py = shot.Height() - 30; py < shot.Height(); ++py)
      for (int px = shot.Width() - 80; px < shot.Width(); ++px) {
        tile += IsIconTile(shot.At(px, py));
        lit += IsLitBar(shot.At(px, py));
      }
    return tile > 10 && lit > 2;
  };
  for (int i = 0; i < 100 && !(x.Screenshot(0, &shot) && count_icon()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::string error;
  ASSERT_TRUE(zx::gdi::WritePng(shot, std::filesystem::current_path() / "tavelix_xvfb.png", &error)) << error;
  EXPECT_GT(tile, 10) << "no icon tile in the notification area";
  EXPECT_GT(lit, 2) << "no lit bar of the medium band";

  const std::string shown = Output(std::string(ZXSIM_EXE) + " show");
  EXPECT_NE(shown.find("icon 266, tip \"" + Escaped(icon->tip) + "\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("Marvono Wireless LAN Card\\nstatus : Normal (street-free)"), std::string::npos);

  // The icon's menu opened with the right button over the icon's tile; its last item, Exit, clicked
  // where it is drawn (the popup's last row, where the machine's window records put the popup) ends the
  // program.
  int sum_x = 0, sum_y = 0, count = 0;
  for (int py = shot.Height() - 30; py < shot.Height(); ++py)
    for (int px = shot.Width() - 80; px < shot.Width(); ++px)
      if (IsIconTile(shot.At(px, py))) sum_x += px, sum_y += py, ++count;
  ASSERT_GT(count, 0);
  const int icon_x = sum_x / count, icon_y = sum_y / count;
  ASSERT_TRUE(x.Click(0, icon_x, icon_y, 3));
  RECT menu{};
  for (int i = 0; i < 100 && menu.bottom == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const auto& r : zx::ui::machine::Windows())
      if (r.pid == static_cast<std::uint32_t>(program) && r.class_name == "#32768" && r.visible && !r.choices.empty())
        menu = r.rect;
  }
  ASSERT_GT(menu.bottom, 0) << "no menu";
  // A click goes where the server has the menu's window.
  const int column = menu.left + 30, exit_y = menu.bottom - 10;
  zx::present::testing::XInspector server;
  auto menu_on_top = [&] {
    const RECT r = server.Geometry(server.TopAt(column, exit_y));
    return r.left == menu.left && r.top == menu.top && r.right == menu.right && r.bottom == menu.bottom;
  };
  for (int i = 0; i < 100 && !menu_on_top(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(menu_on_top()) << "the menu's window is not on the server";
  ASSERT_TRUE(x.Screenshot(0, &shot));
  ASSERT_TRUE(zx::gdi::WritePng(shot, std::filesystem::current_path() / "tavelix_xvfb_menu.png", &error)) << error;
  ASSERT_TRUE(x.Click(0, column, exit_y));
  int status = -1;
  bool ended = false;
  for (int i = 0; i < 300 && !ended; ++i) {
    ended = ::waitpid(program, &status, WNOHANG) == program;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) ::kill(program, SIGTERM);
  ::waitpid(program, nullptr, 0);
  EXPECT_TRUE(ended) << "Exit did not end TAVELIX";
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace frame_testing
