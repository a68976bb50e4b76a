// CBitmap and CRgn, the bitmap and region calls of CDC, and window regions of CWnd.
#include <memory>
#include <mutex>
#include <unordered_map>

#include "afxgdiobj.h"
#include "state.h"

namespace {

// One temporary wrapper per handle, as for the other drawing objects; wrappers of deleted objects
// are dropped (after letting go of their handle) as the map grows.
template <class T>
T* Temporary(void* handle) {
  static auto* mutex = new std::mutex;
  static auto* objects = new std::unordered_map<void*, std::unique_ptr<T>>;
  static std::size_t purge_at = 64;
  if (!handle) return nullptr;
  std::lock_guard lock(*mutex);
  auto it = objects->find(handle);
  if (it != objects->end()) return it->second.get();
  if (objects->size() >= purge_at) {
    std::erase_if(*objects, [](auto& entry) {
      if (::GetObjectType(entry.first) != 0) return false;
      entry.second->Detach();
      return true;
    });
    purge_at = std::max<std::size_t>(64, objects->size() * 2);
  }
  auto object = std::make_unique<T>();
  object->Attach(handle);
  return objects->emplace(handle, std::move(object)).first->second.get();
}

HRGN Handle(const CRgn* rgn) { return rgn ? static_cast<HRGN>(rgn->m_hObject) : nullptr; }

}  // namespace

// ===== CBitmap =====

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap) { return Temporary<CBitmap>(hBitmap); }
BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName) {
  return Attach(::LoadBitmapA(AfxGetResourceHandle(), lpszResourceName));
}
BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
  return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}
int CBitmap::GetBitmap(BITMAP* pBitMap) { return ::GetObjectA(m_hObject, sizeof(BITMAP), pBitMap); }
CSize CBitmap::GetBitmapDimension() const {
  BITMAP bm{};
  if (!::GetObjectA(m_hObject, sizeof bm, &bm)) return CSize(0, 0);
  return CSize(bm.bmWidth, bm.bmHeight);
}

// ===== CRgn =====

CRgn* CRgn::FromHandle(HRGN hRgn) { return Temporary<CRgn>(hRgn); }
BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
  return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
}
BOOL CRgn::CreatePolygonRgn(LPPOINT lpPoints, int nCount, int nMode) {
  return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode));
}
BOOL CRgn::CreateFromData(const XFORM* lpXForm, int nCount, const RGNDATA* pRgnData) {
  return nCount < 0 ? FALSE : Attach(::ExtCreateRegion(lpXForm, static_cast<DWORD>(nCount), pRgnData));
}
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn(*this, x1, y1, x2, y2); }
void CRgn::SetRectRgn(LPCRECT lpRect) { ::SetRectRgn(*this, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
int CRgn::CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode) {
  return ::CombineRgn(*this, Handle(pRgn1), Handle(pRgn2), nCombineMode);
}
int CRgn::CopyRgn(const CRgn* pRgnSrc) { return ::CombineRgn(*this, Handle(pRgnSrc), nullptr, RGN_COPY); }
BOOL CRgn::EqualRgn(const CRgn* pRgn) const { return ::EqualRgn(*this, Handle(pRgn)); }
int CRgn::OffsetRgn(int x, int y) { return ::OffsetRgn(*this, x, y); }
int CRgn::OffsetRgn(POINT point) { return ::OffsetRgn(*this, point.x, point.y); }
int CRgn::GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox(*this, lpRect); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
BOOL CRgn::PtInRegion(POINT point) const { return ::PtInRegion(*this, point.x, point.y); }
BOOL CRgn::RectInRegion(LPCRECT lpRect) const { return ::RectInRegion(*this, lpRect); }
int CRgn::GetRegionData(LPRGNDATA lpRgnData, int nCount) const {
  return nCount < 0 ? 0 : static_cast<int>(::GetRegionData(*this, static_cast<DWORD>(nCount), lpRgnData));
}

// ===== CDC: bitmaps and regions =====

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, pBitmap ? pBitmap->m_hObject : nullptr)));
}
BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop) {
  return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, nSrcWidth,
                      nSrcHeight, dwRop);
}
int CDC::SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush) {
  return ::FillRgn(m_hDC, Handle(pRgn), pBrush ? static_cast<HBRUSH>(pBrush->m_hObject) : nullptr);
}
BOOL CDC::FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight) {
  return ::FrameRgn(m_hDC, Handle(pRgn), pBrush ? static_cast<HBRUSH>(pBrush->m_hObject) : nullptr, nWidth, nHeight);
}
BOOL CDC::PaintRgn(CRgn* pRgn) { return ::PaintRgn(m_hDC, Handle(pRgn)); }
int CDC::SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, Handle(pRgn)); }

// ===== CWnd: the window's shape =====

int CWnd::SetWindowRgn(HRGN hRgn, BOOL bRedraw) { return ::SetWindowRgn(m_hWnd, hRgn, bRedraw); }
int CWnd::GetWindowRgn(HRGN hRgn) const { return ::GetWindowRgn(m_hWnd, hRgn); }
