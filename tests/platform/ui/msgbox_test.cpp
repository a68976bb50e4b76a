// Message boxes as they look: each icon's own shape on the box's face, and the text inside its margins.
#include <gtest/gtest.h>

#include <fstream>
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

constexpr int kIconId = 0xFFFE;
constexpr int kTextId = 0xFFFF;
constexpr int kMargin = 11;

class MsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-msgbox-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::ofstream(root_ / zx::machine::kSettingsFile).flush();
    zx::machine::UseRoot(root_);
    zx::gdi::UseTestFont(true);
  }
  void TearDown() override {
    driver_.reset();
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path root_;
  std::unique_ptr<Driver> driver_;
};

TEST_F(MsgBoxTest, IconsAreShapesAndTheTextKeepsItsMargin) {
  const COLORREF face = GetSysColor(COLOR_3DFACE);
  struct Case {
    const char* what;
    UINT icon;
    POINT filled;             // a point of the cell inside the shape, away from the mark
    std::vector<POINT> bare;  // points of the cell the shape leaves to the box's face
  } cases[] = {
      {"error: a circle", MB_ICONHAND, {16, 4}, {{0, 0}, {31, 0}, {0, 31}, {31, 31}}},
      {"warning: a triangle", MB_ICONEXCLAMATION, {8, 27}, {{0, 0}, {31, 0}, {4, 12}, {27, 12}}},
      {"question: a balloon", MB_ICONQUESTION, {27, 14}, {{31, 0}, {31, 31}, {20, 31}, {0, 0}}},
      {"information: a balloon", MB_ICONINFORMATION, {27, 14}, {{31, 0}, {31, 31}, {20, 31}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    driver_ = std::make_unique<Driver>();
    const UINT icon = c.icon;
    driver_->Start([icon] {
      return MessageBoxA(nullptr, "The adapter is not present. Plug it in and try again, please.", "Box",
                         MB_OK | icon);
    });
    auto box = driver_->MessageBox();
    ASSERT_TRUE(box);
    const RECT cell = driver_->ScreenRect(GetDlgItem(box->hwnd, kIconId));
    const zx::gdi::Surface& screen = zx::ui::screen::Compose();
    auto at = [&](POINT p) { return zx::gdi::ColorFromPixel(screen.At(cell.left + p.x, cell.top + p.y)); };
    EXPECT_NE(at(c.filled), face);
    for (POINT p : c.bare) EXPECT_EQ(at(p), face) << p.x << "," << p.y;
    // The text's box ends a margin before the box's client area does.
    RECT client{};
    GetClientRect(box->hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(box->hwnd, &origin);
    const RECT text = driver_->ScreenRect(GetDlgItem(box->hwnd, kTextId));
    EXPECT_LE(text.right - origin.x + kMargin, client.right);
    driver_->AnswerBox(IDOK);
    EXPECT_EQ(driver_->ExitCode(), std::optional<int>(IDOK));
    driver_.reset();
  }
}

}  // namespace
