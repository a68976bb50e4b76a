#include "EncryptStepDlg.h"

#include <algorithm>

#include "ProfileWizardDlg.h"
#include "resource.h"

namespace {

const char kKeyInvalid[] = "Key invalid.\nPlease try again.";

}  // namespace

BEGIN_MESSAGE_MAP(CEncryptStepDlg, CWizardStepDlg)
  ON_WM_SHOWWINDOW()
  ON_CBN_SELCHANGE(IDC_KEY_ENCRYPTION, OnSelchangeEncryption)
  ON_CBN_SELCHANGE(IDC_KEY_INPUT_METHOD, OnSelchangeInputMethod)
  ON_BN_CLICKED(IDC_STEP_NEXT, OnNext)
  ON_BN_CLICKED(IDC_STEP_BACK, OnBack)
END_MESSAGE_MAP()

CEncryptStepDlg::CEncryptStepDlg(CProfileWizardDlg* pHost) : CWizardStepDlg(IDD_ENCRYPT_STEP, pHost, TRUE) {}

void CEncryptStepDlg::DoDataExchange(CDataExchange* pDX) {
  CWizardStepDlg::DoDataExchange(pDX);
  m_Rows.Exchange(pDX);
}

BOOL CEncryptStepDlg::OnInitDialog() {
  CWizardStepDlg::OnInitDialog();
  PlaceStep();
  PlaceFootButtons();
  m_Rows.Fill();
  return TRUE;
}

void CEncryptStepDlg::LoadFromProfile() {
  const StationProfile& p = m_pHost->m_Profile;
  CWepKeyRows& rows = m_Rows;
  if (p.Encryption == 0) {
    rows.m_Encryption.SetCurSel(WEP_ROWS_DISABLE);
    rows.ApplyEncryptionChoice(this);
    return;
  }
  rows.m_Encryption.SetCurSel(WEP_ROWS_64);
  rows.ApplyEncryptionChoice(this);
  const int slot = std::clamp(p.WEPKeyIndex, 0, STATION_PROFILE_WEP_KEYS - 1);
  rows.m_KeyIndex.SetCurSel(slot);
  if (p.PassPhraseKeyUse == 1) {
    rows.m_InputMethod.SetCurSel(WEP_ROWS_PASS_PHRASE);
    rows.m_Encryption.SetCurSel(p.HexKey[0].GetLength() == 2 * WEP_KEY_40_LENGTH ? WEP_ROWS_64 : WEP_ROWS_128);
    rows.ApplyInputRules();
    rows.m_Key.SetMaxLen(WEP_PASS_PHRASE_MAX);
    rows.m_Key.SetWindowText(p.PassPhraseKey);
    return;
  }
  const BOOL ascii = p.WEPKeyType[slot] != 0;
  const CString& key = ascii ? p.AsciiKey[slot] : p.HexKey[slot];
  const int short64 = ascii ? WEP_KEY_40_LENGTH : 2 * WEP_KEY_40_LENGTH;
  rows.m_InputMethod.SetCurSel(ascii ? WEP_ROWS_ASCII : WEP_ROWS_HEX);
  rows.m_Encryption.SetCurSel(key.GetLength() == short64 ? WEP_ROWS_64 : WEP_ROWS_128);
  rows.ApplyInputRules();
  rows.m_Key.SetWindowText(key);
}

void CEncryptStepDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CWizardStepDlg::OnShowWindow(bShow, nStatus);
  if (!bShow) return;
  LoadFromProfile();
  m_Rows.m_Encryption.SetFocus();
}

void CEncryptStepDlg::OnSelchangeEncryption() { m_Rows.ApplyEncryptionChoice(this); }
void CEncryptStepDlg::OnSelchangeInputMethod() { m_Rows.ApplyInputRules(); }

BOOL CEncryptStepDlg::ValidateKey() {
  if (m_Rows.KeyLongEnough()) return TRUE;
  ShowBalloon(IDC_KEY_TEXT, kKeyInvalid);
  return FALSE;
}

void CEncryptStepDlg::StoreToProfile() {
  StationProfile& p = m_pHost->m_Profile;
  if (m_Rows.m_Encryption.GetCurSel() == WEP_ROWS_DISABLE) {
    p.Encryption = 0;
    return;
  }
  p.Encryption = 1;
  const CString key = m_Rows.KeyText();
  const int slot = std::clamp(m_Rows.m_KeyIndex.GetCurSel(), 0, STATION_PROFILE_WEP_KEYS - 1);
  p.WEPKeyIndex = slot;
  const int method = m_Rows.m_InputMethod.GetCurSel();
  if (method == WEP_ROWS_PASS_PHRASE) {
    p.PassPhraseKeyUse = 1;
    p.PassPhraseKey = key;
    std::string keys[STATION_PROFILE_WEP_KEYS];
    m_KeyGenerator.Generate(keys, std::string(key), m_Rows.Is64Bits() ? WEP_KEY_40_LENGTH : WEP_KEY_104_LENGTH);
    for (int i = 0; i < STATION_PROFILE_WEP_KEYS; ++i) {
      p.HexKey[i] = keys[i].c_str();
      p.WEPKeyType[i] = 0;
    }
    return;
  }
  p.PassPhraseKeyUse = 0;
  p.PassPhraseKey.Empty();
  p.WEPKeyType[slot] = method == WEP_ROWS_ASCII ? 1 : 0;
  (method == WEP_ROWS_ASCII ? p.AsciiKey[slot] : p.HexKey[slot]) = key;
}

void CEncryptStepDlg::OnNext() {
  if (!ValidateKey()) return;
  StoreToProfile();
  ShowWindow(SW_HIDE);
  m_pHost->ShowStep5();
}

void CEncryptStepDlg::OnBack() {
  ShowWindow(SW_HIDE);
  m_pHost->ShowStep2();
}
