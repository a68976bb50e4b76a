// Button faces, tab pictures, the level bars and the small icons.
#include <cmath>

#include "artwork_style.h"
#include "pictures.h"

namespace zx::skingen {

using namespace style;

namespace {

// Colours of the button faces. kFaceLow is the shadow line inside the bottom edge, and the
// kFaceOff colours belong to the disabled face.
constexpr Rgb kFace = Hex(0xE8EEF4);
constexpr Rgb kFaceEdge = Hex(0x7F93A8);
constexpr Rgb kFaceLow = Hex(0xC9D4DF);
constexpr Rgb kFaceOff = Hex(0xEEF0F2);
constexpr Rgb kFaceOffEdge = Hex(0xC0C7CE);
constexpr Rgb kFaceOffText = Hex(0xA7AFB7);
constexpr Rgb kFocusDots = Hex(0x5A6B7D);
constexpr Rgb kBarEdge = Hex(0x5A6B7D);

enum class Face { kNormal, kHover, kFocused, kDisabled };

// Picks fill, edge and text colours by state. It then paints the fill, a shadow line one row above
// the bottom edge (not on disabled faces), and a one-pixel frame. The frame comes after the shadow
// line so it covers the line's ends. A focused face gets a second frame one pixel in and a dotted
// ring three pixels in, and every face gets the centred label last.
void DrawFace(Image& image, const Box& box, const char* label, Face face) {
  Rgb fill = kFace;
  Rgb edge = kFaceEdge;
  Rgb text = kInk;
  switch (face) {
    case Face::kNormal:
      break;
    case Face::kHover:
      fill = kAccentLight;
      edge = kAccent;
      text = kAccentDark;
      break;
    case Face::kFocused:
      edge = kAccentDark;
      break;
    case Face::kDisabled:
      fill = kFaceOff;
      edge = kFaceOffEdge;
      text = kFaceOffText;
      break;
  }
  image.Fill(box, fill);
  if (face != Face::kDisabled) image.HLine(box.x + 1, box.x + box.w - 2, box.y + box.h - 2, kFaceLow);
  image.Frame(box, edge);
  if (face == Face::kFocused) {
    image.Frame(box.Inset(1), edge);
    image.DottedFrame(box.Inset(3), kFocusDots);
  }
  DrawTextCentred(image, box, label, {text, 1, true});
}

// The pictogram of a tab in a 23 x 23 box at (x, y).
void TabIcon(Image& image, TabKind kind, int x, int y, Rgb c) {
  // The box spans x to x + 22, so x + 11 is its middle column.
  const int cx = x + 11;
  const int cy = y + 11;
  switch (kind) {
    case TabKind::kProfile:
      image.Disc(cx, y + 6, 5, c);
      image.FillRoundRect({x + 3, y + 13, 17, 10}, 5, c);
      break;
    case TabKind::kSiteSurvey:
      image.Arc(cx, cy, 10, 11, 0.0, 360.0, c);
      image.Arc(cx, cy, 5, 6, 0.0, 360.0, c);
      image.Line(cx, cy, cx + 7, cy - 7, c, 2);
      image.Disc(cx, cy, 1, c);
      break;
    case TabKind::kLinkInfo:
      // Bar heights are 5, 10, 15 and 20, with bottoms on row y + 21. The last bar fills columns x
      // + 19 to x + 22 from row y + 2.
      for (int bar = 0; bar < 4; ++bar) {
        const int height = 5 + bar * 5;
        image.Fill({x + 1 + bar * 6, y + 22 - height, 4, height}, c);
      }
      break;
    case TabKind::kAbout:
      image.Arc(cx, cy, 10, 11, 0.0, 360.0, c);
      image.Fill({cx - 1, cy - 6, 3, 3}, c);
      image.Fill({cx - 1, cy - 1, 3, 8}, c);
      break;
  }
}

const char* TabLabel(TabKind kind) {
  switch (kind) {
    case TabKind::kProfile: return "Profile";
    case TabKind::kSiteSurvey: return "Site Survey";
    case TabKind::kLinkInfo: return "Link Info";
    case TabKind::kAbout: return "About";
  }
  // Reached only for a value outside the four named kinds.
  return "";
}

}  // namespace

Image CaptionButton(bool leave, bool hover) {
  // The monitor's title bar runs from kTitleLight (row 0) to kTitle (row 37); these sit on rows 6..25.
  Image image(20, 20, kTitle);
  // Row y takes the gradient fraction (y + 6) / 37. Row 0 gets 6/37 and row 19 gets 25/37, so the
  // button matches the title bar behind it.
  for (int y = 0; y < 20; ++y) image.HLine(0, 19, y, Mix(kTitleLight, kTitle, (y + 6) / 37.0));
  const Rgb glyph = hover ? kTitleText : Hex(0xDDE6EE);
  if (hover) {
    // On hover, the leave button turns kBad and the minimise button turns blue.
    image.FillRoundRect({1, 1, 18, 18}, 3, leave ? kBad : Hex(0x4F7FAE));
  } else {
    image.FillRoundRect({1, 1, 18, 18}, 3, Hex(0x5D81A6));
    image.FillRoundRect({2, 2, 16, 16}, 2, Mix(kTitleLight, kTitle, 0.5));
  }
  if (leave) {
    image.Line(6, 6, 13, 13, glyph, 2);
    image.Line(13, 6, 6, 13, glyph, 2);
  } else {
    // The minimise glyph is a flat bar 8 pixels wide and 2 high.
    image.Fill({6, 12, 8, 2}, glyph);
  }
  return image;
}

Image Tab(TabKind kind, TabState state) {
  Rgb fill = Hex(0xE3EAF1);
  Rgb edge = Hex(0xA9B8C7);
  Rgb text = kInk;
  Rgb icon = kAccent;
  switch (state) {
    case TabState::kOut:
      break;
    case TabState::kIn:
      fill = Hex(0xF3F8FD);
      edge = kAccent;
      text = kAccentDark;
      break;
    case TabState::kClicked:
      fill = kAccent;
      edge = kAccentDark;
      text = kTitleText;
      icon = kTitleText;
      break;
    case TabState::kDisabled:
      fill = Hex(0xE6E8EB);
      edge = Hex(0xC3C9CF);
      text = kMuted;
      icon = Hex(0xB5BCC3);
      break;
  }
  Image image(125, 39, fill);
  image.Frame({0, 0, 125, 39}, edge);
  if (state == TabState::kClicked) image.Fill({120, 1, 4, 37}, kPanel);  // joins the frame area
  // The hovered tab gets a 3-pixel accent stripe on its left edge.
  if (state == TabState::kIn) image.Fill({1, 1, 3, 37}, kAccent);
  TabIcon(image, kind, 9, 8, icon);
  DrawText(image, 40, 16, TabLabel(kind), {text, 1, true});
  return image;
}

Image ButtonStrip(const char* label, int face_width, int face_height) {
  // The four faces are stacked top to bottom; face i starts at row i * face_height. A 74 x 27 face
  // gives a 74 x 108 strip.
  Image image(face_width, 4 * face_height, kFace);
  const Face order[] = {Face::kNormal, Face::kHover, Face::kFocused, Face::kDisabled};
  for (int i = 0; i < 4; ++i) DrawFace(image, {0, i * face_height, face_width, face_height}, label, order[i]);
  return image;
}

Image LevelBar(bool link) {
  // Rows 0 and 19 and column 126 stay visible around the moving cover (126 x 18 from row 1).
  Image image(127, 20, kBarEdge);
  image.Fill({1, 1, 125, 18}, Hex(0x2A3642));
  // Segments are 5 wide, one every 6 pixels, from x = 1 to x = 121, which is 21 segments. t is
  // taken at each segment's middle column, so it runs from 3/125 to 123/125. The signal bar goes
  // from kBad to kWarn over the first half and from kWarn to kGood over the second; the link bar
  // goes from teal to blue.
  for (int x = 1; x + 4 < 126; x += 6) {
    const double t = (x + 2) / 125.0;
    Rgb c = link ? Mix(Hex(0x36B3B0), Hex(0x2C6FD0), t)
                 : (t < 0.5 ? Mix(kBad, kWarn, t * 2) : Mix(kWarn, kGood, (t - 0.5) * 2));
    image.Fill({x, 1, 5, 18}, c);
    // Rows 2 to 5 are mixed 35% toward white to give each segment a highlight.
    image.Fill({x, 2, 5, 4}, Mix(c, kWhite, 0.35));
  }
  return image;
}

Image LevelCover() {
  Image image(126, 18, Hex(0xD3DBE3));
  // Draws diagonal stripes wherever (x + y) is a multiple of 6.
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 126; ++x)
      if ((x + y) % 6 == 0) image.Put(x, y, Hex(0xC6CFD9));
  image.VLine(0, 0, 17, kBarEdge);  // the end of the filled part of the bar
  return image;
}

Image ConnectStates() {
  // White is the mask colour: only the discs show.
  Image image(80, 16, kWhite);
  const Rgb colours[] = {kIdle, kBad, kWarn, kGood, kAccent};
  // Five 16-pixel cells, each a disc centred at i * 16 + 8. A radius-7 disc mixed 35% toward kInk,
  // with the radius-6 disc drawn over it, leaves a one-pixel dark rim.
  for (int i = 0; i < 5; ++i) {
    const int cx = i * 16 + 8;
    image.Disc(cx, 8, 7, Mix(colours[i], kInk, 0.35));
    image.Disc(cx, 8, 6, colours[i]);
    switch (i) {
      case 0:  // no adapter
        image.Line(cx - 3, 5, cx + 3, 11, kOffWhite, 2);
        image.Line(cx + 3, 5, cx - 3, 11, kOffWhite, 2);
        break;
      case 1:  // not connected
        image.Fill({cx - 4, 7, 8, 2}, kOffWhite);
        break;
      case 2:  // connecting
        for (int d = -3; d <= 3; d += 3) image.Fill({cx + d - 1, 7, 2, 2}, kOffWhite);
        break;
      case 3:  // connected
        image.Line(cx - 4, 8, cx - 1, 11, kOffWhite, 2);
        image.Line(cx - 1, 11, cx + 4, 5, kOffWhite, 2);
        break;
      default:  // scanning
        image.Disc(cx, 11, 1, kOffWhite);
        image.Arc(cx, 11, 4, 4, 45.0, 135.0, kOffWhite);
        image.Arc(cx, 11, 7, 7, 55.0, 125.0, kOffWhite);
        break;
    }
  }
  return image;
}

Icon StatusIcon(bool good) {
  const Rgb colour = good ? kGood : kBad;
  Icon icon{Image(32, 32, kKeyBlack), {}};
  Image& image = icon.image;
  image.Disc(16, 16, 15, Mix(colour, kInk, 0.4));
  image.Disc(16, 16, 13, colour);
  // A lighter disc is drawn 2 pixels higher and then mostly covered by the radius-10 disc. What
  // stays visible is a highlight rim, about 3 pixels thick at the top and thinning down the sides.
  image.Disc(16, 14, 11, Mix(colour, kWhite, 0.15));
  image.Disc(16, 16, 10, colour);
  WirelessMark(image, 16, 22, 2, kOffWhite, 2);
  // The mask comes from a separate image, so the icon's own colours cannot affect it. Pixels
  // outside the radius-15 disc are marked transparent. Entries are pushed row by row, 32 × 32 =
  // 1024 in all, in the same order as the image.
  Image inside(32, 32, kKeyBlack);
  inside.Disc(16, 16, 15, kWhite);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) icon.transparent.push_back(!(inside.At(x, y) == kWhite));
  return icon;
}

}  // namespace zx::skingen
