// Property sheets: a window with a row of tabs, one page (a child dialog) a tab, and the button row
// OK (IDOK), Cancel (IDCANCEL), Apply (ID_APPLY_NOW) and Help (IDHELP).
//
// A page's window is made the first time the page is activated. Changing the page asks the active
// page first (OnKillActive; FALSE keeps it), then the new page comes up (OnSetActive). OK asks the
// active page the same, then applies every page that has a window, in order (OnApply; FALSE keeps
// the sheet open); Cancel asks OnQueryCancel, then OnReset on every page with a window. A modal
// sheet ends with IDOK or IDCANCEL (or the value given to EndDialog); a modeless sheet (Create)
// destroys its window instead, keeping the result. The base OnInitDialog of a modeless sheet hides
// the four buttons (their row stays). Ctrl+Tab and Ctrl+Shift+Tab switch pages as a click on a tab
// does. The sheet's PreTranslateMessage sees the messages of its pages' controls after theirs and
// before the dialog keys, which work across the sheet and its active page.
#pragma once

#include <vector>

#include "afxwin.h"

#define ID_APPLY_NOW 0x3021
#define AFX_IDC_TAB_CONTROL 0x3020
#ifndef IDHELP
#define IDHELP 9
#endif

#define PSH_PROPTITLE 0x00000001u
#define PSH_USEHICON 0x00000002u
#define PSH_NOAPPLYNOW 0x00000080u
#define PSH_HASHELP 0x00000200u
#define PSH_MODELESS 0x00000400u
#define PSP_USETITLE 0x00000008u
#define PSP_HASHELP 0x00000020u

// What the sheet is made from; programs may set dwFlags, hIcon and nStartPage before it is made.
struct PROPSHEETHEADERA {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  HICON hIcon;
  LPCSTR pszCaption;
  UINT nPages;
  UINT nStartPage;
};
struct PROPSHEETPAGEA {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  LPCSTR pszTemplate;
  HICON hIcon;
  LPCSTR pszTitle;
  LPARAM lParam;
};

class CPropertySheet;
class CTabCtrl;

class CPropertyPage : public CDialog {
 public:
  DECLARE_DYNAMIC(CPropertyPage)
  CPropertyPage();
  // nIDCaption 0: the tab shows the template's caption.
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  explicit CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption = 0);
  // A page that goes leaves its sheet (its tab with it), so a sheet may hold its pages as members.
  ~CPropertyPage() override;
  void Construct(UINT nIDTemplate, UINT nIDCaption = 0);

  virtual BOOL OnSetActive();   // TRUE
  virtual BOOL OnKillActive();  // UpdateData(TRUE): FALSE keeps the page
  virtual BOOL OnApply();       // OnOK, then TRUE
  virtual void OnReset();       // OnCancel
  virtual BOOL OnQueryCancel(); // TRUE
  void OnOK() override;         // nothing: the sheet closes, not the page
  void OnCancel() override;     // nothing
  // Dialog keys belong to the sheet; the page adds none of its own.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void SetModified(BOOL bChanged = TRUE);  // enables the sheet's Apply button
  void CancelToClose();

  CString Title() const;  // the tab's label
  CPropertySheet* Sheet() const { return m_pSheet; }

  PROPSHEETPAGEA m_psp{};

 private:
  friend class CPropertySheet;
  CPropertySheet* m_pSheet = nullptr;
  UINT m_nIDCaption = 0;
  BOOL m_bModified = FALSE;
};

class CPropertySheet : public CWnd {
 public:
  DECLARE_DYNAMIC(CPropertySheet)
  CPropertySheet();
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;
  void Construct(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  void Construct(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);

  // ----- pages -----
  void AddPage(CPropertyPage* pPage);     // on a live sheet: the last tab
  void RemovePage(CPropertyPage* pPage);  // destroys the page's window, not the object
  void RemovePage(int nPage);
  int GetPageCount() const;
  CPropertyPage* GetPage(int nPage) const;
  int GetPageIndex(CPropertyPage* pPage) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage);
  CTabCtrl* GetTabControl() const;
  void SetTitle(LPCTSTR lpszText, UINT nStyle = 0);

  // ----- running -----
  // Modal: the owner is the parent given (as a top-level window), else the program's active window.
  virtual INT_PTR DoModal();
  // Modeless: owned by pParentWnd, else the main window. dwStyle -1: a visible captioned popup.
  using CWnd::Create;
  virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = static_cast<DWORD>(-1), DWORD dwExStyle = 0);
  void EndDialog(int nEndID);
  BOOL PressButton(int nButton);  // IDOK, IDCANCEL, ID_APPLY_NOW
  virtual BOOL OnInitDialog();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  int Result() const { return m_nResult; }  // how the sheet ended (IDOK, IDCANCEL, EndDialog's value)

  PROPSHEETHEADERA m_psh{};
  CWnd* m_pParentWnd = nullptr;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend INT_PTR CALLBACK ZxSheetDlgProc(HWND, UINT, WPARAM, LPARAM);
  friend class CPropertyPage;
  void BuildSheet();
  void Layout();
  HWND CreatePageWindow(CPropertyPage* page);
  bool Activate(int index, bool from_user);  // from_user: the tab is changed here too
  void ForgetPage(CPropertyPage* page);      // a page object that is going
  bool KillActive();
  bool OkPressed(bool close);
  void CancelPressed();
  void EnableApply(bool on);
  void Finish(int result);
  bool ShowsButton(int id) const;
  zx::rc::DialogTemplate SheetTemplate(DWORD style, DWORD ex_style) const;
  bool IsModeless() const { return (m_psh.dwFlags & PSH_MODELESS) != 0; }

  std::vector<CPropertyPage*> m_pages;
  int m_nActive = -1;
  CString m_strCaption;
  HWND m_hTab = nullptr;
  int m_nResult = 0;
  bool m_bModal = false;
  SIZE m_pageSize{0, 0};
};
