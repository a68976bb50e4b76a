// Small helpers the skinned windows share: a window shape cut out of a bitmap by a key colour, the strict
// point-in-rectangle test of the bitmap buttons, the fixed places of their controls, and the looping
// animations in child windows.
#pragma once

#include <cstddef>

#include "afxwin.h"

// The region of the pixels that differ from the key (bKeepOthers TRUE) or that equal it (FALSE); NULL
// for a NULL bitmap. The key is compared with the pixel's bytes in memory order (blue, green, red), so
// it reads as 0x00RRGGBB: 0xFF cuts pure blue, 0 cuts black. Hand the result to SetWindowRgn.
HRGN BitmapToRegion(HBITMAP hBmp, DWORD cTransparentColor, BOOL bKeepOthers);

// TRUE when left < x < right and top < y < bottom: a point on an edge is outside.
BOOL IsPointInside(int x, int y, int left, int top, int right, int bottom);

// A control's place in its window's client area, as the skinned windows lay out their controls.
struct ControlPlace {
  int id;
  int x, y, cx, cy;
};
// Moves each control of the table that the window has to its place (the stacking order kept); a control
// the window lacks is passed over.
void PlaceControls(CWnd* pWnd, const ControlPlace* places, size_t count);
template <size_t N>
void PlaceControls(CWnd* pWnd, const ControlPlace (&places)[N]) {
  PlaceControls(pWnd, places, N);
}

// A visible child animation window without play bar that has the file open; NULL when the file (or
// the animation service) is missing.
HWND AviCreate(HWND hWndParent, LPCSTR lpszFile);
void AviOpen(HWND hWndAvi, LPCSTR lpszFile);
// Plays on from where the animation stands, repeating for ever.
void AviPlayLoop(HWND hWndAvi);
void AviStop(HWND hWndAvi);
void AviClose(HWND hWndAvi);
void AviDestroy(HWND hWndAvi);
