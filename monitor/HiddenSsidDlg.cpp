#include "HiddenSsidDlg.h"

#include "resource.h"

CHiddenSsidDlg::CHiddenSsidDlg(CWnd* pParent) : CDialog(IDD_HIDDEN_SSID, pParent) {}

void CHiddenSsidDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_HIDDEN_SSID_PROMPT, m_strPrompt);
  DDX_Text(pDX, IDC_HIDDEN_SSID, m_strSsid);
  DDV_MaxChars(pDX, m_strSsid, HIDDEN_SSID_MAX_BYTES);
}

BOOL CHiddenSsidDlg::OnInitDialog() {
  m_strPrompt.LoadString(IDS_ENTER_SSID);
  CDialog::OnInitDialog();
  SetWindowText(" ");
  CString text;
  text.LoadString(IDS_OK);
  SetDlgItemText(IDOK, text);
  text.LoadString(IDS_CANCEL);
  SetDlgItemText(IDCANCEL, text);
  return TRUE;
}

void CHiddenSsidDlg::OnOK() {
  if (!UpdateData(TRUE)) return;  // too long: the exchange said so, and the prompt stays
  if (m_strSsid.IsEmpty()) {
    AfxMessageBox(IDS_ENTER_SSID, MB_OK);
    return;
  }
  EndDialog(IDOK);
}
