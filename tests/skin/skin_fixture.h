// Shared set-up of the skin tests: a machine of its own (program folder with or without the generated
// skin), the test font, and helpers to make bitmaps of known pixels and read what windows show.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "afxwin.h"
#include "win32/kernel.h"
#include "win32/machine.h"
#include "win32/paths.h"
#include "zx/gdi/surface.h"
#include "zx/ui/screen.h"

namespace zx::skin::testing {

inline std::filesystem::path SkinSource() { return ZX_SKIN_FOLDER; }

class SkinMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-skin-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::ofstream(root_ / zx::machine::kSettingsFile).flush();
    zx::machine::UseRoot(root_);
    zx::gdi::UseTestFont(true);
    program_ = *zx::paths::ToHost(zx::paths::ProgramFolder());
    std::filesystem::create_directories(program_);
  }
  void TearDown() override {
    zx::gdi::UseTestFont(false);
    std::filesystem::remove_all(root_);
  }

  // The generated skin into the program folder's res\English.
  void InstallSkin() {
    std::filesystem::path to = program_ / "res" / "English";
    std::filesystem::create_directories(to);
    std::filesystem::copy(SkinSource(), to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
  std::filesystem::path SkinFile(const std::string& name) const { return program_ / "res" / "English" / name; }

  // Another program folder (setting program_dir), created on the machine.
  void UseProgramFolder(const std::string& windows_folder) {
    auto settings = zx::machine::Settings::Load(root_ / zx::machine::kSettingsFile);
    settings.Set("program_dir", windows_folder);
    settings.Save(root_ / zx::machine::kSettingsFile);
    zx::machine::Reload();
    program_ = *zx::paths::ToHost(zx::paths::ProgramFolder());
    std::filesystem::create_directories(program_);
  }

  std::filesystem::path root_;
  std::filesystem::path program_;
};

// A bitmap of w x h pixels given row by row from the top, each 0x00RRGGBB.
inline HBITMAP MakeBitmap(int w, int h, const std::vector<std::uint32_t>& pixels) {
  zx::gdi::Surface surface(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) surface.Set(x, y, pixels[static_cast<size_t>(y * w + x)]);
  return zx::gdi::CreateBitmapFromSurface(std::move(surface));
}
inline HBITMAP MakeSolidBitmap(int w, int h, std::uint32_t pixel) {
  return MakeBitmap(w, h, std::vector<std::uint32_t>(static_cast<size_t>(w * h), pixel));
}

// A button strip of four faces of w x fh, each one solid colour.
inline HBITMAP MakeStrip(int w, int fh, const std::uint32_t (&faces)[4]) {
  std::vector<std::uint32_t> pixels;
  for (int face = 0; face < 4; ++face) pixels.insert(pixels.end(), static_cast<size_t>(w * fh), faces[face]);
  return MakeBitmap(w, fh * 4, pixels);
}

// What the screen shows at a screen point (windows as last painted), 0x00RRGGBB.
inline std::uint32_t ScreenPixel(POINT p) { return zx::ui::screen::Compose().At(p.x, p.y); }
// The same at a point of a window's client area.
inline std::uint32_t ClientPixel(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ::ClientToScreen(hwnd, &p);
  return ScreenPixel(p);
}

}  // namespace zx::skin::testing
