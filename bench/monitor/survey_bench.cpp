// The two site survey views at 50, 500 and 5000 access points: TAVELIX runs whole on a simulated machine
// whose scan list holds them all, and each iteration rebuilds a view's list from the engine's scan list
// as a rescan does (the survey frame's fill with its paint, the tabbed window's page's fill).
// The program runs on a thread of its own: the CPU figure is the whole process's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "SiteSurvPage.h"
#include "SkinSiteSurveyDlg.h"
#include "sheet_fixture.h"

namespace {

std::string CrowdedScenario(int count) {
  std::string text = "[machine]\nos = xp\nadmin = yes\n\n[adapter.card]\nbus = pci\n\n[wzc]\nstate = absent\n";
  for (int i = 0; i < count; ++i) {
    char bssid[18];
    std::snprintf(bssid, sizeof bssid, "00-11-22-%02X-%02X-%02X", (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF);
    text += "\n[ap.n" + std::to_string(i) + "]\nssid = \"net-" + std::to_string(i) + "\"\nbssid = " + bssid +
            "\nchannel = " + std::to_string(1 + i % 11) + "\nsecurity = " + (i % 3 ? "wep\nwep_keys = 0A1B2C3D4E, , ,\n" : "open\n");
  }
  return text;
}

// TAVELIX on a machine of `count` access points, the tabbed window open, both lists filled once.
class Rig : public tabbed_testing::SheetTest {
 public:
  explicit Rig(int count) {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-survey-bench-" + std::to_string(::getpid()) + "-" + std::to_string(count));
    zx::gdi::UseTestFont(true);
    StartConnectedOn(CrowdedScenario(count));
    OpenSheet();
    for (int i = 0; i < 10 && Rows() < count; ++i) Ui().Advance(5000);
  }
  ~Rig() override { TearDown(); }
  void TestBody() override {}

  int Rows() {
    int rows = 0;
    Ui().RunOnProgram([&rows] { rows = GlobalSiteSurveyDlg.m_SurveyList.GetItemCount(); });
    return rows;
  }
  void FillFrame() {
    Ui().RunOnProgram([] {
      GlobalSiteSurveyDlg.FillList();
      GlobalSiteSurveyDlg.m_SurveyList.UpdateWindow();
    });
  }
  void FillPage() {
    CZePropSheet* sheet = Sheet();
    Ui().RunOnProgram([sheet] { sheet->m_SiteSurvPage.FillList(); });
  }
};

std::map<int, std::unique_ptr<Rig>>& Rigs() {
  static std::map<int, std::unique_ptr<Rig>> rigs;
  return rigs;
}

Rig& RigOf(int count) {
  for (auto& [size, rig] : Rigs())
    if (size != count) rig.reset();  // one program at a time
  std::unique_ptr<Rig>& rig = Rigs()[count];
  if (!rig) {
    rig = std::make_unique<Rig>(count);
    // Ended at exit before the statics the program made while it started (the 802.1X library's) go.
    std::atexit([] { Rigs().clear(); });
  }
  return *rig;
}

void BM_SurveyFrameFillAndPaint(benchmark::State& state) {
  Rig& rig = RigOf(static_cast<int>(state.range(0)));
  for (auto _ : state) rig.FillFrame();
  state.counters["rows"] = rig.Rows();
}
BENCHMARK(BM_SurveyFrameFillAndPaint)->Arg(50)->Arg(500)->Arg(5000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_SurveyPageFill(benchmark::State& state) {
  Rig& rig = RigOf(static_cast<int>(state.range(0)));
  for (auto _ : state) rig.FillPage();
  state.counters["rows"] = rig.Rows();
}
BENCHMARK(BM_SurveyPageFill)->Arg(50)->Arg(500)->Arg(5000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
