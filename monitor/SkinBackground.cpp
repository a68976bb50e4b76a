#include "SkinBackground.h"

#include "SkinHelpers.h"

void CSkinBackground::Attach(HBITMAP hBitmap) {
  Release();
  m_hBitmap = hBitmap;
  if (hBitmap == nullptr) return;
  BITMAP info{};
  ::GetObject(hBitmap, sizeof(info), &info);
  m_nWidth = info.bmWidth;
  m_nHeight = info.bmHeight;
  m_hMemDC = ::CreateCompatibleDC(nullptr);
  m_hOldBitmap = ::SelectObject(m_hMemDC, hBitmap);
}

void CSkinBackground::AttachShaped(CWnd* pWnd, HBITMAP hBitmap, DWORD key) {
  CutWindowShape(pWnd, hBitmap, key);
  Attach(hBitmap);
}

void CSkinBackground::Release() {
  if (m_hMemDC != nullptr) {
    ::SelectObject(m_hMemDC, m_hOldBitmap);
    ::DeleteDC(m_hMemDC);
  }
  m_hMemDC = nullptr;
  m_hOldBitmap = nullptr;
  m_hBitmap = nullptr;
  m_nWidth = m_nHeight = 0;
}

void CSkinBackground::Paint(CWnd* pWnd, CDC* pDC) const {
  if (m_hMemDC != nullptr) {
    ::BitBlt(pDC->GetSafeHdc(), 0, 0, m_nWidth, m_nHeight, m_hMemDC, 0, 0, SRCCOPY);
    return;
  }
  CRect client;
  pWnd->GetClientRect(&client);
  pDC->FillSolidRect(&client, ::GetSysColor(COLOR_3DFACE));
}

HRGN CutWindowShape(CWnd* pWnd, HBITMAP hBitmap, DWORD key) {
  HRGN region = BitmapToRegion(hBitmap, key, TRUE);
  if (region != nullptr) pWnd->SetWindowRgn(region, TRUE);
  return region;
}
