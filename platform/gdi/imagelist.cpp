// Image lists: equal-sized images with their masks, drawn by index.
#include <map>
#include <memory>
#include <utility>

#include "gdi_internal.h"
#include "win32/errors.h"

using namespace zx::gdi;

namespace {

struct Image {
  std::vector<Pixel> pixels;
  std::vector<unsigned char> masked;  // 1 where the image is transparent
};

struct List {
  int cx = 0, cy = 0;
  UINT flags = 0;
  COLORREF background = CLR_NONE;
  std::vector<Image> images;
  bool Masked() const { return (flags & ILC_MASK) != 0; }
};

struct Lists {
  std::map<std::uintptr_t, std::unique_ptr<List>> lists;
  std::uintptr_t next = 0x00B00000;
};

Lists& TheLists() {
  static auto* lists = new Lists;
  return *lists;
}

List* Find(HIMAGELIST himl) {
  auto& all = TheLists().lists;
  auto it = all.find(reinterpret_cast<std::uintptr_t>(himl));
  return it == all.end() ? nullptr : it->second.get();
}

// Cuts a bitmap into images of the list's size; `is_masked` decides per pixel (x, y of the bitmap).
template <class F>
int AddFrom(List& list, const Surface& s, F is_masked) {
  const int count = s.Width() / list.cx;
  if (count <= 0) return -1;
  const int first = static_cast<int>(list.images.size());
  for (int n = 0; n < count; ++n) {
    Image image;
    image.pixels.resize(static_cast<std::size_t>(list.cx) * static_cast<std::size_t>(list.cy), 0);
    image.masked.resize(image.pixels.size(), 0);
    for (int y = 0; y < list.cy && y < s.Height(); ++y)
      for (int x = 0; x < list.cx; ++x) {
        const int sx = n * list.cx + x;
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(list.cx) + static_cast<std::size_t>(x);
        image.pixels[at] = s.Row(y)[sx] & 0xFFFFFF;
        image.masked[at] = list.Masked() && is_masked(sx, y) ? 1 : 0;
      }
    list.images.push_back(std::move(image));
  }
  return first;
}

}  // namespace

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096 || cInitial < 0 || cGrow < 0)
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  std::lock_guard lock(Lock());
  auto list = std::make_unique<List>();
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  list->images.reserve(static_cast<std::size_t>(std::min(cInitial, 1024)));
  Lists& all = TheLists();
  const std::uintptr_t value = all.next;
  all.next += 4;
  all.lists.emplace(value, std::move(list));
  return reinterpret_cast<HIMAGELIST>(value);
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
  std::lock_guard lock(Lock());
  return TheLists().lists.erase(reinterpret_cast<std::uintptr_t>(himl)) ? TRUE : FALSE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
  std::lock_guard lock(Lock());
  List* list = Find(himl);
  return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL WINAPI ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount) {
  std::lock_guard lock(Lock());
  List* list = Find(himl);
  if (!list || uNewCount > 65536) return FALSE;
  const std::size_t size = static_cast<std::size_t>(list->cx) * static_cast<std::size_t>(list->cy);
  list->images.resize(uNewCount, Image{std::vector<Pixel>(size, 0), std::vector<unsigned char>(size, 0)});
  return TRUE;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  std::lock_guard lock(Lock());
  List* list = Find(himl);
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
  std::lock_guard lock(Lock());
  List* list = Find(himl);
  auto image = LookupAs<Bitmap>(hbmImage);
  if (!list || !image) return -1;
  auto mask = hbmMask ? LookupAs<Bitmap>(hbmMask) : nullptr;
  return AddFrom(*list, image->surface, [&](int x, int y) {
    return mask && (mask->surface.At(x, y) & 0xFFFFFF) != 0;
  });
}

int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  std::lock_guard lock(Lock());
  List* list = Find(himl);
  auto image = LookupAs<Bitmap>(hbmImage);
  if (!list || !image) return -1;
  const Pixel key = PixelFromColor(crMask);
  const Surface& s = image->surface;
  return AddFrom(*list, s, [&](int x, int y) { return (s.At(x, y) & 0xFFFFFF) == key; });
}

int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
  std::lock_guard lock(Lock());
  List* list = Find(himl);
  const IconImage* icon = ImageOf(hicon);
  if (!list || !icon || i < -1 || i >= static_cast<int>(list->images.size())) return -1;
  Image image;
  const std::size_t size = static_cast<std::size_t>(list->cx) * static_cast<std::size_t>(list->cy);
  image.pixels.resize(size);
  image.masked.resize(size);
  for (int y = 0; y < list->cy; ++y)
    for (int x = 0; x < list->cx; ++x) {
      const int sx = x * icon->width / list->cx, sy = y * icon->height / list->cy;
      const std::uint32_t argb = icon->argb[static_cast<std::size_t>(sy) * static_cast<std::size_t>(icon->width) + static_cast<std::size_t>(sx)];
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(list->cx) + static_cast<std::size_t>(x);
      image.pixels[at] = argb & 0xFFFFFF;
      image.masked[at] = (argb >> 24) < 128 ? 1 : 0;
    }
  if (i == -1) {
    list->images.push_back(std::move(image));
    return static_cast<int>(list->images.size()) - 1;
  }
  list->images[static_cast<std::size_t>(i)] = std::move(image);
  return i;
}

BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
  std::lock_guard lock(Lock());
  List* list = Find(himl);
  if (!list || i < -1 || i >= static_cast<int>(list->images.size())) return FALSE;
  if (i == -1) list->images.clear();
  else list->images.erase(list->images.begin() + i);
  return TRUE;
}

COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
  std::lock_guard lock(Lock());
  List* list = Find(himl);
  if (!list) return CLR_NONE;
  return std::exchange(list->background, clrBk);
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl) {
  std::lock_guard lock(Lock());
  List* list = Find(himl);
  return list ? list->background : CLR_NONE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
  std::lock_guard lock(Lock());
  List* list = Find(himl);
  Dc* dc = LookupDc(hdcDst);
  if (!list || !dc || !dc->Target() || i < 0 || i >= static_cast<int>(list->images.size())) return FALSE;
  const Image& image = list->images[static_cast<std::size_t>(i)];
  const bool transparent = (fStyle & ILD_TRANSPARENT) || list->background == CLR_NONE;
  const Pixel background = PixelFromColor(list->background == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : list->background);
  for (int j = 0; j < list->cy; ++j)
    for (int k = 0; k < list->cx; ++k) {
      const std::size_t at = static_cast<std::size_t>(j) * static_cast<std::size_t>(list->cx) + static_cast<std::size_t>(k);
      const POINT d = dc->ToDevice(POINT{x + k, y + j});
      if (fStyle & ILD_MASK) {
        PutDevice(*dc, d.x, d.y, image.masked[at] ? 0xFFFFFF : 0);
      } else if (!image.masked[at]) {
        PutDevice(*dc, d.x, d.y, image.pixels[at]);
      } else if (!transparent) {
        PutDevice(*dc, d.x, d.y, background);
      }
    }
  return TRUE;
}

BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo) {
  std::lock_guard lock(Lock());
  List* list = Find(himl);
  if (!list || !pImageInfo || i < 0 || i >= static_cast<int>(list->images.size())) return FALSE;
  *pImageInfo = IMAGEINFO{nullptr, nullptr, 0, 0, RECT{i * list->cx, 0, (i + 1) * list->cx, list->cy}};
  return TRUE;
}

HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT) {
  std::lock_guard lock(Lock());
  List* list = Find(himl);
  if (!list || i < 0 || i >= static_cast<int>(list->images.size())) return nullptr;
  const Image& image = list->images[static_cast<std::size_t>(i)];
  IconImage icon;
  icon.width = list->cx;
  icon.height = list->cy;
  icon.bits_per_pixel = 32;
  icon.argb.reserve(image.pixels.size());
  for (std::size_t k = 0; k < image.pixels.size(); ++k)
    icon.argb.push_back(image.pixels[k] | (image.masked[k] ? 0u : 0xFF000000u));
  return CreateIconFromImage(icon);
}
