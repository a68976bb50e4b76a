#include "ConnectKeyDlg.h"

#include <algorithm>
#include <cstring>

#include "MultiResCtrl.h"
#include "SurveyStepsOwner.h"
#include "WizardStep.h"
#include "resource.h"

CConnectKeyDlg GlobalConnectKeyDlg;

namespace {

const char kKeyInvalid[] = "Key invalid.\nPlease try again.";
const int kDialogX = 179;
const int kDialogY = 82;

}  // namespace

BEGIN_MESSAGE_MAP(CConnectKeyDlg, CDialog)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_SHOWWINDOW()
  ON_CBN_SELCHANGE(IDC_KEY_ENCRYPTION, OnSelchangeEncryption)
  ON_CBN_SELCHANGE(IDC_KEY_INPUT_METHOD, OnSelchangeInputMethod)
  ON_BN_CLICKED(IDC_KEY_OK, OnOK)
  ON_BN_CLICKED(IDC_STEP_CANCEL, OnCancel)
END_MESSAGE_MAP()

CConnectKeyDlg::CConnectKeyDlg(CWnd* pParent) : CDialog(IDD_CONNECT_KEY, pParent) {}

void CConnectKeyDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  m_Rows.Exchange(pDX);
  DDX_Control(pDX, IDC_STEP_CANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_KEY_OK, m_btnOk);
}

int CConnectKeyDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
  m_Balloon.Create(this);
  return 0;
}

BOOL CConnectKeyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowPos(nullptr, kDialogX, kDialogY, WIZARD_STEP_WIDTH, WIZARD_STEP_HEIGHT, SWP_NOZORDER);
  m_btnCancel.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_BTN_CANCEL));
  m_btnOk.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_BTN_OK));
  m_Rows.Fill();
  return TRUE;
}

BOOL CConnectKeyDlg::PreTranslateMessage(MSG* pMsg) {
  m_Balloon.RelayEvent(pMsg);
  return CDialog::PreTranslateMessage(pMsg);
}

BOOL CConnectKeyDlg::OnEraseBkgnd(CDC* pDC) {
  CRect rc;
  GetClientRect(&rc);
  pDC->FillSolidRect(&rc, RGB(0xFF, 0xFF, 0xFF));
  return TRUE;
}

void CConnectKeyDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  if (!bShow) return;
  m_Rows.m_Encryption.SetCurSel(std::clamp(m_nEncryption, WEP_ROWS_DISABLE, WEP_ROWS_128));
  m_Rows.m_InputMethod.SetCurSel(WEP_ROWS_HEX);
  m_Rows.ApplyEncryptionChoice(this);
  m_Rows.m_Key.SetWindowText("");
  m_Rows.m_KeyIndex.SetCurSel(0);
}

void CConnectKeyDlg::OnSelchangeEncryption() { m_Rows.ApplyEncryptionChoice(this); }
void CConnectKeyDlg::OnSelchangeInputMethod() { m_Rows.ApplyInputRules(); }

BOOL CConnectKeyDlg::ValidateKey() {
  if (m_Rows.KeyLongEnough()) return TRUE;
  CRect rc;
  m_Rows.m_Key.GetWindowRect(&rc);
  m_Balloon.Show(kKeyInvalid, rc.left, rc.top, WIZARD_BALLOON_MS);
  m_Rows.m_Key.SetFocus();
  return FALSE;
}

void CConnectKeyDlg::StoreTypedKeys() {
  for (int i = 0; i < SURVEY_KEY_SLOTS; ++i) {
    m_nKeyTypes[i] = 0;
    m_strHexKeys[i].Empty();
    m_strAsciiKeys[i].Empty();
    m_KeyLengths[i] = 0;
  }
  const int slot = std::clamp(m_Rows.m_KeyIndex.GetCurSel(), 0, SURVEY_KEY_SLOTS - 1);
  m_nDefaultKeyIndex = slot;
  const CString key = m_Rows.KeyText();
  const int method = m_Rows.m_InputMethod.GetCurSel();
  if (method == WEP_ROWS_PASS_PHRASE) {
    std::string keys[SURVEY_KEY_SLOTS];
    m_KeyGenerator.Generate(keys, std::string(key), m_Rows.Is64Bits() ? WEP_KEY_40_LENGTH : WEP_KEY_104_LENGTH);
    for (int i = 0; i < SURVEY_KEY_SLOTS; ++i) m_strHexKeys[i] = keys[i].c_str();
  } else if (method == WEP_ROWS_ASCII) {
    m_nKeyTypes[slot] = 1;
    m_strAsciiKeys[slot] = key;
  } else {
    m_strHexKeys[slot] = key;
  }
}

// Each slot's text as the bytes the driver takes: hex two digits a byte, ASCII its characters.
void CConnectKeyDlg::MakeKeyBytes() {
  for (int i = 0; i < SURVEY_KEY_SLOTS; ++i) {
    std::memset(m_Keys[i], 0, SURVEY_KEY_SIZE);
    if (m_nKeyTypes[i] == 0) {
      const CString& hex = m_strHexKeys[i];
      const int bytes = std::min(hex.GetLength() / 2, WEP_KEY_104_LENGTH);
      if (!IsHexText(hex, size_t(bytes) * 2)) continue;
      HexToBytes(hex, m_Keys[i], bytes);
      m_KeyLengths[i] = static_cast<BYTE>(bytes);
    } else {
      const CString& text = m_strAsciiKeys[i];
      const int bytes = std::min(text.GetLength(), WEP_KEY_104_LENGTH);
      std::memcpy(m_Keys[i], static_cast<LPCSTR>(text), size_t(bytes));
      m_KeyLengths[i] = static_cast<BYTE>(bytes);
    }
  }
}

void CConnectKeyDlg::OnOK() {
  if (!ValidateKey()) return;
  StoreTypedKeys();
  if (m_nAuthMode == 1 || (m_nAuthMode == 0 && m_nEncryption == 1)) MakeKeyBytes();
  ShowWindow(SW_HIDE);
  if (SurveyStepsOwner != nullptr) SurveyStepsOwner->Connect();
}

void CConnectKeyDlg::OnCancel() {
  ShowWindow(SW_HIDE);
  if (SurveyStepsOwner != nullptr) SurveyStepsOwner->RestoreFrame();
}
