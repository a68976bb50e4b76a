// Composing the virtual screen from window surfaces and presenting it headless, as every render
// pass of the window manager does.
#include <benchmark/benchmark.h>

#include <vector>

#include "zx/gdi/surface.h"
#include "zx/present/presenter.h"

namespace {

using zx::gdi::Layer;
using zx::gdi::Surface;

// The windows of a busy session: the monitor, the status window, dialogs, message boxes, the taskbar.
struct Desk {
  Desk() {
    const RECT kWindows[] = {{334, 320, 946, 704}, {440, 262, 840, 762}, {100, 100, 450, 300}, {500, 80, 900, 280},
                             {200, 600, 520, 720}, {700, 500, 1030, 640}, {20, 400, 300, 560},  {960, 300, 1260, 700},
                             {0, 994, 1280, 1024}};
    for (const RECT& r : kWindows) {
      surfaces.emplace_back(r.right - r.left, r.bottom - r.top, 0xD4D0C8);
      positions.push_back(POINT{r.left, r.top});
    }
    for (size_t i = 0; i < surfaces.size(); ++i) layers.push_back(Layer{&surfaces[i], positions[i], RECT{}});
  }
  std::vector<Surface> surfaces;
  std::vector<POINT> positions;
  std::vector<Layer> layers;
};

void BM_ComposeFullScreen(benchmark::State& state) {
  Desk desk;
  Surface screen(zx::gdi::kScreenWidth, zx::gdi::kScreenHeight);
  for (auto _ : state) {
    zx::gdi::Compose(screen, desk.layers, 0x3A6EA5);
    benchmark::DoNotOptimize(screen.Pixels().data());
  }
  state.SetBytesProcessed(state.iterations() * zx::gdi::kScreenWidth * zx::gdi::kScreenHeight * 4);
}
BENCHMARK(BM_ComposeFullScreen)->Unit(benchmark::kMicrosecond);

void BM_ComposeAndPresentHeadless(benchmark::State& state) {
  Desk desk;
  Surface screen(zx::gdi::kScreenWidth, zx::gdi::kScreenHeight);
  zx::present::HeadlessPresenter presenter(zx::gdi::kScreenWidth, zx::gdi::kScreenHeight);
  presenter.Update(1, zx::present::ShownAt(screen.Bounds()));
  std::uint32_t shade = 0;
  for (auto _ : state) {
    desk.surfaces[0].Fill(desk.surfaces[0].Bounds(), 0xD4D0C8 ^ (++shade & 1));  // every frame differs
    zx::gdi::Compose(screen, desk.layers, 0x3A6EA5);
    presenter.Present(1, screen, screen.Bounds());
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(presenter.Frames()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComposeAndPresentHeadless)->Unit(benchmark::kMicrosecond);

// A button changed: only its rectangle is composed again and presented.
void BM_ComposeAndPresentChangedArea(benchmark::State& state) {
  Desk desk;
  Surface screen(zx::gdi::kScreenWidth, zx::gdi::kScreenHeight);
  zx::present::HeadlessPresenter presenter(zx::gdi::kScreenWidth, zx::gdi::kScreenHeight);
  presenter.Update(1, zx::present::ShownAt(screen.Bounds()));
  zx::gdi::Compose(screen, desk.layers, 0x3A6EA5);
  presenter.Present(1, screen, screen.Bounds());
  const RECT button{600, 650, 680, 675};
  std::uint32_t shade = 0;
  for (auto _ : state) {
    desk.surfaces[0].Fill(RECT{266, 330, 346, 355}, 0xD4D0C8 ^ (++shade & 1));  // the button, on screen
    zx::gdi::ComposeArea(screen, desk.layers, 0x3A6EA5, button);
    presenter.Present(1, screen, button);
  }
}
BENCHMARK(BM_ComposeAndPresentChangedArea)->Unit(benchmark::kMicrosecond);

// Painting one dialog's worth of controls and text into its surface (the test font keeps it stable).
void BM_PaintDialog(benchmark::State& state) {
  Surface window(350, 200, 0);
  HDC dc = zx::gdi::CreateSurfaceDC(window, POINT{0, 0}, window.Bounds());
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, zx::gdi::kTestFontFace);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  for (auto _ : state) {
    RECT all{0, 0, 350, 200};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    for (int i = 0; i < 6; ++i) {
      RECT button{10 + i * 55, 160, 60 + i * 55, 184};
      DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH);
      DrawTextA(dc, "&Button", -1, &button, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    RECT label{10, 10, 340, 150};
    DrawTextA(dc, "Select your location country now: the list holds the countries and their channels.", -1, &label,
              DT_WORDBREAK);
    benchmark::DoNotOptimize(window.Pixels().data());
  }
  DeleteDC(dc);
  DeleteObject(font);
}
BENCHMARK(BM_PaintDialog)->Unit(benchmark::kMicrosecond);

}  // namespace
