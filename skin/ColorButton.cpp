#include "ColorButton.h"

BEGIN_MESSAGE_MAP(CColorButton, CButton)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CColorButton::CColorButton() : m_Colors(FALSE) {}

void CColorButton::SetTextColor(COLORREF crColor) {
  m_Colors.SetTextColor(crColor);
  SkinRedraw(this);
}

void CColorButton::SetBkColor(COLORREF crColor) {
  m_Colors.SetBkColor(crColor);
  SkinRedraw(this);
}

void CColorButton::SetTransparent(BOOL bTransparent) {
  m_Colors.SetTransparent(bTransparent);
  SkinRedraw(this);
}

void CColorButton::SetFont(int nPointSize, BOOL bBold, BOOL bItalic, LPCSTR lpszFaceName) {
  m_Font.Set(this, nPointSize, bBold, bItalic, lpszFaceName);
}

HBRUSH CColorButton::CtlColor(CDC* pDC, UINT) { return m_Colors.CtlColor(pDC); }

BOOL CColorButton::OnEraseBkgnd(CDC* pDC) {
  m_Colors.PrepareErase(pDC);
  return CButton::OnEraseBkgnd(pDC);
}
