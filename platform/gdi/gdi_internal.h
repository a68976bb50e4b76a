// The objects behind GDI handles, shared by the drawing sources.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shape.h"
#include "zx/gdi/surface.h"

namespace zx::gdi {

struct GdiObject {
  explicit GdiObject(DWORD kind) : type(kind) {}
  virtual ~GdiObject() = default;
  DWORD type;  // OBJ_...
  bool stock = false;
};

struct Brush : GdiObject {
  Brush(COLORREF c, bool is_hollow) : GdiObject(OBJ_BRUSH), color(c), hollow(is_hollow) {}
  COLORREF color;
  bool hollow;
};

struct Pen : GdiObject {
  Pen(int s, int w, COLORREF c) : GdiObject(OBJ_PEN), style(s), width(w), color(c) {}
  int style;
  int width;
  COLORREF color;
};

class FontInstance;

struct Font : GdiObject {
  explicit Font(const LOGFONTA& lf) : GdiObject(OBJ_FONT), logfont(lf) {}
  LOGFONTA logfont;
};

struct Bitmap : GdiObject {
  explicit Bitmap(Surface s) : GdiObject(OBJ_BITMAP), surface(std::move(s)) {}
  Surface surface;
  std::string file_name;  // the file LoadImageA read it from; "" when none
  bool dib_section = false;  // made by CreateDIBSection or loaded from a file
  bool top_down = false;     // a DIB section whose header asked for negative height
};

struct Region : GdiObject {
  explicit Region(Shape s) : GdiObject(OBJ_REGION), shape(std::move(s)) {}
  Shape shape;
};

struct Icon : GdiObject {
  explicit Icon(IconImage i) : GdiObject(0) , image(std::move(i)) {}
  IconImage image;
  int resource_id = 0;    // the module's icon resource it was loaded from; 0 when none or named
  std::string file_name;  // the file it was loaded from; "" when none
};

struct DcState {
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Font> font;
  std::shared_ptr<Bitmap> bitmap;  // memory DCs
  COLORREF text_color = RGB(0, 0, 0);
  COLORREF bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  POINT origin{0, 0};   // logical (0, 0) in surface coordinates
  RECT clip{0, 0, 0, 0};  // surface coordinates
  POINT position{0, 0};   // MoveToEx, logical
  int stretch_mode = BLACKONWHITE;
  // Surface coordinates: what the window manager lets the DC draw on (a window's shape), and the
  // program's clip region (SelectClipRgn) within it; nullptr when none.
  std::shared_ptr<const Shape> system_region;
  std::shared_ptr<const Shape> clip_region;
};

struct Dc : GdiObject {
  explicit Dc(bool is_memory) : GdiObject(is_memory ? OBJ_MEMDC : OBJ_DC), memory(is_memory) {}
  bool memory;
  Surface* surface = nullptr;  // window DCs: the window manager's surface; memory DCs: the bitmap's
  DcState state;
  std::vector<DcState> saved;

  Surface* Target() { return memory ? (state.bitmap ? &state.bitmap->surface : nullptr) : surface; }
  // Logical rectangle to surface coordinates, clipped to the DC.
  RECT ToDevice(const RECT& r) const {
    return Intersect(Offset(r, state.origin.x, state.origin.y), state.clip);
  }
  POINT ToDevice(POINT p) const { return {p.x + state.origin.x, p.y + state.origin.y}; }
  bool Visible(int x, int y) const {
    return x >= state.clip.left && x < state.clip.right && y >= state.clip.top && y < state.clip.bottom &&
           (!state.system_region || state.system_region->Contains(x, y)) &&
           (!state.clip_region || state.clip_region->Contains(x, y));
  }
  bool HasRegion() const { return state.system_region || state.clip_region; }
  // The parts of a surface rectangle the DC may draw on, as disjoint rectangles.
  std::vector<RECT> VisibleParts(const RECT& device_rect) const;
};

// The handle table. Every call takes the one lock; the UI runs one thread at a time anyway.
std::recursive_mutex& Lock();
HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> LookupAs(HGDIOBJ handle) {
  return std::dynamic_pointer_cast<T>(LookupObject(handle));
}
// The DC a handle names, or nullptr.
Dc* LookupDc(HDC dc);
// A brush handle as FillRect takes it: a brush, or a system colour index + 1.
std::shared_ptr<Brush> ResolveBrush(HBRUSH brush);
std::shared_ptr<Font> StockFont(int index);
std::shared_ptr<Brush> StockBrush(int index);
std::shared_ptr<Pen> StockPen(int index);

// Pixel helpers.
inline Pixel Blend(Pixel under, Pixel over, unsigned alpha) {
  if (alpha >= 255) return over;
  if (alpha == 0) return under;
  auto mix = [&](int shift) {
    unsigned u = (under >> shift) & 0xFF, o = (over >> shift) & 0xFF;
    return ((o * alpha + u * (255 - alpha) + 127) / 255) << shift;
  };
  return mix(16) | mix(8) | mix(0);
}
void FillDevice(Dc& dc, const RECT& device_rect, Pixel pixel);  // clipped to the DC
void PutDevice(Dc& dc, int x, int y, Pixel pixel);              // clipped to the DC

// ----- fonts -----

struct Glyph {
  int advance = 0;
  int left = 0, top = 0;  // bitmap's offset from the pen position (top: above the baseline)
  int width = 0, height = 0;
  std::vector<unsigned char> coverage;  // width * height
};

class FontInstance {
 public:
  virtual ~FontInstance() = default;
  virtual const TEXTMETRICA& Metrics() const = 0;
  virtual const Glyph& GetGlyph(char32_t cp) = 0;
  int Advance(char32_t cp) { return GetGlyph(cp).advance; }
  bool underline = false;
  bool strike_out = false;
};

// The instance a DC's font draws with (the test font while it is on).
FontInstance& InstanceFor(const LOGFONTA& logfont);

// UTF-8 decoding: malformed bytes become U+FFFD, one byte at a time.
char32_t NextCodePoint(const char* text, size_t length, size_t* at);

}  // namespace zx::gdi
