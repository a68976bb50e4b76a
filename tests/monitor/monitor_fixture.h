// TAVELIX on a simulated machine with the monitor window open: the generated skin installed into the
// program folder (or left out), and the window's pictures, frames and buttons read and pressed as a
// user would.
#pragma once

#include <filesystem>
#include <string>

#include "MonitorDlg.h"
#include "MultiResCtrl.h"
#include "main_frame_fixture.h"
#include "win32/paths.h"
#include "zx/present/presenter.h"
#include "zx/ui/screen.h"

namespace frame_testing {

class MonitorTest : public MainFrameTest {
 protected:
  // The generated skin into the program folder's res\English, where the program looks for it.
  static void InstallSkin() {
    auto folder = zx::paths::ToHost(zx::paths::ProgramFolder());
    ASSERT_TRUE(folder.has_value());
    std::filesystem::path to = *folder / "res" / "English";
    std::filesystem::create_directories(to);
    std::filesystem::copy(ZX_SKIN_FOLDER, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }

  // A machine from the scenario, with the skin or with none at all, and the program started on it
  // (without the skin, past the start's "Create Animation Error").
  void Start(const std::string& scenario, bool skin = true) {
    MakeMachine(scenario);
    if (skin)
      InstallSkin();
    else
      RemoveSkin();
    StartProgram();
    if (skin) return;
    auto box = Ui().MessageBox();
    ASSERT_TRUE(box.has_value());
    ASSERT_EQ(box->text, "Create Animation Error");
    Ui().AnswerBox(IDOK);
  }
  static void RemoveSkin() {
    auto folder = zx::paths::ToHost(zx::paths::ProgramFolder());
    ASSERT_TRUE(folder.has_value());
    std::filesystem::remove_all(*folder / "res");
  }

  static HWND Monitor() { return GlobalMonitorDlg.GetSafeHwnd(); }
  // The image a picture of the monitor window shows.
  HBITMAP Image(int id) const {
    return reinterpret_cast<HBITMAP>(::SendMessageA(driver_->Control(Monitor(), id), STM_GETIMAGE, IMAGE_BITMAP, 0));
  }
  static HBITMAP Skin(int index) { return g_MultiResCtrl.GetBitmap(index); }

  // A point of the monitor window, in client coordinates, on the screen.
  POINT At(int x, int y) const {
    RECT window = driver_->ScreenRect(Monitor());
    return POINT{window.left + x, window.top + y};
  }
  // The centre of a picture on the screen.
  POINT Centre(int id) const {
    RECT r = driver_->ScreenRect(driver_->Control(Monitor(), id));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static POINT Outside(POINT p) { return POINT{p.x, p.y + 60}; }

  // The left button alone, pressed or released where the pointer is moved to first.
  void Press(POINT p) { Button(p, zx::present::InputEvent::Kind::kButtonDown); }
  void Release(POINT p) { Button(p, zx::present::InputEvent::Kind::kButtonUp); }

  // The pointer to the window's background, where no button is.
  void MoveMouseAway() { driver_->MoveMouse(At(300, 40)); }

  bool Shown(const CWnd& window) const { return window.GetSafeHwnd() && driver_->Visible(window.GetSafeHwnd()); }

 private:
  void Button(POINT p, zx::present::InputEvent::Kind kind) {
    Ui().MoveMouse(p);
    zx::present::InputEvent e;
    e.kind = kind;
    e.x = p.x;
    e.y = p.y;
    e.button = 1;
    zx::ui::screen::InjectInput(e);
    Ui().Idle();
  }
};

}  // namespace frame_testing
