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

// ----- notifications shared by the common controls -----

#define NM_FIRST (0U - 0U)
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

// ----- list view -----
//
// The report view ("SysListView32"): a header of columns over rows of cells, each row with an
// optional small image in its first cell, item data and a state (selected, focused). Zero-width
// columns are not drawn but hold their texts like any other. Rows inserted without LVIF_IMAGE (or
// with a negative image) carry no image; the small image list's room is kept in the first column
// all the same. Every state change, from the user or from code, is first offered to the parent as
// LVN_ITEMCHANGING (a non-zero answer refuses it) and then reported as LVN_ITEMCHANGED; when a row
// takes the selection (single selection) or the focus, the row that loses it is reported first.
// Clicks select and focus the row under the pointer (full-row selection: anywhere on the row) and
// are reported as NM_CLICK / NM_DBLCLK / NM_RCLICK with an NMITEMACTIVATE; a click below the last
// row clears the selection and keeps the focus. Up, Down, Home, End, Page Up and Page Down move
// the focus and the selection and bring the row into view; Left and Right scroll sideways; the
// wheel scrolls three rows a notch. Scroll bars appear when the rows or columns do not fit (flat
// with LVS_EX_FLATSB). A cell whose text does not fit ends with "..."; resting the pointer on it
// shows its whole text in a tip (with LVS_EX_INFOTIP the parent may change that text through
// LVN_GETINFOTIPA). Unless LVS_SHAREIMAGELISTS, the control destroys its image lists with itself.
// The other views draw as the report view.

#define WC_LISTVIEWA "SysListView32"
#define WC_LISTVIEW WC_LISTVIEWA

#define LVS_ICON 0x0000u
#define LVS_REPORT 0x0001u
#define LVS_SMALLICON 0x0002u
#define LVS_LIST 0x0003u
#define LVS_TYPEMASK 0x0003u
#define LVS_SINGLESEL 0x0004u
#define LVS_SHOWSELALWAYS 0x0008u
#define LVS_SORTASCENDING 0x0010u
#define LVS_SORTDESCENDING 0x0020u
#define LVS_SHAREIMAGELISTS 0x0040u
#define LVS_NOLABELWRAP 0x0080u
#define LVS_AUTOARRANGE 0x0100u
#define LVS_EDITLABELS 0x0200u
#define LVS_OWNERDATA 0x1000u
#define LVS_NOSCROLL 0x2000u
#define LVS_NOCOLUMNHEADER 0x4000u
#define LVS_NOSORTHEADER 0x8000u

#define LVS_EX_GRIDLINES 0x00000001u
#define LVS_EX_SUBITEMIMAGES 0x00000002u
#define LVS_EX_CHECKBOXES 0x00000004u
#define LVS_EX_TRACKSELECT 0x00000008u
#define LVS_EX_HEADERDRAGDROP 0x00000010u
#define LVS_EX_FULLROWSELECT 0x00000020u
#define LVS_EX_ONECLICKACTIVATE 0x00000040u
#define LVS_EX_TWOCLICKACTIVATE 0x00000080u
#define LVS_EX_FLATSB 0x00000100u
#define LVS_EX_INFOTIP 0x00000400u

#define LVM_FIRST 0x1000u
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)       // wParam: LVSIL_*; lParam: the list; returns the old one
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEMA (LVM_FIRST + 5)
#define LVM_SETITEMA (LVM_FIRST + 6)
#define LVM_INSERTITEMA (LVM_FIRST + 7)        // returns the row's index, -1 on failure
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)       // wParam: start row (-1: from the first); lParam: LVNI_*
#define LVM_GETITEMRECT (LVM_FIRST + 14)       // lParam: RECT* with left = LVIR_*; client coordinates
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)            // wParam, lParam: pixels across and down
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_GETCOLUMNA (LVM_FIRST + 25)
#define LVM_SETCOLUMNA (LVM_FIRST + 26)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)   // rows that fit whole
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)      // wParam: the row, -1 for all; lParam: LVITEMA*
#define LVM_GETITEMSTATE (LVM_FIRST + 44)      // lParam: the mask
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)      // returns the length copied
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_GETSTRINGWIDTHA (LVM_FIRST + 17)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)  // wParam: the bits to change (0: all); returns the old
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)    // wParam: row; lParam: RECT* with top = column, left = LVIR_*
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66)
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67)
#define LVM_GETITEM LVM_GETITEMA
#define LVM_SETITEM LVM_SETITEMA
#define LVM_INSERTITEM LVM_INSERTITEMA
#define LVM_GETCOLUMN LVM_GETCOLUMNA
#define LVM_SETCOLUMN LVM_SETCOLUMNA
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNA
#define LVM_GETITEMTEXT LVM_GETITEMTEXTA
#define LVM_SETITEMTEXT LVM_SETITEMTEXTA
#define LVM_GETSTRINGWIDTH LVM_GETSTRINGWIDTHA

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

#define LVIF_TEXT 0x0001u
#define LVIF_IMAGE 0x0002u
#define LVIF_PARAM 0x0004u
#define LVIF_STATE 0x0008u
#define LVIF_INDENT 0x0010u

#define LVIS_FOCUSED 0x0001u
#define LVIS_SELECTED 0x0002u
#define LVIS_CUT 0x0004u
#define LVIS_DROPHILITED 0x0008u
#define LVIS_OVERLAYMASK 0x0F00u
#define LVIS_STATEIMAGEMASK 0xF000u

#define LVNI_ALL 0x0000u
#define LVNI_FOCUSED 0x0001u
#define LVNI_SELECTED 0x0002u
#define LVNI_ABOVE 0x0100u
#define LVNI_BELOW 0x0200u

#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

#define LVHT_NOWHERE 0x0001u
#define LVHT_ONITEMICON 0x0002u
#define LVHT_ONITEMLABEL 0x0004u
#define LVHT_ONITEMSTATEICON 0x0008u
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
#define LVHT_ABOVE 0x0008u
#define LVHT_BELOW 0x0010u
#define LVHT_TORIGHT 0x0020u
#define LVHT_TOLEFT 0x0040u

#define LVCF_FMT 0x0001u
#define LVCF_WIDTH 0x0002u
#define LVCF_TEXT 0x0004u
#define LVCF_SUBITEM 0x0008u
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

#define I_IMAGECALLBACK (-1)
#define I_IMAGENONE (-2)
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA
#define CLR_HILIGHT CLR_DEFAULT

#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_GETINFOTIPA (LVN_FIRST - 57)
#define LVN_GETINFOTIP LVN_GETINFOTIPA

struct LVITEMA {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
};
typedef LVITEMA* LPLVITEMA;
typedef LVITEMA LVITEM;
typedef LVITEMA* LPLVITEM;
typedef LVITEMA LV_ITEM;

struct LVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
};
typedef LVCOLUMNA* LPLVCOLUMNA;
typedef LVCOLUMNA LVCOLUMN;
typedef LVCOLUMNA* LPLVCOLUMN;
typedef LVCOLUMNA LV_COLUMN;

struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};
typedef LVHITTESTINFO* LPLVHITTESTINFO;

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
typedef NMLISTVIEW* LPNMLISTVIEW;
typedef NMLISTVIEW NM_LISTVIEW;

struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};
typedef NMITEMACTIVATE* LPNMITEMACTIVATE;

// The text to show in a cell's tip; pszText holds the cut cell's text on the way in (cchTextMax bytes).
struct NMLVGETINFOTIPA {
  NMHDR hdr;
  DWORD dwFlags;
  LPSTR pszText;
  int cchTextMax;
  int iItem;
  int iSubItem;
  LPARAM lParam;
};
typedef NMLVGETINFOTIPA* LPNMLVGETINFOTIPA;
typedef NMLVGETINFOTIPA NMLVGETINFOTIP;

// ----- extended combo box -----
//
// "ComboBoxEx32": a combo box (CBS_DROPDOWNLIST or CBS_DROPDOWN in the style) whose items carry an
// image, a selected image, an overlay (one-based, 0 for none) and an indent (10 pixels a step), drawn
// from the control's image list; without an image list the items are text only. The combo box
// messages (CB_*) pass through to the combo box inside (CBEM_GETCOMBOCONTROL), and its
// notifications (CBN_*) reach the parent as the extended control's own WM_COMMAND: CB_SETCURSEL
// sends no CBN_SELCHANGE, a user's choice does; CBN_EDITCHANGE comes from typing into the edit part.

#define WC_COMBOBOXEXA "ComboBoxEx32"
#define WC_COMBOBOXEX WC_COMBOBOXEXA

#define CBEIF_TEXT 0x00000001u
#define CBEIF_IMAGE 0x00000002u
#define CBEIF_SELECTEDIMAGE 0x00000004u
#define CBEIF_OVERLAY 0x00000008u
#define CBEIF_INDENT 0x00000010u
#define CBEIF_LPARAM 0x00000020u
#define CBEIF_DI_SETITEM 0x10000000u

#define CBEM_INSERTITEMA (WM_USER + 1)    // lParam: COMBOBOXEXITEMA* (iItem -1: at the end); the index, -1
#define CBEM_SETIMAGELIST (WM_USER + 2)   // lParam: the list; returns the old one
#define CBEM_GETIMAGELIST (WM_USER + 3)
#define CBEM_GETITEMA (WM_USER + 4)
#define CBEM_SETITEMA (WM_USER + 5)
#define CBEM_DELETEITEM CB_DELETESTRING
#define CBEM_GETCOMBOCONTROL (WM_USER + 6)
#define CBEM_GETEDITCONTROL (WM_USER + 7)
#define CBEM_SETEXSTYLE (WM_USER + 8)
#define CBEM_GETEXTENDEDSTYLE (WM_USER + 9)
#define CBEM_GETEXSTYLE CBEM_GETEXTENDEDSTYLE
#define CBEM_HASEDITCHANGED (WM_USER + 10)
#define CBEM_SETEXTENDEDSTYLE (WM_USER + 14)  // wParam: the bits to change (0: all)
#define CBEM_INSERTITEM CBEM_INSERTITEMA
#define CBEM_GETITEM CBEM_GETITEMA
#define CBEM_SETITEM CBEM_SETITEMA

#define CBES_EX_NOEDITIMAGE 0x00000001u
#define CBES_EX_NOEDITIMAGEINDENT 0x00000002u
#define CBES_EX_PATHWORDBREAKPROC 0x00000004u
#define CBES_EX_NOSIZELIMIT 0x00000008u
#define CBES_EX_CASESENSITIVE 0x00000010u

struct COMBOBOXEXITEMA {
  UINT mask;
  INT_PTR iItem;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int iOverlay;
  int iIndent;
  LPARAM lParam;
};
typedef COMBOBOXEXITEMA* PCOMBOBOXEXITEMA;
typedef COMBOBOXEXITEMA COMBOBOXEXITEM;
typedef COMBOBOXEXITEMA* PCOMBOBOXEXITEM;

// ----- IP address control -----
//
// "SysIPAddress32": four fields of 0..255 (or the range IPM_SETRANGE gives a field). Typing a digit
// fills the current field; a third digit or '.' moves on to the next field; a value above the
// field's top becomes the top (below its bottom, the bottom) with a beep; Backspace in an empty field
// goes back to the one before; Left, Right, Home and End move between the fields. Every change the
// user makes is reported as EN_CHANGE (WM_COMMAND), and leaving a field the user changed as
// IPN_FIELDCHANGED. The window text is "a.b.c.d" (blank fields as 0, so "0.0.0.0" when blank);
// setting a text of that form sets the fields, any other text clears them.

#define WC_IPADDRESSA "SysIPAddress32"
#define WC_IPADDRESS WC_IPADDRESSA

#define IPM_CLEARADDRESS (WM_USER + 100)
#define IPM_SETADDRESS (WM_USER + 101)  // lParam: MAKEIPADDRESS(...)
#define IPM_GETADDRESS (WM_USER + 102)  // lParam: DWORD*; returns how many fields are filled
#define IPM_SETRANGE (WM_USER + 103)    // wParam: the field; lParam: MAKEIPRANGE(low, high)
#define IPM_SETFOCUS (WM_USER + 104)    // wParam: the field
#define IPM_ISBLANK (WM_USER + 105)

#define MAKEIPRANGE(low, high) (static_cast<LPARAM>(static_cast<WORD>((static_cast<BYTE>(high) << 8) + static_cast<BYTE>(low))))
#define MAKEIPADDRESS(b1, b2, b3, b4)                                                                        \
  (static_cast<DWORD>((static_cast<DWORD>(static_cast<BYTE>(b1)) << 24) | (static_cast<DWORD>(static_cast<BYTE>(b2)) << 16) | \
                      (static_cast<DWORD>(static_cast<BYTE>(b3)) << 8) | static_cast<DWORD>(static_cast<BYTE>(b4))))
#define FIRST_IPADDRESS(x) ((static_cast<DWORD>(x) >> 24) & 0xFFu)
#define SECOND_IPADDRESS(x) ((static_cast<DWORD>(x) >> 16) & 0xFFu)
#define THIRD_IPADDRESS(x) ((static_cast<DWORD>(x) >> 8) & 0xFFu)
#define FOURTH_IPADDRESS(x) (static_cast<DWORD>(x) & 0xFFu)

#define IPN_FIRST (0U - 860U)
#define IPN_FIELDCHANGED (IPN_FIRST - 0)

struct NMIPADDRESS {
  NMHDR hdr;
  int iField;
  int iValue;  // -1: blank
};
typedef NMIPADDRESS* LPNMIPADDRESS;

// ----- progress bar -----
//
// "msctls_progress32": a bar filled in proportion to its position within its range (0..100 at
// creation); positions outside the range are clamped to it, so the bar is never more than full or
// less than empty. Blocks unless PBS_SMOOTH.

#define PROGRESS_CLASSA "msctls_progress32"
#define PROGRESS_CLASS PROGRESS_CLASSA

#define PBS_SMOOTH 0x01u
#define PBS_VERTICAL 0x04u

#define PBM_SETRANGE (WM_USER + 1)    // lParam: MAKELPARAM(low, high); returns the old range so
#define PBM_SETPOS (WM_USER + 2)      // returns the old position
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)  // wParam, lParam: low, high
#define PBM_GETRANGE (WM_USER + 7)    // wParam: TRUE for the low end; lParam: PBRANGE* or NULL
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define CCM_FIRST 0x2000u
#define CCM_SETBKCOLOR (CCM_FIRST + 1)
#define PBM_SETBKCOLOR CCM_SETBKCOLOR

struct PBRANGE {
  int iLow;
  int iHigh;
};
typedef PBRANGE* PPBRANGE;

// ----- tab control -----
//
// "SysTabControl32": a row of tabs over a display area. The user changes the tab by clicking one or
// with Left and Right while the control has the focus: the parent gets TCN_SELCHANGING first (a
// non-zero answer keeps the old tab) and TCN_SELCHANGE after. TCM_SETCURSEL changes it silently.

#define WC_TABCONTROLA "SysTabControl32"
#define WC_TABCONTROL WC_TABCONTROLA

#define TCS_TABS 0x0000u
#define TCS_SINGLELINE 0x0000u
#define TCS_MULTILINE 0x0200u
#define TCS_FIXEDWIDTH 0x0400u
#define TCS_FOCUSONBUTTONDOWN 0x1000u
#define TCS_FOCUSNEVER 0x8000u

#define TCM_FIRST 0x1300u
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)   // wParam: where; lParam: TCITEMA*; returns the index, -1
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)  // client coordinates
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)    // returns the old tab; sends nothing
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)   // wParam FALSE: the display area of a window rectangle; TRUE: back
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEM TCM_GETITEMA
#define TCM_SETITEM TCM_SETITEMA
#define TCM_INSERTITEM TCM_INSERTITEMA

#define TCIF_TEXT 0x0001u
#define TCIF_IMAGE 0x0002u
#define TCIF_PARAM 0x0008u
#define TCIF_STATE 0x0010u

#define TCHT_NOWHERE 0x0001u
#define TCHT_ONITEMICON 0x0002u
#define TCHT_ONITEMLABEL 0x0004u
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

struct TCITEMA {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
typedef TCITEMA* LPTCITEMA;
typedef TCITEMA TCITEM;
typedef TCITEMA* LPTCITEM;
typedef TCITEMA TC_ITEM;

struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};
typedef TCHITTESTINFO* LPTCHITTESTINFO;
