// TAVELIX starts on a simulated machine and shows its notification icon: the ground the monitor tests stand
// on (the program library linked, its resources compiled in, the main-frame fixture reached).
#include "main_frame_fixture.h"

namespace frame_testing {
namespace {

class MonitorTest : public MainFrameTest {};

TEST_F(MonitorTest, ProgramStartsWithItsIcon) {
  MakeMachine(StreetScenario());
  StartProgram();
  auto tray = Tray();
  ASSERT_TRUE(tray.has_value());
  EXPECT_EQ(tray->icon_id, IDI_SIGNAL_VERY_GOOD);
}

}  // namespace
}  // namespace frame_testing
