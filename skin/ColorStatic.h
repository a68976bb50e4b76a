// A label with its own text and background colours, transparent by default (the skin shows through),
// an own font and an optional tooltip.
#pragma once

#include "SkinColors.h"
#include "afxcmn.h"

class CColorStatic : public CStatic {
 public:
  CColorStatic();
  ~CColorStatic() override;

  void SetTextColor(COLORREF crColor);  // and redraws
  COLORREF GetTextColor() const { return m_Colors.GetTextColor(); }
  void SetBkColor(COLORREF crColor);    // re-creates the background brush and redraws
  COLORREF GetBkColor() const { return m_Colors.GetBkColor(); }
  void SetTransparent(BOOL bTransparent);  // and redraws
  BOOL GetTransparent() const { return m_Colors.GetTransparent(); }

  using CWnd::SetFont;
  void SetFont(int nPointSize, BOOL bBold, BOOL bItalic, LPCSTR lpszFaceName);
  void SetFontBold(BOOL bBold) { m_Font.SetBold(this, bBold); }
  void SetFontItalic(BOOL bItalic) { m_Font.SetItalic(this, bItalic); }
  void SetFontSize(int nPointSize) { m_Font.SetPointSize(this, nPointSize); }
  void SetFontName(LPCSTR lpszFaceName) { m_Font.SetFaceName(this, lpszFaceName); }
  void SetFontAngle(int nDegrees) { m_Font.SetAngle(this, nDegrees); }

  // The tooltip gets one tool over the label's client area (id 1) the first time.
  void SetToolTipText(LPCSTR lpszText, BOOL bActivate = TRUE);
  void ActivateToolTip(BOOL bActivate = TRUE);
  CToolTipCtrl* GetToolTip() { return m_ToolTip.m_hWnd ? &m_ToolTip : nullptr; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  void EnsureToolTip();

  CSkinColors m_Colors;
  CSkinFont m_Font;
  CToolTipCtrl m_ToolTip;
};
