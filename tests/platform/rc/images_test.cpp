// LoadImageA from files through the machine's drive mapping, and from the module's icons.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/sample_ids.h"
#include "win32/errors.h"
#include "win32/machine.h"
#include "win32/resources.h"
#include "zx/gdi/surface.h"

namespace {

namespace fs = std::filesystem;

class ImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zx_rc_images_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "drive_c" / "skin" / "English");
    zx::machine::UseRoot(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  // A 3 x 2 24-bit bottom-up file: top row red, green, blue; bottom row white.
  void WriteBmp(const std::string& name, std::size_t cut = 0) {
    std::vector<unsigned char> b(54 + 2 * 12, 0);
    auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
    b[0] = 'B', b[1] = 'M';
    put(2, static_cast<std::uint32_t>(b.size()));
    put(10, 54);
    put(14, 40);
    put(18, 3);
    put(22, 2);
    b[26] = 1, b[28] = 24;
    for (int i = 0; i < 9; ++i) b[54 + static_cast<std::size_t>(i)] = 0xFF;  // bottom row
    const unsigned char top[9] = {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0};  // B, G, R each
    std::memcpy(&b[66], top, 9);
    if (cut) b.resize(cut);
    std::ofstream(root_ / "drive_c" / "skin" / "English" / name, std::ios::binary).write(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  fs::path root_;
};

TEST_F(ImageFiles, BitmapFilesLoadAsDibSectionsThatKnowTheirName) {
  WriteBmp("btnBack.bmp");
  const char* path = "C:\\Skin\\English\\\\btnBack.bmp";  // doubled separator, other case
  auto a = static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  auto b = static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);  // every load its own handle
  EXPECT_EQ(zx::gdi::LoadedFileName(a), path);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectA(a, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidth, 3);
  EXPECT_EQ(ds.dsBmih.biHeight, 2);  // bottom-up, as the file
  EXPECT_EQ(static_cast<const std::uint32_t*>(ds.dsBm.bmBits)[0], 0xFFFFFFu);  // memory starts at the bottom
  const zx::gdi::Surface* s = zx::gdi::SurfaceOf(a);
  EXPECT_EQ(s->At(0, 0), 0xFF0000u);
  EXPECT_EQ(s->At(2, 0), 0x0000FFu);
  auto scaled = static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, 6, 4, LR_LOADFROMFILE));
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(zx::gdi::SurfaceOf(scaled)->At(5, 0), 0x0000FFu);
  for (HBITMAP h : {a, b, scaled}) DeleteObject(h);
}

TEST_F(ImageFiles, MissingAndDamagedFilesGiveNull) {
  WriteBmp("short.bmp", 60);
  struct Case {
    const char* path;
    UINT type;
    DWORD error;
  };
  for (Case c : {Case{"C:\\skin\\English\\none.bmp", IMAGE_BITMAP, ERROR_FILE_NOT_FOUND},
                 Case{"C:\\skin\\English\\short.bmp", IMAGE_BITMAP, ERROR_INVALID_DATA},
                 Case{"C:\\skin\\English\\short.bmp", IMAGE_ICON, ERROR_INVALID_DATA},
                 Case{"C:\\skin", IMAGE_BITMAP, ERROR_FILE_NOT_FOUND}}) {
    SCOPED_TRACE(c.path);
    SetLastError(0);
    EXPECT_EQ(LoadImageA(nullptr, c.path, c.type, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(ImageFiles, IconsFromFilesAndFromTheModule) {
  fs::copy_file(fs::path(SAMPLE_DIR) / "app.ico", root_ / "drive_c" / "skin" / "English" / "Red Icon 32.ico");
  auto icon = static_cast<HICON>(LoadImageA(nullptr, "C:\\skin\\English\\Red Icon 32.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(zx::gdi::LoadedFileName(icon), "C:\\skin\\English\\Red Icon 32.ico");
  EXPECT_TRUE(DestroyIcon(icon));
  auto shared = static_cast<HICON>(LoadImageA(nullptr, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON, 0, 0, LR_SHARED));
  EXPECT_EQ(shared, LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_APP)));
  auto own = static_cast<HICON>(LoadImageA(nullptr, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(zx::gdi::ImageOf(own)->width, 16);
  EXPECT_TRUE(DestroyIcon(own));
  EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCEA(IDI_APP), IMAGE_BITMAP, 0, 0, 0), nullptr);
}

}  // namespace
