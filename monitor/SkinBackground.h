// The background of a skinned window: its skin bitmap (borrowed from the skin loader) selected into a
// memory device context for the window's life and copied on every erase. Without the bitmap the window
// fills itself in the dialog face colour, so it still paints when the skin is missing.
#pragma once

#include "afxwin.h"

class CSkinBackground {
 public:
  CSkinBackground() = default;
  ~CSkinBackground() { Release(); }
  CSkinBackground(const CSkinBackground&) = delete;
  CSkinBackground& operator=(const CSkinBackground&) = delete;

  // Reads the bitmap's size and selects it into a memory DC compatible with the screen, keeping the
  // bitmap that was selected before. A NULL bitmap leaves the size 0 x 0 and no DC.
  void Attach(HBITMAP hBitmap);
  // Attach, and the window's shape cut out of the same bitmap (CutWindowShape): what a skinned window
  // does when it is made.
  void AttachShaped(CWnd* pWnd, HBITMAP hBitmap, DWORD key);
  // Selects the kept bitmap back and deletes the DC.
  void Release();
  // Copies the bitmap to (0, 0) in its own size, or fills the window's client area without one.
  void Paint(CWnd* pWnd, CDC* pDC) const;

  HBITMAP GetBitmap() const { return m_hBitmap; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }

 private:
  HDC m_hMemDC = nullptr;
  HGDIOBJ m_hOldBitmap = nullptr;
  HBITMAP m_hBitmap = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
};

// Cuts the window's shape out of the bitmap (BitmapToRegion with the key colour, keeping the other
// pixels) and gives the region to the window with a redraw. Returns the region, which the window now
// owns; NULL (and the window keeps its rectangle) for a NULL bitmap.
HRGN CutWindowShape(CWnd* pWnd, HBITMAP hBitmap, DWORD key);
