// Presenting a window whose pixels changed: one 16 x 16 icon against the whole window, through the
// headless presenter (which finds and copies what changed exactly as a display's does) and, when a
// display is there, through the X11 presenter.
#include <benchmark/benchmark.h>

#include <memory>

#include "zx/present/presenter.h"

namespace {

using zx::gdi::Surface;

constexpr int kWidth = 612, kHeight = 384;  // the monitor window
constexpr RECT kIcon{20, 20, 36, 36};

std::unique_ptr<zx::present::Presenter> Make(bool x11) {
  if (!x11) return std::make_unique<zx::present::HeadlessPresenter>(1280, 1024);
  return zx::present::WantX11() ? zx::present::OpenX11() : nullptr;
}

// Each round flips the pixels of `area` and presents `area`.
void Present(benchmark::State& state, bool x11, const RECT& area) {
  auto presenter = Make(x11);
  if (!presenter) {
    state.SkipWithError("no X display (DISPLAY) to present on");
    return;
  }
  Surface window(kWidth, kHeight, 0xD4D0C8);
  presenter->Update(1, zx::present::ShownAt(RECT{100, 100, 100 + kWidth, 100 + kHeight}));
  presenter->Present(1, window, window.Bounds());
  const std::uint64_t bytes_before = presenter->BytesSent();
  std::uint32_t shade = 0;
  for (auto _ : state) {
    window.Fill(area, 0x203040 + (++shade & 0xFF));
    presenter->Present(1, window, area);
  }
  presenter->Pump(0);
  const auto sent = static_cast<double>(presenter->BytesSent() - bytes_before);
  state.counters["bytes/frame"] = benchmark::Counter(sent / static_cast<double>(state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(sent));
}

void BM_PresentIconHeadless(benchmark::State& state) { Present(state, false, kIcon); }
void BM_PresentWindowHeadless(benchmark::State& state) { Present(state, false, RECT{0, 0, kWidth, kHeight}); }
void BM_PresentIconX11(benchmark::State& state) { Present(state, true, kIcon); }
void BM_PresentWindowX11(benchmark::State& state) { Present(state, true, RECT{0, 0, kWidth, kHeight}); }
BENCHMARK(BM_PresentIconHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentWindowHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentIconX11)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentWindowX11)->Unit(benchmark::kMicrosecond);

// Nothing changed: the presenter compares and sends nothing.
void BM_PresentUnchangedWindowHeadless(benchmark::State& state) {
  zx::present::HeadlessPresenter presenter(1280, 1024);
  Surface window(kWidth, kHeight, 0xD4D0C8);
  presenter.Update(1, zx::present::ShownAt(RECT{0, 0, kWidth, kHeight}));
  presenter.Present(1, window, window.Bounds());
  for (auto _ : state) presenter.Present(1, window, window.Bounds());
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(presenter.BytesSent() - kWidth * kHeight * 4));
}
BENCHMARK(BM_PresentUnchangedWindowHeadless)->Unit(benchmark::kMicrosecond);

}  // namespace
