// The skin loader over a machine's program folder: where the skin folder is, every file of the table in
// its order, the two files loaded twice, the image list, freeing, and a program folder without skin.
#include <set>

#include "MultiResCtrl.h"
#include "SkinButton.h"
#include "SkinHelpers.h"
#include "afxcmn.h"
#include "skin_fixture.h"

namespace zx::skin::testing {
namespace {

using LoaderTest = SkinMachineTest;

const char* const kSkinFolder = "C:\\Program Files\\Marvono\\TAVELIX\\res\\";

TEST_F(LoaderTest, SkinFolderIsTheProgramFolderAndPathsJoinWithTheLanguage) {
  CMultiResCtrl res;
  EXPECT_EQ(res.GetInstance(), reinterpret_cast<HINSTANCE>(-1));
  res.Init();
  EXPECT_STREQ(res.GetFolder(), kSkinFolder);
  EXPECT_STREQ(res.GetLanguage(), "English");
  res.SetInstance(reinterpret_cast<HINSTANCE>(0x400000));
  EXPECT_EQ(res.GetInstance(), reinterpret_cast<HINSTANCE>(0x400000));

  char path[SKIN_PATH_SIZE];
  res.GetResFilePath("\\AVI\\Step1_Name.avi", path);
  // The doubled separator stays; the file system reads it as one.
  EXPECT_STREQ(path, "C:\\Program Files\\Marvono\\TAVELIX\\res\\English\\\\AVI\\Step1_Name.avi");
  char small[16];
  res.GetResFilePath("\\AVI\\Step1_Name.avi", small, sizeof small);
  EXPECT_STREQ(small, "");  // never a cut path
}

TEST_F(LoaderTest, LoadsEveryFileOfTheTableInOrderAndFreesThem) {
  InstallSkin();
  std::size_t live_before = zx::gdi::LiveObjectCount();
  CMultiResCtrl res;
  res.Init();
  res.SetInstance(::AfxGetInstanceHandle());
  EXPECT_TRUE(res.LoadResources());

  for (int i = 0; i < SKIN_ICON_COUNT; ++i) EXPECT_NE(res.GetIcon(i), nullptr) << i;
  std::set<HBITMAP> distinct;
  for (int i = 0; i < SKIN_BITMAP_COUNT; ++i) {
    HBITMAP bitmap = res.GetBitmap(i);
    ASSERT_NE(bitmap, nullptr) << CMultiResCtrl::BitmapFileName(i);
    distinct.insert(bitmap);
    EXPECT_EQ(zx::gdi::LoadedFileName(bitmap), std::string(kSkinFolder) + "English\\" + CMultiResCtrl::BitmapFileName(i));
  }
  // btnConnect.bmp and btnBack.bmp are loaded twice, each time as a handle of its own.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(SKIN_BITMAP_COUNT));
  EXPECT_STREQ(CMultiResCtrl::BitmapFileName(SKIN_BTN_CONNECT), "btnConnect.bmp");
  EXPECT_STREQ(CMultiResCtrl::BitmapFileName(SKIN_BTN_SURVEY_CONNECT), "btnConnect.bmp");
  EXPECT_STREQ(CMultiResCtrl::BitmapFileName(SKIN_BTN_BACK), "btnBack.bmp");
  EXPECT_STREQ(CMultiResCtrl::BitmapFileName(SKIN_BTN_STATUS_BACK), "btnBack.bmp");
  EXPECT_STREQ(CMultiResCtrl::BitmapFileName(SKIN_MONITOR_MAIN_FRAME), "MonitorMainFrame.bmp");
  EXPECT_STREQ(CMultiResCtrl::BitmapFileName(SKIN_SIGNAL_STRENGTH_MASK), "SignalStrengthMask.bmp");
  EXPECT_EQ(CMultiResCtrl::BitmapFileName(SKIN_BITMAP_COUNT), nullptr);
  EXPECT_EQ(res.GetBitmap(-1), nullptr);

  BITMAP bm{};
  ASSERT_TRUE(::GetObject(res.GetBitmap(SKIN_MONITOR_MAIN_FRAME), sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 612);
  EXPECT_EQ(bm.bmHeight, 384);
  // The connection-state strip becomes the list's five 16 x 16 images.
  ASSERT_NE(res.GetImageList(), nullptr);
  EXPECT_EQ(::ImageList_GetImageCount(res.GetImageList()->GetSafeHandle()), 5);

  EXPECT_TRUE(res.FreeResources());
  for (int i = 0; i < SKIN_BITMAP_COUNT; ++i) EXPECT_EQ(res.GetBitmap(i), nullptr);
  for (int i = 0; i < SKIN_ICON_COUNT; ++i) EXPECT_EQ(res.GetIcon(i), nullptr);
  EXPECT_EQ(res.GetImageList(), nullptr);
  EXPECT_TRUE(res.FreeResources());  // again: nothing left to free, no failure
  EXPECT_EQ(zx::gdi::LiveObjectCount(), live_before);
}

TEST_F(LoaderTest, ABitmapLoadsAtItsFirstUseOnceAndNotBeforeLoadResources) {
  InstallSkin();
  CMultiResCtrl res;
  res.Init();
  EXPECT_EQ(res.GetBitmap(SKIN_STATUS_FRAME), nullptr);  // before LoadResources: nothing
  const std::size_t before = zx::gdi::LiveObjectCount();
  res.LoadResources();
  const std::size_t loaded = zx::gdi::LiveObjectCount();
  EXPECT_EQ(loaded, before + SKIN_ICON_COUNT) << "bitmaps loaded before they were asked for";
  HBITMAP frame = res.GetBitmap(SKIN_STATUS_FRAME);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(res.GetBitmap(SKIN_STATUS_FRAME), frame);  // loaded once
  EXPECT_EQ(zx::gdi::LiveObjectCount(), loaded + 1);
  // A file that is missing at its first use stays missing; it is not tried at every call.
  std::filesystem::remove(SkinFile("btnOK.bmp"));
  EXPECT_EQ(res.GetBitmap(SKIN_BTN_OK), nullptr);
  InstallSkin();
  EXPECT_EQ(res.GetBitmap(SKIN_BTN_OK), nullptr);
  res.FreeResources();
  EXPECT_EQ(zx::gdi::LiveObjectCount(), before);
  EXPECT_EQ(res.GetBitmap(SKIN_STATUS_FRAME), nullptr);  // after FreeResources: nothing again
}

TEST_F(LoaderTest, WithoutTheSkinEveryHandleIsNullAndAButtonStillDraws) {
  std::filesystem::create_directories(program_ / "res");  // the language folder is missing too
  CMultiResCtrl res;
  res.Init();
  EXPECT_TRUE(res.LoadResources());
  for (int i = 0; i < SKIN_BITMAP_COUNT; ++i) EXPECT_EQ(res.GetBitmap(i), nullptr) << i;
  for (int i = 0; i < SKIN_ICON_COUNT; ++i) EXPECT_EQ(res.GetIcon(i), nullptr) << i;
  EXPECT_EQ(::ImageList_GetImageCount(res.GetImageList()->GetSafeHandle()), 0);
  EXPECT_EQ(BitmapToRegion(res.GetBitmap(SKIN_MONITOR_MAIN_FRAME), 0xFF, TRUE), nullptr);
  EXPECT_TRUE(res.FreeResources());
}

TEST_F(LoaderTest, ADamagedFileLoadsAsMissingAndTheRestLoads) {
  InstallSkin();
  std::filesystem::resize_file(SkinFile("MonitorMainFrame.bmp"), 100);
  std::filesystem::remove(SkinFile("btnBack.bmp"));
  CMultiResCtrl res;
  res.Init();
  res.LoadResources();
  EXPECT_EQ(res.GetBitmap(SKIN_MONITOR_MAIN_FRAME), nullptr);
  EXPECT_EQ(res.GetBitmap(SKIN_BTN_BACK), nullptr);
  EXPECT_EQ(res.GetBitmap(SKIN_BTN_STATUS_BACK), nullptr);
  EXPECT_NE(res.GetBitmap(SKIN_LEAVE_IN), nullptr);
  EXPECT_NE(res.GetBitmap(SKIN_BTN_NEXT), nullptr);
  res.FreeResources();
}

TEST_F(LoaderTest, PathsBeyondTheBuffersLoadNothing) {
  // A folder whose module path fits the 256-character buffer, but not with "English\" and a file name.
  ASSERT_LT(zx::paths::ImageName().size(), 12u);
  UseProgramFolder("C:\\" + std::string(236, 'p'));
  InstallSkin();
  CMultiResCtrl res;
  res.Init();
  EXPECT_STRNE(res.GetFolder(), "");
  res.LoadResources();
  for (int i = 0; i < SKIN_BITMAP_COUNT; ++i) EXPECT_EQ(res.GetBitmap(i), nullptr) << i;

  // A module path beyond the buffer gives no folder at all (rather than a cut one).
  UseProgramFolder("C:\\" + std::string(150, 'q') + "\\" + std::string(150, 'q'));
  CMultiResCtrl longer;
  longer.Init();
  EXPECT_STREQ(longer.GetFolder(), "");
  char path[SKIN_PATH_SIZE] = "x";
  longer.GetResFilePath("a.avi", path);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(longer.LoadFile("btnOK.bmp", IMAGE_BITMAP), nullptr);
}

}  // namespace
}  // namespace zx::skin::testing
