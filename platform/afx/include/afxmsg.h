// Message maps: tables that route window messages, commands and notifications to a class's handlers.
//
// A class declares DECLARE_MESSAGE_MAP() and its .cpp writes the table:
//
//   BEGIN_MESSAGE_MAP(CMainFrame, CDialog)
//     ON_WM_PAINT()
//     ON_COMMAND(32774, OnLaunchConfigUtilities)
//     ON_WM_TIMER()
//     ON_CBN_SELCHANGE(1000, OnSelchangeCountry)
//     ON_NOTIFY(NM_DBLCLK, 1200, OnDblclkList)
//   END_MESSAGE_MAP()
//
// Each entry is a small type-safe thunk (a captureless lambda) that unpacks the message and calls the
// handler by name on the class itself, so a wrong handler signature is a compile error, not a crash.
// Handlers are ordinary (non-virtual) members; the base class's handler of the same name does the
// default processing (CWnd's call Default()). The tables of the base classes are searched after the
// class's own; the first matching entry handles the message.
#pragma once

#include "win32/types.h"

class CCmdTarget;

// What a thunk gets: the message, and the result it sets.
struct AFX_MSGCALL {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;
};

// Returns FALSE when the handler declined (a reflected colour handler returning NULL, an _EX handler
// returning FALSE): the message then goes on as if there were no entry.
typedef BOOL (*AFX_PMSGTHUNK)(CCmdTarget* target, AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_xxx, WM_COMMAND, WM_NOTIFY, or a reflected message (WM_REFLECT_BASE + ...)
  UINT nCode;     // the notification code of WM_COMMAND / WM_NOTIFY entries
  UINT nID;       // first and last control or command id
  UINT nLastID;
  AFX_PMSGTHUNK pfn;  // NULL ends a table
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Reflected messages: a parent hands a control's notification back to the control's own object.
#define WM_REFLECT_BASE 0xBC00u
// The message the modal loops send to their dialog when the queue runs empty (wParam MSGF_DIALOGBOX,
// lParam the idle count).
#define WM_KICKIDLE 0x036Au

#define CN_COMMAND 0

// The argument of a reflected WM_CTLCOLOR.
struct AFX_CTLCOLOR {
  HWND hWnd;
  HDC hDC;
  UINT nCtlType;
};
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

#define afx_msg

#define DECLARE_MESSAGE_MAP()                      \
 protected:                                        \
  static const AFX_MSGMAP* GetThisMessageMap();    \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }    \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                    \
    typedef theClass ThisClass;                                                        \
    typedef baseClass TheBaseClass;                                                    \
    static_assert(sizeof(ThisClass) > 0 && sizeof(TheBaseClass) > 0);                  \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                \
    {0, 0, 0, 0, nullptr}};                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                  \
  }

// One table entry: the thunk body sees `self` (ThisClass*) and `call` (AFX_MSGCALL&), returns BOOL.
#define ZX_AFX_ENTRY(msg, code, id, last, ...)                                                        \
  {static_cast<UINT>(msg), static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(last), \
   [](CCmdTarget* zx_target, AFX_MSGCALL& call) -> BOOL {                                            \
     ThisClass* self = static_cast<ThisClass*>(zx_target);                                           \
     (void)call;                                                                                     \
     __VA_ARGS__                                                                                     \
   }},
#define ZX_AFX_MSG(msg, ...) ZX_AFX_ENTRY(msg, 0, 0, 0, __VA_ARGS__)
#define ZX_AFX_POINT() CPoint(GET_X_LPARAM(call.lParam), GET_Y_LPARAM(call.lParam))

// ----- window messages -----

#define ON_MESSAGE(message, memberFxn) \
  ZX_AFX_MSG(message, call.result = self->memberFxn(call.wParam, call.lParam); return TRUE;)
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) ON_MESSAGE(nMessageVariable, memberFxn)

#define ON_WM_CREATE() \
  ZX_AFX_MSG(WM_CREATE, call.result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(call.lParam)); return TRUE;)
#define ON_WM_DESTROY() ZX_AFX_MSG(WM_DESTROY, self->OnDestroy(); return TRUE;)
#define ON_WM_NCDESTROY() ZX_AFX_MSG(WM_NCDESTROY, self->OnNcDestroy(); return TRUE;)
#define ON_WM_CLOSE() ZX_AFX_MSG(WM_CLOSE, self->OnClose(); return TRUE;)
#define ON_WM_PAINT() ZX_AFX_MSG(WM_PAINT, self->OnPaint(); return TRUE;)
#define ON_WM_ERASEBKGND()                                                                              \
  ZX_AFX_MSG(WM_ERASEBKGND,                                                                             \
             call.result = self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(call.wParam))); \
             return TRUE;)
#define ON_WM_TIMER() ZX_AFX_MSG(WM_TIMER, self->OnTimer(static_cast<UINT_PTR>(call.wParam)); return TRUE;)
#define ON_WM_SHOWWINDOW() \
  ZX_AFX_MSG(WM_SHOWWINDOW, self->OnShowWindow(static_cast<BOOL>(call.wParam), static_cast<UINT>(call.lParam)); return TRUE;)
#define ON_WM_SIZE()                                                                              \
  ZX_AFX_MSG(WM_SIZE, self->OnSize(static_cast<UINT>(call.wParam), LOWORD(call.lParam), HIWORD(call.lParam)); \
             return TRUE;)
#define ON_WM_MOVE() \
  ZX_AFX_MSG(WM_MOVE, self->OnMove(GET_X_LPARAM(call.lParam), GET_Y_LPARAM(call.lParam)); return TRUE;)
#define ON_WM_ACTIVATE()                                                                                 \
  ZX_AFX_MSG(WM_ACTIVATE,                                                                                \
             self->OnActivate(LOWORD(call.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(call.lParam)), \
                              HIWORD(call.wParam));                                                      \
             return TRUE;)
#define ON_WM_ENABLE() ZX_AFX_MSG(WM_ENABLE, self->OnEnable(static_cast<BOOL>(call.wParam)); return TRUE;)
#define ON_WM_SETFOCUS() \
  ZX_AFX_MSG(WM_SETFOCUS, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(call.wParam))); return TRUE;)
#define ON_WM_KILLFOCUS() \
  ZX_AFX_MSG(WM_KILLFOCUS, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(call.wParam))); return TRUE;)
#define ON_WM_NCHITTEST() ZX_AFX_MSG(WM_NCHITTEST, call.result = self->OnNcHitTest(ZX_AFX_POINT()); return TRUE;)
#define ON_WM_SETCURSOR()                                                                         \
  ZX_AFX_MSG(WM_SETCURSOR,                                                                        \
             call.result = self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(call.wParam)), \
                                             LOWORD(call.lParam), HIWORD(call.lParam));           \
             return TRUE;)
#define ZX_AFX_MOUSE(message, memberFxn) \
  ZX_AFX_MSG(message, self->memberFxn(static_cast<UINT>(call.wParam), ZX_AFX_POINT()); return TRUE;)
#define ON_WM_MOUSEMOVE() ZX_AFX_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() ZX_AFX_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() ZX_AFX_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() ZX_AFX_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() ZX_AFX_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() ZX_AFX_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() ZX_AFX_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MOUSEHOVER() ZX_AFX_MOUSE(WM_MOUSEHOVER, OnMouseHover)
#define ON_WM_MOUSELEAVE() ZX_AFX_MSG(WM_MOUSELEAVE, self->OnMouseLeave(); return TRUE;)
#define ON_WM_NCLBUTTONDOWN() ZX_AFX_MOUSE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_CONTEXTMENU()                                                                                  \
  ZX_AFX_MSG(WM_CONTEXTMENU, self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(call.wParam)), \
                                                 ZX_AFX_POINT());                                        \
             return TRUE;)
#define ZX_AFX_KEY(message, memberFxn)                                                                  \
  ZX_AFX_MSG(message,                                                                                   \
             self->memberFxn(static_cast<UINT>(call.wParam), LOWORD(call.lParam), HIWORD(call.lParam)); \
             return TRUE;)
#define ON_WM_CHAR() ZX_AFX_KEY(WM_CHAR, OnChar)
#define ON_WM_KEYDOWN() ZX_AFX_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() ZX_AFX_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_HELPINFO() \
  ZX_AFX_MSG(WM_HELP, call.result = self->OnHelpInfo(reinterpret_cast<HELPINFO*>(call.lParam)); return TRUE;)
#define ON_WM_GETDLGCODE() ZX_AFX_MSG(WM_GETDLGCODE, call.result = self->OnGetDlgCode(); return TRUE;)
#define ON_WM_SYSCOMMAND() \
  ZX_AFX_MSG(WM_SYSCOMMAND, self->OnSysCommand(static_cast<UINT>(call.wParam), call.lParam); return TRUE;)
#define ON_WM_QUERYDRAGICON() \
  ZX_AFX_MSG(WM_QUERYDRAGICON, call.result = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()); return TRUE;)
// Every WM_CTLCOLORxxx comes to this one entry, with nCtlColor CTLCOLOR_xxx.
#define ON_WM_CTLCOLOR()                                                                                  \
  ZX_AFX_MSG(WM_CTLCOLOR,                                                                                 \
             call.result = reinterpret_cast<LRESULT>(self->OnCtlColor(                                    \
                 CDC::FromHandle(reinterpret_cast<HDC>(call.wParam)),                                     \
                 CWnd::FromHandle(reinterpret_cast<HWND>(call.lParam)), call.message - WM_CTLCOLORMSGBOX)); \
             return TRUE;)
#define ON_WM_DRAWITEM()                                                                                       \
  ZX_AFX_MSG(WM_DRAWITEM,                                                                                      \
             self->OnDrawItem(static_cast<int>(call.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(call.lParam)); \
             call.result = TRUE; return TRUE;)
// The scroll bar argument is whatever control sent the message (a trackbar's object is no CScrollBar).
#define ZX_AFX_SCROLL(message, memberFxn)                                                            \
  ZX_AFX_MSG(message,                                                                                \
             self->memberFxn(LOWORD(call.wParam), HIWORD(call.wParam),                               \
                             reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(call.lParam)))); \
             return TRUE;)
#define ON_WM_HSCROLL() ZX_AFX_SCROLL(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() ZX_AFX_SCROLL(WM_VSCROLL, OnVScroll)

// ----- commands and control notifications (WM_COMMAND) -----

#define ON_COMMAND(id, memberFxn) ZX_AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, self->memberFxn(); return TRUE;)
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  ZX_AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, self->memberFxn(LOWORD(call.wParam)); return TRUE;)
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  ZX_AFX_ENTRY(WM_COMMAND, wNotifyCode, id, id, self->memberFxn(); return TRUE;)
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
  ZX_AFX_ENTRY(WM_COMMAND, wNotifyCode, id, idLast, self->memberFxn(LOWORD(call.wParam)); return TRUE;)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

// ----- WM_NOTIFY: memberFxn(NMHDR* pNMHDR, LRESULT* pResult) -----

#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                         \
  ZX_AFX_ENTRY(WM_NOTIFY, wNotifyCode, id, id,                                                        \
               self->memberFxn(reinterpret_cast<NMHDR*>(call.lParam), &call.result); return TRUE;)
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                               \
  ZX_AFX_ENTRY(WM_NOTIFY, wNotifyCode, id, idLast,                                                        \
               self->memberFxn(static_cast<UINT>(call.wParam), reinterpret_cast<NMHDR*>(call.lParam),  \
                               &call.result);                                                          \
               return TRUE;)

// ----- reflected notifications, handled by the control's own class -----

#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
  ZX_AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, wNotifyCode, 0, 0, self->memberFxn(); return TRUE;)
// memberFxn returns BOOL: FALSE lets the parent handle the notification as well.
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn) \
  ZX_AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, wNotifyCode, 0, 0, return self->memberFxn() ? TRUE : FALSE;)
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                                   \
  ZX_AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, wNotifyCode, 0, 0,                                      \
               self->memberFxn(reinterpret_cast<NMHDR*>(call.lParam), &call.result); return TRUE;)
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                                       \
  ZX_AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, wNotifyCode, 0, 0,                                             \
               return self->memberFxn(reinterpret_cast<NMHDR*>(call.lParam), &call.result) ? TRUE : FALSE;)
// HBRUSH CtlColor(CDC* pDC, UINT nCtlColor): NULL leaves the colours to the parent.
#define ON_WM_CTLCOLOR_REFLECT()                                                                     \
  ZX_AFX_MSG(WM_REFLECT_BASE + WM_CTLCOLOR,                                                          \
             const AFX_CTLCOLOR* ctl = reinterpret_cast<const AFX_CTLCOLOR*>(call.lParam);           \
             HBRUSH brush = self->CtlColor(CDC::FromHandle(ctl->hDC), ctl->nCtlType);                \
             if (!brush) return FALSE;                                                               \
             call.result = reinterpret_cast<LRESULT>(brush); return TRUE;)
#define ON_WM_HSCROLL_REFLECT() \
  ZX_AFX_MSG(WM_REFLECT_BASE + WM_HSCROLL, self->HScroll(LOWORD(call.wParam), HIWORD(call.wParam)); return TRUE;)
#define ON_WM_VSCROLL_REFLECT() \
  ZX_AFX_MSG(WM_REFLECT_BASE + WM_VSCROLL, self->VScroll(LOWORD(call.wParam), HIWORD(call.wParam)); return TRUE;)
