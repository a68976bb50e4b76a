// The program's screen on the user's display: when one is there (DISPLAY set, ZX_HEADLESS not), the
// virtual screen is shown in an X11 window and that window's mouse and keyboard drive the program.
// Linked into the executable only; tests run the dialog headless.
#include "zx/present/presenter.h"
#include "zx/ui/screen.h"

namespace {

struct ScreenOnDisplay {
  ScreenOnDisplay() {
    if (!zx::present::WantX11()) return;
    zx::ui::screen::AttachPresenter(
        zx::present::Open(zx::ui::screen::Width(), zx::ui::screen::Height(), "regionpick"));
  }
} g_screen_on_display;

}  // namespace
