// BitmapToRegion on the monitor window's background (612 x 384, rounded corners in key blue), the
// shape the monitor window cuts each time it is created.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "SkinHelpers.h"
#include "win32/machine.h"
#include "win32/paths.h"

namespace {

class MonitorFrame {
 public:
  MonitorFrame() {
    root_ = std::filesystem::temp_directory_path() / ("zx-skin-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    zx::machine::UseRoot(root_);
    std::filesystem::path folder = *zx::paths::ToHost(zx::paths::ProgramFolder());
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::filesystem::path(ZX_SKIN_FOLDER) / "MonitorMainFrame.bmp",
                               folder / "MonitorMainFrame.bmp");
    std::string path = zx::paths::ProgramFolder() + "\\MonitorMainFrame.bmp";
    bitmap_ = static_cast<HBITMAP>(
        ::LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  }
  ~MonitorFrame() {
    if (bitmap_) ::DeleteObject(bitmap_);
    std::filesystem::remove_all(root_);
  }
  HBITMAP Bitmap() const { return bitmap_; }

 private:
  std::filesystem::path root_;
  HBITMAP bitmap_ = nullptr;
};

void BM_BitmapToRegionMonitorFrame(benchmark::State& state) {
  MonitorFrame frame;
  if (!frame.Bitmap()) {
    state.SkipWithError("MonitorMainFrame.bmp did not load");
    return;
  }
  for (auto _ : state) {
    HRGN rgn = BitmapToRegion(frame.Bitmap(), 0xFF, TRUE);
    benchmark::DoNotOptimize(rgn);
    ::DeleteObject(rgn);
  }
}
BENCHMARK(BM_BitmapToRegionMonitorFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
