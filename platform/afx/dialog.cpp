// CDialog over the dialog manager, and data exchange.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "state.h"
#include "zx/ui/dialogs.h"

using zx::afx::Thread;

namespace zx::afx {

// Thrown by CDataExchange::Fail through the program's DoDataExchange, caught by UpdateData.
struct DataExchangeFailed {};

const char* BuiltinText(UINT id) {
  switch (id) {
    case AFX_IDP_PARSE_INT: return "Please enter an integer.";
    case AFX_IDP_PARSE_INT_RANGE: return "Please enter an integer between %1 and %2.";
    case AFX_IDP_PARSE_STRING_SIZE: return "Please enter no more than %1 characters.";
    default: return "";
  }
}

// A data exchange prompt: the program's string (else the built-in English one) with %1 and %2 put in.
CString Prompt(UINT id, const CString& first = CString(), const CString& second = CString()) {
  CString format;
  if (!format.LoadString(id) || format.IsEmpty()) format = BuiltinText(id);
  CString out;
  for (int i = 0; i < format.GetLength(); ++i) {
    const char c = format[i];
    if (c == '%' && i + 1 < format.GetLength() && (format[i + 1] == '1' || format[i + 1] == '2')) {
      out += format[i + 1] == '1' ? first : second;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// Tells the user what is wrong and ends the exchange at the last control prepared.
[[noreturn]] void FailWith(CDataExchange* pDX, UINT id, const CString& first = CString(),
                           const CString& second = CString()) {
  AfxMessageBox(Prompt(id, first, second), MB_ICONEXCLAMATION, id);
  pDX->Fail();
}

CString Number(long long value) {
  CString text;
  text.Format("%lld", value);
  return text;
}
}  // namespace zx::afx

// ===== dialog procedure =====

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    return dialog ? dialog->OnInitDialog() : TRUE;
  }
  return FALSE;
}

// ===== CDialog =====

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {
  if (IS_INTRESOURCE(lpszTemplateName)) m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
}

CDialog::~CDialog() {
  // A modeless dialog still up goes with its object; the handlers of the derived class are gone by now.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this && !zx::afx::g_process_ending) DestroyWindow();
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  // The dialog manager's default processing calls AfxDlgProc, which runs OnInitDialog.
  return Default();
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd); }

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0) {
    m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  }
  if (!pParentWnd) pParentWnd = AfxGetMainWnd();
  m_pParentWnd = pParentWnd;
  HWND parent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  zx::afx::InstallMessageFilter();
  zx::afx::HookWindowCreate(this);
  HWND hwnd = ::CreateDialogParamA(AfxGetResourceHandle(), lpszTemplateName, parent, AfxDlgProc, 0);
  zx::afx::UnhookWindowCreate();
  if (!hwnd && m_hWnd) Detach();
  return hwnd != nullptr;
}

HWND CDialog::PreModal() {
  // The owner is disabled while the dialog runs: the parent given, else the window the user works in.
  HWND owner = zx::afx::ModalOwner(m_pParentWnd != this ? m_pParentWnd : nullptr);
  return owner == m_hWnd ? nullptr : owner;
}

INT_PTR CDialog::DoModal() {
  HWND owner = PreModal();
  zx::afx::ThreadState& thread = Thread();
  zx::afx::InstallMessageFilter();
  zx::ui::SetModalIdleMessage(WM_KICKIDLE);
  ++thread.modal_depth;
  zx::afx::HookWindowCreate(this);
  INT_PTR result = ::DialogBoxParamA(AfxGetResourceHandle(), m_lpszTemplateName, owner, AfxDlgProc, 0);
  zx::afx::UnhookWindowCreate();
  --thread.modal_depth;
  // The dialog manager destroyed the window, which detached this object; make sure nothing is left.
  if (m_hWnd && !::IsWindow(m_hWnd)) Detach();
  return result;
}

void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

BOOL CDialog::OnInitDialog() {
  if (!UpdateData(FALSE)) {
    EndDialog(-1);
    return FALSE;
  }
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;  // the failed check has told the user and focused the control
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  // Keyboard and mouse input to the dialog or its controls gets the dialog keys (Tab, Enter, Escape).
  return PreTranslateInput(pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (nCode != CN_COMMAND) return FALSE;
  // Commands the dialog does not handle go to the application (its Help command, for one).
  CWinThread* thread = AfxGetThread();
  return thread ? thread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) : FALSE;
}

void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl) ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}

void CDialog::SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }
void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

// ===== data exchange =====

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  // Notifications the exchange itself causes (a text set from a member) are not the user's doing.
  zx::afx::ThreadState& thread = Thread();
  HWND outer = thread.lockout;
  thread.lockout = m_hWnd;
  BOOL ok = FALSE;
  try {
    DoDataExchange(&dx);
    ok = TRUE;
  } catch (const zx::afx::DataExchangeFailed&) {
    ok = FALSE;
  }
  thread.lockout = outer;
  return ok;
}

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND control = nullptr;
  m_pDlgWnd->GetDlgItem(nIDC, &control);
  if (!control) {
    std::fprintf(stderr, "data exchange: the dialog has no control %d\n", nIDC);
    Fail();
  }
  m_hWndLastControl = control;
  m_bEditLastControl = FALSE;
  return control;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND control = PrepareCtrl(nIDC);
  m_bEditLastControl = TRUE;
  return control;
}

void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_hWndLastControl) {
    ::SetFocus(m_hWndLastControl);
    if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  throw zx::afx::DataExchangeFailed{};
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (rControl.m_hWnd) return;  // bound already
  HWND control = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(control)) pDX->Fail();
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    int length = ::GetWindowTextLengthA(control);
    ::GetWindowTextA(control, value.GetBufferSetLength(length), length + 1);
    value.ReleaseBuffer();
  } else {
    ::SetWindowTextA(control, value);
  }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    CString text;
    CWnd::FromHandle(control)->GetWindowText(text);
    text.Trim();
    const char* begin = text;
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(begin, &end, 10);
    if (text.IsEmpty() || *end != '\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
      zx::afx::FailWith(pDX, AFX_IDP_PARSE_INT);
    value = static_cast<int>(parsed);
  } else {
    CString text;
    text.Format("%d", value);
    ::SetWindowTextA(control, text);
  }
}

void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) {
    zx::afx::FailWith(pDX, AFX_IDP_PARSE_STRING_SIZE, zx::afx::Number(nChars));
  } else if (!pDX->m_bSaveAndValidate && pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
    // Loading: the edit takes no more than that from the user either.
    ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
  }
}

void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal))
    zx::afx::FailWith(pDX, AFX_IDP_PARSE_INT_RANGE, zx::afx::Number(minVal), zx::afx::Number(maxVal));
}

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = static_cast<int>(::SendMessageA(control, BM_GETCHECK, 0, 0));
  else
    ::SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  // The group: the radio buttons from nIDC on, up to the next control that starts a group.
  HWND first = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (HWND button = first; button; button = ::GetWindow(button, GW_HWNDNEXT)) {
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(button, GWL_STYLE));
    if (button != first && (style & WS_GROUP)) break;
    if (!(::SendMessageA(button, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED && value < 0) value = index;
    } else {
      ::SendMessageA(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++index;
  }
}

void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) index = static_cast<int>(::SendMessageA(control, CB_GETCURSEL, 0, 0));
  else
    ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void AFXAPI DDX_Slider(CDataExchange* pDX, int nIDC, int& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = static_cast<int>(::SendMessageA(control, TBM_GETPOS, 0, 0));
  else
    ::SendMessageA(control, TBM_SETPOS, TRUE, value);
}
