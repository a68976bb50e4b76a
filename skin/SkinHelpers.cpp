#include "SkinHelpers.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "vfw.h"

namespace {

constexpr DWORD kRectsPerStep = 100;   // the rectangle buffer grows by this many
constexpr DWORD kRectsPerBatch = 2000; // merged into the region this many at a time

// A region-data block of RDH_RECTANGLES that grows as runs are appended, and is merged into the result
// region in batches.
class CRegionBuilder {
 public:
  CRegionBuilder() { Grow(); Reset(); }
  ~CRegionBuilder() {
    std::free(m_pData);
    if (m_hResult) ::DeleteObject(m_hResult);
  }
  CRegionBuilder(const CRegionBuilder&) = delete;
  CRegionBuilder& operator=(const CRegionBuilder&) = delete;

  bool Valid() const { return m_pData != nullptr; }

  void AddRun(LONG x0, LONG x1, LONG y) {
    if (m_pData->rdh.nCount >= m_nCapacity && !Grow()) return;
    RECT* rects = reinterpret_cast<RECT*>(m_pData->Buffer);
    rects[m_pData->rdh.nCount] = RECT{x0, y, x1, y + 1};
    RECT& bounds = m_pData->rdh.rcBound;
    if (x0 < bounds.left) bounds.left = x0;
    if (y < bounds.top) bounds.top = y;
    if (x1 > bounds.right) bounds.right = x1;
    if (y + 1 > bounds.bottom) bounds.bottom = y + 1;
    if (++m_pData->rdh.nCount == kRectsPerBatch) Flush();
  }

  // Merges what the block holds into the result. A batch that cannot be made a region is dropped.
  // The first flush always makes the result, so a bitmap without a run gives an empty region, not
  // NULL (which would leave the window its rectangle).
  void Flush() {
    if (m_pData->rdh.nCount > 0 || !m_hResult) {
      DWORD size = sizeof(RGNDATAHEADER) + sizeof(RECT) * m_pData->rdh.nCount;
      HRGN batch = ::ExtCreateRegion(nullptr, size, m_pData);
      if (batch) {
        if (m_hResult) {
          ::CombineRgn(m_hResult, m_hResult, batch, RGN_OR);
          ::DeleteObject(batch);
        } else {
          m_hResult = batch;
        }
      }
    }
    Reset();
  }

  HRGN Release() {
    HRGN result = m_hResult;
    m_hResult = nullptr;
    return result;
  }

 private:
  bool Grow() {
    DWORD capacity = m_nCapacity + kRectsPerStep;
    void* grown = std::realloc(m_pData, sizeof(RGNDATAHEADER) + sizeof(RECT) * capacity);
    if (!grown) return false;
    m_pData = static_cast<RGNDATA*>(grown);
    m_nCapacity = capacity;
    return true;
  }
  void Reset() {
    if (!m_pData) return;
    m_pData->rdh.dwSize = sizeof(RGNDATAHEADER);
    m_pData->rdh.iType = RDH_RECTANGLES;
    m_pData->rdh.nCount = 0;
    m_pData->rdh.nRgnSize = 0;
    m_pData->rdh.rcBound = RECT{0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
  }

  RGNDATA* m_pData = nullptr;
  DWORD m_nCapacity = 0;
  HRGN m_hResult = nullptr;
};

// The key test of one 32-bit pixel: its three low bytes in memory against the key's three low bytes.
bool MatchesKey(const BYTE* pixel, DWORD key) {
  return pixel[0] == static_cast<BYTE>(key) && pixel[1] == static_cast<BYTE>(key >> 8) &&
         pixel[2] == static_cast<BYTE>(key >> 16);
}

}  // namespace

HRGN BitmapToRegion(HBITMAP hBmp, DWORD cTransparentColor, BOOL bKeepOthers) {
  if (!hBmp) return nullptr;
  BITMAP bm{};
  if (!::GetObject(hBmp, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return nullptr;
  const LONG width = bm.bmWidth;
  const LONG height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;

  // One 32-bit bottom-up copy, whatever the source's depth, read straight into a buffer that is not
  // cleared first (every byte of it is written).
  BITMAPINFO info{};
  BITMAPINFOHEADER& bih = info.bmiHeader;
  bih.biSize = sizeof bih;
  bih.biWidth = width;
  bih.biHeight = height;
  bih.biPlanes = 1;
  bih.biBitCount = 32;
  bih.biCompression = BI_RGB;
  const LONG stride = width * 4;
  std::unique_ptr<BYTE[]> bits(new (std::nothrow) BYTE[static_cast<size_t>(stride) * static_cast<size_t>(height)]);
  if (!bits) return nullptr;
  HDC hScreenDC = ::GetDC(nullptr);
  const int copied = ::GetDIBits(hScreenDC, hBmp, 0, static_cast<UINT>(height), bits.get(), &info, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, hScreenDC);
  if (copied != height) return nullptr;

  CRegionBuilder builder;
  if (!builder.Valid()) return nullptr;
  // The top of the image is the last row in memory.
  const BYTE* row = bits.get() + static_cast<size_t>(height - 1) * static_cast<size_t>(stride);
  for (LONG y = 0; y < height; ++y, row -= stride) {
    for (LONG x = 0; x < width; ++x) {
      const LONG x0 = x;
      while (x < width && (MatchesKey(row + x * 4, cTransparentColor) ? !bKeepOthers : bKeepOthers)) ++x;
      if (x > x0) builder.AddRun(x0, x, y);
    }
  }
  builder.Flush();
  HRGN hRgn = builder.Release();
  return hRgn;
}

BOOL IsPointInside(int x, int y, int left, int top, int right, int bottom) {
  return (left < x && x < right && top < y && y < bottom) ? TRUE : FALSE;
}

HWND AviCreate(HWND hWndParent, LPCSTR lpszFile) {
  return ::MCIWndCreateA(hWndParent, ::AfxGetInstanceHandle(), WS_CHILD | WS_VISIBLE | MCIWNDF_NOPLAYBAR, lpszFile);
}

void AviOpen(HWND hWndAvi, LPCSTR lpszFile) {
  ::SendMessageA(hWndAvi, MCIWNDM_OPEN, 0, reinterpret_cast<LPARAM>(lpszFile));
}

void AviPlayLoop(HWND hWndAvi) {
  MCIDEVICEID device = static_cast<MCIDEVICEID>(::SendMessageA(hWndAvi, MCIWNDM_GETDEVICEID, 0, 0));
  LONG position = static_cast<LONG>(::SendMessageA(hWndAvi, MCIWNDM_GETPOSITION, 0, 0));
  MCI_PLAY_PARMS play{};
  play.dwCallback = reinterpret_cast<DWORD_PTR>(hWndAvi) & 0xFFFF;
  play.dwFrom = static_cast<DWORD>(position);
  ::mciSendCommand(device, MCI_PLAY, MCI_NOTIFY | MCI_DGV_PLAY_REPEAT, reinterpret_cast<DWORD_PTR>(&play));
}

void AviStop(HWND hWndAvi) { ::SendMessageA(hWndAvi, MCI_STOP, 0, 0); }
void AviClose(HWND hWndAvi) { ::SendMessageA(hWndAvi, MCI_CLOSE, 0, 0); }
void AviDestroy(HWND hWndAvi) { ::SendMessageA(hWndAvi, WM_CLOSE, 0, 0); }

void PlaceControls(CWnd* pWnd, const ControlPlace* places, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (CWnd* control = pWnd->GetDlgItem(places[i].id))
      control->SetWindowPos(nullptr, places[i].x, places[i].y, places[i].cx, places[i].cy, SWP_NOZORDER | SWP_NOACTIVATE);
}
