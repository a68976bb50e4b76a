// LoadImageA: bitmaps and icons from files (through the machine's drive mapping) and from the module's
// resources; LoadBitmapA.
#include <fstream>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "win32/errors.h"
#include "win32/paths.h"
#include "win32/resources.h"
#include "zx/gdi/surface.h"

namespace {

constexpr std::uintmax_t kMaxImageFile = 256u * 1024 * 1024;

bool ReadFile(LPCSTR name, std::vector<unsigned char>* bytes) {
  DWORD error = ERROR_FILE_NOT_FOUND;
  auto host = zx::paths::ToHost(name, &error);
  std::error_code ec;
  if (!host || !std::filesystem::is_regular_file(*host, ec)) return SetLastError(ERROR_FILE_NOT_FOUND), false;
  const std::uintmax_t size = std::filesystem::file_size(*host, ec);
  if (ec || size > kMaxImageFile) return SetLastError(ERROR_INVALID_DATA), false;
  bytes->resize(static_cast<std::size_t>(size));
  std::ifstream in(*host, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  if (in.gcount() != static_cast<std::streamsize>(bytes->size())) return SetLastError(ERROR_INVALID_DATA), false;
  return true;
}

// A bitmap of another size than its own is scaled by nearest pixel; one of its own size is passed on
// as it is, not copied (the skin loads dozens of them at start).
zx::gdi::Surface Scaled(zx::gdi::Surface picture, int cx, int cy) {
  if ((cx == 0 || cx == picture.Width()) && (cy == 0 || cy == picture.Height())) return picture;
  const int w = cx ? cx : picture.Width(), h = cy ? cy : picture.Height();
  zx::gdi::Surface out(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.Row(y)[x] = picture.At(x * picture.Width() / w, y * picture.Height() / h);
  return out;
}

HBITMAP BitmapFromBytes(std::span<const unsigned char> bytes, int cx, int cy, const std::string& file_name) {
  zx::gdi::Surface picture;
  std::string error;
  bool bottom_up = true;
  if (!zx::gdi::ReadBmp(bytes, &picture, &error, &bottom_up)) return SetLastError(ERROR_INVALID_DATA), nullptr;
  if (cx < 0 || cy < 0 || cx > 16384 || cy > 16384) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  return zx::gdi::CreateDibFromSurface(Scaled(std::move(picture), cx, cy), bottom_up, file_name);
}

HANDLE BitmapFromFile(LPCSTR name, int cx, int cy) {
  std::vector<unsigned char> bytes;
  if (!ReadFile(name, &bytes)) return nullptr;
  return BitmapFromBytes(bytes, cx, cy, name);
}

const zx::rc::BitmapResource* FindBitmapResource(HINSTANCE instance, LPCSTR name) {
  const zx::rc::Module* module = zx::rc::FromInstance(instance);
  const zx::rc::BitmapResource* bitmap =
      module ? zx::rc::FindBitmap(*module, zx::rc::NameFrom(name), zx::rc::UserLanguage()) : nullptr;
  if (!bitmap) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return bitmap;
}

// LR_SHARED: one bitmap per resource and size, made again when someone deleted it (handles are never
// reused, so a deleted one is told by GetObjectA failing).
HBITMAP SharedBitmap(const zx::rc::BitmapResource& resource, int cx, int cy) {
  static std::mutex mutex;
  static auto* shared = new std::map<std::tuple<const zx::rc::BitmapResource*, int, int>, HBITMAP>;
  std::lock_guard lock(mutex);
  HBITMAP& handle = (*shared)[{&resource, cx, cy}];
  BITMAP info{};
  if (handle && GetObjectA(handle, sizeof info, &info)) return handle;
  handle = BitmapFromBytes(resource.Bytes(), cx, cy, {});
  return handle;
}

HANDLE BitmapFromResource(HINSTANCE instance, LPCSTR name, int cx, int cy, UINT flags) {
  const zx::rc::BitmapResource* bitmap = FindBitmapResource(instance, name);
  if (!bitmap) return nullptr;
  if (flags & LR_SHARED) return SharedBitmap(*bitmap, cx, cy);
  return BitmapFromBytes(bitmap->Bytes(), cx, cy, {});
}

HANDLE IconFromFile(LPCSTR name, int cx, int cy, UINT flags) {
  std::vector<unsigned char> bytes;
  if (!ReadFile(name, &bytes)) return nullptr;
  std::vector<zx::gdi::IconImage> images;
  std::string error;
  if (!zx::gdi::ReadIco(bytes, &images, &error) || images.empty()) return SetLastError(ERROR_INVALID_DATA), nullptr;
  // No size asked: the system icon size with LR_DEFAULTSIZE, else the file's first image's own.
  if (cx == 0) cx = (flags & LR_DEFAULTSIZE) ? 32 : images.front().width;
  if (cy == 0) cy = (flags & LR_DEFAULTSIZE) ? 32 : images.front().height;
  const zx::gdi::IconImage* image = zx::gdi::PickIconImage(images, cx, cy);
  return image ? zx::gdi::CreateIconFromFile(*image, name) : nullptr;
}

}  // namespace

HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (!name) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  if (fuLoad & LR_LOADFROMFILE) {
    if (IS_INTRESOURCE(name)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    if (type == IMAGE_BITMAP) return BitmapFromFile(name, cx, cy);
    if (type == IMAGE_ICON) return IconFromFile(name, cx, cy, fuLoad);
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
  if (type == IMAGE_ICON) {
    if (fuLoad & LR_SHARED) return LoadIconA(hInst, name);
    const zx::rc::Module* module = zx::rc::FromInstance(hInst);
    const zx::rc::IconResource* icon =
        module ? zx::rc::FindIcon(*module, zx::rc::NameFrom(name), zx::rc::UserLanguage()) : nullptr;
    if (!icon) return SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
    if (cx == 0) cx = 32;
    if (cy == 0) cy = 32;
    HICON handle = zx::gdi::CreateIconFromIco(icon->Bytes(), cx, cy);
    if (!handle) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return handle;
  }
  if (type == IMAGE_BITMAP) return BitmapFromResource(hInst, name, cx, cy, fuLoad);
  return SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND), nullptr;
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
  if (!lpBitmapName) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  return static_cast<HBITMAP>(BitmapFromResource(hInstance, lpBitmapName, 0, 0, 0));
}
