// CAuthSecuDlg: the dialog's start, its 802.1X sheet and OK's checks.
#include "AuthSecuDlg.h"

#include <algorithm>
#include <cstring>

#include "KeyDerivation.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CAuthSecuDlg, CDialog)
  ON_CBN_SELCHANGE(IDC_AUTHSECU_AUTH_TYPE, OnSelchangeAuthentication)
  ON_CBN_SELCHANGE(IDC_AUTHSECU_ENCRYPTION, OnSelchangeEncryption)
  ON_BN_CLICKED(IDC_AUTHSECU_USE_8021X, OnUse8021x)
  ON_CBN_SELCHANGE(IDC_AUTHSECU_KEY1_FORMAT, OnSelchangeKeyFormat)
  ON_CBN_SELCHANGE(IDC_AUTHSECU_KEY2_FORMAT, OnSelchangeKeyFormat)
  ON_CBN_SELCHANGE(IDC_AUTHSECU_KEY3_FORMAT, OnSelchangeKeyFormat)
  ON_CBN_SELCHANGE(IDC_AUTHSECU_KEY4_FORMAT, OnSelchangeKeyFormat)
  ON_BN_CLICKED(IDC_AUTHSECU_8021X_SETTING, On8021xSetting)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CAuthSecuDlg::CAuthSecuDlg(CWnd* pParent) : CDialog(IDD_AUTH_SECU_DLG, pParent), m_KeyBytes{}, m_KeyLength{} {}

void CAuthSecuDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  ExchangeSecurity(pDX);
}

BOOL CAuthSecuDlg::OnInitDialog() {
  // CDialog::OnInitDialog runs the first exchange, which attaches the combo boxes that
  // SetUpSecurityControls then fills; ShowSecurity comes after the setup because it selects
  // entries in those lists.
  CDialog::OnInitDialog();
  CString text;
  text.LoadString(IDS_PAGE_AUTH_SECU);
  SetWindowText(text);
  text.LoadString(IDS_OK);
  SetDlgItemText(IDOK, text);
  text.LoadString(IDS_CANCEL);
  SetDlgItemText(IDCANCEL, text);
  SetUpSecurityControls();
  ShowSecurity();
  return TRUE;
}

// Always TRUE: this dialog lets the 802.1X sheet open whenever its button is pressed.
BOOL CAuthSecuDlg::MayOpen8021xSheet(BOOL* pbWpa) const {
  // WPA leaves MD5-Challenge out of the sheet, as the security page does.
  *pbWpa = IsWpaChoice();
  return TRUE;
}

void CAuthSecuDlg::OnOK() {
  // The controls are read and clamped first, so every check below sees what the user entered; each
  // failed check returns and the dialog stays open.
  SaveSecurityControls();
  if (!ValidateKeys()) return;
  // The 802.1X record is checked only when it is used: Open or Shared with 802.1X on, or the WPA
  // choice.
  if (((IsOpenOrShared() && m_bUse8021x) || IsWpaChoice()) && !Check8021xSetting()) return;
  if (IsLeapChoice() && !CheckLeapCredentials()) return;
  if (UsesWep()) FillKeyBytes();
  EndDialog(IDOK);
}

BOOL CAuthSecuDlg::CheckLeapCredentials() {
  // Trim changes the member itself, so the caller reads the trimmed identity; the password is
  // taken as typed.
  m_strLeapIdentity.Trim();
  if (!m_strLeapIdentity.IsEmpty() && !m_strLeapPassword.IsEmpty()) return TRUE;
  CString text;
  text.LoadString(IDS_LEAP_NEED_CREDENTIALS);
  MessageBox(text, AfxGetAppName(), MB_OK | MB_ICONHAND);
  return FALSE;
}

void CAuthSecuDlg::FillKeyBytes() {
  // Every key is zeroed first, so bytes past a key's length are 0 and an empty key has length 0.
  for (int key = 0; key < AUTHSECU_WEP_KEYS; ++key) {
    std::memset(m_KeyBytes[key], 0, sizeof(m_KeyBytes[key]));
    m_KeyLength[key] = 0;
    if (m_nKeyFormat[key] == KEY_FORMAT_ASCII) {
      const int length = std::min(m_strAsciiKey[key].GetLength(), AUTHSECU_KEY_BYTES);
      std::memcpy(m_KeyBytes[key], static_cast<LPCSTR>(m_strAsciiKey[key]), size_t(length));
      m_KeyLength[key] = static_cast<BYTE>(length);
    } else {
      // The length counts whole digit pairs, at most AUTHSECU_KEY_BYTES: 26 digits give 13 bytes,
      // 10 give 5.
      const int length = std::min(m_strHexKey[key].GetLength() / 2, AUTHSECU_KEY_BYTES);
      HexToBytes(m_strHexKey[key], m_KeyBytes[key], length);
      m_KeyLength[key] = static_cast<BYTE>(length);
    }
  }
}
