#include "SkinColors.h"

#include <cstdio>

CSkinColors::CSkinColors(BOOL bTransparent)
    : m_crText(::GetSysColor(COLOR_WINDOWTEXT)), m_crBk(::GetSysColor(COLOR_WINDOW)),
      m_hHollow(static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH))), m_bTransparent(bTransparent) {
  m_brBk.CreateSolidBrush(m_crBk);
}

HBRUSH CSkinColors::CtlColor(CDC* pDC) const {
  pDC->SetTextColor(m_crText);
  if (m_bTransparent) {
    pDC->SetBkMode(TRANSPARENT);
    return m_hHollow;
  }
  pDC->SetBkMode(OPAQUE);
  pDC->SetBkColor(m_crBk);
  return static_cast<HBRUSH>(m_brBk.GetSafeHandle());
}

void CSkinColors::PrepareErase(CDC* pDC) const {
  if (m_bTransparent) {
    pDC->SetBkMode(TRANSPARENT);
  } else {
    pDC->SetBkColor(m_crBk);
  }
}

void CSkinColors::SetBkColor(COLORREF cr) {
  m_crBk = cr;
  m_brBk.DeleteObject();
  m_brBk.CreateSolidBrush(cr);
}

CSkinFont::CSkinFont() : m_lf{} {
  m_lf.lfCharSet = DEFAULT_CHARSET;
}

void CSkinFont::Set(CWnd* pWnd, int nPointSize, BOOL bBold, BOOL bItalic, LPCSTR lpszFaceName) {
  m_lf.lfWeight = bBold ? FW_BOLD : 0;
  m_lf.lfItalic = bItalic ? 1 : 0;
  m_lf.lfCharSet = DEFAULT_CHARSET;
  std::snprintf(m_lf.lfFaceName, sizeof m_lf.lfFaceName, "%s", lpszFaceName ? lpszFaceName : "");
  SetHeight(pWnd, nPointSize);
}

void CSkinFont::SetBold(CWnd* pWnd, BOOL bBold) {
  StartFromCurrent(pWnd);
  m_lf.lfWeight = bBold ? FW_BOLD : 0;
  Apply(pWnd);
}

void CSkinFont::SetItalic(CWnd* pWnd, BOOL bItalic) {
  StartFromCurrent(pWnd);
  m_lf.lfItalic = bItalic ? 1 : 0;
  Apply(pWnd);
}

void CSkinFont::SetPointSize(CWnd* pWnd, int nPointSize) {
  StartFromCurrent(pWnd);
  SetHeight(pWnd, nPointSize);
}

void CSkinFont::SetHeight(CWnd* pWnd, int nPointSize) {
  HDC hDC = ::GetDC(nullptr);
  int dpi = hDC ? ::GetDeviceCaps(hDC, LOGPIXELSY) : 96;
  if (hDC) ::ReleaseDC(nullptr, hDC);
  // points x pixels per inch / 72, rounded half away from zero
  long scaled = static_cast<long>(nPointSize) * dpi;
  m_lf.lfHeight = -static_cast<LONG>((scaled >= 0 ? scaled + 36 : scaled - 36) / 72);
  Apply(pWnd);
}

void CSkinFont::SetFaceName(CWnd* pWnd, LPCSTR lpszFaceName) {
  StartFromCurrent(pWnd);
  std::snprintf(m_lf.lfFaceName, sizeof m_lf.lfFaceName, "%s", lpszFaceName ? lpszFaceName : "");
  Apply(pWnd);
}

void CSkinFont::SetAngle(CWnd* pWnd, int nDegrees) {
  StartFromCurrent(pWnd);
  m_lf.lfEscapement = nDegrees * 10;
  m_lf.lfOrientation = nDegrees * 10;
  Apply(pWnd);
}

void CSkinFont::StartFromCurrent(CWnd* pWnd) {
  if (m_font.GetSafeHandle() != nullptr) return;  // the own font: m_lf describes it
  if (!pWnd || !pWnd->m_hWnd) return;
  HGDIOBJ hCurrent = reinterpret_cast<HGDIOBJ>(pWnd->SendMessage(WM_GETFONT));
  if (!hCurrent) hCurrent = ::GetStockObject(SYSTEM_FONT);  // what a control without a font draws with
  LOGFONT lf;
  if (hCurrent && ::GetObjectA(hCurrent, sizeof lf, &lf) == static_cast<int>(sizeof lf)) m_lf = lf;
}

void CSkinFont::Apply(CWnd* pWnd) {
  HFONT hNew = ::CreateFontIndirectA(&m_lf);
  if (!hNew) return;
  // The window lets go of the old font before it is deleted.
  HGDIOBJ hOld = m_font.Detach();
  m_font.Attach(hNew);
  if (pWnd && pWnd->m_hWnd) pWnd->SetFont(&m_font);
  if (hOld) ::DeleteObject(hOld);
}

void SkinRedraw(CWnd* pWnd) {
  if (pWnd && pWnd->m_hWnd) pWnd->RedrawWindow();
}
