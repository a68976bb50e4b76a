// The one look of the skin: the palette, and the pictograms that several pictures share.
#pragma once

#include "font.h"
#include "image.h"

namespace zx::skingen::style {

// Key colours: whatever of a picture is painted in one of them is cut away by the window that
// uses it, so no other pixel of such a picture may take that colour.
inline constexpr Rgb kKeyBlue = Hex(0x0000FF);
inline constexpr Rgb kKeyBlack = Hex(0x000000);
// White is the image-list mask colour of the connection-state strip.
inline constexpr Rgb kWhite = Hex(0xFFFFFF);
// Marks drawn in "white" on masked pictures use this instead.
inline constexpr Rgb kOffWhite = Hex(0xF6F8FA);

inline constexpr Rgb kInk = Hex(0x1E2A38);
inline constexpr Rgb kOutline = Hex(0x183048);
inline constexpr Rgb kTitle = Hex(0x244566);
inline constexpr Rgb kTitleLight = Hex(0x3A6590);
inline constexpr Rgb kTitleText = Hex(0xF2F6FA);
inline constexpr Rgb kTitleSub = Hex(0xA9C4DE);
inline constexpr Rgb kAccent = Hex(0x2C7BB6);
inline constexpr Rgb kAccentDark = Hex(0x1D5A8A);
inline constexpr Rgb kAccentLight = Hex(0xD6E8F8);
inline constexpr Rgb kWindow = Hex(0xDCE4EC);
inline constexpr Rgb kPanel = Hex(0xF4F7FA);
inline constexpr Rgb kPanelTint = Hex(0xE6EDF4);
inline constexpr Rgb kPanelLine = Hex(0x9FB0C2);
inline constexpr Rgb kShade = Hex(0xC4D0DC);
inline constexpr Rgb kMuted = Hex(0xA3ABB3);
inline constexpr Rgb kGood = Hex(0x3CA55C);
inline constexpr Rgb kWarn = Hex(0xE8A33D);
inline constexpr Rgb kBad = Hex(0xD04A3E);
inline constexpr Rgb kIdle = Hex(0x8D99A6);

inline constexpr TextStyle kLabel{kInk, 1, false};
inline constexpr TextStyle kLabelBold{kInk, 1, true};

// A dot with three arcs above it, the sign of a radio link; `size` is the dot's radius.
void WirelessMark(Image& image, int cx, int cy, int size, Rgb colour, int arcs = 3);
// A notebook computer `w` wide, its top-left corner at (x, y).
void Notebook(Image& image, int x, int y, int w, Rgb body, Rgb screen);
// An access point: a box with two antennas, `w` wide, top-left corner of the box at (x, y).
void AccessPoint(Image& image, int x, int y, int w, Rgb body, Rgb light);
// A server tower `w` x `h`.
void Server(Image& image, int x, int y, int w, int h, Rgb body, Rgb light);
// The heading band of a frame: a bar of `height` across the top with `title` on it.
void HeadingBand(Image& image, int height, const char* title);

}  // namespace zx::skingen::style

namespace zx::skingen::style {
// Cuts the picture to a box with rounded corners of `radius`: outside becomes `key`, the edge of
// what stays is outlined in `border`.
void Shape(Image& image, int radius, Rgb key, Rgb border);
}  // namespace zx::skingen::style
