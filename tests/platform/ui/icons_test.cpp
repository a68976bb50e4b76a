// Shared icons of the module's resources, the icon ids the tray records name, help calls recorded for
// tests, and the last active popup of an owner.
#include <gtest/gtest.h>

#include "ui_fixture.h"
#include "zx/ui/machine_windows.h"
#include "zx/ui/test_driver.h"

namespace {

using zx::ui::testing::UiTest;

class IconsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    top_ = Track(CreateWindowExA(0, "Static", "top", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr));
  }
  void Notify(DWORD message, UINT flags, HICON icon) {
    NOTIFYICONDATAA nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = top_;
    nid.uID = 1;
    nid.uFlags = flags;
    nid.hIcon = icon;
    ASSERT_TRUE(Shell_NotifyIconA(message, &nid));
  }
  HWND top_ = nullptr;
};

TEST_F(IconsTest, LoadIconSharesOneHandlePerResource) {
  HICON a = LoadIconA(nullptr, MAKEINTRESOURCEA(179));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(179)), a);
  EXPECT_EQ(LoadIconA(nullptr, "#179"), a);
  HICON b = LoadIconA(nullptr, MAKEINTRESOURCEA(263));
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(zx::gdi::IconResourceId(a), 179);
  EXPECT_EQ(zx::gdi::IconResourceId(b), 263);
  // Destroying a shared icon leaves it usable for every other holder.
  const std::size_t live = zx::gdi::LiveObjectCount();
  EXPECT_TRUE(DestroyIcon(a));
  EXPECT_NE(zx::gdi::ImageOf(a), nullptr);
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(179)), a);
  EXPECT_EQ(zx::gdi::LiveObjectCount(), live);
  // Icons made otherwise have no resource id.
  HICON own = zx::gdi::CreateIconFromImage(*zx::gdi::ImageOf(a));
  EXPECT_EQ(zx::gdi::IconResourceId(own), 0);
  EXPECT_TRUE(DestroyIcon(own));
  EXPECT_EQ(zx::gdi::ImageOf(own), nullptr);
}

TEST_F(IconsTest, TrayRecordsNameTheIconResource) {
  zx::ui::test::Driver driver;
  Notify(NIM_ADD, NIF_ICON, LoadIconA(nullptr, MAKEINTRESOURCEA(179)));
  auto records = zx::ui::machine::TrayIcons();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].icon_id, 179);
  Notify(NIM_MODIFY, NIF_ICON, LoadIconA(nullptr, MAKEINTRESOURCEA(263)));
  EXPECT_EQ(zx::ui::machine::TrayIcons().at(0).icon_id, 263);
  ASSERT_TRUE(driver.TrayIcon(1));
  EXPECT_EQ(driver.TrayIcon(1)->icon_id, 263);
  Notify(NIM_MODIFY, NIF_ICON, nullptr);
  EXPECT_EQ(zx::ui::machine::TrayIcons().at(0).icon_id, 0);
  Notify(NIM_DELETE, 0, nullptr);
}

TEST_F(IconsTest, WinHelpIsRecorded) {
  zx::ui::test::Driver driver;
  EXPECT_TRUE(WinHelpA(top_, "C:\\Program Files\\Marvono\\TAVELIX\\TAVELIX.HLP", HELP_CONTEXT, 0x20095));
  bool found = false;
  for (const auto& e : driver.Events())
    if (e.kind == "winhelp") {
      EXPECT_EQ(e.detail, "C:\\Program Files\\Marvono\\TAVELIX\\TAVELIX.HLP|1|131221");
      found = true;
    }
  EXPECT_TRUE(found);
}

TEST_F(IconsTest, LastActivePopupOfAnOwner) {
  EXPECT_EQ(GetLastActivePopup(top_), top_);  // owns nothing
  HWND dialog = Track(CreateWindowExA(0, "Static", "dialog", WS_POPUP | WS_VISIBLE, 20, 20, 80, 40, top_, nullptr, nullptr, nullptr));
  HWND box = Track(CreateWindowExA(0, "Static", "box", WS_POPUP | WS_VISIBLE, 30, 30, 60, 30, dialog, nullptr, nullptr, nullptr));
  SetActiveWindow(box);
  EXPECT_EQ(GetLastActivePopup(top_), box);
  EXPECT_EQ(GetLastActivePopup(dialog), box);
  EXPECT_EQ(GetLastActivePopup(box), box);
  DestroyWindow(box);
  ShowWindow(dialog, SW_HIDE);
  SetActiveWindow(top_);
  EXPECT_EQ(GetLastActivePopup(top_), top_);  // hidden popups do not count
  EXPECT_EQ(GetLastActivePopup(reinterpret_cast<HWND>(0x1234)), nullptr);
}

}  // namespace
