// The tabbed configuration window: a modeless property sheet owned by the main frame, holding every
// page as a member. The Profile tab is offered only to an administrator while Zero Configuration does
// not manage the adapter; a single OK button (where Apply stands) closes the window, and Help is shown.
// The object outlives its window: the main frame deletes it.
#pragma once

#include "afxdlgs.h"

#include "AboutPage.h"
#include "AdvancePage.h"
#include "LinkStatusPage.h"
#include "ProfilePage.h"
#include "RegSetPage.h"
#include "SiteSurvPage.h"
#include "StatisticPage.h"
#include "SysConfigPage.h"

class CZePropSheet : public CPropertySheet {
 public:
  DECLARE_DYNAMIC(CZePropSheet)
  explicit CZePropSheet(UINT nIDCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
  explicit CZePropSheet(LPCTSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
  ~CZePropSheet() override;

  // Adds or removes the Profile page for the current Zero Configuration mode and the user's rights.
  void UpdateProfilePage();
  // Ends the profile edit sheet that the Profile page has open, as if Cancel had been pressed.
  void EndProfileEdit();

  // The modal loops that the pages run (message boxes, dialogs) and that have not returned yet: while
  // one runs, its page's code is still on the stack, so the sheet must not be deleted.
  BOOL InModalLoop() const { return m_nModalLoops > 0; }

  CProfilePage m_ProfilePage;
  CSiteSurvPage m_SiteSurvPage;
  CAboutPage m_AboutPage;
  CLinkStatusPage m_LinkStatusPage;
  CStatisticPage m_StatisticPage;
  CAdvancePage m_AdvancePage;
  CSysConfigPage m_SysConfigPage;
  CRegSetPage m_RegSetPage;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  friend class CSheetModalLoop;
  void SetUp();
  // Closes the window as OK and the close box do: result IDCANCEL, window destroyed.
  void CloseSheet();
  static BOOL OffersProfilePage();

  int m_nModalLoops;
};

// Counts a page's modal loop on its sheet for as long as the object lives. A page makes one around
// every message box or dialog it runs, and checks its window when the loop has returned: the main
// frame may have closed the sheet meanwhile (the loop then ends as cancelled).
class CSheetModalLoop {
 public:
  explicit CSheetModalLoop(CPropertyPage* page);
  ~CSheetModalLoop();
  CSheetModalLoop(const CSheetModalLoop&) = delete;
  CSheetModalLoop& operator=(const CSheetModalLoop&) = delete;

 private:
  CZePropSheet* m_pSheet;
};

// A message box owned by the page's sheet, so that closing the sheet also ends the box (as cancelled).
int SheetMessageBox(CPropertyPage* page, UINT nIDPrompt, UINT nType);
