// Popup menus as a user meets them: where a popup opens near the screen's edges, and which item the
// keyboard reaches.
#include <gtest/gtest.h>

#include <fstream>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "win32/machine.h"
#include "win32/user.h"
#include "zx/gdi/surface.h"
#include "zx/ui/screen.h"
#include "zx/ui/test_driver.h"

namespace {

using zx::ui::test::Driver;

constexpr UINT kOpen = WM_USER + 1;  // lParam: the point, as MAKELPARAM(x, y)
constexpr UINT kLaunch = 32774, kZeroConfig = 32775, kAccessPoint = 32777, kExit = 32776;

struct Item {
  UINT id;  // 0: a separator
  const char* text;
  bool grayed;
};
// An administrator's icon menu, and one whose last command is grayed.
const std::vector<Item> kAdminMenu = {{kLaunch, "  Lanuch Config Utilities ", false},
                                      {kZeroConfig, "  Use Zero Configuration as Configuration utility", false},
                                      {kAccessPoint, "  Switch to AP Mode", false},
                                      {0, "", false},
                                      {kExit, "  Exit", false}};
const std::vector<Item> kGrayedLast = {{0, "", false},
                                       {kLaunch, "  Lanuch Config Utilities ", false},
                                       {kAccessPoint, "  Switch to AP Mode", true},
                                       {kExit, "  Exit", true}};

struct Program {
  std::vector<Item> items;
  std::vector<UINT> chosen;  // TrackPopupMenu's results, in order
} g;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kOpen) {
    HMENU menu = CreatePopupMenu();
    for (const Item& i : g.items)
      AppendMenuA(menu, i.id ? (MF_STRING | (i.grayed ? MF_GRAYED : 0)) : MF_SEPARATOR, i.id, i.text);
    SetForegroundWindow(hwnd);
    g.chosen.push_back(static_cast<UINT>(TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, GET_X_LPARAM(lp),
                                                        GET_Y_LPARAM(lp), 0, hwnd, nullptr)));
    DestroyMenu(menu);
    return 0;
  }
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-menu-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::ofstream(root_ / zx::machine::kSettingsFile).flush();
    zx::machine::UseRoot(root_);
    zx::gdi::UseTestFont(true);
    g = Program{kAdminMenu, {}};
    driver_ = std::make_unique<Driver>();
    driver_->Start([this] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = OwnerProc;
      wc.lpszClassName = "MenuOwner";
      RegisterClassA(&wc);
      owner_ = CreateWindowExA(0, "MenuOwner", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      return 0;
    });
  }
  void TearDown() override {
    driver_.reset();
    std::filesystem::remove_all(root_);
  }
  void Open(POINT at) {
    PostMessageA(owner_, kOpen, 0, MAKELPARAM(at.x, at.y));
    driver_->Idle();
    ASSERT_TRUE(driver_->MenuOpen());
  }
  // The popup's screen rectangle: the union of its rows.
  RECT MenuRect() const {
    const auto items = driver_->MenuItems();
    RECT all = items.empty() ? RECT{} : items.front().rect;
    for (const auto& item : items) {
      all.left = std::min(all.left, item.rect.left);
      all.top = std::min(all.top, item.rect.top);
      all.right = std::max(all.right, item.rect.right);
      all.bottom = std::max(all.bottom, item.rect.bottom);
    }
    return all;
  }

  std::filesystem::path root_;
  std::unique_ptr<Driver> driver_;
  HWND owner_ = nullptr;
};

TEST_F(MenuTest, PopupStaysInTheWorkArea) {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int w = zx::ui::screen::Width(), h = zx::ui::screen::Height();
  struct Case {
    const char* where;
    POINT at;
  } cases[] = {
      {"the tray icon, in the taskbar", {w - 20, h - 10}},
      {"just above the taskbar", {w / 2, work.bottom - 5}},
      {"the bottom right corner", {w - 1, h - 1}},
      {"the top left corner", {0, 0}},
      {"the middle", {w / 2, h / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Open(c.at);
    const RECT r = MenuRect();
    EXPECT_GE(r.left, work.left);
    EXPECT_GE(r.top, work.top);
    EXPECT_LE(r.right, work.right);
    EXPECT_LE(r.bottom, work.bottom);
    // Every item, Exit too, is where a click reaches it.
    const auto items = driver_->MenuItems();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back().id, kExit);
    driver_->DismissMenu();
    driver_->Advance(1000);
  }
  // A click on Exit where it is drawn chooses it, after the popup opened from the taskbar.
  Open(POINT{w - 20, h - 10});
  driver_->ChooseMenuItem(kExit);
  EXPECT_EQ(g.chosen.back(), kExit);
}

TEST_F(MenuTest, KeysReachTheEnabledItems) {
  struct Case {
    const char* what;
    const std::vector<Item>* menu;
    std::vector<unsigned> keys;
    UINT chosen;
  } cases[] = {
      {"Up from no highlight: the last item", &kAdminMenu, {VK_UP, VK_RETURN}, kExit},
      {"Down from no highlight: the first item", &kAdminMenu, {VK_DOWN, VK_RETURN}, kLaunch},
      {"Up twice skips the separator", &kAdminMenu, {VK_UP, VK_UP, VK_RETURN}, kAccessPoint},
      {"Down wraps past the last item", &kAdminMenu, {VK_UP, VK_DOWN, VK_RETURN}, kLaunch},
      {"Enter without a highlight chooses nothing", &kAdminMenu, {VK_RETURN, VK_ESCAPE}, 0},
      {"Up skips grayed items", &kGrayedLast, {VK_UP, VK_RETURN}, kLaunch},
      {"Down skips a leading separator", &kGrayedLast, {VK_DOWN, VK_RETURN}, kLaunch},
      {"Up and Down stay on the only enabled item", &kGrayedLast, {VK_DOWN, VK_DOWN, VK_UP, VK_RETURN}, kLaunch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.items = *c.menu;
    g.chosen.clear();
    Open(POINT{100, 100});
    for (unsigned k : c.keys) driver_->Key(k);
    EXPECT_FALSE(driver_->MenuOpen());
    EXPECT_EQ(g.chosen, std::vector<UINT>{c.chosen});
  }
}

}  // namespace
