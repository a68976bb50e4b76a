// regionpick as a real process on a private X server, worked with real X input: the country list opened
// with the mouse and photographed from the server, a country picked with the keys, the button pressed;
// afterwards the registry and the restarted driver hold the new region.
#include <cstdio>
#include <cstdlib>

#include "regionpick_rig.h"
#include "zx/present/presenter.h"
#include "zx/present/xvfb.h"
#include "zx/ui/screen.h"

namespace regionpick_testing {
namespace {

INT_PTR CALLBACK LayoutProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Where the program's dialog puts its controls: the same template laid out with the same fonts on a
// screen of the same size (the dialog centres itself, the presenter shows the screen 1:1).
RECT ControlRect(int id) {
  HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(102), nullptr, LayoutProc, 0);
  RECT r{};
  if (dlg) {
    GetWindowRect(GetDlgItem(dlg, id), &r);
    DestroyWindow(dlg);
  }
  return r;
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The first X window with that name (xdotool search waits for it).
unsigned long FindXWindow(const std::string& name) {
  std::string command = "timeout 10 xdotool search --sync --onlyvisible --name '^" + name + "$' 2>/dev/null";
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return 0;
  unsigned long id = 0;
  if (std::fscanf(out, "%lu", &id) != 1) id = 0;
  ::pclose(out);
  return id;
}

// The left button clicked over a point of the window.
bool Press(unsigned long window, POINT p) {
  const std::string at = std::to_string(window) + " " + std::to_string(p.x) + " " + std::to_string(p.y);
  return std::system(("xdotool mousemove --sync --window " + at + " click 1").c_str()) == 0;
}

// Takes screenshots from the server until `done` holds for one (or ten seconds pass); the last one stays.
template <class Done>
bool WaitForScreen(zx::present::testing::XvfbSession& x, unsigned long window, zx::gdi::Surface* shot, Done done) {
  for (int i = 0; i < 100; ++i) {
    if (x.Screenshot(window, shot) && done(*shot)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool WaitForExit(pid_t pid, int* code) {
  for (int i = 0; i < 3000; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(RegionPickMachine, ARealRunOnAnXServerPickedWithTheKeysAndAppliedWithTheMouse) {
  if (!zx::present::HaveX11()) GTEST_SKIP() << "this build has no X11 presenter";
  std::string missing;
  if (!zx::present::testing::XvfbAvailable(&missing)) GTEST_SKIP() << missing << " not installed";
  zx::gdi::UseTestFont(false);  // the program draws with the installed fonts, so the layout does too
  MakeMachine(kXpOneCard);
  const std::string card = Instance(kNtClass, 1);
  const std::string device = "\\\\.\\" + *Text(card, "NetCfgInstanceId");
  ASSERT_EQ(DriverRegion(device), std::optional<DWORD>(0));
  const std::uint32_t starts = zx::devices::FindByAdapter("card")->start_count;
  const RECT combo = ControlRect(kCountry);
  const RECT button = ControlRect(IDCANCEL);
  ASSERT_GT(combo.right, combo.left);

  zx::present::testing::XvfbSession x(zx::ui::screen::Width(), zx::ui::screen::Height());
  ASSERT_TRUE(x.Running()) << x.Error();
  std::string exe = (BinDir() / "regionpick.exe").string();
  char* args[] = {exe.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, args, environ), 0);
  struct Reap {
    pid_t pid;
    ~Reap() {
      if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } reap{pid};

  const unsigned long screen = FindXWindow("zx screen");
  ASSERT_NE(screen, 0u) << "the program's screen did not appear";
  for (int i = 0; i < 500 && !FindWindowA(nullptr, kDialogTitle); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(FindWindowA(nullptr, kDialogTitle), nullptr);
  // The dialog is on the server's screen once the box shows its window colour where the layout put it.
  const zx::gdi::Pixel window_colour = zx::gdi::PixelFromColor(GetSysColor(COLOR_WINDOW));
  zx::gdi::Surface shot;
  ASSERT_TRUE(WaitForScreen(x, screen, &shot, [&](const zx::gdi::Surface& s) {
    return s.At(combo.left + 3, (combo.top + combo.bottom) / 2) == window_colour;
  })) << "the dialog did not appear where its template puts it";

  // Open the list with the mouse and photograph it from the server: below the closed box the dialog is
  // grey, the open list paints it with the window colour.
  const POINT at = Centre(combo);
  ASSERT_TRUE(x.Click(screen, at.x, at.y));
  EXPECT_TRUE(WaitForScreen(x, screen, &shot, [&](const zx::gdi::Surface& s) {
    return s.At(combo.left + 6, combo.bottom + 40) == window_colour;
  })) << "the list did not open";
  std::string error;
  ASSERT_TRUE(zx::gdi::WritePng(shot, fs::current_path() / "regionpick_country_list.png", &error)) << error;

  // Eight rows up from "United States of America" is "Spain - (10-11)"; Return takes it.
  ASSERT_TRUE(x.Keys("Up Up Up Up Up Up Up Up Return"));
  ASSERT_TRUE(WaitForScreen(x, screen, &shot, [&](const zx::gdi::Surface& s) {
    return s.At(combo.left + 6, combo.bottom + 40) == zx::gdi::PixelFromColor(GetSysColor(COLOR_3DFACE));
  })) << "the list did not close";
  const POINT ok = Centre(button);
  ASSERT_TRUE(Press(screen, ok));

  int code = -1;
  const bool ended = WaitForExit(pid, &code);
  if (!ended && x.Screenshot(screen, &shot))  // what the user would see, for a person to look at
    zx::gdi::WritePng(shot, fs::current_path() / "regionpick_stuck.png", &error);
  ASSERT_TRUE(ended) << "regionpick did not end; region " << Text(card, "CountryRegion").value_or("-") << ", dialog "
                     << (FindWindowA(nullptr, kDialogTitle) ? "up" : "gone");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Text(card, "CountryRegion"), "3");
  EXPECT_EQ(Values(card + kChannels), ChannelRange(10, 11));
  EXPECT_EQ(Text(card, "Radio"), "0");
  EXPECT_EQ(zx::devices::FindByAdapter("card")->start_count, starts + 1);
  EXPECT_EQ(DriverRegion(device), std::optional<DWORD>(3));
}

}  // namespace
}  // namespace regionpick_testing
