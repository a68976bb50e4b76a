// A button (check box, group box) with its own text and background colours, opaque by default, so it
// takes the colours of a white page.
#pragma once

#include "SkinColors.h"

class CColorButton : public CButton {
 public:
  CColorButton();

  void SetTextColor(COLORREF crColor);
  COLORREF GetTextColor() const { return m_Colors.GetTextColor(); }
  void SetBkColor(COLORREF crColor);
  COLORREF GetBkColor() const { return m_Colors.GetBkColor(); }
  void SetTransparent(BOOL bTransparent);
  BOOL GetTransparent() const { return m_Colors.GetTransparent(); }
  using CWnd::SetFont;
  void SetFont(int nPointSize, BOOL bBold, BOOL bItalic, LPCSTR lpszFaceName);

 protected:
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  CSkinColors m_Colors;
  CSkinFont m_Font;
};
