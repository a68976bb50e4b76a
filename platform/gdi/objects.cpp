// GDI handles: the object table, stock objects, system colours, brushes, pens, fonts, bitmaps, icons
// and the state calls of device contexts.
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <utility>

#include "gdi_internal.h"
#include "win32/errors.h"

namespace zx::gdi {

namespace {

// Handle values: objects count up from here in steps of 4; stock objects sit apart; values 1..31
// are system colour brushes.
constexpr std::uintptr_t kFirstHandle = 0x00A00000;
constexpr std::uintptr_t kStockBase = 0x00F00000;
constexpr std::uintptr_t kSysColorBrushBase = 0x00F80000;
constexpr int kStockCount = 18;
constexpr int kSysColorCount = 31;
constexpr std::uintptr_t kDefaultBitmapHandle = kStockBase + 0x400;

struct Table {
  std::map<std::uintptr_t, std::shared_ptr<GdiObject>> objects;
  std::uintptr_t next = kFirstHandle;
  std::array<std::shared_ptr<GdiObject>, kStockCount> stock{};
  std::array<std::shared_ptr<Brush>, kSysColorCount> sys_brushes{};
  std::shared_ptr<Bitmap> default_bitmap;  // the 1 x 1 bitmap of fresh memory DCs
};

constexpr COLORREF kSysColors[kSysColorCount] = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25 (unused)
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};

LOGFONTA MakeLogFont(LONG height, LONG weight, const char* face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

std::shared_ptr<GdiObject> MakeStock(int index) {
  std::shared_ptr<GdiObject> object;
  switch (index) {
    case WHITE_BRUSH: object = std::make_shared<Brush>(RGB(255, 255, 255), false); break;
    case LTGRAY_BRUSH: object = std::make_shared<Brush>(RGB(192, 192, 192), false); break;
    case GRAY_BRUSH: object = std::make_shared<Brush>(RGB(128, 128, 128), false); break;
    case DKGRAY_BRUSH: object = std::make_shared<Brush>(RGB(64, 64, 64), false); break;
    case BLACK_BRUSH: object = std::make_shared<Brush>(RGB(0, 0, 0), false); break;
    case NULL_BRUSH: object = std::make_shared<Brush>(RGB(0, 0, 0), true); break;
    case WHITE_PEN: object = std::make_shared<Pen>(PS_SOLID, 1, RGB(255, 255, 255)); break;
    case BLACK_PEN: object = std::make_shared<Pen>(PS_SOLID, 1, RGB(0, 0, 0)); break;
    case NULL_PEN: object = std::make_shared<Pen>(PS_NULL, 1, RGB(0, 0, 0)); break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: object = std::make_shared<Font>(MakeLogFont(-13, FW_NORMAL, "Courier New")); break;
    case ANSI_VAR_FONT:
    case DEFAULT_GUI_FONT: object = std::make_shared<Font>(MakeLogFont(-11, FW_NORMAL, "MS Shell Dlg")); break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: object = std::make_shared<Font>(MakeLogFont(16, FW_BOLD, "System")); break;
    default: return nullptr;
  }
  object->stock = true;
  return object;
}

Table& TheTable() {
  static Table table = [] {
    Table t;
    for (int i = 0; i < kStockCount; ++i) t.stock[static_cast<size_t>(i)] = MakeStock(i);
    for (int i = 0; i < kSysColorCount; ++i) {
      auto brush = std::make_shared<Brush>(kSysColors[i], false);
      brush->stock = true;
      t.sys_brushes[static_cast<size_t>(i)] = brush;
    }
    t.default_bitmap = std::make_shared<Bitmap>(Surface(1, 1, 0));
    t.default_bitmap->stock = true;
    return t;
  }();
  return table;
}

HGDIOBJ StockHandle(int index) { return reinterpret_cast<HGDIOBJ>(kStockBase + static_cast<std::uintptr_t>(index) * 4); }

template <class T>
HGDIOBJ HandleOfStock(const std::shared_ptr<T>& object) {
  Table& t = TheTable();
  for (int i = 0; i < kStockCount; ++i)
    if (t.stock[static_cast<size_t>(i)] == object) return StockHandle(i);
  for (int i = 0; i < kSysColorCount; ++i)
    if (t.sys_brushes[static_cast<size_t>(i)] == object)
      return reinterpret_cast<HGDIOBJ>(kSysColorBrushBase + static_cast<std::uintptr_t>(i) * 4);
  if (object == t.default_bitmap) return reinterpret_cast<HGDIOBJ>(kDefaultBitmapHandle);
  return nullptr;
}

// The handle an object selected in a DC goes by (stock objects have fixed handles).
HGDIOBJ HandleOf(const std::shared_ptr<GdiObject>& object) {
  if (!object) return nullptr;
  if (object->stock) return HandleOfStock(object);
  for (const auto& [value, o] : TheTable().objects)
    if (o == object) return reinterpret_cast<HGDIOBJ>(value);
  return nullptr;  // deleted while selected
}

void DefaultState(DcState* s) {
  s->brush = StockBrush(WHITE_BRUSH);
  s->pen = StockPen(BLACK_PEN);
  s->font = StockFont(SYSTEM_FONT);
}

}  // namespace

std::recursive_mutex& Lock() {
  static std::recursive_mutex mutex;
  return mutex;
}

HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object) {
  std::lock_guard lock(Lock());
  Table& t = TheTable();
  std::uintptr_t value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HGDIOBJ>(value);
}

std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle) {
  std::lock_guard lock(Lock());
  Table& t = TheTable();
  auto value = reinterpret_cast<std::uintptr_t>(handle);
  if (value >= kStockBase && value < kStockBase + kStockCount * 4 && value % 4 == 0)
    return t.stock[(value - kStockBase) / 4];
  if (value >= kSysColorBrushBase && value < kSysColorBrushBase + kSysColorCount * 4 && value % 4 == 0)
    return t.sys_brushes[(value - kSysColorBrushBase) / 4];
  if (value == kDefaultBitmapHandle) return t.default_bitmap;
  auto it = t.objects.find(value);
  return it == t.objects.end() ? nullptr : it->second;
}

Dc* LookupDc(HDC dc) {
  std::lock_guard lock(Lock());
  auto it = TheTable().objects.find(reinterpret_cast<std::uintptr_t>(dc));
  return it == TheTable().objects.end() ? nullptr : dynamic_cast<Dc*>(it->second.get());
}

std::shared_ptr<Brush> ResolveBrush(HBRUSH brush) {
  auto value = reinterpret_cast<std::uintptr_t>(brush);
  if (value >= 1 && value <= kSysColorCount) return TheTable().sys_brushes[value - 1];
  return LookupAs<Brush>(brush);
}

std::shared_ptr<Font> StockFont(int index) {
  return std::dynamic_pointer_cast<Font>(TheTable().stock.at(static_cast<size_t>(index)));
}
std::shared_ptr<Brush> StockBrush(int index) {
  return std::dynamic_pointer_cast<Brush>(TheTable().stock.at(static_cast<size_t>(index)));
}
std::shared_ptr<Pen> StockPen(int index) {
  return std::dynamic_pointer_cast<Pen>(TheTable().stock.at(static_cast<size_t>(index)));
}

std::vector<RECT> Dc::VisibleParts(const RECT& device_rect) const {
  RECT r = Intersect(device_rect, state.clip);
  if (IsEmpty(r)) return {};
  if (!HasRegion()) return {r};
  Shape shape(r);
  if (state.system_region) shape = Shape::Combine(shape, *state.system_region, RGN_AND);
  if (state.clip_region) shape = Shape::Combine(shape, *state.clip_region, RGN_AND);
  return shape.Rects();
}

void FillDevice(Dc& dc, const RECT& r, Pixel pixel) {
  Surface* s = dc.Target();
  if (!s) return;
  if (!dc.HasRegion()) {
    s->Fill(Intersect(r, dc.state.clip), pixel);
    return;
  }
  for (const RECT& part : dc.VisibleParts(r)) s->Fill(part, pixel);
}

void PutDevice(Dc& dc, int x, int y, Pixel pixel) {
  Surface* s = dc.Target();
  if (s && dc.Visible(x, y)) s->Set(x, y, pixel);
}

// ----- the C++ side -----

HDC CreateSurfaceDC(Surface& surface, POINT origin, const RECT& clip) {
  auto dc = std::make_shared<Dc>(false);
  dc->surface = &surface;
  DefaultState(&dc->state);
  dc->state.origin = origin;
  dc->state.clip = Intersect(clip, surface.Bounds());
  return reinterpret_cast<HDC>(InsertObject(dc));
}

bool RetargetDC(HDC handle, Surface& surface, POINT origin, const RECT& clip) {
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(handle);
  if (!dc || dc->memory) return false;
  dc->surface = &surface;
  dc->state.origin = origin;
  dc->state.clip = Intersect(clip, surface.Bounds());
  dc->saved.clear();
  return true;
}

Surface* SurfaceOf(HDC handle) {
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(handle);
  return dc ? dc->Target() : nullptr;
}

Surface* SurfaceOf(HBITMAP bitmap) {
  auto b = LookupAs<Bitmap>(bitmap);
  return b ? &b->surface : nullptr;
}

HBITMAP CreateBitmapFromSurface(Surface surface) {
  return reinterpret_cast<HBITMAP>(InsertObject(std::make_shared<Bitmap>(std::move(surface))));
}

HICON CreateIconFromImage(const IconImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.argb.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return nullptr;
  return reinterpret_cast<HICON>(InsertObject(std::make_shared<Icon>(image)));
}

HICON CreateIconFromIco(std::span<const unsigned char> bytes, int cx, int cy) {
  std::vector<IconImage> images;
  std::string error;
  if (!ReadIco(bytes, &images, &error)) return nullptr;
  const IconImage* image = PickIconImage(images, cx, cy);
  return image ? CreateIconFromImage(*image) : nullptr;
}

const IconImage* ImageOf(HICON icon) {
  auto i = LookupAs<Icon>(icon);
  return i ? &i->image : nullptr;
}

HICON CreateSharedIcon(const IconImage& image, int resource_id) {
  HICON handle = CreateIconFromImage(image);
  if (auto icon = LookupAs<Icon>(handle)) {
    icon->stock = true;
    icon->resource_id = resource_id;
  }
  return handle;
}

int IconResourceId(HICON icon) {
  auto i = LookupAs<Icon>(icon);
  return i ? i->resource_id : 0;
}

std::string LoadedFileName(HGDIOBJ object) {
  auto o = LookupObject(object);
  if (auto b = std::dynamic_pointer_cast<Bitmap>(o)) return b->file_name;
  if (auto i = std::dynamic_pointer_cast<Icon>(o)) return i->file_name;
  return {};
}

std::size_t LiveObjectCount() {
  std::lock_guard lock(Lock());
  std::size_t n = 0;
  for (const auto& [value, object] : TheTable().objects)
    if (!object->stock) ++n;
  return n;
}

}  // namespace zx::gdi

using namespace zx::gdi;

DWORD WINAPI GetSysColor(int nIndex) {
  return nIndex >= 0 && nIndex < kSysColorCount ? kSysColors[nIndex] : 0;
}

HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  if (nIndex < 0 || nIndex >= kSysColorCount) return nullptr;
  return reinterpret_cast<HBRUSH>(kSysColorBrushBase + static_cast<std::uintptr_t>(nIndex) * 4);
}

HGDIOBJ WINAPI GetStockObject(int i) {
  if (i < 0 || i >= kStockCount || !TheTable().stock[static_cast<size_t>(i)]) return nullptr;
  return StockHandle(i);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  return reinterpret_cast<HBRUSH>(InsertObject(std::make_shared<Brush>(color & 0xFFFFFF, false)));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
  if (!plbrush) return nullptr;
  if (plbrush->lbStyle == BS_NULL) return reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  if (plbrush->lbStyle != BS_SOLID) return nullptr;
  return CreateSolidBrush(plbrush->lbColor);
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) return nullptr;
  return reinterpret_cast<HPEN>(InsertObject(std::make_shared<Pen>(iStyle, cWidth < 1 ? 1 : cWidth, color & 0xFFFFFF)));
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
  if (!lplf) return nullptr;
  LOGFONTA lf = *lplf;
  lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  return reinterpret_cast<HFONT>(InsertObject(std::make_shared<Font>(lf)));
}

HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                         DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
  LOGFONTA lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = bItalic ? 1 : 0;
  lf.lfUnderline = bUnderline ? 1 : 0;
  lf.lfStrikeOut = bStrikeOut ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  if (pszFaceName) std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC, int cx, int cy) {
  if (cx <= 0 || cy <= 0 || cx > 16384 || cy > 16384) return nullptr;
  return CreateBitmapFromSurface(Surface(cx, cy, 0));
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  std::shared_ptr<GdiObject> object = LookupObject(h);
  if (!dc || !object) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  DcState& s = dc->state;
  HGDIOBJ previous = nullptr;
  if (auto brush = std::dynamic_pointer_cast<Brush>(object)) {
    previous = HandleOf(s.brush);
    s.brush = brush;
  } else if (auto pen = std::dynamic_pointer_cast<Pen>(object)) {
    previous = HandleOf(s.pen);
    s.pen = pen;
  } else if (auto font = std::dynamic_pointer_cast<Font>(object)) {
    previous = HandleOf(s.font);
    s.font = font;
  } else if (auto bitmap = std::dynamic_pointer_cast<Bitmap>(object)) {
    if (!dc->memory) return nullptr;
    previous = HandleOf(s.bitmap);
    s.bitmap = bitmap;
    s.clip = bitmap->surface.Bounds();
    s.clip_region.reset();
  } else {
    return nullptr;
  }
  return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  std::lock_guard lock(Lock());
  std::shared_ptr<GdiObject> object = LookupObject(ho);
  if (!object || dynamic_cast<Dc*>(object.get()) || dynamic_cast<Icon*>(object.get())) return FALSE;
  if (object->stock) return TRUE;
  // A DC that still has it selected keeps it alive until it is deselected; the handle goes now.
  TheTable().objects.erase(reinterpret_cast<std::uintptr_t>(ho));
  return TRUE;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_BRUSH: return HandleOf(dc->state.brush);
    case OBJ_PEN: return HandleOf(dc->state.pen);
    case OBJ_FONT: return HandleOf(dc->state.font);
    case OBJ_BITMAP: return HandleOf(dc->state.bitmap);
    default: return nullptr;
  }
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  auto object = LookupObject(h);
  return object ? object->type : 0;
}

int WINAPI GetObjectA(HGDIOBJ h, int c, LPVOID pv) {
  auto object = LookupObject(h);
  if (!object) return 0;
  auto give = [&](const void* data, int size) {
    if (!pv) return size;
    if (c < size) return 0;
    std::memcpy(pv, data, static_cast<size_t>(size));
    return size;
  };
  if (auto font = std::dynamic_pointer_cast<Font>(object)) return give(&font->logfont, sizeof(LOGFONTA));
  if (auto brush = std::dynamic_pointer_cast<Brush>(object)) {
    LOGBRUSH lb{brush->hollow ? static_cast<UINT>(BS_NULL) : static_cast<UINT>(BS_SOLID), brush->color, 0};
    return give(&lb, sizeof lb);
  }
  if (auto pen = std::dynamic_pointer_cast<Pen>(object)) {
    LOGPEN lp{static_cast<UINT>(pen->style), POINT{pen->width, 0}, pen->color};
    return give(&lp, sizeof lp);
  }
  if (auto bitmap = std::dynamic_pointer_cast<Bitmap>(object)) {
    const Surface& s = bitmap->surface;
    BITMAP bm{0, s.Width(), s.Height(), s.Width() * 4, 1, 32,
              bitmap->dib_section ? const_cast<Pixel*>(s.Pixels().data()) : nullptr};
    if (bitmap->dib_section && pv && c >= static_cast<int>(sizeof(DIBSECTION))) {
      DIBSECTION ds{};
      ds.dsBm = bm;
      ds.dsBmih = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), s.Width(), bitmap->top_down ? -s.Height() : s.Height(), 1, 32,
                                   BI_RGB, static_cast<DWORD>(s.Width() * 4 * s.Height()), 0, 0, 0, 0};
      return give(&ds, sizeof ds);
    }
    return give(&bm, sizeof bm);
  }
  if (std::dynamic_pointer_cast<Region>(object)) return 0;
  return 0;
}

HDC WINAPI CreateCompatibleDC(HDC) {
  auto dc = std::make_shared<Dc>(true);
  DefaultState(&dc->state);
  // A fresh memory DC holds a 1 x 1 bitmap, as on Windows; it is replaced by SelectObject.
  dc->state.bitmap = TheTable().default_bitmap;
  dc->state.clip = RECT{0, 0, 1, 1};
  return reinterpret_cast<HDC>(InsertObject(dc));
}

BOOL WINAPI DeleteDC(HDC hdc) {
  std::lock_guard lock(Lock());
  if (!LookupDc(hdc)) return FALSE;
  TheTable().objects.erase(reinterpret_cast<std::uintptr_t>(hdc));
  return TRUE;
}

BOOL WINAPI DestroyIcon(HICON hIcon) {
  std::lock_guard lock(Lock());
  auto icon = LookupAs<Icon>(hIcon);
  if (!icon) return FALSE;
  if (icon->stock) return TRUE;  // shared icons live as long as their module
  TheTable().objects.erase(reinterpret_cast<std::uintptr_t>(hIcon));
  return TRUE;
}

int WINAPI SaveDC(HDC hdc) {
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  if (!dc) return FALSE;
  int count = static_cast<int>(dc->saved.size());
  int level = nSavedDC < 0 ? count + 1 + nSavedDC : nSavedDC;
  if (level < 1 || level > count) return FALSE;
  dc->state = dc->saved[static_cast<size_t>(level - 1)];
  dc->saved.resize(static_cast<size_t>(level - 1));
  return TRUE;
}

namespace {

std::atomic<SIZE (*)()> g_screen_size{nullptr};

SIZE ScreenSize() {
  SIZE (*source)() = g_screen_size.load();
  return source ? source() : SIZE{kScreenWidth, kScreenHeight};
}

}  // namespace

void zx::gdi::SetScreenSizeSource(SIZE (*source)()) { g_screen_size.store(source); }

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  Dc* dc = LookupDc(hdc);
  Surface* s = dc ? dc->Target() : nullptr;
  // A memory DC's device is its bitmap; every other DC draws on the display.
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case HORZRES: return s && dc->memory ? s->Width() : ScreenSize().cx;
    case VERTRES: return s && dc->memory ? s->Height() : ScreenSize().cy;
    default: return 0;
  }
}

int WINAPI SetMapMode(HDC hdc, int iMode) { return LookupDc(hdc) && iMode == MM_TEXT ? MM_TEXT : 0; }
int WINAPI GetMapMode(HDC hdc) { return LookupDc(hdc) ? MM_TEXT : 0; }

namespace {

template <class T, class F>
T WithDc(HDC hdc, T failure, F f) {
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  return dc ? f(*dc) : failure;
}

}  // namespace

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  return WithDc(hdc, CLR_INVALID, [&](Dc& dc) { return std::exchange(dc.state.text_color, color & 0xFFFFFF); });
}
COLORREF WINAPI GetTextColor(HDC hdc) {
  return WithDc(hdc, CLR_INVALID, [&](Dc& dc) { return dc.state.text_color; });
}
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  return WithDc(hdc, CLR_INVALID, [&](Dc& dc) { return std::exchange(dc.state.bk_color, color & 0xFFFFFF); });
}
COLORREF WINAPI GetBkColor(HDC hdc) {
  return WithDc(hdc, CLR_INVALID, [&](Dc& dc) { return dc.state.bk_color; });
}
int WINAPI SetBkMode(HDC hdc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return WithDc(hdc, 0, [&](Dc& dc) { return std::exchange(dc.state.bk_mode, mode); });
}
int WINAPI GetBkMode(HDC hdc) {
  return WithDc(hdc, 0, [&](Dc& dc) { return dc.state.bk_mode; });
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    if (lppt) *lppt = dc.state.origin;
    dc.state.origin = POINT{x, y};
    return TRUE;
  });
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    if (lppoint) *lppoint = dc.state.origin;
    return TRUE;
  });
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    if (lppt) *lppt = dc.state.origin;
    dc.state.origin.x += x;
    dc.state.origin.y += y;
    return TRUE;
  });
}

int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
  return WithDc(hdc, ERROR, [&](Dc& dc) {
    std::vector<RECT> parts = dc.VisibleParts(dc.state.clip);
    RECT box = Shape::FromRects(parts).Bounds();
    RECT r = parts.empty() ? RECT{0, 0, 0, 0} : Offset(box, -dc.state.origin.x, -dc.state.origin.y);
    if (lprect) *lprect = r;
    return parts.empty() ? NULLREGION : parts.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
  });
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return WithDc(hdc, ERROR, [&](Dc& dc) {
    dc.state.clip = dc.ToDevice(RECT{left, top, right, bottom});
    return IsEmpty(dc.state.clip) ? NULLREGION : SIMPLEREGION;
  });
}
