// LoadIconA: an icon resource of the module as an icon object of the drawing layer.
#include "win32/errors.h"
#include "win32/resources.h"
#include "zx/gdi/surface.h"

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  if (!lpIconName) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  const zx::rc::Module* module = zx::rc::FromInstance(hInstance);
  const zx::rc::IconResource* icon =
      module ? zx::rc::FindIcon(*module, zx::rc::NameFrom(lpIconName), zx::rc::UserLanguage()) : nullptr;
  if (!icon) return SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
  constexpr int kSystemIconSize = 32;  // SM_CXICON and SM_CYICON
  HICON handle = zx::gdi::CreateIconFromIco(icon->Bytes(), kSystemIconSize, kSystemIconSize);
  if (!handle) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return handle;
}
