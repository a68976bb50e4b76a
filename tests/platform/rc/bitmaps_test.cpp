// Bitmap resources: LoadBitmapA, LoadImageA and CBitmap::LoadBitmap on the tabbed window's radio
// pictures, and a picture static of a dialog template showing its bitmap on the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <filesystem>

#include "afxwin.h"
#include "win32/machine.h"
#include "win32/resources.h"
#include "win32/user.h"
#include "zx/gdi/surface.h"
#include "zx/ui/test_driver.h"

namespace {

namespace fs = std::filesystem;

constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);

class BitmapResources : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zx-bitmaps-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_);
    std::ofstream(root_ / zx::machine::kSettingsFile).flush();
    zx::machine::UseRoot(root_);
    zx::clock::UseVirtual(1000000);
  }
  void TearDown() override {
    zx::clock::UseReal();
    fs::remove_all(root_);
  }
  // Size and three pixels: a corner (the background), the mast and the foot.
  static void ExpectRadioPicture(HBITMAP bitmap, COLORREF background, int scale = 1) {
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm{};
    ASSERT_TRUE(GetObjectA(bitmap, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 22 * scale);
    EXPECT_EQ(bm.bmHeight, 22 * scale);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), background);
    EXPECT_EQ(GetPixel(dc, 10 * scale, 12 * scale), kWhite);
    EXPECT_EQ(GetPixel(dc, 8 * scale, 19 * scale), kWhite);
    EXPECT_EQ(GetPixel(dc, 21 * scale, 21 * scale), background);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  fs::path root_;
};

const struct Picture {
  int id;
  COLORREF background;
} kPictures[] = {{188, RGB(0x2E, 0xA0, 0x44)}, {189, RGB(0xD0, 0x30, 0x30)}};

// The program's own resources (res/tavelix.rc), linked beside the test's script.
HINSTANCE Program() { return zx::rc::HandleOf(*zx::rc::Find("tavelix")); }
HINSTANCE TestScript() { return zx::rc::HandleOf(*zx::rc::Find("bitmaps")); }

TEST_F(BitmapResources, LoadedInEveryWay) {
  for (const Picture& p : kPictures) {
    SCOPED_TRACE(p.id);
    HBITMAP loaded = LoadBitmapA(Program(), MAKEINTRESOURCEA(p.id));
    ExpectRadioPicture(loaded, p.background);
    auto image = static_cast<HBITMAP>(LoadImageA(Program(), MAKEINTRESOURCEA(p.id), IMAGE_BITMAP, 0, 0, 0));
    ExpectRadioPicture(image, p.background);
    EXPECT_NE(image, loaded);
    auto doubled = static_cast<HBITMAP>(LoadImageA(Program(), MAKEINTRESOURCEA(p.id), IMAGE_BITMAP, 44, 44, 0));
    ExpectRadioPicture(doubled, p.background, 2);
    CBitmap object;
    ASSERT_TRUE(object.LoadBitmap(p.id));
    ExpectRadioPicture(static_cast<HBITMAP>(object.m_hObject), p.background);
    for (HBITMAP b : {loaded, image, doubled}) EXPECT_TRUE(DeleteObject(b));
  }
}

TEST_F(BitmapResources, UnknownIdsFail) {
  SetLastError(0);
  EXPECT_EQ(LoadBitmapA(Program(), MAKEINTRESOURCEA(187)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  SetLastError(0);
  EXPECT_EQ(LoadImageA(Program(), "NOSUCHBITMAP", IMAGE_BITMAP, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  CBitmap object;
  EXPECT_FALSE(object.LoadBitmap(187));
}

TEST_F(BitmapResources, SharedOnesAreOnePerResourceUntilDeleted) {
  HANDLE a = LoadImageA(nullptr, MAKEINTRESOURCEA(188), IMAGE_BITMAP, 0, 0, LR_SHARED);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCEA(188), IMAGE_BITMAP, 0, 0, LR_SHARED), a);
  EXPECT_NE(LoadImageA(nullptr, MAKEINTRESOURCEA(189), IMAGE_BITMAP, 0, 0, LR_SHARED), a);
  EXPECT_TRUE(DeleteObject(a));
  HANDLE again = LoadImageA(nullptr, MAKEINTRESOURCEA(188), IMAGE_BITMAP, 0, 0, LR_SHARED);
  EXPECT_NE(again, a);
  ExpectRadioPicture(static_cast<HBITMAP>(again), kPictures[0].background);
}

TEST_F(BitmapResources, PictureStaticOfATemplateShowsItsBitmap) {
  zx::gdi::UseTestFont(true);
  zx::ui::test::Driver driver;
  HWND dialog = CreateDialogParamA(TestScript(), MAKEINTRESOURCEA(300), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  HWND picture = GetDlgItem(dialog, 1105);
  ASSERT_NE(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  RECT r{};
  GetWindowRect(picture, &r);
  EXPECT_EQ(r.right - r.left, 22);  // the control takes its bitmap's size
  EXPECT_EQ(r.bottom - r.top, 22);
  UpdateWindow(dialog);
  const fs::path shot = root_ / "picture.png";
  ASSERT_TRUE(driver.Screenshot(shot));
  zx::gdi::Surface screen;
  ASSERT_TRUE(zx::gdi::ReadPng(shot, &screen));
  EXPECT_EQ(zx::gdi::ColorFromPixel(screen.At(r.left + 1, r.top + 1)), kPictures[1].background);
  EXPECT_EQ(zx::gdi::ColorFromPixel(screen.At(r.left + 10, r.top + 12)), kWhite);
  DestroyWindow(dialog);
}

}  // namespace
