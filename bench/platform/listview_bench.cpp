// Filling a report list view with a site survey (50, 500 or 5000 rows of 7 columns, each row with an
// icon: a quiet street, about what a 64 KB scan list holds, a crowded station) and painting it, as the
// survey frames do on each rescan.
#include <benchmark/benchmark.h>

#include <fstream>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "win32/kernel.h"
#include "win32/machine.h"
#include "win32/user.h"
#include "zx/gdi/surface.h"

namespace {

constexpr int kColumns = 7;

struct Survey {
  Survey() {
    root = std::filesystem::temp_directory_path() / ("zx-listview-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    std::ofstream(root / zx::machine::kSettingsFile).flush();
    zx::machine::UseRoot(root);
    zx::clock::UseVirtual(1000000);
    zx::gdi::UseTestFont(true);
    host = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 100, 100, 420, 320, nullptr, nullptr, nullptr, nullptr);
    list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                           8, 27, 396, 272, host, nullptr, nullptr, nullptr);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_FLATSB | LVS_EX_INFOTIP);
    images = ImageList_Create(16, 16, ILC_COLOR8 | ILC_MASK, 12, 1);
    HDC screen = GetDC(nullptr);
    HBITMAP strip = CreateCompatibleBitmap(screen, 16 * 12, 16);
    ReleaseDC(nullptr, screen);
    ImageList_Add(images, strip, nullptr);
    DeleteObject(strip);
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    const char* titles[kColumns] = {"SSID", "Signal", "BSSID", "Channel", "Encryption", "Authentication", "Network Type"};
    const int widths[kColumns] = {144, 54, 0, 0, 0, 0, 0};
    for (int c = 0; c < kColumns; ++c) {
      LVCOLUMNA col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      col.pszText = const_cast<LPSTR>(titles[c]);
      col.cx = widths[c];
      SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
  }
  ~Survey() {
    DestroyWindow(host);
    Pump();
    std::filesystem::remove_all(root);
  }
  void Fill(int rows) {
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    char text[64];
    for (int row = 0; row < rows; ++row) {
      LVITEMA item{};
      item.mask = LVIF_TEXT | LVIF_IMAGE;
      item.iItem = row;
      std::snprintf(text, sizeof text, "Network %03d", row);
      item.pszText = text;
      item.iImage = row % 12;
      SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      for (int c = 1; c < kColumns; ++c) {
        std::snprintf(text, sizeof text, "%02X-%02X-%d", row & 0xFF, c, row * c);
        LVITEMA sub{};
        sub.iSubItem = c;
        sub.pszText = text;
        SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
      }
    }
    LVITEMA state{};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  std::filesystem::path root;
  HWND host = nullptr, list = nullptr;
  HIMAGELIST images = nullptr;
};

void BM_ListViewFillAndPaint(benchmark::State& state) {
  Survey survey;
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    survey.Fill(rows);
    UpdateWindow(survey.list);
    Survey::Pump();
  }
}
BENCHMARK(BM_ListViewFillAndPaint)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ListViewPaintOnly(benchmark::State& state) {
  Survey survey;
  survey.Fill(500);
  Survey::Pump();
  for (auto _ : state) {
    InvalidateRect(survey.list, nullptr, TRUE);
    UpdateWindow(survey.list);
  }
}
BENCHMARK(BM_ListViewPaintOnly)->Unit(benchmark::kMillisecond);

}  // namespace
