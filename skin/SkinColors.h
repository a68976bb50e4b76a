// What the colour controls share: their colours and brushes with the transparent switch, and a font of
// their own built from a LOGFONT that each setter changes.
#pragma once

#include "afxwin.h"

class CSkinColors {
 public:
  explicit CSkinColors(BOOL bTransparent);

  // The reflected WM_CTLCOLOR: text colour always; transparent: background mode TRANSPARENT and the
  // hollow brush; opaque: background mode OPAQUE, the background colour and the solid brush.
  HBRUSH CtlColor(CDC* pDC) const;
  // Before the default erase: the background mode, or the background colour.
  void PrepareErase(CDC* pDC) const;

  void SetTextColor(COLORREF cr) { m_crText = cr; }
  void SetBkColor(COLORREF cr);  // re-creates the solid brush
  void SetTransparent(BOOL bTransparent) { m_bTransparent = bTransparent; }
  COLORREF GetTextColor() const { return m_crText; }
  COLORREF GetBkColor() const { return m_crBk; }
  BOOL GetTransparent() const { return m_bTransparent; }

 private:
  COLORREF m_crText;
  COLORREF m_crBk;
  CBrush m_brBk;
  HBRUSH m_hHollow;
  BOOL m_bTransparent;
};

class CSkinFont {
 public:
  CSkinFont();

  // Height -(points x vertical pixels per inch / 72), weight 700 for bold and 0 otherwise, DEFAULT_CHARSET.
  void Set(CWnd* pWnd, int nPointSize, BOOL bBold, BOOL bItalic, LPCSTR lpszFaceName);
  // Each of these changes one attribute of the control's current font: its own once it has one, else
  // the font its window shows.
  void SetBold(CWnd* pWnd, BOOL bBold);
  void SetItalic(CWnd* pWnd, BOOL bItalic);
  void SetPointSize(CWnd* pWnd, int nPointSize);
  void SetFaceName(CWnd* pWnd, LPCSTR lpszFaceName);
  // Escapement and orientation both ten times the degrees.
  void SetAngle(CWnd* pWnd, int nDegrees);
  const LOGFONT& GetLogFont() const { return m_lf; }
  CFont* GetFont() { return &m_font; }

 private:
  void StartFromCurrent(CWnd* pWnd);
  void SetHeight(CWnd* pWnd, int nPointSize);
  void Apply(CWnd* pWnd);
  LOGFONT m_lf;
  CFont m_font;
};

// Redraws a control that has a window; nothing before it has one.
void SkinRedraw(CWnd* pWnd);
