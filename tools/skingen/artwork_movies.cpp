// The looping animations: eight frames each, every frame different from the one before it (the
// last from the first too), so the loop never stands still.
#include <cmath>
#include <cstdlib>
#include <string>

#include "artwork_style.h"
#include "pictures.h"

namespace zx::skingen {

using namespace style;

namespace {

// Size of the step pictures that InfraMovie, AdhocMovie, AutoIpMovie, FixedIpMovie and
// AddressesMovie all draw.
constexpr int kStepWidth = 326;
constexpr int kStepHeight = 67;
constexpr TextStyle kCaption{kIdle, 1, false};

// Each frame starts as a fresh image filled with `background`, and `draw` paints frame i onto it.
// No frame inherits pixels from the one before, so `draw` must repaint every part of the picture
// on every call.
template <typename Draw>
std::vector<Image> Frames(int w, int h, Rgb background, Draw draw) {
  std::vector<Image> frames;
  for (int i = 0; i < kMovieFrames; ++i) {
    Image image(w, h, background);
    draw(image, i);
    frames.push_back(std::move(image));
  }
  return frames;
}

// A row of dots from x0 to x1 at y; the dots near `head` light up (a packet travelling the link).
void DottedLink(Image& image, int x0, int x1, int y, int head) {
  // Dots sit every 8 pixels from x0, the last one at or before x1. Example: on a link from 88 with
  // head 126, the dot at 128 (2 away) gets the 4x4 accent, the dots at 120 and 136 (6 and 10 away)
  // get the half mix, and all others get shade.
  for (int x = x0; x <= x1; x += 8) {
    const int distance = std::abs(x - head);
    const Rgb c = distance <= 4 ? kAccent : distance <= 12 ? Mix(kAccent, kShade, 0.5) : kShade;
    image.Fill({x - 1, y - 1, distance <= 4 ? 4 : 3, distance <= 4 ? 4 : 3}, c);
  }
}

void TextField(Image& image, const Box& box, const std::string& text, bool caret) {
  image.Fill(box, kWhite);
  image.Frame(box, kPanelLine);
  const TextStyle style{kInk, 2, false};
  // Centres the scale-2 capitals (14 rows) vertically. A 26-high box leaves (26 - 14) / 2 = 6 rows
  // above them.
  const int y = box.y + (box.h - kCapHeight * 2) / 2;
  const int end = DrawText(image, box.x + 6, y, text, style);
  // The caret starts one pixel after the x that DrawText returns and stops 3 pixels short of the
  // box's top and bottom.
  if (caret) image.Fill({end + 1, box.y + 3, 2, box.h - 6}, kAccentDark);
}

}  // namespace

std::vector<Image> LinkMovie() {
  return Frames(300, 180, kPanel, [](Image& image, int i) {
    DrawText(image, 12, 10, "Wireless Link", {kAccentDark, 1, true});
    Notebook(image, 30, 92, 68, kTitle, kAccentLight);
    // The access point's lights alternate between full and half-faded green, full on even frames.
    AccessPoint(image, 206, 116, 58, kTitle, i % 2 == 0 ? kGood : Mix(kGood, kPanel, 0.5));
    // Waves leave the access point towards the computer, one ring a frame.
    for (int ring = 0; ring < 6; ++ring) {
      // A ring is lit when ring and i agree modulo 4. Frame 0 lights rings 0 and 4, frame 1 lights
      // rings 1 and 5, and so on. Each frame the lit rings step one ring outward. The 150 to 210
      // degree span faces left, towards the notebook.
      const bool lit = (ring + kMovieFrames - i) % 4 == 0;
      // Radii run 22, 35, ..., 87, and each ring is 2 pixels thick.
      const int r = 22 + 13 * ring;
      image.Arc(212, 104, r, r + 2, 150.0, 210.0, lit ? kAccent : kShade);
    }
    // A level meter under the picture.
    const int levels[kMovieFrames] = {2, 3, 4, 5, 5, 4, 3, 2};
    for (int bar = 0; bar < 5; ++bar) {
      const int height = 4 + bar * 3;
      // Bars are 4, 7, 10, 13 and 16 tall, with their bottoms aligned at y 166. A bar is green
      // when its index is below the frame's level.
      image.Fill({128 + bar * 9, 166 - height, 6, height}, bar < levels[i] ? kGood : kShade);
    }
  });
}

std::vector<Image> NameMovie() {
  static const char* const kTyped[kMovieFrames] = {"", "H", "Ho", "Hom", "Home", "Home", "Home", "Home"};
  // Frame i shows kTyped[i] with caret kCaret[i]. After the name is complete, the caret blinks off
  // on frames 5 and 7.
  static const bool kCaret[kMovieFrames] = {true, true, true, true, true, false, true, false};
  return Frames(327, 71, kWhite, [](Image& image, int i) {
    image.RoundPanel({22, 14, 50, 40}, 4, kAccent, kAccentLight);
    image.Disc(36, 28, 5, kAccent);
    image.FillRoundRect({28, 35, 17, 10}, 4, kAccent);
    image.Fill({50, 26, 16, 3}, kAccent);
    image.Fill({50, 34, 12, 3}, kAccent);
    TextField(image, {90, 16, 210, 26}, kTyped[i], kCaret[i]);
    DrawText(image, 92, 52, "Profile name", kCaption);
  });
}

std::vector<Image> InfraMovie() {
  return Frames(kStepWidth, kStepHeight, kWhite, [](Image& image, int i) {
    Notebook(image, 24, 12, 50, kTitle, kAccentLight);
    AccessPoint(image, 252, 28, 50, kTitle, kGood);
    // The head is 240 - 20i. Frame 0 lights the dot at 240 beside the access point, and frame 7
    // reaches 100. The packet crawls towards the notebook, then jumps back.
    DottedLink(image, 88, 240, 34, 240 - i * 20);
    DrawTextCentred(image, {0, 54, kStepWidth, 9}, "Access Point", kCaption);
  });
}

std::vector<Image> AdhocMovie() {
  // The positions rise to 4 and fall back, so the packet moves back and forth with heads at 88,
  // 126, 164, 202 and 240.
  static const int kPosition[kMovieFrames] = {0, 1, 2, 3, 4, 3, 2, 1};
  return Frames(kStepWidth, kStepHeight, kWhite, [](Image& image, int i) {
    Notebook(image, 24, 12, 50, kTitle, kAccentLight);
    Notebook(image, 252, 12, 50, kTitle, kAccentLight);
    DottedLink(image, 88, 240, 28, 88 + kPosition[i] * 38);
    DrawTextCentred(image, {0, 54, kStepWidth, 9}, "Peer to Peer", kCaption);
  });
}

std::vector<Image> AutoIpMovie() {
  return Frames(kStepWidth, kStepHeight, kWhite, [](Image& image, int i) {
    Server(image, 30, 8, 32, 46, kTitle, kGood);
    Notebook(image, 252, 12, 50, kTitle, kAccentLight);
    // A head at -100 is more than 12 pixels from every dot, so every dot is drawn in shade.
    DottedLink(image, 80, 240, 28, -100);  // nothing lit: the packet is the moving thing
    // The IP box steps right from 78 to 218, from the server towards the notebook.
    const int x = 78 + i * 20;
    image.FillRoundRect({x, 21, 20, 14}, 2, kGood);
    DrawTextCentred(image, {x, 21, 20, 14}, "IP", {kOffWhite, 1, true});
    DrawTextCentred(image, {0, 54, kStepWidth, 9}, "Automatic (DHCP)", kCaption);
  });
}

std::vector<Image> FixedIpMovie() {
  static const char* const kOctets[4] = {"192", "168", "1", "10"};
  return Frames(kStepWidth, kStepHeight, kWhite, [](Image& image, int i) {
    Notebook(image, 22, 12, 50, kTitle, kAccentLight);
    // On frames 0 to 3, i octets are typed and box i is framed in accent with the caret in it.
    // From frame 4 all four octets show, no box is highlighted because box == filled never holds,
    // and the caret after the last octet shows only on even frames.
    const int filled = i < 4 ? i : 4;
    const bool caret = i < 4 || i % 2 == 0;
    for (int box = 0; box < 4; ++box) {
      const Box field{96 + box * 56, 14, 46, 24};
      image.Fill(field, kWhite);
      image.Frame(field, box == filled && i < 4 ? kAccent : kPanelLine);
      // An empty box keeps `end` at its text start, so a caret there sits at the left edge.
      int end = field.x + 5;
      if (box < filled) end = DrawText(image, field.x + 5, field.y + 8, kOctets[box], {kInk, 1, true});
      const bool here = i < 4 ? box == filled : box == 3;
      if (caret && here) image.Fill({end + 1, field.y + 5, 2, 14}, kAccentDark);
      // A 2x2 dot sits in the middle of the 10-pixel gap after each of the first three boxes.
      if (box < 3) image.Fill({field.x + field.w + 4, field.y + 18, 2, 2}, kInk);
    }
    DrawText(image, 98, 50, "Fixed IP address", kCaption);
  });
}

std::vector<Image> AddressesMovie() {
  return Frames(kStepWidth, kStepHeight, kWhite, [](Image& image, int i) {
    // A spinner of eight spokes; the bright one turns a step a frame with a fading tail.
    const int cx = 48;
    const int cy = 33;
    for (int spoke = 0; spoke < 8; ++spoke) {
      // `behind` is how many steps this spoke trails the frame. Spoke i gets full accent, spoke
      // i-1 gets 0.6 and spoke i-2 gets 0.3. Example: on frame 1, spoke 1 is full, spoke 0 is 0.6
      // and spoke 7 is 0.3.
      const int behind = (i - spoke + 8) % 8;
      const double weight = behind == 0 ? 1.0 : behind == 1 ? 0.6 : behind == 2 ? 0.3 : 0.0;
      // Spokes are 45 degrees apart and run from radius 8 to 20. y is subtracted because image
      // rows grow downward, so the bright spoke turns counter-clockwise on screen.
      const double angle = spoke * 3.14159265358979323846 / 4.0;
      const int x0 = cx + static_cast<int>(std::lround(8 * std::cos(angle)));
      const int y0 = cy - static_cast<int>(std::lround(8 * std::sin(angle)));
      const int x1 = cx + static_cast<int>(std::lround(20 * std::cos(angle)));
      const int y1 = cy - static_cast<int>(std::lround(20 * std::sin(angle)));
      image.Line(x0, y0, x1, y1, Mix(kShade, kAccent, weight), 3);
    }
    static const char* const kRows[3] = {"IP Address", "Subnet Mask", "Gateway"};
    for (int row = 0; row < 3; ++row) {
      const int y = 9 + row * 18;
      DrawText(image, 96, y + 2, kRows[row], {kInk, 1, false});
      // Each label gets an empty white 120x12 field beside it, with rows 18 pixels apart.
      image.Fill({186, y, 120, 12}, kWhite);
      image.Frame({186, y, 120, 12}, kPanelLine);
    }
  });
}

}  // namespace zx::skingen
