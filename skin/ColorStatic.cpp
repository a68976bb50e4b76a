#include "ColorStatic.h"

BEGIN_MESSAGE_MAP(CColorStatic, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {
constexpr UINT kToolId = 1;
constexpr int kMaxTipWidth = 400;
}  // namespace

CColorStatic::CColorStatic() : m_Colors(TRUE) {}

CColorStatic::~CColorStatic() {
  if (m_ToolTip.m_hWnd) m_ToolTip.DestroyWindow();
}

void CColorStatic::SetTextColor(COLORREF crColor) {
  m_Colors.SetTextColor(crColor);
  SkinRedraw(this);
}

void CColorStatic::SetBkColor(COLORREF crColor) {
  m_Colors.SetBkColor(crColor);
  SkinRedraw(this);
}

void CColorStatic::SetTransparent(BOOL bTransparent) {
  m_Colors.SetTransparent(bTransparent);
  SkinRedraw(this);
}

void CColorStatic::SetFont(int nPointSize, BOOL bBold, BOOL bItalic, LPCSTR lpszFaceName) {
  m_Font.Set(this, nPointSize, bBold, bItalic, lpszFaceName);
}

HBRUSH CColorStatic::CtlColor(CDC* pDC, UINT) { return m_Colors.CtlColor(pDC); }

BOOL CColorStatic::OnEraseBkgnd(CDC* pDC) {
  m_Colors.PrepareErase(pDC);
  return CStatic::OnEraseBkgnd(pDC);
}

void CColorStatic::EnsureToolTip() {
  if (m_ToolTip.m_hWnd || !m_hWnd) return;
  if (m_ToolTip.Create(this)) {
    m_ToolTip.Activate(TRUE);
    m_ToolTip.SetMaxTipWidth(kMaxTipWidth);
  }
}

BOOL CColorStatic::PreTranslateMessage(MSG* pMsg) {
  EnsureToolTip();
  if (m_ToolTip.m_hWnd) m_ToolTip.RelayEvent(pMsg);
  return CStatic::PreTranslateMessage(pMsg);
}

void CColorStatic::SetToolTipText(LPCSTR lpszText, BOOL bActivate) {
  if (!lpszText) return;
  EnsureToolTip();
  if (!m_ToolTip.m_hWnd) return;
  if (m_ToolTip.GetToolCount() == 0) {
    CRect rc;
    GetClientRect(&rc);
    m_ToolTip.AddTool(this, lpszText, &rc, kToolId);
  }
  m_ToolTip.UpdateTipText(lpszText, this, kToolId);
  m_ToolTip.Activate(bActivate);
}

void CColorStatic::ActivateToolTip(BOOL bActivate) {
  if (m_ToolTip.m_hWnd) m_ToolTip.Activate(bActivate);
}
