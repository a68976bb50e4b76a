// A bitmap button of four faces stacked in one strip (0 normal, 1 mouse over, 2 focused, 3 disabled),
// owner-drawn, with mouse-over tracking. The strip is borrowed from the skin loader and never deleted.
#pragma once

#include "afxwin.h"

class CSkinButton : public CButton {
 public:
  CSkinButton();
  ~CSkinButton() override;

  // Takes the strip, sizes the button to one face without moving it and redraws it. A NULL strip
  // keeps the button's size and draws a plain push button with the window text.
  void SetBitmap(HBITMAP hBitmap);
  // The strip from the module's bitmap resources (sized the same way, not redrawn); this one the
  // button owns.
  void SetBitmap(UINT nIDResource);

  HBITMAP GetStrip() const { return m_hStrip; }
  int GetFaceWidth() const { return m_nFaceWidth; }
  int GetFaceHeight() const { return m_nFaceHeight; }
  BOOL IsMouseOver() const { return m_bMouseOver; }
  BOOL HasFocus() const { return m_bFocus; }

  // The face DrawItem copies for an item state: 3 disabled, else 1 under the mouse, else 2 focused, else 0.
  int FaceFor(UINT nItemState) const;

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  DECLARE_MESSAGE_MAP()

 private:
  void TakeStrip(HBITMAP hBitmap, BOOL bRedraw);
  void DrawPlain(LPDRAWITEMSTRUCT lpDrawItemStruct);

  int m_nFaceWidth;
  int m_nFaceHeight;
  HBITMAP m_hStrip;       // borrowed
  HBITMAP m_hOwnedStrip;  // loaded from resources by this button
  BOOL m_bMouseOver;
  BOOL m_bTracking;
  BOOL m_bFocus;
};
