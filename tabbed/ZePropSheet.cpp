// CZePropSheet: the tabs in their order, the OK and Help buttons of the modeless sheet, closing, and the
// Profile page's upkeep.
#include "ZePropSheet.h"

#include "AdapterDiscovery.h"
#include "Wzc.h"
#include "resource.h"

namespace {
const int kOkButton = IDOK;
const int kHelpButton = IDHELP;
}  // namespace

IMPLEMENT_DYNAMIC(CZePropSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CZePropSheet, CPropertySheet)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CZePropSheet::CZePropSheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage), m_nModalLoops(0) {
  SetUp();
}

CZePropSheet::CZePropSheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage), m_nModalLoops(0) {
  SetUp();
}

CZePropSheet::~CZePropSheet() {}

BOOL CZePropSheet::OffersProfilePage() { return WzcMode != WZC_MODE_MANAGED && UserIsAdmin; }

void CZePropSheet::SetUp() {
  m_psh.dwFlags |= PSH_MODELESS | PSH_USEHICON;
  m_psh.hIcon = AfxGetApp()->LoadIcon(IDI_PROP_SHEET);
  if (OffersProfilePage()) AddPage(&m_ProfilePage);
  AddPage(&m_LinkStatusPage);
  AddPage(&m_SiteSurvPage);
  AddPage(&m_StatisticPage);
  AddPage(&m_AdvancePage);
  AddPage(&m_AboutPage);
}

int CZePropSheet::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CPropertySheet::OnCreate(lpCreateStruct) == -1) return -1;
  return 0;
}

BOOL CZePropSheet::OnEraseBkgnd(CDC* pDC) { return CPropertySheet::OnEraseBkgnd(pDC); }

BOOL CZePropSheet::OnInitDialog() {
  BOOL result = CPropertySheet::OnInitDialog();
  CRect apply;
  if (CWnd* applyButton = GetDlgItem(IDC_SHEET_APPLY)) {
    applyButton->GetWindowRect(&apply);
    ScreenToClient(&apply);
  }
  if (CWnd* ok = GetDlgItem(kOkButton)) {
    ok->ShowWindow(SW_SHOW);
    ok->EnableWindow(TRUE);
    ok->MoveWindow(&apply);
  }
  if (CWnd* help = GetDlgItem(kHelpButton)) {
    help->ShowWindow(SW_SHOW);
    help->EnableWindow(TRUE);
  }
  SetActivePage(&m_SiteSurvPage);
  return result;
}

void CZePropSheet::CloseSheet() {
  EndDialog(IDCANCEL);  // a modeless sheet keeps the result and destroys its window
}

BOOL CZePropSheet::PreTranslateMessage(MSG* pMsg) {
  CWnd* ok = GetDlgItem(kOkButton);
  if (pMsg->message == WM_LBUTTONUP && ok != NULL && pMsg->hwnd == ok->m_hWnd) {
    CloseSheet();
    return TRUE;
  }
  return CPropertySheet::PreTranslateMessage(pMsg);
}

BOOL CZePropSheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  // OK from the keyboard and the close box close the window as the click on OK does; no page is applied.
  if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    CloseSheet();
    return TRUE;
  }
  return CPropertySheet::OnCommand(wParam, lParam);
}

void CZePropSheet::UpdateProfilePage() {
  const BOOL present = GetPageIndex(&m_ProfilePage) >= 0;
  if (!OffersProfilePage()) {
    // A page running its edit sheet or a message box still has its code on the stack: the edit is ended
    // (nothing saved) and the page goes at a later tick, once its loops have returned.
    m_ProfilePage.EndProfileEdit();
    if (present && !m_ProfilePage.InModalLoop()) RemovePage(&m_ProfilePage);
    if (WzcMode != WZC_MODE_MANAGED) m_SiteSurvPage.ClearHolds();
    return;
  }
  if (present) return;
  AddPage(&m_ProfilePage);
  int shown = GetActiveIndex();
  SetActivePage(&m_ProfilePage);
  SetActivePage(shown);
}

void CZePropSheet::EndProfileEdit() { m_ProfilePage.EndProfileEdit(); }

// ---- modal loops of the pages ----

CSheetModalLoop::CSheetModalLoop(CPropertyPage* page)
    : m_pSheet(page != NULL ? dynamic_cast<CZePropSheet*>(page->Sheet()) : NULL) {
  if (m_pSheet != NULL) ++m_pSheet->m_nModalLoops;
}

CSheetModalLoop::~CSheetModalLoop() {
  if (m_pSheet != NULL) --m_pSheet->m_nModalLoops;
}

int SheetMessageBox(CPropertyPage* page, UINT nIDPrompt, UINT nType) {
  CString text;
  text.LoadString(nIDPrompt);
  CWnd* sheet = page->Sheet();
  HWND owner = sheet != NULL ? sheet->GetSafeHwnd() : page->GetSafeHwnd();
  CSheetModalLoop loop(page);
  return ::MessageBoxA(owner, text, AfxGetAppName(), nType);
}
