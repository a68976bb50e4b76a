// The error balloon of the wizard steps: a borderless popup shaped as a rounded rectangle with a
// pointer and a drop shadow, an information icon and the text, standing above the offending control
// with its pointer on the control's top-left corner. It hides after the given time, or at the owner's
// next click or key press (RelayEvent).
#pragma once

#include "afxwin.h"

#define BALLOON_TIMER_ID 102
#define BALLOON_ICON_ID 303

class CBalloonTip : public CWnd {
 public:
  CBalloonTip();
  ~CBalloonTip() override;

  using CWnd::Create;
  // A hidden popup owned by the dialog; call it from the dialog's WM_CREATE.
  BOOL Create(CWnd* pOwner);
  // Lays the text out ("\n" breaks lines), starts the hide timer and shows the balloon without
  // activating it; x, y: the control's top-left corner on the screen.
  void Show(LPCSTR lpszText, int x, int y, UINT nMilliseconds);
  // Hides the balloon at a click or key press.
  void RelayEvent(const MSG* pMsg);
  void SetIcon(UINT nIDResource);

  // ----- the layout, for the owner and for tests -----
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  CRect GetTextRect() const { return m_rcText; }
  const CString& GetText() const { return m_strText; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  void Place();
  BOOL BuildShape();
  void FreeRegions();

  int m_nAnchorX;
  int m_nAnchorY;
  LPCTSTR m_lpszClassName;
  HWND m_hOwner;
  CFont m_Font;
  // Kept for painting; the window's own region belongs to the window once it is set.
  HRGN m_hRgnBody;
  HRGN m_hRgnShadow;  // the visible shadow: what the body does not cover
  CRect m_rcText;
  int m_nWidth;
  int m_nHeight;
  int m_nLeftMargin;
  int m_nTopMargin;
  int m_nRightMargin;
  int m_nBottomMargin;
  COLORREF m_crShadow;
  COLORREF m_crBody;
  COLORREF m_crBorder;
  COLORREF m_crText;
  int m_nFontHeight;
  int m_nFontWeight;
  BYTE m_nFontCharSet;
  LPCSTR m_lpszFontFace;
  CString m_strText;
  HICON m_hIcon;
};
