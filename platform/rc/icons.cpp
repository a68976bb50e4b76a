// LoadIconA: an icon resource of the module as a shared icon object of the drawing layer. As on
// Windows, every load of one resource gives the same handle, and DestroyIcon leaves it alone.
#include <map>
#include <mutex>

#include "win32/errors.h"
#include "win32/resources.h"
#include "zx/gdi/surface.h"

namespace {

// Keyed by the resource record, so each language's image has its own handle.
std::map<const zx::rc::IconResource*, HICON>& SharedIcons() {
  static auto* icons = new std::map<const zx::rc::IconResource*, HICON>;
  return *icons;
}

HICON SharedIconOf(const zx::rc::IconResource& icon) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  HICON& handle = SharedIcons()[&icon];
  if (handle && zx::gdi::ImageOf(handle)) return handle;
  constexpr int kSystemIconSize = 32;  // SM_CXICON and SM_CYICON
  std::vector<zx::gdi::IconImage> images;
  std::string error;
  if (!zx::gdi::ReadIco(icon.Bytes(), &images, &error)) return nullptr;
  const zx::gdi::IconImage* image = zx::gdi::PickIconImage(images, kSystemIconSize, kSystemIconSize);
  handle = image ? zx::gdi::CreateSharedIcon(*image, icon.name.id) : nullptr;
  return handle;
}

}  // namespace

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  if (!lpIconName) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  const zx::rc::Module* module = zx::rc::FromInstance(hInstance);
  const zx::rc::IconResource* icon =
      module ? zx::rc::FindIcon(*module, zx::rc::NameFrom(lpIconName), zx::rc::UserLanguage()) : nullptr;
  if (!icon) return SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
  HICON handle = SharedIconOf(*icon);
  if (!handle) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return handle;
}
