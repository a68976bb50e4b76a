#include "SkinButton.h"

BEGIN_MESSAGE_MAP(CSkinButton, CButton)
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEHOVER()
  ON_WM_MOUSELEAVE()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CSkinButton::CSkinButton()
    : m_nFaceWidth(0), m_nFaceHeight(0), m_hStrip(nullptr), m_hOwnedStrip(nullptr), m_bMouseOver(FALSE),
      m_bTracking(FALSE), m_bFocus(FALSE) {}

CSkinButton::~CSkinButton() {
  if (m_hOwnedStrip) ::DeleteObject(m_hOwnedStrip);
}

void CSkinButton::SetBitmap(HBITMAP hBitmap) { TakeStrip(hBitmap, TRUE); }

void CSkinButton::SetBitmap(UINT nIDResource) {
  HBITMAP loaded = static_cast<HBITMAP>(
      ::LoadImageA(::AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
  TakeStrip(loaded, FALSE);
  if (m_hOwnedStrip) ::DeleteObject(m_hOwnedStrip);
  m_hOwnedStrip = loaded;
}

void CSkinButton::TakeStrip(HBITMAP hBitmap, BOOL bRedraw) {
  m_hStrip = hBitmap;
  BITMAP bm{};
  if (!hBitmap || !::GetObject(hBitmap, sizeof bm, &bm)) {
    m_hStrip = nullptr;
    m_nFaceWidth = m_nFaceHeight = 0;
    if (bRedraw && m_hWnd) Invalidate();
    return;
  }
  m_nFaceWidth = bm.bmWidth;
  m_nFaceHeight = (bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight) / 4;
  if (m_hWnd) {
    // Only the size changes: the buttons keep their template's order, which is their tab order.
    SetWindowPos(nullptr, 0, 0, m_nFaceWidth, m_nFaceHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    if (bRedraw) Invalidate();
  }
}

int CSkinButton::FaceFor(UINT nItemState) const {
  if (nItemState & ODS_DISABLED) return 3;
  if (m_bMouseOver) return 1;
  if (m_bFocus) return 2;
  return 0;
}

void CSkinButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (!lpDrawItemStruct) return;
  if (!m_hStrip || m_nFaceHeight <= 0) {
    DrawPlain(lpDrawItemStruct);
    return;
  }
  HDC hMemDC = ::CreateCompatibleDC(lpDrawItemStruct->hDC);
  if (!hMemDC) return;
  HGDIOBJ hOld = ::SelectObject(hMemDC, m_hStrip);
  int face = FaceFor(lpDrawItemStruct->itemState);
  ::BitBlt(lpDrawItemStruct->hDC, 0, 0, m_nFaceWidth, m_nFaceHeight, hMemDC, 0, face * m_nFaceHeight, SRCCOPY);
  if (hOld) ::SelectObject(hMemDC, hOld);
  ::DeleteDC(hMemDC);
}

// Without its strip the button still shows what it is and which state it is in.
void CSkinButton::DrawPlain(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  HDC hDC = lpDrawItemStruct->hDC;
  RECT rc = lpDrawItemStruct->rcItem;
  UINT state = DFCS_BUTTONPUSH;
  if (lpDrawItemStruct->itemState & ODS_SELECTED) state |= DFCS_PUSHED;
  if (lpDrawItemStruct->itemState & ODS_DISABLED) state |= DFCS_INACTIVE;
  ::DrawFrameControl(hDC, &rc, DFC_BUTTON, state);
  char text[128] = "";
  if (m_hWnd) ::GetWindowTextA(m_hWnd, text, sizeof text);
  int oldMode = ::SetBkMode(hDC, TRANSPARENT);
  COLORREF oldColor = ::SetTextColor(
      hDC, ::GetSysColor((lpDrawItemStruct->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  ::DrawTextA(hDC, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SetTextColor(hDC, oldColor);
  ::SetBkMode(hDC, oldMode);
  if (m_bFocus) {
    CRect focus(rc);
    focus.DeflateRect(3, 3);
    ::DrawFocusRect(hDC, &focus);
  }
}

void CSkinButton::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bTracking) {
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof tme;
    tme.dwFlags = TME_HOVER | TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    tme.dwHoverTime = 1;
    m_bTracking = ::TrackMouseEvent(&tme);
  }
  CButton::OnMouseMove(nFlags, point);
}

void CSkinButton::OnMouseHover(UINT, CPoint) {
  m_bMouseOver = TRUE;
  Invalidate();
}

void CSkinButton::OnMouseLeave() {
  m_bTracking = FALSE;
  m_bMouseOver = FALSE;
  Invalidate();
}

void CSkinButton::OnSetFocus(CWnd* pOldWnd) {
  m_bFocus = TRUE;
  CButton::OnSetFocus(pOldWnd);
}

void CSkinButton::OnKillFocus(CWnd* pNewWnd) {
  m_bFocus = FALSE;
  CButton::OnKillFocus(pNewWnd);
}
