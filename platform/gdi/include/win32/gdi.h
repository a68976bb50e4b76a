// Drawing: device contexts on 32-bit surfaces, brushes, pens, fonts and text, 3-D frames, icons.
//
// Every DC draws into a zx::gdi::Surface (see zx/gdi/surface.h): a window's DC is made by the window
// manager with zx::gdi::CreateSurfaceDC over the top-level window's surface, with the window's client
// origin and clip rectangle; a memory DC (CreateCompatibleDC) draws into the bitmap selected into it.
// Coordinates are logical = device pixels (MM_TEXT only). Text is UTF-8 (the ANSI code page).
//
// GDI handles (brushes, pens, fonts, bitmaps, icons, DCs) are table entries of this module. A handle
// that was deleted, or never existed, makes the calls fail (FALSE, NULL, CLR_INVALID) and never
// crashes. A brush handle 1..31 is the system colour (index - 1), as window classes use it.
#pragma once

#include "win32/types.h"

// ----- colours -----

#define RGB(r, g, b) \
  (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>(c))
#define GetGValue(c) (static_cast<BYTE>(static_cast<WORD>(c) >> 8))
#define GetBValue(c) (static_cast<BYTE>((c) >> 16))
#define CLR_INVALID 0xFFFFFFFFu

// System colours (a fixed classic palette).
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28

DWORD WINAPI GetSysColor(int nIndex);  // 0 for an unknown index
HBRUSH WINAPI GetSysColorBrush(int nIndex);  // a brush that is never deleted; NULL for an unknown index

// ----- stock objects, brushes, pens -----

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_REGION 8
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};
struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};

HGDIOBJ WINAPI GetStockObject(int i);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush);
HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);  // the previous object of that kind, NULL on failure
BOOL WINAPI DeleteObject(HGDIOBJ ho);  // stock objects stay; a selected object lives until deselected
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
DWORD WINAPI GetObjectType(HGDIOBJ h);
// LOGFONTA, LOGBRUSH, LOGPEN or BITMAP by the object's kind (a DIBSECTION for a DIB section when c is
// large enough; bmBits is NULL for other bitmaps); with pv NULL the size needed.
int WINAPI GetObjectA(HGDIOBJ h, int c, LPVOID pv);
#define GetObject GetObjectA

// ----- device contexts -----

#define TRANSPARENT 1
#define OPAQUE 2
#define MM_TEXT 1
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define ERROR 0

HDC WINAPI CreateCompatibleDC(HDC hdc);  // a memory DC with a 1 x 1 bitmap until one is selected
BOOL WINAPI DeleteDC(HDC hdc);
int WINAPI SaveDC(HDC hdc);
BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);  // negative: relative to the latest
int WINAPI GetDeviceCaps(HDC hdc, int index);  // 96 dots per inch, 32 bits per pixel
int WINAPI SetMapMode(HDC hdc, int iMode);     // only MM_TEXT
int WINAPI GetMapMode(HDC hdc);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC hdc);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetBkColor(HDC hdc);
int WINAPI SetBkMode(HDC hdc, int mode);
int WINAPI GetBkMode(HDC hdc);
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);  // moves the DC's origin
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
int WINAPI GetClipBox(HDC hdc, LPRECT lprect);  // logical coordinates
int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);

// ----- shapes -----

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL WINAPI LineTo(HDC hdc, int x, int y);  // the end point itself is not drawn
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);  // pen outline, brush inside
int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc);
BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc);  // dotted, inverting: drawing it twice erases it
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF WINAPI GetPixel(HDC hdc, int x, int y);  // CLR_INVALID outside the clip

#define SRCCOPY 0x00CC0020u
#define PATCOPY 0x00F00021u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define NOTSRCCOPY 0x00330008u
#define DSTINVERT 0x00550009u
// SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, NOTSRCCOPY between any two DCs; PatBlt with PATCOPY (the
// selected brush), BLACKNESS, WHITENESS, DSTINVERT.
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_DELETESCANS COLORONCOLOR
// Scales by nearest pixel (every mode draws as COLORONCOLOR); a negative width or height mirrors.
BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop);
int WINAPI SetStretchBltMode(HDC hdc, int mode);  // the previous mode; 0 on failure
int WINAPI GetStretchBltMode(HDC hdc);

// ----- bitmaps (the surfaces memory DCs draw into) -----

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);  // 32 bits per pixel, black
typedef BITMAP* LPBITMAP;
typedef BITMAP* PBITMAP;

#define BI_RGB 0u
#define BI_RLE8 1u
#define BI_RLE4 2u
#define BI_BITFIELDS 3u
#define DIB_RGB_COLORS 0u
#define DIB_PAL_COLORS 1u

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // > 0: bottom-up rows; < 0: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;
typedef BITMAPINFOHEADER* PBITMAPINFOHEADER;
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;
typedef BITMAPINFO* PBITMAPINFO;
#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;  // "BM"
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(RGBQUAD) == 4);

// Every bitmap of this layer is 32 bits per pixel in memory (0x00RRGGBB, bytes B, G, R, reserved).
// CreateDIBSection takes 32-bit BI_RGB (or BI_BITFIELDS with the 0xFF0000, 0xFF00, 0xFF masks)
// headers only; *ppvBits points at the pixels, whose rows run bottom-up when biHeight > 0 (as the
// header says) and top-down when it is negative; drawing into the bitmap and the pointer see one
// memory. hSection must be NULL. GetObjectA gives a DIBSECTION (sizeof DIBSECTION) or a BITMAP.
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                DWORD offset);
// A bitmap of nWidth x nHeight; lpBits (optional, rows top-down, each padded to 16 bits as device
// bitmaps are) in 1 bit per pixel (1 white, 0 black) or 32 bits per pixel. Planes must be 1.
HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
// Copies rows of the bitmap into lpvBits in the layout *lpbmi asks for (32 bits per pixel BI_RGB,
// bottom-up or top-down); with lpvBits NULL fills in *lpbmi's header (32 bits, its size and
// biSizeImage). Returns the number of rows copied; 0 on failure.
int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage);
// The reverse of GetDIBits: rows of 1, 4, 8, 24 or 32 bits per pixel (BI_RGB) into the bitmap.
int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                     UINT ColorUse);

// ----- regions -----
//
// A region is a set of pixels kept as y-bands of disjoint, sorted x-spans (as the system keeps them):
// rectangles come out of GetRegionData band by band, top to bottom, left to right. Coordinates are
// those of the caller (logical = device here); a rectangle covers [left, right) x [top, bottom).

#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define ALTERNATE 1
#define WINDING 2
#define RDH_RECTANGLES 1

struct RGNDATAHEADER {
  DWORD dwSize;  // 32
  DWORD iType;   // RDH_RECTANGLES
  DWORD nCount;  // rectangles in Buffer
  DWORD nRgnSize;
  RECT rcBound;
};
struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];  // nCount RECTs
};
typedef RGNDATA* LPRGNDATA;
typedef RGNDATA* PRGNDATA;
static_assert(sizeof(RGNDATAHEADER) == 32);
struct XFORM {
  float eM11, eM12, eM21, eM22, eDx, eDy;
};

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);  // corners in any order
HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect);
// The rectangle with its corners rounded by an ellipse of w x h (clamped to the rectangle's size).
HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2);
// The pixels whose centres the polygon encloses, by the fill mode (ALTERNATE: even-odd; WINDING).
HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
// A region of the rectangles of lpData (any order, overlapping allowed). nCount is the size of the
// whole block in bytes: a header that is not 32 bytes of RDH_RECTANGLES, or rectangles beyond nCount
// bytes, fail (NULL). lpx must be NULL (no transforms).
HRGN WINAPI ExtCreateRegion(const XFORM* lpx, DWORD nCount, const RGNDATA* lpData);
// hrgnDst = hrgnSrc1 op hrgnSrc2 (RGN_COPY: hrgnSrc1). Any of the three may be the same region.
// Returns NULLREGION, SIMPLEREGION (one rectangle), COMPLEXREGION, or ERROR.
int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
// The size in bytes the data needs (32 + 16 a rectangle); with lpRgnData non-NULL and nCount large
// enough fills it and returns that size, else 0 (an lpRgnData too small is a failure).
DWORD WINAPI GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData);
int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect);
int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2);
BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn);  // with the selected brush
// The region's border, w pixels wide at the left and right and h at the top and bottom.
BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn);
// The DC's clip becomes a copy of hrgn (logical coordinates, within what the window manager lets the
// DC draw); NULL: no clip region. Returns the kind of the clip that results.
int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
// 1 and a copy of the clip region in hrgn (which must exist) when one is selected, 0 when none.
int WINAPI GetClipRgn(HDC hdc, HRGN hrgn);

// ----- 3-D edges and frame controls -----

#define BDR_RAISEDOUTER 0x0001u
#define BDR_SUNKENOUTER 0x0002u
#define BDR_RAISEDINNER 0x0004u
#define BDR_SUNKENINNER 0x0008u
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001u
#define BF_TOP 0x0002u
#define BF_RIGHT 0x0004u
#define BF_BOTTOM 0x0008u
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800u
#define BF_SOFT 0x1000u
#define BF_ADJUST 0x2000u
#define BF_FLAT 0x4000u
#define BF_MONO 0x8000u
// The classic two-pixel 3-D frames; BF_ADJUST shrinks *qrc by the frame drawn.
BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);

#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
#define DFCS_CAPTIONCLOSE 0x0000u
#define DFCS_SCROLLUP 0x0000u
#define DFCS_SCROLLDOWN 0x0001u
#define DFCS_SCROLLLEFT 0x0002u
#define DFCS_SCROLLRIGHT 0x0003u
#define DFCS_SCROLLCOMBOBOX 0x0005u
#define DFCS_BUTTONCHECK 0x0000u
#define DFCS_BUTTONRADIO 0x0004u
#define DFCS_BUTTON3STATE 0x0008u
#define DFCS_BUTTONPUSH 0x0010u
#define DFCS_INACTIVE 0x0100u
#define DFCS_PUSHED 0x0200u
#define DFCS_CHECKED 0x0400u
#define DFCS_FLAT 0x4000u
#define DFCS_MONO 0x8000u
// Push buttons, check boxes, radio buttons, the scroll and combo arrows and the caption close box.
BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState);

// ----- fonts and text -----

#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

struct LOGFONTA {
  LONG lfHeight;  // < 0: character height (em) in pixels; > 0: cell height; 0: the default (8 points)
  LONG lfWidth;   // ignored (the face's own widths)
  LONG lfEscapement;   // ignored: no rotated text
  LONG lfOrientation;  // ignored
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];  // UTF-8
};
typedef LOGFONTA* LPLOGFONTA;
typedef LOGFONTA LOGFONT;
static_assert(sizeof(LOGFONTA) == 60);

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
typedef TEXTMETRICA* LPTEXTMETRICA;
typedef TEXTMETRICA TEXTMETRIC;
static_assert(sizeof(TEXTMETRICA) == 56);

// Face names map to installed faces: "MS Sans Serif", "MS Shell Dlg", "Arial", "Tahoma", "Verdana",
// "System" and unknown names to a sans face (Liberation Sans, else DejaVu Sans); "Courier New" to a
// mono face; "Times New Roman" to a serif face; the Traditional Chinese faces ("新細明體", "細明體",
// "PMingLiU", "MingLiU") and CHINESEBIG5_CHARSET to a CJK face (AR PL UMing). A character that the
// face lacks is taken from the CJK face, then from DejaVu Sans. The face "ZX Test Font" (and every
// face while zx::gdi::UseTestFont is on) is the built-in fixed-metric font; so is every face on a
// machine that has none of these fonts.
HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                         DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                         LPCSTR pszFaceName);
HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf);
#define CreateFont CreateFontA
#define CreateFontIndirect CreateFontIndirectA

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
#define GetTextMetrics GetTextMetricsA
int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName);  // the face name asked for
// c is a count of bytes of UTF-8 text.
BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
#define GetTextExtentPoint32 GetTextExtentPoint32A
// lpnFit: characters (bytes) that fit in nMaxExtent (with lpnFit non-NULL); lpnDx[i]: the extent of
// the first i + 1 bytes, each byte of a multi-byte character holding the extent after the character.
BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                  LPINT lpnDx, LPSIZE lpSize);
// Text at (x, y) as its top-left corner; OPAQUE fills the text's box with the background colour.
BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
#define TextOut TextOutA
#define ETO_OPAQUE 0x0002u
#define ETO_CLIPPED 0x0004u
// lpDx (optional): the advance of each character (code point) in place of the face's.
BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                        const INT* lpDx);
#define ExtTextOut ExtTextOutA

#define DT_TOP 0x00000000u
#define DT_LEFT 0x00000000u
#define DT_CENTER 0x00000001u
#define DT_RIGHT 0x00000002u
#define DT_VCENTER 0x00000004u
#define DT_BOTTOM 0x00000008u
#define DT_WORDBREAK 0x00000010u
#define DT_SINGLELINE 0x00000020u
#define DT_EXPANDTABS 0x00000040u
#define DT_NOCLIP 0x00000100u
#define DT_EXTERNALLEADING 0x00000200u
#define DT_CALCRECT 0x00000400u
#define DT_NOPREFIX 0x00000800u
#define DT_END_ELLIPSIS 0x00008000u
#define DT_HIDEPREFIX 0x00100000u
// Left, centre or right; DT_VCENTER and DT_BOTTOM with DT_SINGLELINE; DT_WORDBREAK between words (a
// word longer than the line stays whole, clipped); "\n", "\r\n" and "\r" break lines unless
// DT_SINGLELINE; "&" underlines the next character and "&&" is one "&" unless DT_NOPREFIX
// (DT_HIDEPREFIX: no underline); DT_EXPANDTABS at 8 average widths; DT_END_ELLIPSIS ends a line that
// does not fit with "..." (when drawing; the text itself is not changed); DT_CALCRECT measures into
// *lprc without drawing. Returns the text's height (with DT_VCENTER/DT_BOTTOM the offset from the top of
// the rectangle to the bottom of the text); 0 on failure. c -1: up to the NUL.
int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
#define DrawText DrawTextA

// ----- icons -----

#define DI_MASK 0x0001u
#define DI_IMAGE 0x0002u
#define DI_NORMAL 0x0003u
#define DI_DEFAULTSIZE 0x0008u
// Icons are drawn alpha-blended (their AND mask as alpha for images without one).
BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                       HBRUSH hbrFlickerFreeDraw, UINT diFlags);
BOOL WINAPI DestroyIcon(HICON hIcon);

#include "win32/imagelist.h"

