// The C++ side of the drawing layer: 32-bit surfaces, DCs over them, the compositor of the virtual
// screen, PNG files, icons and the fixed-metric test font.
//
// Pixels are 0x00RRGGBB (bytes B, G, R, 0 in memory, as a 32-bit top-down DIB); the top byte is
// ignored by drawing and written as 0. Surfaces are top-down: row 0 is the top row.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "win32/gdi.h"

namespace zx::gdi {

using Pixel = std::uint32_t;

constexpr Pixel PixelFromColor(COLORREF color) {
  return ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}
constexpr COLORREF ColorFromPixel(Pixel pixel) {
  return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

// An RECT helper set: empty when right <= left or bottom <= top.
bool IsEmpty(const RECT& r);
RECT Intersect(const RECT& a, const RECT& b);  // empty ({0,0,0,0}) when they do not meet
RECT Offset(RECT r, int dx, int dy);

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height, Pixel fill = 0);
  // A surface whose every pixel its maker writes next: nothing is filled first.
  static Surface ForOverwrite(int width, int height, bool bottom_up = false);
  Surface(const Surface& other);
  Surface& operator=(const Surface& other);
  Surface(Surface&& other) noexcept;
  Surface& operator=(Surface&& other) noexcept;
  ~Surface() = default;

  int Width() const { return width_; }
  int Height() const { return height_; }
  RECT Bounds() const { return {0, 0, width_, height_}; }
  // Row y counts from the top; a bottom-up surface keeps its bottom row first in memory (as a
  // bottom-up DIB does), which only Pixels() shows.
  Pixel* Row(int y) { return pixels_.get() + MemoryRow(y) * static_cast<std::size_t>(width_); }
  const Pixel* Row(int y) const { return pixels_.get() + MemoryRow(y) * static_cast<std::size_t>(width_); }
  std::span<Pixel> Pixels() { return {pixels_.get(), Count()}; }  // memory order
  std::span<const Pixel> Pixels() const { return {pixels_.get(), Count()}; }
  bool BottomUp() const { return bottom_up_; }
  void SetBottomUp(bool bottom_up);  // keeps the picture, reorders the memory
  Pixel At(int x, int y) const;  // 0 outside
  void Set(int x, int y, Pixel pixel);  // nothing outside

  // Keeps the top-left content that still fits; new area gets `fill`.
  void Resize(int width, int height, Pixel fill = 0);
  void Fill(const RECT& area, Pixel pixel);  // clipped to the surface
  // Copies `from` (in source coordinates) to `to` here, clipped to both surfaces and to `clip`.
  void Blit(const Surface& source, const RECT& from, POINT to, const RECT& clip);
  void Blit(const Surface& source, const RECT& from, POINT to) { Blit(source, from, to, Bounds()); }

 private:
  std::size_t MemoryRow(int y) const {
    return static_cast<std::size_t>(bottom_up_ ? height_ - 1 - y : y);
  }
  std::size_t Count() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_); }

  int width_ = 0;
  int height_ = 0;
  bool bottom_up_ = false;
  struct Free {
    void operator()(Pixel* p) const;
  };
  // From calloc when cleared: a large surface's untouched pages then cost nothing until drawn on.
  std::unique_ptr<Pixel[], Free> pixels_;
};

// ----- DCs over surfaces (for the window manager) -----

// A DC drawing into `surface` (which must outlive it, or be detached with RetargetDC): logical (0, 0)
// is `origin` in surface coordinates, and nothing is drawn outside `clip` (surface coordinates).
// Delete it with DeleteDC.
HDC CreateSurfaceDC(Surface& surface, POINT origin, const RECT& clip);
// Points an existing DC at another surface, origin and clip (keeps its objects and colours).
bool RetargetDC(HDC dc, Surface& surface, POINT origin, const RECT& clip);
Surface* SurfaceOf(HDC dc);          // the surface a DC draws into, or nullptr
Surface* SurfaceOf(HBITMAP bitmap);  // a bitmap's pixels, or nullptr
HBITMAP CreateBitmapFromSurface(Surface surface);
// Limits a DC (made with CreateSurfaceDC) to a region given in surface coordinates, on top of its clip
// rectangle: the window manager's way of making a window's shape clip its painting. A copy is kept;
// NULL lifts the limit. SelectClipRgn works within it.
bool SetSystemRegion(HDC dc, HRGN region);
// The rectangles of a region (band by band), or none for a handle that is no region.
std::vector<RECT> RegionRects(HRGN region);

// ----- compositor -----

// The screen's size when neither a display nor the machine gives one.
inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;
// Where the display's size comes from for what a display DC reports (GetDeviceCaps HORZRES, VERTRES):
// the window manager's screen (a display's, or the headless screen's). Without a source,
// kScreenWidth x kScreenHeight.
void SetScreenSizeSource(SIZE (*source)());

// One top-level window for the compositor: its surface, where it sits on the screen, and the part of
// the surface to show (surface coordinates; the whole surface when empty).
struct Layer {
  const Surface* surface = nullptr;
  POINT position{0, 0};
  RECT visible{0, 0, 0, 0};
  // The window's shape (surface coordinates) when it has one: only these rectangles show.
  const std::vector<RECT>* shape = nullptr;
};

// Paints `background` over `screen`, then every layer bottom to top (layers[0] is the bottom).
void Compose(Surface& screen, std::span<const Layer> layers, Pixel background);
// Only inside `area` (screen coordinates): for redrawing what changed.
void ComposeArea(Surface& screen, std::span<const Layer> layers, Pixel background, const RECT& area);

// ----- PNG -----

// RGB, 8 bits a channel. Returns false with *error set (file and reason) when the file cannot be written.
bool WritePng(const Surface& surface, const std::filesystem::path& file, std::string* error = nullptr);
// Any PNG (palette, grey, 16-bit, alpha: converted to RGB over black); false with *error on bad files.
bool ReadPng(const std::filesystem::path& file, Surface* out, std::string* error = nullptr);

// ----- BMP files -----

struct IconImage;

// Decodes a .bmp file held in memory (see LoadImageA in win32/resources.h for what is taken). Every
// size and offset is checked against the data: false and a reason in *error for a short, inconsistent
// or unsupported file. *bottom_up (optional) tells the file's row order, which the surface keeps in memory.
bool ReadBmp(std::span<const unsigned char> bytes, Surface* out, std::string* error, bool* bottom_up = nullptr);
// A DIB section of the picture (rows in memory bottom-up when `bottom_up`), remembering `file_name`.
HBITMAP CreateDibFromSurface(Surface surface, bool bottom_up, const std::string& file_name = {});
// An icon object remembering the file it came from.
HICON CreateIconFromFile(const IconImage& image, const std::string& file_name);

// ----- icons -----

// One image of an icon, decoded: straight (not premultiplied) alpha in the top byte, top-down.
struct IconImage {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;  // as stored: 1, 4, 8, 24 or 32
  std::vector<std::uint32_t> argb;
};

// Parses a .ico file (every image, BMP-coded: 1, 4, 8, 24 bits with the AND mask, 32 bits with
// alpha, or with the AND mask when the alpha is all zero). Bounds-checked: a short, inconsistent or
// PNG-coded file gives false and a reason in *error.
bool ReadIco(std::span<const unsigned char> bytes, std::vector<IconImage>* images, std::string* error);
// The image nearest to cx x cy (largest among equals, then most bits).
const IconImage* PickIconImage(const std::vector<IconImage>& images, int cx, int cy);
// An icon object of one image (drawn with DrawIcon, freed with DestroyIcon).
HICON CreateIconFromImage(const IconImage& image);
// Parses `bytes` and makes an icon of the image nearest cx x cy; NULL when the file is bad.
HICON CreateIconFromIco(std::span<const unsigned char> bytes, int cx, int cy);
const IconImage* ImageOf(HICON icon);
// A shared icon (as LoadIconA hands out): DestroyIcon leaves it alive and answers TRUE, and it is not
// counted by LiveObjectCount. `resource_id` names the icon resource it came from (0: a named one).
HICON CreateSharedIcon(const IconImage& image, int resource_id);
// The icon resource number an icon was loaded from (LoadIconA, LoadImageA from resources); 0 for any
// other icon and for handles that are not icons.
int IconResourceId(HICON icon);
// The file an icon or bitmap was loaded from by LoadImageA (LR_LOADFROMFILE), as the caller named it;
// "" for other objects.
std::string LoadedFileName(HGDIOBJ object);

// ----- fonts -----

// The built-in test font: for a cell height H (|lfHeight|, 16 when 0): ascent H - H / 4, descent H / 4,
// no leading; every character advances H / 2 (at least 1), except wide ones (East Asian, U+1100 and
// above) that advance H; a visible character is a filled box from x + 1 to x + advance - 1 and from
// row 1 to the baseline of its cell; blanks and controls draw nothing.
inline constexpr const char* kTestFontFace = "ZX Test Font";
// While on, every font (new and existing) is the test font.
void UseTestFont(bool on);
bool TestFontOn();

// The file a face name resolves to on this machine ("" for the test font), for diagnostics and tests.
std::string ResolvedFontFile(const char* face, int charset);

// The number of live GDI objects (brushes, pens, fonts, bitmaps, icons, DCs), stock ones excluded.
std::size_t LiveObjectCount();

}  // namespace zx::gdi
