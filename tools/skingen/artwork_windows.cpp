// The backgrounds of the monitor window, its four frames, the summary step and the signal status
// window. Controls sit on them at fixed places; the panels drawn here frame those places.
#include "artwork_style.h"
#include "pictures.h"

namespace zx::skingen {

using namespace style;

namespace {

constexpr int kFrameWidth = 396;
constexpr int kFrameHeight = 272;
constexpr int kFrameRadius = 8;
constexpr int kHeading = 22;

// The common frame: panel colour, heading band, and the line above the buttons at the foot.
Image FrameBase(const char* title, bool foot_line) {
  Image image(kFrameWidth, kFrameHeight, kPanel);
  HeadingBand(image, kHeading, title);
  if (foot_line) image.HLine(8, kFrameWidth - 9, 216, kShade);
  return image;
}

// A list on the left (8, 27, 189 x 179) and a details box on the right, as the profile and the site
// survey frames lay them out.
void ListAndDetails(Image& image, int details_height) {
  image.Frame({7, 26, 191, 181}, kPanelLine);
  image.Fill({204, 38, 184, details_height}, kPanelTint);
  image.Frame({204, 38, 184, details_height}, kShade);
}

Rgb TitleBarRow(int y, int height) { return Mix(kTitleLight, kTitle, static_cast<double>(y) / (height - 1)); }

}  // namespace

Image MonitorMainFrame() {
  Image image(612, 384, kWindow);
  constexpr int kBar = 38;
  for (int y = 0; y < kBar; ++y) image.HLine(0, 611, y, TitleBarRow(y, kBar));
  WirelessMark(image, 24, 27, 2, kTitleSub);
  const int after = DrawText(image, 40, 12, "TAVELIX", {kTitleText, 2, true});
  DrawText(image, after + 10, 19, "Wireless LAN Monitor", {kTitleSub, 1, false});
  image.Fill({0, kBar, 612, 2}, kAccent);

  // Above the tabs: the radio sign on a tinted plate.
  image.RoundPanel({16, 48, 134, 68}, 6, kShade, kPanelTint);
  DrawTextCentred(image, {16, 52, 134, 12}, "Wireless LAN", {kAccentDark, 1, true});
  WirelessMark(image, 83, 108, 3, kAccent);

  // The tab column (tabs at 20..144 x 124..282, one pixel apart) and the frame area (179, 82).
  image.RoundPanel({16, 120, 134, 167}, 4, kPanelLine, kShade);
  image.Fill({177, 80, 400, 276}, kPanel);
  image.Frame({177, 80, 400, 276}, kPanelLine);

  image.HLine(16, 595, 362, kShade);
  DrawText(image, 20, 368, "Wireless LAN Utility", {kIdle, 1, false});
  Shape(image, 16, kKeyBlue, kOutline);
  return image;
}

Image ProfileFrame() {
  Image image = FrameBase("Profiles", true);
  ListAndDetails(image, 172);
  Shape(image, kFrameRadius, kKeyBlack, kPanelLine);
  return image;
}

Image SiteSurveyFrame() {
  Image image = FrameBase("Site Survey", true);
  ListAndDetails(image, 170);
  image.Frame({0, 0, kFrameWidth, kFrameHeight}, kPanelLine);
  return image;
}

Image LinkInfoFrame() {
  // No foot line: the animation (17, 71, 300 x 180) reaches down beside the More... button.
  Image image = FrameBase("Link Information", false);
  image.Fill({28, 26, 340, 30}, kPanelTint);
  image.Frame({28, 26, 340, 30}, kShade);
  image.Frame({16, 70, 302, 182}, kPanelLine);
  Shape(image, kFrameRadius, kKeyBlack, kPanelLine);
  return image;
}

Image AboutFrame() {
  Image image = FrameBase("About", true);
  DrawTextCentred(image, {0, 28, kFrameWidth, 14}, "TAVELIX", {kAccentDark, 2, true});
  DrawTextCentred(image, {0, 48, kFrameWidth, 9}, "Wireless LAN Utility", {kIdle, 1, false});
  // Six rows of 19 pixels from y 73: labels at x 44, values at x 163.
  const Box table{36, 69, 312, 126};
  image.Fill(table, kPanel);
  for (int row = 1; row < 6; row += 2) image.Fill({table.x, 73 + row * 19, table.w, 19}, kPanelTint);
  image.Frame(table, kShade);
  image.VLine(157, table.y + 1, table.y + table.h - 2, kShade);
  Shape(image, kFrameRadius, kKeyBlack, kPanelLine);
  return image;
}

Image ProfilePreviewFrame() {
  // The wizard steps are white; this one keeps the white and adds the summary table: labels at
  // x 23 (89 wide), values at x 119, rows from y 36 to y 203.
  Image image(kFrameWidth, kFrameHeight, kWhite);
  DrawText(image, 23, 11, "Profile Summary", {kAccentDark, 1, true});
  image.HLine(18, 377, 24, kShade);
  const Box table{18, 31, 360, 177};
  image.Fill({table.x, table.y, 97, table.h}, kPanelTint);
  image.Frame(table, kShade);
  image.VLine(table.x + 97, table.y, table.y + table.h - 1, kShade);
  image.HLine(18, 377, 228, kShade);
  return image;
}

Image SignalStatusFrame() {
  Image image(400, 500, kWindow);
  constexpr int kBar = 44;
  for (int y = 0; y < kBar; ++y) image.HLine(0, 399, y, TitleBarRow(y, kBar));
  WirelessMark(image, 28, 31, 2, kTitleSub);
  DrawText(image, 46, 15, "Signal Status", {kTitleText, 2, true});
  image.Fill({0, kBar, 400, 2}, kAccent);

  // Connection: labels at x 39 from y 68, values at x 177; the two bars at (39, 199) and (191, 199).
  image.RoundPanel({24, 52, 352, 180}, 4, kPanelLine, kPanel);
  DrawText(image, 34, 57, "Connection", {kAccentDark, 1, true});
  image.HLine(34, 365, 179, kShade);
  image.Frame({38, 198, 129, 22}, kPanelLine);
  image.Frame({190, 198, 129, 22}, kPanelLine);

  // IP configuration: rows from y 276 to y 381.
  image.RoundPanel({24, 258, 352, 136}, 4, kPanelLine, kPanel);
  DrawText(image, 34, 263, "IP Configuration", {kAccentDark, 1, true});

  image.HLine(24, 375, 402, kShade);  // above Back (280, 411)
  Shape(image, 16, kKeyBlue, kOutline);
  return image;
}

}  // namespace zx::skingen
