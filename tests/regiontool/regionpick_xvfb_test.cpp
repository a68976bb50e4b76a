// regionpick as a real process on a private X server, worked with real X input: the country list opened
// with the mouse and photographed from the server, a country picked with the keys, the button pressed;
// afterwards the registry and the restarted driver hold the new region.
#include <cstdio>
#include <cstdlib>

#include "regionpick_rig.h"
#include "zx/present/presenter.h"
#include "zx/present/xvfb.h"
#include "zx/ui/machine_windows.h"
#include "zx/ui/screen.h"

namespace regionpick_testing {
namespace {

INT_PTR CALLBACK LayoutProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Where the program's dialog puts its controls, from its window's top-left: the same template laid out
// with the same fonts.
RECT ControlRect(int id) {
  HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(102), nullptr, LayoutProc, 0);
  RECT r{}, d{};
  if (dlg) {
    GetWindowRect(GetDlgItem(dlg, id), &r);
    GetWindowRect(dlg, &d);
    DestroyWindow(dlg);
  }
  return RECT{r.left - d.left, r.top - d.top, r.right - d.left, r.bottom - d.top};
}

RECT Moved(RECT r, POINT by) { return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }

// The height of a row of the country list, from the same layout.
int ListRowHeight() {
  HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(102), nullptr, LayoutProc, 0);
  if (!dlg) return 0;
  const int height = static_cast<int>(SendDlgItemMessageA(dlg, kCountry, CB_GETITEMHEIGHT, 0, 0));
  DestroyWindow(dlg);
  return height;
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

// The wheel turned `notches` notches away from the user over a point of the window (one pointer move:
// a move to where the pointer is already would wait for motion that never comes).
bool WheelUp(unsigned long window, POINT p, int notches) {
  const std::string at = std::to_string(window) + " " + std::to_string(p.x) + " " + std::to_string(p.y);
  return std::system(("xdotool mousemove --sync --window " + at + " click --repeat " + std::to_string(notches) +
                      " --delay 10 4").c_str()) == 0;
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

// regionpick.exe on a private X server, its dialog on the server's screen where the template puts it.
class RegionPickOnX : public RegionPickMachine {
 protected:
  void SetUp() override {
    RegionPickMachine::SetUp();
    if (!zx::present::HaveX11()) GTEST_SKIP() << "this build has no X11 presenter";
    std::string missing;
    if (!zx::present::testing::XvfbAvailable(&missing)) GTEST_SKIP() << missing << " not installed";
    zx::gdi::UseTestFont(false);  // the program draws with the installed fonts, so the layout does too
    MakeMachine(kXpOneCard);
    card_ = Instance(kNtClass, 1);
    device_ = "\\\\.\\" + *Text(card_, "NetCfgInstanceId");
    ASSERT_EQ(DriverRegion(device_), std::optional<DWORD>(0));
    starts_ = zx::devices::FindByAdapter("card")->start_count;
    combo_ = ControlRect(kCountry);
    button_ = ControlRect(IDCANCEL);
    ASSERT_GT(combo_.right, combo_.left);

    x_ = std::make_unique<zx::present::testing::XvfbSession>(zx::ui::screen::Width(), zx::ui::screen::Height());
    ASSERT_TRUE(x_->Running()) << x_->Error();
    std::string exe = (BinDir() / "regionpick.exe").string();
    char* args[] = {exe.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, args, environ), 0);
    // The dialog is a window of its own on the server; screenshots and clicks are of the whole screen.
    ASSERT_NE(FindXWindow(kDialogTitle), 0u) << "the program's dialog did not appear";
    screen_ = zx::present::testing::XInspector().Root();
    for (int i = 0; i < 500 && !FindWindowA(nullptr, kDialogTitle); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(FindWindowA(nullptr, kDialogTitle), nullptr);
    // The program placed its dialog in the display's work area; the machine's window records say where.
    POINT origin{-1, -1};
    for (const auto& r : zx::ui::machine::Windows())
      if (r.title == kDialogTitle) origin = POINT{r.rect.left, r.rect.top};
    ASSERT_GE(origin.x, 0);
    combo_ = Moved(combo_, origin);
    button_ = Moved(button_, origin);
    // The dialog is on the server's screen once the box shows its window colour where the layout put it.
    ASSERT_TRUE(WaitUntil([&](const zx::gdi::Surface& s) {
      return s.At(combo_.left + 3, (combo_.top + combo_.bottom) / 2) == kWindowColour;
    })) << "the dialog did not appear where its template puts it";
  }
  void TearDown() override {
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    x_.reset();
    RegionPickMachine::TearDown();
  }

  template <class Done>
  bool WaitUntil(Done done) {
    return WaitForScreen(*x_, screen_, &shot_, done);
  }
  // Below the closed box the dialog is grey; the open list paints it with the window colour (probed
  // right of the rows' short texts).
  bool ListShownAsOpen(bool open) {
    const int probe_x = combo_.right - GetSystemMetrics(SM_CXVSCROLL) - 4;
    const zx::gdi::Pixel want = open ? kWindowColour : zx::gdi::PixelFromColor(GetSysColor(COLOR_3DFACE));
    return WaitUntil([&](const zx::gdi::Surface& s) { return s.At(probe_x, combo_.bottom + 40) == want; });
  }
  bool Click(POINT p, int button = 1) { return x_->Click(screen_, p.x, p.y, button); }
  // Presses the visible button and waits for the program's end.
  void Apply(int* code) {
    ASSERT_TRUE(Press(screen_, Centre(button_)));
    const bool ended = WaitForExit(pid_, code);
    std::string error;
    if (!ended && x_->Screenshot(screen_, &shot_))  // what the user would see, for a person to look at
      zx::gdi::WritePng(shot_, fs::current_path() / "regionpick_stuck.png", &error);
    ASSERT_TRUE(ended) << "regionpick did not end; region " << Text(card_, "CountryRegion").value_or("-")
                       << ", dialog " << (FindWindowA(nullptr, kDialogTitle) ? "up" : "gone");
  }
  // What the apply left: the region and channels written, the radio on, the card restarted once.
  void ExpectApplied(const char* region, int first, int last) {
    EXPECT_EQ(Text(card_, "CountryRegion"), region);
    EXPECT_EQ(Values(card_ + kChannels), ChannelRange(first, last));
    EXPECT_EQ(Text(card_, "Radio"), "0");
    EXPECT_EQ(zx::devices::FindByAdapter("card")->start_count, starts_ + 1);
    EXPECT_EQ(DriverRegion(device_), std::optional<DWORD>(static_cast<DWORD>(std::atoi(region))));
  }

  const zx::gdi::Pixel kWindowColour = zx::gdi::PixelFromColor(GetSysColor(COLOR_WINDOW));
  std::string card_, device_;
  std::uint32_t starts_ = 0;
  RECT combo_{}, button_{};
  std::unique_ptr<zx::present::testing::XvfbSession> x_;
  pid_t pid_ = 0;
  unsigned long screen_ = 0;
  zx::gdi::Surface shot_;
};

// A real run on an X server picked with the keys and applied with the mouse.
TEST_F(RegionPickOnX, PickedWithTheKeys) {
  // Open the list with the mouse and photograph it from the server.
  ASSERT_TRUE(Click(Centre(combo_)));
  EXPECT_TRUE(ListShownAsOpen(true)) << "the list did not open";
  std::string error;
  ASSERT_TRUE(zx::gdi::WritePng(shot_, fs::current_path() / "regionpick_country_list.png", &error)) << error;

  // Eight rows up from "United States of America" is "Spain - (10-11)"; Return takes it.
  ASSERT_TRUE(x_->Keys("Up Up Up Up Up Up Up Up Return"));
  ASSERT_TRUE(ListShownAsOpen(false)) << "the list did not close";
  int code = -1;
  Apply(&code);
  EXPECT_EQ(code, 0);
  ExpectApplied("3", 10, 11);
}

// From "United States of America" (74, the last of the eight rows shown) to "Japan2 - (14-14)" (35) with
// the mouse alone: eleven notches of the wheel up (three rows each) and one press of the scroll bar's up
// arrow leave row 33 at the top, and Japan2 the third row shown.
TEST_F(RegionPickOnX, PickedWithTheMouse) {
  const int row = ListRowHeight();
  ASSERT_GT(row, 0);
  ASSERT_TRUE(Click(Centre(combo_)));
  ASSERT_TRUE(ListShownAsOpen(true)) << "the list did not open";
  const POINT in_list{(combo_.left + combo_.right) / 2, combo_.bottom + 4 * row};
  ASSERT_TRUE(WheelUp(screen_, in_list, 11));
  const POINT up_arrow{combo_.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2, combo_.bottom + 6};
  ASSERT_TRUE(Click(up_arrow));
  ASSERT_TRUE(Click(POINT{combo_.left + 30, combo_.bottom + 1 + 2 * row + row / 2}));
  ASSERT_TRUE(ListShownAsOpen(false)) << "the list did not close";
  int code = -1;
  Apply(&code);
  EXPECT_EQ(code, 0);
  ExpectApplied("5", 14, 14);
}

}  // namespace
}  // namespace regionpick_testing
