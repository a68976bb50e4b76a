// CPropertySheet and CPropertyPage: the sheet is a dialog the library builds itself (the tab control,
// the button row, the pages as child dialogs made on their first activation).
#include <algorithm>

#include "afxdlgs.h"
#include "state.h"
#include "zx/ui/dialogs.h"

using zx::afx::Thread;

namespace {

constexpr int kMarginDu = 7;  // around the tabs and below the buttons
constexpr int kGapDu = 4;     // between two buttons
constexpr SIZE kButtonDu{50, 14};
constexpr SIZE kDefaultPageDu{212, 188};

struct ButtonSpec {
  int id;
  const char* text;
};
// Left to right.
constexpr ButtonSpec kButtons[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}, {ID_APPLY_NOW, "&Apply"}, {IDHELP, "Help"}};

const zx::rc::DialogTemplate* TemplateOf(const CPropertyPage& page) {
  return page.m_lpszTemplateName ? zx::ui::FindDialogTemplate(AfxGetResourceHandle(), page.m_lpszTemplateName) : nullptr;
}

SIZE DialogUnits(HWND dialog, SIZE du) {
  RECT r{0, 0, du.cx, du.cy};
  ::MapDialogRect(dialog, &r);
  return SIZE{r.right, r.bottom};
}

HWND TopLevel(HWND hwnd) {
  while (hwnd && (::GetWindowLongA(hwnd, GWL_STYLE) & static_cast<LONG>(WS_CHILD))) hwnd = ::GetParent(hwnd);
  return hwnd;
}

}  // namespace

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

// ===== CPropertyPage =====

CPropertyPage::CPropertyPage() { m_psp.dwSize = sizeof m_psp; }

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate), m_nIDCaption(nIDCaption) {
  m_psp.dwSize = sizeof m_psp;
}

CPropertyPage::CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption)
    : CDialog(lpszTemplateName), m_nIDCaption(nIDCaption) {
  m_psp.dwSize = sizeof m_psp;
}

CPropertyPage::~CPropertyPage() {
  if (m_pSheet) m_pSheet->ForgetPage(this);
}

void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption) {
  m_lpszTemplateName = MAKEINTRESOURCE(nIDTemplate);
  m_nIDHelp = nIDTemplate;
  m_nIDCaption = nIDCaption;
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
  OnOK();
  m_bModified = FALSE;
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
BOOL CPropertyPage::PreTranslateMessage(MSG* pMsg) { return CWnd::PreTranslateMessage(pMsg); }

void CPropertyPage::SetModified(BOOL bChanged) {
  m_bModified = bChanged;
  if (m_pSheet) {
    const bool any = std::any_of(m_pSheet->m_pages.begin(), m_pSheet->m_pages.end(),
                                 [](const CPropertyPage* p) { return p->m_bModified; });
    m_pSheet->EnableApply(any);
  }
}

void CPropertyPage::CancelToClose() {
  if (!m_pSheet || !m_pSheet->m_hWnd) return;
  ::SetDlgItemTextA(m_pSheet->m_hWnd, IDOK, "Close");
  ::EnableWindow(::GetDlgItem(m_pSheet->m_hWnd, IDCANCEL), FALSE);
}

CString CPropertyPage::Title() const {
  CString title;
  if (m_nIDCaption) title.LoadString(m_nIDCaption);
  else if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle)
    title = m_psp.pszTitle;
  else if (const zx::rc::DialogTemplate* t = TemplateOf(*this))
    title = t->caption;
  return title;
}

// ===== CPropertySheet =====

INT_PTR CALLBACK ZxSheetDlgProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(hwnd));
  if (!sheet) return TRUE;
  sheet->BuildSheet();
  return sheet->m_hWnd ? sheet->OnInitDialog() : FALSE;
}

CPropertySheet::CPropertySheet() { m_psh.dwSize = sizeof m_psh; }

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
  Construct(nIDCaption, pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
  Construct(pszCaption, pParentWnd, iSelectPage);
}

CPropertySheet::~CPropertySheet() {
  // The pages still listed are alive: those that went before (a derived sheet's members) left the list.
  for (CPropertyPage* page : m_pages) page->m_pSheet = nullptr;
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this && !zx::afx::g_process_ending) DestroyWindow();
}

void CPropertySheet::Construct(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
  CString caption;
  caption.LoadString(nIDCaption);
  Construct(caption, pParentWnd, iSelectPage);
}

void CPropertySheet::Construct(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
  m_psh.dwSize = sizeof m_psh;
  m_strCaption = pszCaption ? pszCaption : "";
  m_pParentWnd = pParentWnd;
  m_psh.nStartPage = iSelectPage;
}

// ----- pages -----

void CPropertySheet::AddPage(CPropertyPage* pPage) {
  if (!pPage || std::find(m_pages.begin(), m_pages.end(), pPage) != m_pages.end()) return;
  m_pages.push_back(pPage);
  pPage->m_pSheet = this;
  if (!m_hWnd || !m_hTab) return;
  CString title = pPage->Title();
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(title));
  ::SendMessageA(m_hTab, TCM_INSERTITEMA, m_pages.size() - 1, reinterpret_cast<LPARAM>(&item));
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) { RemovePage(GetPageIndex(pPage)); }

void CPropertySheet::RemovePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return;
  CPropertyPage* page = m_pages[static_cast<size_t>(nPage)];
  if (m_hWnd && nPage == m_nActive) {
    // The page at its place (or the one before) comes up; the page going cannot keep the focus.
    const int next = nPage + 1 < GetPageCount() ? nPage + 1 : nPage - 1;
    m_nActive = -1;
    if (next >= 0) Activate(next, false);
  }
  if (m_hTab) ::SendMessageA(m_hTab, TCM_DELETEITEM, static_cast<WPARAM>(nPage), 0);
  if (page->m_hWnd) page->DestroyWindow();
  page->m_pSheet = nullptr;
  m_pages.erase(m_pages.begin() + nPage);
  if (m_nActive > nPage) --m_nActive;
  if (m_hTab && m_nActive >= 0) ::SendMessageA(m_hTab, TCM_SETCURSEL, static_cast<WPARAM>(m_nActive), 0);
}

// Unlike RemovePage, nothing is shown in the page's place: the sheet is usually going too, and its
// other pages may be going or gone.
void CPropertySheet::ForgetPage(CPropertyPage* page) {
  const int index = GetPageIndex(page);
  if (index < 0) return;
  if (m_hTab) ::SendMessageA(m_hTab, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
  m_pages.erase(m_pages.begin() + index);
  if (m_nActive == index) m_nActive = -1;
  else if (m_nActive > index)
    --m_nActive;
}

int CPropertySheet::GetPageCount() const { return static_cast<int>(m_pages.size()); }

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const {
  auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
  return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

int CPropertySheet::GetActiveIndex() const {
  if (m_hWnd) return m_nActive;
  return std::min<int>(static_cast<int>(m_psh.nStartPage), GetPageCount() - 1);
}

BOOL CPropertySheet::SetActivePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
  if (!m_hWnd) {
    m_psh.nStartPage = static_cast<UINT>(nPage);
    return TRUE;
  }
  return Activate(nPage, true) ? TRUE : FALSE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

CTabCtrl* CPropertySheet::GetTabControl() const {
  return m_hTab ? static_cast<CTabCtrl*>(CWnd::FromHandle(m_hTab)) : nullptr;
}

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT) {
  m_strCaption = lpszText ? lpszText : "";
  if (m_hWnd) ::SetWindowTextA(m_hWnd, m_strCaption);
}

// ----- building -----

void CPropertySheet::BuildSheet() {
  const HWND sheet = m_hWnd;
  SIZE page_du = kDefaultPageDu;
  bool any_template = false;
  for (const CPropertyPage* page : m_pages)
    if (const zx::rc::DialogTemplate* t = TemplateOf(*page)) {
      page_du = any_template ? SIZE{std::max<LONG>(page_du.cx, t->cx), std::max<LONG>(page_du.cy, t->cy)} : SIZE{t->cx, t->cy};
      any_template = true;
    }
  m_pageSize = DialogUnits(sheet, page_du);
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(sheet, WM_GETFONT, 0, 0));
  m_hTab = ::CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, 0, 0, 10, 10,
                             sheet, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(AFX_IDC_TAB_CONTROL)), nullptr, nullptr);
  ::SendMessageA(m_hTab, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (size_t i = 0; i < m_pages.size(); ++i) {
    CString title = m_pages[i]->Title();
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(title));
    ::SendMessageA(m_hTab, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  for (const ButtonSpec& b : kButtons) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (b.id == ID_APPLY_NOW) style |= WS_DISABLED;
    HWND button = ::CreateWindowExA(0, "Button", b.text, style, 0, 0, 10, 10, sheet,
                                    reinterpret_cast<HMENU>(static_cast<LONG_PTR>(b.id)), nullptr, nullptr);
    ::SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  ::SendMessageA(sheet, DM_SETDEFID, IDOK, 0);
  Layout();
  if (m_psh.dwFlags & PSH_USEHICON) {
    SetIcon(m_psh.hIcon, FALSE);
    SetIcon(m_psh.hIcon, TRUE);
  }
  if (!m_pages.empty()) Activate(std::min(static_cast<int>(m_psh.nStartPage), GetPageCount() - 1), false);
}

bool CPropertySheet::ShowsButton(int id) const {
  if (id == ID_APPLY_NOW) return !(m_psh.dwFlags & PSH_NOAPPLYNOW);
  if (id != IDHELP || IsModeless()) return true;
  return (m_psh.dwFlags & PSH_HASHELP) ||
         std::any_of(m_pages.begin(), m_pages.end(), [](const CPropertyPage* p) { return (p->m_psp.dwFlags & PSP_HASHELP) != 0; });
}

// The tabs around the largest page, the buttons right-aligned below them, the window around both.
void CPropertySheet::Layout() {
  const HWND sheet = m_hWnd;
  const SIZE margin = DialogUnits(sheet, SIZE{kMarginDu, kMarginDu});
  const SIZE gap = DialogUnits(sheet, SIZE{kGapDu, kGapDu});
  const SIZE button = DialogUnits(sheet, kButtonDu);
  RECT tab{0, 0, m_pageSize.cx, m_pageSize.cy};
  ::SendMessageA(m_hTab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tab));
  const int tab_w = tab.right - tab.left, tab_h = tab.bottom - tab.top;
  ::MoveWindow(m_hTab, margin.cx, margin.cy, tab_w, tab_h, TRUE);
  const int y = margin.cy + tab_h + margin.cy;
  int right = margin.cx + tab_w;
  for (auto it = std::rbegin(kButtons); it != std::rend(kButtons); ++it) {
    HWND b = ::GetDlgItem(sheet, it->id);
    if (!ShowsButton(it->id)) {
      ::ShowWindow(b, SW_HIDE);
      continue;
    }
    ::MoveWindow(b, right - button.cx, y, button.cx, button.cy, TRUE);
    right -= button.cx + gap.cx;
  }
  RECT frame{0, 0, margin.cx + tab_w + margin.cx, y + button.cy + margin.cy};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongA(sheet, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongA(sheet, GWL_EXSTYLE)));
  ::SetWindowPos(sheet, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow();
}

HWND CPropertySheet::CreatePageWindow(CPropertyPage* page) {
  const zx::rc::DialogTemplate* t = TemplateOf(*page);
  if (!t) return nullptr;
  zx::rc::DialogTemplate child = *t;
  child.style = (t->style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME |
                                                 WS_VISIBLE | WS_DISABLED)) |
                WS_CHILD | DS_CONTROL;
  child.x = child.y = 0;
  zx::afx::InstallMessageFilter();
  zx::afx::HookWindowCreate(page);
  HWND hwnd = zx::ui::CreateDialogFromTemplate(AfxGetResourceHandle(), child, m_hWnd, AfxDlgProc, 0);
  zx::afx::UnhookWindowCreate();
  if (!hwnd) {
    if (page->m_hWnd) page->Detach();
    return nullptr;
  }
  RECT area{};
  ::GetWindowRect(m_hTab, &area);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
  ::SendMessageA(m_hTab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  // Ahead of the tab control: drawn over its display area and first in the tab order.
  ::SetWindowPos(hwnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top, SWP_NOACTIVATE);
  return hwnd;
}

// ----- changing pages -----

bool CPropertySheet::KillActive() {
  CPropertyPage* page = GetPage(m_nActive);
  return !page || !page->m_hWnd || page->OnKillActive();
}

bool CPropertySheet::Activate(int index, bool kill_first) {
  if (index < 0 || index >= GetPageCount() || !m_hWnd) return false;
  CPropertyPage* page = m_pages[static_cast<size_t>(index)];
  if (index == m_nActive && page->m_hWnd) return true;
  if (kill_first && !KillActive()) return false;
  if (!page->m_hWnd && !CreatePageWindow(page)) return false;
  if (!page->OnSetActive()) {
    if (m_hTab && m_nActive >= 0) ::SendMessageA(m_hTab, TCM_SETCURSEL, static_cast<WPARAM>(m_nActive), 0);
    return false;
  }
  CPropertyPage* old = GetPage(m_nActive);
  m_nActive = index;
  if (m_hTab) ::SendMessageA(m_hTab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  const bool focus_inside = old && old->m_hWnd && ::IsChild(old->m_hWnd, ::GetFocus());
  page->ShowWindow(SW_SHOW);
  if (old && old != page && old->m_hWnd) old->ShowWindow(SW_HIDE);
  // The focus does not stay in a page that went away: the new page's first control takes it.
  if (focus_inside) {
    HWND first = ::GetNextDlgTabItem(page->m_hWnd, nullptr, FALSE);
    ::SetFocus(first ? first : m_hTab);
  }
  return true;
}

void CPropertySheet::EnableApply(bool on) {
  if (m_hWnd) ::EnableWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), on ? TRUE : FALSE);
}

// ----- the buttons -----

bool CPropertySheet::OkPressed(bool close) {
  if (!KillActive()) return false;
  for (size_t i = 0; i < m_pages.size(); ++i) {
    CPropertyPage* page = m_pages[i];
    if (page->m_hWnd && !page->OnApply()) return false;
    if (!m_hWnd) return false;  // an apply ended the sheet
  }
  for (CPropertyPage* page : m_pages) page->m_bModified = FALSE;
  EnableApply(false);
  if (close) Finish(IDOK);
  return true;
}

void CPropertySheet::CancelPressed() {
  CPropertyPage* active = GetPage(m_nActive);
  if (active && active->m_hWnd && !active->OnQueryCancel()) return;
  for (CPropertyPage* page : m_pages)
    if (page->m_hWnd) page->OnReset();
  Finish(IDCANCEL);
}

void CPropertySheet::Finish(int result) {
  m_nResult = result;
  if (!m_hWnd) return;
  if (m_bModal) ::EndDialog(m_hWnd, result);
  else
    DestroyWindow();
}

void CPropertySheet::EndDialog(int nEndID) { Finish(nEndID); }

BOOL CPropertySheet::PressButton(int nButton) {
  if (!m_hWnd) return FALSE;
  switch (nButton) {
    case IDOK: return OkPressed(true) ? TRUE : FALSE;
    case ID_APPLY_NOW: return OkPressed(false) ? TRUE : FALSE;
    case IDCANCEL: CancelPressed(); return TRUE;
    default: return FALSE;
  }
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;  // the program's own map first
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK: OkPressed(true); return TRUE;
    case IDCANCEL: CancelPressed(); return TRUE;
    case ID_APPLY_NOW: OkPressed(false); return TRUE;
    default: return FALSE;
  }
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->hwndFrom == m_hTab && m_hTab) {
    if (header->code == TCN_SELCHANGING) {
      if (pResult) *pResult = KillActive() ? FALSE : TRUE;
      return TRUE;
    }
    if (header->code == TCN_SELCHANGE) {
      Activate(static_cast<int>(::SendMessageA(m_hTab, TCM_GETCURSEL, 0, 0)), false);
      return TRUE;
    }
  }
  return CWnd::OnNotify(wParam, lParam, pResult);
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) m_hTab = nullptr;
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (pMsg->message == WM_KEYDOWN && control && (pMsg->wParam == VK_TAB || pMsg->wParam == VK_PRIOR || pMsg->wParam == VK_NEXT)) {
    const int count = GetPageCount();
    const bool back = pMsg->wParam == VK_PRIOR || (pMsg->wParam == VK_TAB && (::GetKeyState(VK_SHIFT) & 0x8000) != 0);
    if (count > 0 && m_nActive >= 0) Activate((m_nActive + (back ? count - 1 : 1)) % count, true);
    return TRUE;
  }
  return PreTranslateInput(pMsg);
}

BOOL CPropertySheet::OnInitDialog() {
  if (IsModeless())
    for (const ButtonSpec& b : kButtons) ::ShowWindow(::GetDlgItem(m_hWnd, b.id), SW_HIDE);
  return TRUE;
}

// ----- running -----

zx::rc::DialogTemplate CPropertySheet::SheetTemplate(DWORD style, DWORD ex_style) const {
  const zx::rc::DialogTemplate* first = m_pages.empty() ? nullptr : TemplateOf(*m_pages.front());
  const bool font = first && first->font_points > 0;
  return zx::rc::DialogTemplate{{0, nullptr},
                                first ? first->language : static_cast<LANGID>(1033),
                                false,
                                (style & ~static_cast<DWORD>(WS_CHILD)) | DS_SETFONT,
                                ex_style | WS_EX_CONTROLPARENT,
                                0,
                                0,
                                0,
                                static_cast<short>(kDefaultPageDu.cx + 2 * kMarginDu),
                                static_cast<short>(kDefaultPageDu.cy + 3 * kMarginDu + kButtonDu.cy),
                                m_strCaption,
                                {0, nullptr},
                                "",
                                font ? first->font_points : 8,
                                font ? first->font_face : "MS Sans Serif",
                                font ? first->font_weight : 0,
                                font ? first->font_italic : false,
                                font ? first->font_charset : static_cast<BYTE>(0),
                                nullptr,
                                0};
}

INT_PTR CPropertySheet::DoModal() {
  if (m_hWnd) return -1;
  HWND owner = zx::afx::ModalOwner(m_pParentWnd);
  m_psh.dwFlags &= ~PSH_MODELESS;
  const zx::rc::DialogTemplate tmpl =
      SheetTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK, 0);
  zx::afx::ThreadState& thread = Thread();
  zx::afx::InstallMessageFilter();
  zx::ui::SetModalIdleMessage(WM_KICKIDLE);
  ++thread.modal_depth;
  m_bModal = true;
  zx::afx::HookWindowCreate(this);
  const INT_PTR result = zx::ui::DialogBoxFromTemplate(AfxGetResourceHandle(), tmpl, owner, ZxSheetDlgProc, 0);
  zx::afx::UnhookWindowCreate();
  m_bModal = false;
  --thread.modal_depth;
  if (m_hWnd && !::IsWindow(m_hWnd)) Detach();
  m_nResult = static_cast<int>(result);
  return result;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
  if (m_hWnd) return FALSE;
  if (dwStyle == static_cast<DWORD>(-1)) dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  if (pParentWnd) m_pParentWnd = pParentWnd;
  CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  HWND owner = TopLevel(parent ? parent->m_hWnd : nullptr);
  m_psh.dwFlags |= PSH_MODELESS;
  m_nResult = 0;
  const zx::rc::DialogTemplate tmpl = SheetTemplate(dwStyle, dwExStyle);
  zx::afx::InstallMessageFilter();
  zx::afx::HookWindowCreate(this);
  HWND hwnd = zx::ui::CreateDialogFromTemplate(AfxGetResourceHandle(), tmpl, owner, ZxSheetDlgProc, 0);
  zx::afx::UnhookWindowCreate();
  if (!hwnd && m_hWnd) Detach();
  return hwnd != nullptr;
}
