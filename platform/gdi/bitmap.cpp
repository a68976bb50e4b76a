// Bitmaps: DIB sections, device bitmaps from bits, and the row copies GetDIBits and SetDIBits make.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"
#include "win32/errors.h"

using namespace zx::gdi;

namespace {

constexpr int kMaxSide = 16384;

bool SizeOk(long w, long h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

HBITMAP InsertBitmap(std::shared_ptr<Bitmap> bitmap) {
  return reinterpret_cast<HBITMAP>(InsertObject(std::move(bitmap)));
}

std::size_t Stride(long width, int bits) { return static_cast<std::size_t>((width * bits + 31) / 32 * 4); }

}  // namespace

namespace zx::gdi {

HBITMAP CreateDibFromSurface(Surface surface, bool bottom_up, const std::string& file_name) {
  if (surface.Width() <= 0 || surface.Height() <= 0) return nullptr;
  surface.SetBottomUp(bottom_up);
  auto bitmap = std::make_shared<Bitmap>(std::move(surface));
  bitmap->dib_section = true;
  bitmap->top_down = !bottom_up;
  bitmap->file_name = file_name;
  return InsertBitmap(std::move(bitmap));
}

HICON CreateIconFromFile(const IconImage& image, const std::string& file_name) {
  HICON handle = CreateIconFromImage(image);
  if (auto icon = LookupAs<Icon>(handle)) icon->file_name = file_name;
  return handle;
}

}  // namespace zx::gdi

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD) {
  if (ppvBits) *ppvBits = nullptr;
  if (!pbmi || hSection || usage != DIB_RGB_COLORS) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  const BITMAPINFOHEADER& h = pbmi->bmiHeader;
  const long height = h.biHeight < 0 ? -static_cast<long>(h.biHeight) : h.biHeight;
  bool masks_ok = h.biCompression == BI_RGB;
  if (h.biCompression == BI_BITFIELDS) {
    DWORD masks[3];
    std::memcpy(masks, pbmi->bmiColors, sizeof masks);
    masks_ok = masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
  }
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biPlanes != 1 || !masks_ok ||
      !SizeOk(h.biWidth, height))
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  HBITMAP handle = CreateDibFromSurface(Surface(h.biWidth, static_cast<int>(height), 0), h.biHeight > 0);
  if (ppvBits && handle) *ppvBits = SurfaceOf(handle)->Pixels().data();
  return handle;
}

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  if (!SizeOk(nWidth, nHeight) || nPlanes != 1 || (nBitCount != 1 && nBitCount != 32))
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  Surface surface = lpBits ? Surface::ForOverwrite(nWidth, nHeight) : Surface(nWidth, nHeight, 0);
  if (lpBits) {
    const auto* bytes = static_cast<const unsigned char*>(lpBits);
    const std::size_t stride = nBitCount == 1 ? static_cast<std::size_t>((nWidth + 15) / 16 * 2)
                                              : static_cast<std::size_t>(nWidth) * 4;
    for (int y = 0; y < nHeight; ++y) {
      const unsigned char* row = bytes + static_cast<std::size_t>(y) * stride;
      Pixel* out = surface.Row(y);
      for (int x = 0; x < nWidth; ++x) {
        if (nBitCount == 1) {
          out[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
        } else {
          Pixel p;
          std::memcpy(&p, row + static_cast<std::size_t>(x) * 4, 4);
          out[x] = p & 0xFFFFFF;
        }
      }
    }
  }
  return CreateBitmapFromSurface(std::move(surface));
}

int WINAPI GetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage) {
  auto bitmap = LookupAs<Bitmap>(hbm);
  if (!bitmap || !lpbmi || usage != DIB_RGB_COLORS || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
    return SetLastError(ERROR_INVALID_PARAMETER), 0;
  const Surface& s = bitmap->surface;
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  if (!lpvBits) {
    const bool top_down = h.biHeight < 0 && h.biBitCount == 32;
    h.biWidth = s.Width();
    h.biHeight = top_down ? -s.Height() : s.Height();
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(Stride(s.Width(), 32) * static_cast<std::size_t>(s.Height()));
    return s.Height();
  }
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth != s.Width() || h.biPlanes != 1)
    return SetLastError(ERROR_INVALID_PARAMETER), 0;
  const long rows = h.biHeight < 0 ? -static_cast<long>(h.biHeight) : h.biHeight;
  // Scan lines count from the bottom of a bottom-up picture and from the top of a top-down one.
  auto* out = static_cast<unsigned char*>(lpvBits);
  int copied = 0;
  for (UINT i = 0; i < cLines; ++i) {
    const long line = static_cast<long>(start) + static_cast<long>(i);
    if (line >= rows || line >= s.Height()) break;
    const int y = h.biHeight < 0 ? static_cast<int>(line) : s.Height() - 1 - static_cast<int>(line);
    std::memcpy(out + static_cast<std::size_t>(i) * Stride(s.Width(), 32), s.Row(y), static_cast<std::size_t>(s.Width()) * 4);
    ++copied;
  }
  return copied;
}

int WINAPI SetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi, UINT usage) {
  auto bitmap = LookupAs<Bitmap>(hbm);
  if (!bitmap || !lpbmi || !lpBits || usage != DIB_RGB_COLORS) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  const int bits = h.biBitCount;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return SetLastError(ERROR_INVALID_PARAMETER), 0;
  Surface& s = bitmap->surface;
  const auto* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const unsigned char*>(lpbmi) + h.biSize);
  const std::size_t colours = bits <= 8 ? (h.biClrUsed ? std::min<std::size_t>(h.biClrUsed, 1u << bits) : 1u << bits) : 0;
  const auto* in = static_cast<const unsigned char*>(lpBits);
  const long rows = h.biHeight < 0 ? -static_cast<long>(h.biHeight) : h.biHeight;
  int copied = 0;
  for (UINT i = 0; i < cLines; ++i) {
    const long line = static_cast<long>(start) + static_cast<long>(i);
    if (line >= rows || line >= s.Height()) break;
    const int y = h.biHeight < 0 ? static_cast<int>(line) : s.Height() - 1 - static_cast<int>(line);
    const unsigned char* row = in + static_cast<std::size_t>(i) * Stride(h.biWidth, bits);
    for (int x = 0; x < std::min<int>(h.biWidth, s.Width()); ++x) {
      Pixel p = 0;
      if (bits <= 8) {
        const int per = 8 / bits;
        const unsigned index = (row[x / per] >> ((per - 1 - x % per) * bits)) & ((1u << bits) - 1);
        if (index < colours) p = (Pixel{palette[index].rgbRed} << 16) | (Pixel{palette[index].rgbGreen} << 8) | palette[index].rgbBlue;
      } else {
        const unsigned char* q = row + static_cast<std::size_t>(x) * (bits / 8);
        p = (Pixel{q[2]} << 16) | (Pixel{q[1]} << 8) | q[0];
      }
      s.Row(y)[x] = p;
    }
    ++copied;
  }
  return copied;
}
