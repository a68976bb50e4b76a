// CAuthSecuForm: the lists, the exchange with the controls, the rules that show, hide and enable them,
// the key checks and the 802.1X sheet.
#include "AuthSecuForm.h"

#include "8021xSheet.h"
#include "Check8021x.h"
#include "KeyDerivation.h"
#include "Supplicant.h"
#include "resource.h"

namespace {

// WpaCipherCapability values: TKIP alone, TKIP and AES.
const int kCipherTkip = 4;
const int kCipherTkipAes = 6;

// Each array is indexed by key number 0 to 3, so entry i of every array belongs to the same key.
const int kDefaultKeyRadios[AUTHSECU_WEP_KEYS] = {IDC_AUTHSECU_KEY1, IDC_AUTHSECU_KEY2, IDC_AUTHSECU_KEY3,
                                                  IDC_AUTHSECU_KEY4};
const int kFormatLists[AUTHSECU_WEP_KEYS] = {IDC_AUTHSECU_KEY1_FORMAT, IDC_AUTHSECU_KEY2_FORMAT,
                                             IDC_AUTHSECU_KEY3_FORMAT, IDC_AUTHSECU_KEY4_FORMAT};
const int kHexEdits[AUTHSECU_WEP_KEYS] = {IDC_AUTHSECU_HEX_KEY1, IDC_AUTHSECU_HEX_KEY2, IDC_AUTHSECU_HEX_KEY3,
                                          IDC_AUTHSECU_HEX_KEY4};
const int kAsciiEdits[AUTHSECU_WEP_KEYS] = {IDC_AUTHSECU_ASCII_KEY1, IDC_AUTHSECU_ASCII_KEY2,
                                            IDC_AUTHSECU_ASCII_KEY3, IDC_AUTHSECU_ASCII_KEY4};
// Everything but the LEAP credentials, which take their place for LEAP.
const int kNonLeapControls[] = {IDC_AUTHSECU_ENCRYPTION_LABEL, IDC_AUTHSECU_ENCRYPTION, IDC_AUTHSECU_8021X_SETTING,
                                IDC_AUTHSECU_PSK_LABEL, IDC_AUTHSECU_PSK, IDC_AUTHSECU_WEP_GROUP};
const int kLeapControls[] = {IDC_AUTHSECU_LEAP_ID_LABEL, IDC_AUTHSECU_LEAP_ID, IDC_AUTHSECU_LEAP_PASSWORD_LABEL,
                             IDC_AUTHSECU_LEAP_PASSWORD};

CString Loaded(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// -1, the index of a list with no selection, fails, as does any index past the end.
BOOL InList(int index, CComboBox& list) { return index >= 0 && index < list.GetCount(); }

}  // namespace

// m_bListInfrastructure starts equal to m_bInfrastructure and is only updated when the
// authentication list is filled.
CAuthSecuForm::CAuthSecuForm()
    : m_bInfrastructure(TRUE), m_nAuthIndex(AUTH_INDEX_OPEN), m_nEncryption(ENCRYPTION_INDEX_OFF), m_bUse8021x(FALSE),
      m_nDefaultKey(0), m_nKeyFormat{}, m_bListInfrastructure(TRUE) {}

// ---- controls ----

void CAuthSecuForm::SetUpSecurityControls() {
  // Controls are reached through FormWnd, so the code works on whichever window the derived class
  // returns.
  CWnd& wnd = FormWnd();
  static const struct {
    int control;
    UINT text;
  } kTexts[] = {{IDC_AUTHSECU_AUTH_LABEL, IDS_AUTH_TYPE_LABEL},
                {IDC_AUTHSECU_ENCRYPTION_LABEL, IDS_ENCRYPTION_LABEL},
                {IDC_AUTHSECU_PSK_LABEL, IDS_PSK_LABEL},
                {IDC_AUTHSECU_8021X_SETTING, IDS_8021X_SETTING},
                {IDC_AUTHSECU_WEP_GROUP, IDS_WEP_KEY_GROUP},
                {IDC_AUTHSECU_KEY1, IDS_KEY1},
                {IDC_AUTHSECU_KEY2, IDS_KEY2},
                {IDC_AUTHSECU_KEY3, IDS_KEY3},
                {IDC_AUTHSECU_KEY4, IDS_KEY4},
                {IDC_AUTHSECU_LEAP_ID_LABEL, IDS_8021X_IDENTITY},
                {IDC_AUTHSECU_LEAP_PASSWORD_LABEL, IDS_8021X_PASSWORD}};
  for (const auto& t : kTexts) wnd.SetDlgItemText(t.control, Loaded(t.text));
  for (int key = 0; key < AUTHSECU_WEP_KEYS; ++key) {
    // The hex edits are subclassed only when not yet attached, so a second call does not subclass
    // them again.
    if (m_HexKeyEdit[key].GetSafeHwnd() == NULL) m_HexKeyEdit[key].SubclassEdit(kHexEdits[key], &wnd, MASK_HEX);
    m_HexKeyEdit[key].SetMaxLen(AUTHSECU_HEX_KEY_MAX);
    static_cast<CEdit*>(Item(kAsciiEdits[key]))->SetLimitText(AUTHSECU_ASCII_KEY_MAX);
    // The format lists are emptied before they are filled, so repeated calls leave exactly two
    // entries.
    m_FormatList[key].ResetContent();
    m_FormatList[key].AddString(Loaded(IDS_KEY_FORMAT_HEX));
    m_FormatList[key].AddString(Loaded(IDS_KEY_FORMAT_ASCII));
  }
  static_cast<CEdit*>(Item(IDC_AUTHSECU_PSK))->SetLimitText(AUTHSECU_PSK_MAX);
  static_cast<CEdit*>(Item(IDC_AUTHSECU_LEAP_ID))->SetLimitText(AUTHSECU_LEAP_TEXT_MAX);
  static_cast<CEdit*>(Item(IDC_AUTHSECU_LEAP_PASSWORD))->SetLimitText(AUTHSECU_LEAP_TEXT_MAX);
}

void CAuthSecuForm::ExchangeSecurity(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_AUTHSECU_AUTH_TYPE, m_AuthList);
  DDX_Control(pDX, IDC_AUTHSECU_ENCRYPTION, m_EncryptionList);
  DDX_CBIndex(pDX, IDC_AUTHSECU_AUTH_TYPE, m_nAuthIndex);
  DDX_CBIndex(pDX, IDC_AUTHSECU_ENCRYPTION, m_nEncryption);
  // DDX_Radio takes the group that starts with the first key's radio; m_nDefaultKey is the checked
  // radio's position, 0 to 3.
  DDX_Radio(pDX, kDefaultKeyRadios[0], m_nDefaultKey);
  for (int key = 0; key < AUTHSECU_WEP_KEYS; ++key) {
    DDX_Control(pDX, kFormatLists[key], m_FormatList[key]);
    DDX_CBIndex(pDX, kFormatLists[key], m_nKeyFormat[key]);
    DDX_Text(pDX, kHexEdits[key], m_strHexKey[key]);
    DDX_Text(pDX, kAsciiEdits[key], m_strAsciiKey[key]);
  }
  DDX_Text(pDX, IDC_AUTHSECU_PSK, m_strPreSharedKey);
  DDX_Text(pDX, IDC_AUTHSECU_LEAP_ID, m_strLeapIdentity);
  DDX_Text(pDX, IDC_AUTHSECU_LEAP_PASSWORD, m_strLeapPassword);
}

void CAuthSecuForm::ShowItem(int id, BOOL show) {
  CWnd* item = Item(id);
  if (item != NULL) item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CAuthSecuForm::EnableItem(int id, BOOL enable) {
  CWnd* item = Item(id);
  if (item != NULL) item->EnableWindow(enable);
}

// ---- lists ----

BOOL CAuthSecuForm::WpaOffered() const {
  // WPA entries appear when the supplicant is ready and the cipher capability is above 3, as both
  // kCipherTkip and kCipherTkipAes are, or when KeepsWpaEntries asks for them.
  return (SupplicantReady && WpaCipherCapability > 3) || KeepsWpaEntries();
}

void CAuthSecuForm::FillAuthenticationList() {
  // The list's mode is remembered, so the show rules follow the list on screen even if
  // m_bInfrastructure changes later.
  m_bListInfrastructure = m_bInfrastructure;
  m_AuthList.ResetContent();
  m_AuthList.AddString(Loaded(IDS_AUTH_OPEN));
  m_AuthList.AddString(Loaded(IDS_AUTH_SHARED));
  // LEAP is only offered in infrastructure mode, so positions shift: in ad hoc mode WPA-None
  // follows Shared as the third entry.
  if (m_bListInfrastructure) m_AuthList.AddString(Loaded(IDS_AUTH_LEAP));
  if (!WpaOffered()) return;
  if (m_bListInfrastructure) {
    m_AuthList.AddString(Loaded(IDS_AUTH_WPA));
    m_AuthList.AddString(Loaded(IDS_AUTH_WPA_PSK));
  } else {
    m_AuthList.AddString("WPA-None");
  }
}

void CAuthSecuForm::FillEncryptionList() {
  m_EncryptionList.ResetContent();
  // Open and Shared list None and WEP; LEAP lists WEP only when ListsLeapEncryption says so, else
  // nothing; the WPA choices list TKIP and, unless the capability is exactly TKIP alone, AES.
  if (IsOpenOrShared()) {
    m_EncryptionList.AddString(Loaded(IDS_NONE));
    m_EncryptionList.AddString(Loaded(IDS_WEP));
  } else if (IsLeapChoice()) {
    if (ListsLeapEncryption()) m_EncryptionList.AddString(Loaded(IDS_WEP));
  } else {
    // A profile kept without the library shows both ciphers, so its own stays selectable.
    m_EncryptionList.AddString(Loaded(IDS_ENCRYPTION_TKIP));
    if (WpaCipherCapability != kCipherTkip) m_EncryptionList.AddString(Loaded(IDS_ENCRYPTION_AES));
  }
  static_assert(kCipherTkipAes > kCipherTkip);
}

void CAuthSecuForm::ClampAuthIndex() {
  // An index the list lacks, e.g. WPA-PSK's fifth position in an ad hoc list of at most three
  // entries, falls back to Open.
  if (!InList(m_nAuthIndex, m_AuthList)) m_nAuthIndex = AUTH_INDEX_OPEN;
}

void CAuthSecuForm::ClampIndexes() {
  ClampAuthIndex();
  if (!InList(m_nEncryption, m_EncryptionList)) m_nEncryption = ENCRYPTION_INDEX_OFF;
  for (int& format : m_nKeyFormat)
    if (format != KEY_FORMAT_ASCII) format = KEY_FORMAT_HEX;
  if (m_nDefaultKey < 0 || m_nDefaultKey >= AUTHSECU_WEP_KEYS) m_nDefaultKey = 0;
}

// ---- save and load ----

void CAuthSecuForm::SaveSecurityControls() {
  // The controls win over the members: they are read, clamped, passed to SaveAuthentication, and
  // the visibility follows the new choice.
  FormWnd().UpdateData(TRUE);
  ClampIndexes();
  SaveAuthentication();
  ShowForChoice();
}

void CAuthSecuForm::LoadSecurityControls() {
  // The reverse of saving: LoadAuthentication sets the members, which are then clamped and shown,
  // and the 802.1X buttons follow.
  LoadAuthentication();
  ClampIndexes();
  FormWnd().UpdateData(FALSE);
  Load8021xButtons();
}

void CAuthSecuForm::ShowSecurity() {
  FillAuthenticationList();
  LoadAuthentication();
  ClampAuthIndex();
  // The encryption list of the loaded choice comes first: the members are shown before any rule reads
  // the controls back.
  FillEncryptionList();
  LoadSecurityControls();
  OnAuthenticationChanged();
}

// ---- rules ----

void CAuthSecuForm::ShowForChoice() {
  const BOOL leap = IsLeapChoice();
  for (int id : kNonLeapControls) ShowItem(id, !leap);
  for (int id : kLeapControls) ShowItem(id, leap);
  // The 802.1X toggle appears only for Open or Shared in an infrastructure list, and only while
  // the supplicant is ready.
  ShowItem(IDC_AUTHSECU_USE_8021X, !leap && m_bListInfrastructure && IsOpenOrShared() && SupplicantReady);
  for (int key = 0; key < AUTHSECU_WEP_KEYS; ++key) {
    ShowItem(kDefaultKeyRadios[key], !leap);
    ShowItem(kFormatLists[key], !leap);
    // Only the edit of each key's chosen format is visible; the hidden one keeps its text.
    ShowItem(kHexEdits[key], !leap && m_nKeyFormat[key] == KEY_FORMAT_HEX);
    ShowItem(kAsciiEdits[key], !leap && m_nKeyFormat[key] == KEY_FORMAT_ASCII);
  }
}

void CAuthSecuForm::EnableForEncryption() {
  if (IsLeapChoice()) return;  // hidden, left as they are
  const BOOL wep = UsesWep();
  EnableItem(IDC_AUTHSECU_PSK_LABEL, UsesPreSharedKey());
  EnableItem(IDC_AUTHSECU_PSK, UsesPreSharedKey());
  EnableItem(IDC_AUTHSECU_WEP_GROUP, wep);
  for (int key = 0; key < AUTHSECU_WEP_KEYS; ++key) {
    EnableItem(kDefaultKeyRadios[key], wep);
    EnableItem(kFormatLists[key], wep);
    EnableItem(kHexEdits[key], wep);
    EnableItem(kAsciiEdits[key], wep);
  }
}

void CAuthSecuForm::Load8021xButtons() {
  const BOOL enabled = SettingButtonEnabled();
  // The toggle reads as Disable while SettingButtonEnabled is TRUE and as Use otherwise; the
  // setting button is enabled along with it.
  FormWnd().SetDlgItemText(IDC_AUTHSECU_USE_8021X, Loaded(enabled ? IDS_DISABLE_8021X : IDS_USE_8021X));
  EnableItem(IDC_AUTHSECU_8021X_SETTING, enabled);
}

void CAuthSecuForm::OnAuthenticationChanged() {
  // The members are saved from the old encryption list and the list is refilled for the new
  // choice; LoadSecurityControls then clamps an index it lacks, e.g. WEP's position 1 falls back
  // to ENCRYPTION_INDEX_OFF when LEAP lists nothing.
  SaveSecurityControls();
  FillEncryptionList();
  // WPA always uses 802.1X and WPA-PSK and WPA-None never do, whatever the toggle showed.
  if (IsWpaChoice()) m_bUse8021x = TRUE;
  if (IsWpaPskChoice() || IsWpaNoneChoice()) m_bUse8021x = FALSE;
  LoadSecurityControls();
  // OnEncryptionChanged saves once more and sets the enabled state for the encryption now shown.
  OnEncryptionChanged();
}

void CAuthSecuForm::OnEncryptionChanged() {
  SaveSecurityControls();
  EnableForEncryption();
}

void CAuthSecuForm::OnUse8021xClicked() {
  // Saving before the flip keeps the other controls' edits, which LoadSecurityControls would
  // otherwise overwrite.
  SaveSecurityControls();
  m_bUse8021x = !m_bUse8021x;
  LoadSecurityControls();
}

void CAuthSecuForm::OnKeyFormatChanged() { SaveSecurityControls(); }

void CAuthSecuForm::On8021xSettingClicked() {
  SaveSecurityControls();
  BOOL wpa = FALSE;
  if (!MayOpen8021xSheet(&wpa)) {
    // A refused open disables the setting button instead.
    EnableItem(IDC_AUTHSECU_8021X_SETTING, FALSE);
    return;
  }
  // Made without a parent: the window beneath it becomes its owner and stays disabled while it runs.
  C8021xSheet sheet(Loaded(IDS_8021X_SHEET), NULL, 0);
  // The sheet edits a copy; m_Config8021x is replaced only on IDOK, so Cancel keeps the earlier
  // record.
  sheet.m_Config8021x = m_Config8021x;
  sheet.m_bWpa = wpa;
  sheet.LoadPages();
  if (sheet.DoModal() == IDOK) m_Config8021x = sheet.m_Config8021x;
}

// ---- checks ----

BOOL CAuthSecuForm::PreSharedKeyValid() const {
  const int length = m_strPreSharedKey.GetLength();
  // A key of AUTHSECU_PSK_MAX characters must be all hex digits; a shorter key is a pass phrase of
  // at least 8 characters, so 7 characters fail.
  if (length == AUTHSECU_PSK_MAX) return IsHexText(m_strPreSharedKey, AUTHSECU_PSK_MAX);
  return length >= 8 && length < AUTHSECU_PSK_MAX;
}

BOOL CAuthSecuForm::WepKeyValid(int key, BOOL allowEmpty) const {
  if (m_nKeyFormat[key] == KEY_FORMAT_ASCII) {
    const int length = m_strAsciiKey[key].GetLength();
    // ASCII keys have one character per byte; an empty key passes only when allowEmpty is set.
    return (allowEmpty && length == 0) || length == WEP_KEY_40_LENGTH || length == WEP_KEY_104_LENGTH;
  }
  const CString& hex = m_strHexKey[key];
  const int length = hex.GetLength();
  if (allowEmpty && length == 0) return TRUE;
  // The mask lets 'x' through and pasted text is not filtered: only hex digits make a key.
  return (length == 2 * WEP_KEY_40_LENGTH || length == 2 * WEP_KEY_104_LENGTH) && IsHexText(hex, length);
}

BOOL CAuthSecuForm::ValidateKeys() {
  // Messages are owned by the form's top-level window, or have no owner while the form has no
  // window.
  CWnd* owner = FormWnd().GetSafeHwnd() != NULL ? FormWnd().GetTopLevelParent() : NULL;
  HWND box = owner != NULL ? owner->GetSafeHwnd() : NULL;
  if (UsesPreSharedKey() && !PreSharedKeyValid()) {
    ::MessageBoxA(box, Loaded(IDS_PSK_LENGTH), AfxGetAppName(), MB_OK);
    return FALSE;
  }
  if (!UsesWep()) return TRUE;
  // The default key must not be empty; the loop then lets any key be empty but stops at the first
  // one with a wrong length, so one message covers all four.
  BOOL valid = WepKeyValid(m_nDefaultKey, FALSE);
  for (int key = 0; key < AUTHSECU_WEP_KEYS && valid; ++key) valid = WepKeyValid(key, TRUE);
  if (!valid) ::MessageBoxA(box, Loaded(IDS_WEP_KEY_LENGTH), AfxGetAppName(), MB_OK);
  return valid;
}

BOOL CAuthSecuForm::Check8021xSetting() {
  CWnd* owner = FormWnd().GetSafeHwnd() != NULL ? FormWnd().GetTopLevelParent() : NULL;
  // The record check gets the same owner as the key messages.
  return Check8021xRecord(m_Config8021x, owner);
}
