// The common controls of this layer beyond the built-in USER classes: the trackbar
// ("msctls_trackbar32") and the tooltip control ("tooltips_class32"). Their classes are registered
// with the window manager; InitCommonControls(Ex) is accepted and does nothing more.
#pragma once

#include "win32/types.h"

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
typedef INITCOMMONCONTROLSEX* LPINITCOMMONCONTROLSEX;
#define ICC_BAR_CLASSES 0x00000004u
#define ICC_WIN95_CLASSES 0x000000FFu
void WINAPI InitCommonControls();
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

// ----- trackbar -----
//
// A thumb on a channel between a minimum and a maximum (0..100 at creation; line size 1, page size a
// fifth of the range until set). The user moves it with the mouse (a click beside the thumb steps a
// page towards the click, dragging the thumb tracks) and with the arrow, Page, Home and End keys; each
// move is reported to the parent as WM_HSCROLL (WM_VSCROLL with TBS_VERT) with the code in the low
// word (the position too in the high word for TB_THUMBTRACK and TB_THUMBPOSITION) and the trackbar as
// lParam, followed by TB_ENDTRACK. Setting the position or the range from code sends nothing. A
// vertical trackbar has its minimum at the top.

#define TRACKBAR_CLASSA "msctls_trackbar32"
#define TRACKBAR_CLASS TRACKBAR_CLASSA

#define TBS_AUTOTICKS 0x0001u
#define TBS_VERT 0x0002u
#define TBS_HORZ 0x0000u
#define TBS_TOP 0x0004u
#define TBS_BOTTOM 0x0000u
#define TBS_LEFT 0x0004u
#define TBS_RIGHT 0x0000u
#define TBS_BOTH 0x0008u
#define TBS_NOTICKS 0x0010u
#define TBS_ENABLESELRANGE 0x0020u
#define TBS_FIXEDLENGTH 0x0040u
#define TBS_NOTHUMB 0x0080u
#define TBS_TOOLTIPS 0x0100u

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)         // wParam: redraw; lParam: the position (clamped to the range)
#define TBM_SETRANGE (WM_USER + 6)       // lParam: MAKELONG(min, max)
#define TBM_SETRANGEMIN (WM_USER + 7)    // wParam: redraw; lParam: the minimum
#define TBM_SETRANGEMAX (WM_USER + 8)    // wParam: redraw; lParam: the maximum
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)   // returns the previous page size
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)   // returns the previous line size
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)  // lParam: RECT* in client coordinates
#define TBM_GETCHANNELRECT (WM_USER + 26)
#define TBM_SETBUDDY (WM_USER + 32)
#define TBM_GETBUDDY (WM_USER + 33)

#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ----- tooltip control -----
//
// A topmost popup that shows a tool's text while the mouse rests over the tool: mouse messages relayed
// with TTM_RELAYEVENT start it (TTF_SUBCLASS is not taken: tools are fed by relaying); after the initial delay (500 ms of the
// layer's clock) with the pointer still over the tool's rectangle the tip shows beside the pointer,
// and any button press, key or moving off the tool hides it. Inactive (TTM_ACTIVATE FALSE) it shows
// nothing. Texts are copied (up to 1023 bytes); LPSTR_TEXTCALLBACKA asks the tool's window with
// TTN_GETDISPINFOA when the tip shows. TTM_SETMAXTIPWIDTH wraps longer texts at that width. The tip
// shown is also the control's window text. TTM_GETTOOLINFOA does not copy the text (the caller's
// buffer has no size); TTM_GETTEXTA copies at most wParam bytes with the NUL.

#define TOOLTIPS_CLASSA "tooltips_class32"
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA

#define TTS_ALWAYSTIP 0x01u
#define TTS_NOPREFIX 0x02u
#define TTS_NOANIMATE 0x10u
#define TTS_NOFADE 0x20u
#define TTS_BALLOON 0x40u

#define TTF_IDISHWND 0x0001u
#define TTF_CENTERTIP 0x0002u
#define TTF_RTLREADING 0x0004u
#define TTF_SUBCLASS 0x0010u
#define TTF_TRACK 0x0020u
#define TTF_ABSOLUTE 0x0080u
#define TTF_TRANSPARENT 0x0100u

#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

#define TTM_ACTIVATE (WM_USER + 1)        // wParam: TRUE to activate
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOLA (WM_USER + 4)        // lParam: TOOLINFOA*; TRUE when added
#define TTM_DELTOOLA (WM_USER + 5)
#define TTM_NEWTOOLRECTA (WM_USER + 6)
#define TTM_RELAYEVENT (WM_USER + 7)      // lParam: MSG*
#define TTM_GETTOOLINFOA (WM_USER + 8)
#define TTM_SETTOOLINFOA (WM_USER + 9)
#define TTM_GETTEXTA (WM_USER + 11)
#define TTM_UPDATETIPTEXTA (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)
#define TTM_SETTIPBKCOLOR (WM_USER + 19)
#define TTM_SETTIPTEXTCOLOR (WM_USER + 20)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)  // returns the previous width (-1: none)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_UPDATE (WM_USER + 29)
#define TTM_ADDTOOL TTM_ADDTOOLA
#define TTM_DELTOOL TTM_DELTOOLA
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTA
#define TTM_GETTOOLINFO TTM_GETTOOLINFOA
#define TTM_SETTOOLINFO TTM_SETTOOLINFOA
#define TTM_GETTEXT TTM_GETTEXTA
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTA

#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFOA (TTN_FIRST - 0)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_NEEDTEXTA TTN_GETDISPINFOA
#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<LONG_PTR>(-1)))

struct TOOLINFOA {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;       // the window that holds the tool
  UINT_PTR uId;    // the tool's id, or its window with TTF_IDISHWND
  RECT rect;       // in hwnd's client coordinates (not used with TTF_IDISHWND)
  HINSTANCE hinst;
  LPSTR lpszText;  // text, LPSTR_TEXTCALLBACKA, or a string resource id with hinst
  LPARAM lParam;
  void* lpReserved;
};
typedef TOOLINFOA* LPTOOLINFOA;
typedef TOOLINFOA TOOLINFO;
typedef TOOLINFOA* LPTOOLINFO;

struct NMTTDISPINFOA {
  NMHDR hdr;
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
typedef NMTTDISPINFOA* LPNMTTDISPINFOA;
