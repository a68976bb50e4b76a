// Not a check of behaviour but a picture for a person: the tabbed window's six tabs in tab order, each
// shot with a connected adapter moving traffic, labelled and put side by side in
// <build>/tabbed-shots/contact_sheet.png (the single shots beside it).
#include <filesystem>
#include <iostream>

#include "profile_fixture.h"
#include "zx/gdi/surface.h"

namespace tabbed_testing {
namespace {

namespace world = sim::adapter::world;

class ContactSheetTest : public SheetTest {};

TEST_F(ContactSheetTest, SixTabsInOrder) {
  zx::gdi::UseTestFont(false);  // the installed faces, for a person to read
  // A few profiles for the Profile tab, the active one the network the adapter joins.
  MakeMachine(frame_testing::StreetScenario());
  WriteProfiles({{"home", OpenProfile("street-free")},
                 {"cafe", {{"SSID", "cafe"}, {"Channel", "6"}, {"NetworkType", "1"}, {"AuthenType", "1"}, {"Encryption", "0"}}},
                 {"lab", OpenProfile("lab", "0")}},
                "home");
  StartProgram();
  Ui().Advance(4000);
  world::Preset(World(), "card", "noise_raw", 51);
  world::Preset(World(), "card", "TransmittedFragmentCount", 5123456789LL);
  world::Preset(World(), "card", "RetryCount", 23456);
  world::Preset(World(), "card", "rcv_ok", 987654);
  OpenSheet();
  const std::filesystem::path folder = std::filesystem::path(ZX_BUILD_DIR) / "tabbed-shots";
  std::filesystem::create_directories(folder);
  std::vector<std::string> labels = TabLabels();
  ASSERT_EQ(labels.size(), 6u);
  std::vector<zx::gdi::Surface> shots;
  unsigned long long sent = 0, received = 0;
  for (size_t i = 0; i < labels.size(); ++i) {
    ShowTab(labels[i]);
    for (int tick = 0; tick < 2; ++tick) {  // two seconds of traffic at each tick
      sent += 300000;
      received += 900000;
      world::Preset(World(), "card", "tx_count", static_cast<long long>(sent & 0xFFFFFFFFu));
      world::Preset(World(), "card", "rx_count", static_cast<long long>(received & 0xFFFFFFFFu));
      Ui().Advance(2000);
    }
    HWND window = SheetWindow();
    Ui().RunOnProgram(
        [window] { ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW); });
    const std::filesystem::path file = folder / (std::to_string(i + 1) + "_" + labels[i] + ".png");
    std::string error;
    ASSERT_TRUE(Ui().WindowShot(SheetWindow(), file, &error)) << error;
    zx::gdi::Surface shot;
    ASSERT_TRUE(zx::gdi::ReadPng(file, &shot, &error)) << error;
    shots.push_back(std::move(shot));
  }
  const int gap = 16, label_height = 20, columns = 3;
  const int cell_w = shots[0].Width() + gap, cell_h = shots[0].Height() + label_height + gap;
  zx::gdi::Surface sheet(gap + columns * cell_w, gap + 2 * cell_h, 0x00E8E8E8);
  HDC dc = zx::gdi::CreateSurfaceDC(sheet, POINT{0, 0}, sheet.Bounds());
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < shots.size(); ++i) {
    const int x = gap + static_cast<int>(i % columns) * cell_w, y = gap + static_cast<int>(i / columns) * cell_h;
    const std::string label = std::to_string(i + 1) + ". " + labels[i];
    TextOutA(dc, x, y, label.c_str(), static_cast<int>(label.size()));
    sheet.Blit(shots[i], shots[i].Bounds(), POINT{x, y + label_height});
  }
  DeleteDC(dc);
  const std::filesystem::path out = folder / "contact_sheet.png";
  ASSERT_TRUE(zx::gdi::WritePng(sheet, out));
  std::cout << "contact sheet: " << out.string() << "\n";
}

}  // namespace
}  // namespace tabbed_testing
