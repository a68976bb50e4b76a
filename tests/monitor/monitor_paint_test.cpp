// What the screen shows of the monitor window: with the skin, its shape cut where the background
// bitmap is pure blue and its background and pictures as the skin draws them; without it, the
// rectangle in the dialog face colour with the buttons as labelled boxes and the frame filled. The
// screenshots go to <build>/monitor-shots/.
#include <fstream>
#include <iterator>

#include "SkinSiteSurveyDlg.h"
#include "monitor_fixture.h"
#include "zx/ui/screen.h"

namespace frame_testing {
namespace {

// A COLORREF (0x00BBGGRR) as the screen's pixels hold colours (0x00RRGGBB).
std::uint32_t ScreenColour(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

class MonitorPaintTest : public MonitorTest {
 protected:
  std::uint32_t ScreenAt(POINT p) { return zx::ui::screen::Compose().At(p.x, p.y); }
  void Shoot(const char* name) {
    std::filesystem::create_directories(ZX_MONITOR_SHOTS);
    std::string error;
    ASSERT_TRUE(Ui().Screenshot(std::filesystem::path(ZX_MONITOR_SHOTS) / name, &error)) << error;
  }
};

TEST_F(MonitorPaintTest, TheSkinShapesAndPaintsTheWindow) {
  Start(StreetScenario());
  MoveMouseAway();
  Ui().Idle();
  Shoot("monitor_skin.png");
  std::ifstream in(std::filesystem::path(ZX_SKIN_FOLDER) / "MonitorMainFrame.bmp", std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  zx::gdi::Surface skin(1, 1);
  std::string error;
  ASSERT_TRUE(zx::gdi::ReadBmp(bytes, &skin, &error)) << error;
  ASSERT_EQ(skin.Width(), 612);
  ASSERT_EQ(skin.Height(), 384);
  // Where the bitmap is blue the desktop shows through; elsewhere, outside the buttons and the frame,
  // the screen shows the bitmap.
  int cut = 0, shown = 0;
  const RECT frame{179, 82, 179 + 396, 82 + 272};
  for (int y = 0; y < 384; y += 7) {
    for (int x = 0; x < 612; x += 7) {
      const bool inFrame = x >= frame.left && x < frame.right && y >= frame.top && y < frame.bottom;
      if (inFrame || x >= 552 || (x < 150 && y >= 120 && y < 290)) continue;
      const std::uint32_t pixel = skin.At(x, y) & 0xFFFFFF;
      if (pixel == 0x0000FF) {
        ++cut;
        EXPECT_NE(ScreenAt(At(x, y)), pixel) << x << "," << y;
      } else {
        ++shown;
        EXPECT_EQ(ScreenAt(At(x, y)), pixel) << x << "," << y;
      }
    }
  }
  EXPECT_GT(cut, 0) << "the skin cuts nothing: the test sees no shape";
  EXPECT_GT(shown, 0);
}

TEST_F(MonitorPaintTest, WithoutTheSkinEverythingStillPaints) {
  Start(StreetScenario(), false);
  MoveMouseAway();
  Ui().Idle();
  Shoot("monitor_plain.png");
  const std::uint32_t face = ScreenColour(::GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(ScreenAt(At(300, 40)), face) << "the window's background";
  EXPECT_EQ(ScreenAt(At(179 + 300, 82 + 260)), face) << "the survey frame's background";
  // Boxes inside their edges: the selected tab highlighted, the others in the face colour.
  const auto inside = [this](int id) {
    RECT r = Ui().ScreenRect(Ui().Control(Monitor(), id));
    return POINT{r.left + 5, r.top + 5};
  };
  EXPECT_EQ(ScreenAt(inside(IDC_MONITOR_SITE_SURVEY)), ScreenColour(::GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(ScreenAt(inside(IDC_MONITOR_ABOUT)), face);
  RECT leave = Ui().ScreenRect(Ui().Control(Monitor(), IDC_MONITOR_LEAVE));
  EXPECT_EQ(leave.right - leave.left, 20);
  EXPECT_NE(ScreenAt(POINT{leave.right - 1, leave.bottom - 1}), face) << "the box's edge";
}

}  // namespace
}  // namespace frame_testing
