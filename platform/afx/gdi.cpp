// The drawing wrappers: CGdiObject and its kinds, CDC and the DCs of windows.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "state.h"

namespace {

// One temporary wrapper per handle and wrapper type. A wrapper whose handle no longer names an object
// is dropped as the map grows; the wrappers let go of their handles first, so nothing is deleted twice.
template <class T>
class TemporaryMap {
 public:
  // Returns the one wrapper this map holds for the handle, so two calls with the same HPEN give
  // the same CPen*. On a miss it may purge first, then builds a fresh T and attaches the handle.
  // The pointer stays good until a purge drops the entry.
  template <class H>
  T* Get(H handle) {
    void* key = static_cast<void*>(handle);
    // One map per wrapper type is shared by all threads, so each lookup and insert runs under the
    // lock.
    std::lock_guard lock(mutex_);
    auto it = objects_.find(key);
    if (it != objects_.end()) return it->second.get();
    // Purging happens only on a miss with the map at its threshold, which keeps lookups of known
    // handles cheap.
    if (objects_.size() >= purge_at_) Purge();
    auto object = std::make_unique<T>();
    object->Attach(handle);
    return objects_.emplace(key, std::move(object)).first->second.get();
  }

 private:
  // Keeps entries whose handle GetObjectType still recognizes and drops the rest. Detach runs
  // first, so the wrapper's destructor finds no handle and deletes nothing.
  void Purge() {
    std::erase_if(objects_, [](auto& entry) {
      if (::GetObjectType(static_cast<HGDIOBJ>(entry.first)) != 0) return false;
      entry.second->Detach();
      return true;
    });
    // The next purge waits until the map reaches twice its survivors, never below 64. For example,
    // 10 survivors leave the threshold at 64, while 50 raise it to 100.
    purge_at_ = std::max<std::size_t>(64, objects_.size() * 2);
  }

  std::mutex mutex_;
  std::unordered_map<void*, std::unique_ptr<T>> objects_;
  std::size_t purge_at_ = 64;
};

// Each wrapper type gets its own map, created on first use, so a CGdiObject and a CPen may wrap
// the same handle at once.
template <class T>
TemporaryMap<T>& Temporaries() {
  // Never destroyed: programs may hold wrappers until their very last static destructor.
  static TemporaryMap<T>& map = *new TemporaryMap<T>;
  return map;
}

}  // namespace

// ===== CGdiObject =====

CGdiObject::~CGdiObject() {
  // Deletes whatever handle the object still holds. This is skipped once g_process_ending is set.
  if (!zx::afx::g_process_ending) DeleteObject();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject) {
  return hObject ? Temporaries<CGdiObject>().Get(hObject) : nullptr;
}

// A null handle, as from a failed Create call, returns FALSE and keeps the current one. Otherwise
// the new handle replaces m_hObject without deleting the old one.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (!hObject) return FALSE;
  m_hObject = hObject;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ handle = m_hObject;
  m_hObject = nullptr;
  return handle;
}

// Detach clears m_hObject before the delete, so the object is empty even if ::DeleteObject fails,
// and a second call returns FALSE.
BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }

BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

CPen* CPen::FromHandle(HPEN hPen) { return hPen ? Temporaries<CPen>().Get(hPen) : nullptr; }
// Each Create method returns FALSE when the GDI call yields no handle, leaving the object as it
// was.
BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

CBrush* CBrush::FromHandle(HBRUSH hBrush) {
  return hBrush ? Temporaries<CBrush>().Get(hBrush) : nullptr;
}
BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
BOOL CBrush::CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }

CFont* CFont::FromHandle(HFONT hFont) {
  return hFont ? Temporaries<CFont>().Get(hFont) : nullptr;
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename) {
  return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                              nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }

// nPointSize is in tenths of a point. For example, 120 at 96 dpi gives (11520 + 360) / 720 = 16,
// so lfHeight is -16; the negative sign asks for a character height rather than a cell height.
BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
  // Uses the DC's vertical pixels per inch, or 96 when there is no DC or it holds no handle.
  int dpi = pDC && pDC->m_hDC ? pDC->GetDeviceCaps(LOGPIXELSY) : 96;
  LOGFONT font{};
  font.lfHeight = -((nPointSize * dpi + 360) / 720);
  font.lfCharSet = 1;  // DEFAULT_CHARSET
  if (lpszFaceName) {
    // Copies at most one byte less than lfFaceName holds, cutting longer names. The zeroed LOGFONT
    // supplies the terminator.
    std::size_t length = std::min(std::strlen(lpszFaceName), sizeof font.lfFaceName - 1);
    std::memcpy(font.lfFaceName, lpszFaceName, length);
  }
  return CreateFontIndirect(&font);
}

int CFont::GetLogFont(LOGFONT* pLogFont) const {
  return ::GetObjectA(m_hObject, static_cast<int>(sizeof(LOGFONT)), pLogFont);
}

// ===== CDC =====

CDC::~CDC() {
  // Only a DC marked as owned, as CreateCompatibleDC marks it, is deleted here.
  if (m_bOwnsDC && m_hDC && !zx::afx::g_process_ending) ::DeleteDC(m_hDC);
}

CDC* CDC::FromHandle(HDC hDC) { return hDC ? Temporaries<CDC>().Get(hDC) : nullptr; }

// Output and attribute DC become the same handle. GetTextExtent and GetTextMetrics read from the
// attribute one.
BOOL CDC::Attach(HDC hDC) {
  if (!hDC) return FALSE;
  m_hDC = m_hAttribDC = hDC;
  return TRUE;
}

// Clearing m_bOwnsDC as well keeps the destructor from deleting a DC that has been handed away.
HDC CDC::Detach() {
  HDC hdc = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  m_bOwnsDC = false;
  return hdc;
}

// A null pDC asks for a memory DC that matches the screen. m_bOwnsDC is set only after the attach
// succeeds.
BOOL CDC::CreateCompatibleDC(CDC* pDC) {
  if (!Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr))) return FALSE;
  m_bOwnsDC = true;
  return TRUE;
}

// Deletes the handle whether or not this object created it.
BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}

int CDC::SaveDC() { return ::SaveDC(m_hDC); }
BOOL CDC::RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }

// Each SelectObject returns the object selected before, wrapped through FromHandle. A failed
// selection yields a null handle and so a null pointer.
CPen* CDC::SelectObject(CPen* pPen) {
  return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pPen ? pPen->m_hObject : nullptr)));
}
CBrush* CDC::SelectObject(CBrush* pBrush) {
  return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, pBrush ? pBrush->m_hObject : nullptr)));
}
CFont* CDC::SelectObject(CFont* pFont) {
  return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, pFont ? pFont->m_hObject : nullptr)));
}
CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject ? pObject->m_hObject : nullptr));
}
HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
CGdiObject* CDC::SelectStockObject(int nIndex) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}

COLORREF CDC::SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
COLORREF CDC::SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hDC); }
int CDC::SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hDC); }

CPoint CDC::SetViewportOrg(int x, int y) {
  CPoint old;
  ::SetViewportOrgEx(m_hDC, x, y, &old);
  return old;
}

CPoint CDC::GetViewportOrg() const {
  CPoint origin;
  ::GetViewportOrgEx(m_hDC, &origin);
  return origin;
}

int CDC::GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
int CDC::IntersectClipRect(LPCRECT lpRect) {
  return ::IntersectClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount) { return ::TextOutA(m_hDC, x, y, lpszString, nCount); }
BOOL CDC::TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                     LPINT lpDxWidths) {
  return ::ExtTextOutA(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}

// An nCount of -1 draws up to the terminating zero.
int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
  return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
}
int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
  return DrawText(str, str.GetLength(), lpRect, nFormat);
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const {
  CSize size;
  ::GetTextExtentPoint32A(m_hAttribDC, lpszString, nCount, &size);
  return size;
}
CSize CDC::GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
BOOL CDC::GetTextMetrics(TEXTMETRIC* lpMetrics) const { return ::GetTextMetricsA(m_hAttribDC, lpMetrics); }

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
  ::FillRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(pBrush->m_hObject) : nullptr);
}
void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) {
  ::FrameRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(pBrush->m_hObject) : nullptr);
}
void CDC::InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
void CDC::DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }

// ExtTextOut with ETO_OPAQUE and no text paints the rectangle in the background color. The DC
// keeps clr as its background color afterwards.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  ::SetBkColor(m_hDC, clr);
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
}

// NormalizeRect lets negative sizes through: x = 10 with cx = -4 fills from 6 to 10.
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  CRect rect(x, y, x + cx, y + cy);
  rect.NormalizeRect();
  FillSolidRect(&rect, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
             clrBottomRight);
}

// For a 10 by 10 square at (0,0), the top row covers x 0 to 8 and the left column y 0 to 8 in
// clrTopLeft. The right column and bottom row run the full 10 pixels in clrBottomRight, so both
// far corners take that color.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
  FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
  FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags); }

// Returns the current position before the move; LineTo draws from it.
CPoint CDC::MoveTo(int x, int y) {
  CPoint old;
  ::MoveToEx(m_hDC, x, y, &old);
  return old;
}

BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Rectangle(LPCRECT lpRect) {
  return ::Rectangle(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}
COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

// A null source is passed on for raster operations that use none.
BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}
BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
  return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
}
BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }

// ===== DCs of windows =====

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) { Attach(::BeginPaint(m_hWnd, &m_ps)); }

// EndPaint needs the PAINTSTRUCT that BeginPaint filled. Detach then leaves the base destructor
// nothing to delete.
CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  Detach();
}

// A null pWnd gives GetDC a null window, which returns a DC for the whole screen.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }

// Detach hands the handle to ReleaseDC and empties the object before ~CDC runs.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

// This DC covers the whole window, nonclient area included. With a null pWnd it covers the screen.
CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }
