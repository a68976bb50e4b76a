// The AVI helpers on an animation window: created on a skin movie, looping on the machine's clock,
// stopped, resumed where it stood, closed and destroyed; a missing file gives no window.
#include "MultiResCtrl.h"
#include "SkinHelpers.h"
#include "skin_fixture.h"
#include "zx/mci/animation.h"
#include "zx/ui/test_driver.h"

namespace zx::skin::testing {
namespace {

using zx::ui::test::Driver;

class AviTest : public SkinMachineTest {
 protected:
  void SetUp() override {
    SkinMachineTest::SetUp();
    InstallSkin();
    driver_ = std::make_unique<Driver>();
    res_.Init();
    ASSERT_TRUE(parent_.CreateEx(0, ::AfxRegisterWndClass(0), "Frame", WS_POPUP | WS_VISIBLE, 10, 10, 400, 300,
                                 nullptr, nullptr));
  }
  void TearDown() override {
    if (parent_.m_hWnd) parent_.DestroyWindow();
    driver_.reset();
    SkinMachineTest::TearDown();
  }
  std::string Path(const char* name) const {
    char path[SKIN_PATH_SIZE];
    res_.GetResFilePath(name, path);
    return path;
  }

  std::unique_ptr<Driver> driver_;
  CMultiResCtrl res_;
  CWnd parent_;
};

TEST_F(AviTest, PlaysInALoopStopsWhereItStandsAndCloses) {
  HWND avi = AviCreate(parent_.m_hWnd, Path("\\AVI\\Marvono_new.avi").c_str());
  ASSERT_NE(avi, nullptr);
  EXPECT_EQ(::GetParent(avi), parent_.m_hWnd);
  EXPECT_TRUE(::IsWindowVisible(avi));
  EXPECT_EQ(static_cast<DWORD>(::GetWindowLongA(avi, GWL_STYLE)) & (WS_CHILD | MCIWNDF_NOPLAYBAR),
            WS_CHILD | MCIWNDF_NOPLAYBAR);
  auto state = zx::mci::StateOf(avi);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->frames, 8);
  EXPECT_EQ(state->mode, MCI_MODE_STOP);

  // Eight frames at eight a second: three frames in 375 ms, once round in a second.
  AviPlayLoop(avi);
  EXPECT_EQ(zx::mci::StateOf(avi)->mode, MCI_MODE_PLAY);
  EXPECT_TRUE(zx::mci::StateOf(avi)->repeat);
  driver_->Advance(375);
  EXPECT_EQ(zx::mci::StateOf(avi)->frame, 3);
  driver_->Advance(1000);
  EXPECT_EQ(zx::mci::StateOf(avi)->frame, 3);
  EXPECT_GE(zx::mci::StateOf(avi)->loops, 1);

  AviStop(avi);
  driver_->Advance(500);
  EXPECT_EQ(zx::mci::StateOf(avi)->mode, MCI_MODE_STOP);
  EXPECT_EQ(zx::mci::StateOf(avi)->frame, 3);
  // Playing again goes on from there.
  AviPlayLoop(avi);
  driver_->Advance(250);
  EXPECT_EQ(zx::mci::StateOf(avi)->frame, 5);

  AviClose(avi);
  EXPECT_EQ(zx::mci::StateOf(avi)->device, 0u);
  AviDestroy(avi);
  driver_->Idle();
  EXPECT_FALSE(::IsWindow(avi));
}

TEST_F(AviTest, AMissingOrDamagedFileGivesNoWindow) {
  EXPECT_EQ(AviCreate(parent_.m_hWnd, Path("\\AVI\\Nothing_here.avi").c_str()), nullptr);
  std::filesystem::resize_file(SkinFile("AVI/Step1_Name.avi"), 300);
  EXPECT_EQ(AviCreate(parent_.m_hWnd, Path("\\AVI\\Step1_Name.avi").c_str()), nullptr);
  // Another movie opens in an existing window.
  HWND avi = AviCreate(parent_.m_hWnd, Path("\\AVI\\Step2_Infra.avi").c_str());
  ASSERT_NE(avi, nullptr);
  AviOpen(avi, Path("\\AVI\\Step2_Adhoc.avi").c_str());
  EXPECT_EQ(zx::mci::StateOf(avi)->file, Path("\\AVI\\Step2_Adhoc.avi"));
  AviDestroy(avi);
}

}  // namespace
}  // namespace zx::skin::testing
