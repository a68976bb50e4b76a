#include "Step3Dlg.h"

#include <algorithm>
#include <iterator>

#include "AdapterDiscovery.h"
#include "DriverKeyValues.h"
#include "ProfileWizardDlg.h"
#include "SkinHelpers.h"
#include "SurveySteps.h"
#include "WepKeyRows.h"
#include "WizardState.h"
#include "resource.h"

namespace {

const char kHex64[] = "Please enter 10 WEP KEY";
const char kHex128[] = "Please enter 26 WEP KEY";
const char kAscii64[] = "Please enter 5 characters Wep key";
const char kAscii128[] = "Please enter 13 characters Wep key";
const char kPassPhraseEmpty[] = "Please enter passphase Wep key";
const char kWpaNeedsAccessPoint[] = "WPA needs an access point. Use WPA-PSK for Peer to Peer.";

const int kTunnelProtocolDefault = 3;
const int kWepCipherWep = 0;
const int kEapPeap = 0;
const int kEapTls = 1;

const UINT kCommonControls[] = {IDC_PRIVACY_GROUP, IDC_AUTH_MODE_LABEL, IDC_ENCRYPTION_LABEL,
                                IDC_AUTH_MODE,     IDC_WEP_CIPHER,      IDC_WPA_CIPHER};
const UINT kWepControls[] = {IDC_WEP_GROUP,   IDC_NETWORK_KEY_LABEL, IDC_KEY_FORMAT_LABEL, IDC_KEY_INDEX_LABEL,
                             IDC_KEY_LENGTH_LABEL, IDC_KEY_LENGTH,   IDC_KEY_FORMAT,       IDC_KEY_INDEX,
                             IDC_NETWORK_KEY};
const UINT kEapControls[] = {IDC_EAP_GROUP, IDC_EAP_TYPE_LABEL, IDC_EAP_TYPE};
const UINT kHiddenChecks[] = {IDC_ENABLE_8021X, IDC_AUTO_KEYS};
const UINT kAllControls[] = {IDC_SECURITY,          IDC_PRIVACY_GROUP,    IDC_EAP_GROUP,       IDC_WEP_GROUP,
                             IDC_AUTH_MODE_LABEL,   IDC_ENCRYPTION_LABEL, IDC_EAP_TYPE_LABEL,  IDC_NETWORK_KEY_LABEL,
                             IDC_KEY_FORMAT_LABEL,  IDC_KEY_INDEX_LABEL,  IDC_KEY_LENGTH_LABEL, IDC_AUTH_MODE,
                             IDC_WEP_CIPHER,        IDC_WPA_CIPHER,       IDC_EAP_TYPE,        IDC_KEY_FORMAT,
                             IDC_KEY_INDEX,         IDC_KEY_LENGTH,       IDC_NETWORK_KEY,     IDC_ENABLE_8021X,
                             IDC_AUTO_KEYS};
const UINT kGroupIds[STEP3_GROUPS] = {IDC_PRIVACY_GROUP, IDC_EAP_GROUP, IDC_WEP_GROUP};
const UINT kLabelIds[STEP3_LABELS] = {IDC_AUTH_MODE_LABEL,  IDC_ENCRYPTION_LABEL, IDC_EAP_TYPE_LABEL,
                                      IDC_NETWORK_KEY_LABEL, IDC_KEY_FORMAT_LABEL, IDC_KEY_INDEX_LABEL,
                                      IDC_KEY_LENGTH_LABEL};

const ControlPlace kLayout[] = {
    {IDC_SECURITY, 35, 0, 86, 17},          {IDC_PRIVACY_GROUP, 28, 15, 345, 64},
    {IDC_AUTH_MODE_LABEL, 42, 32, 135, 15}, {IDC_AUTH_MODE, 191, 28, 172, 24},
    {IDC_ENCRYPTION_LABEL, 42, 51, 135, 15}, {IDC_WEP_CIPHER, 191, 49, 172, 24},
    {IDC_WPA_CIPHER, 191, 51, 172, 24},     {IDC_EAP_GROUP, 28, 83, 345, 71},
    {IDC_EAP_TYPE_LABEL, 44, 118, 135, 15}, {IDC_EAP_TYPE, 191, 116, 172, 24},
    {IDC_ENABLE_8021X, 18, 143, 313, 15},   {IDC_AUTO_KEYS, 37, 144, 315, 15},
    {IDC_WEP_GROUP, 28, 156, 345, 86},      {IDC_KEY_FORMAT_LABEL, 42, 171, 135, 15},
    {IDC_KEY_FORMAT, 191, 167, 170, 24},    {IDC_KEY_INDEX_LABEL, 42, 193, 68, 15},
    {IDC_KEY_INDEX, 109, 189, 68, 24},      {IDC_KEY_LENGTH_LABEL, 191, 193, 68, 15},
    {IDC_KEY_LENGTH, 275, 191, 86, 24},     {IDC_NETWORK_KEY_LABEL, 42, 219, 114, 15},
    {IDC_NETWORK_KEY, 159, 216, 201, 23},
};

}  // namespace

// The values of the profile's key the page starts from; a value the key lacks keeps its default.
struct StoredSecurity {
  LONG AuthenType = -1;
  LONG Encryption = PROFILE_ENCRYPTION_DISABLED;
  LONG AuthenProtocol = -1;
  CString KeyLength;
  LONG KeyType[STATION_PROFILE_WEP_KEYS] = {-1, -1, -1, -1};
  LONG KeyUse = 0;  // 1 to 4; anything else counts as key 1
  CString InputKey[STATION_PROFILE_WEP_KEYS];
  LONG PassPhraseKeyUse = 0;
  CString PassPhraseKey;
};

namespace {

void ReadText(HKEY key, const char* name, CString& text) {
  DriverKeyText value{};
  if (ReadDriverKeyText(key, name, &value)) text = value.Text;
}

StoredSecurity ReadSecurityValues(const CString& profileName) {
  StoredSecurity v;
  HKEY key = nullptr;
  if (!IsStorableProfileName(profileName) ||
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, StationProfileKeyPath(DriverKeyPath.c_str(), profileName), 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return v;
  static const char* const kTypeNames[] = {"WEPKey1Type", "WEPKey2Type", "WEPKey3Type", "WEPKey4Type"};
  static const char* const kInputNames[] = {"InputKey1", "InputKey2", "InputKey3", "InputKey4"};
  ReadDriverKeyDecimal(key, "AuthenType", &v.AuthenType);
  ReadDriverKeyDecimal(key, "Encryption", &v.Encryption);
  ReadDriverKeyDecimal(key, "AuthenProtocol", &v.AuthenProtocol);
  ReadText(key, "KeyLength", v.KeyLength);
  for (int i = 0; i < STATION_PROFILE_WEP_KEYS; ++i) {
    ReadDriverKeyDecimal(key, kTypeNames[i], &v.KeyType[i]);
    ReadText(key, kInputNames[i], v.InputKey[i]);
  }
  ReadDriverKeyDecimal(key, "WEPKeyUse", &v.KeyUse);
  ReadDriverKeyDecimal(key, "PassPhraseKeyUse", &v.PassPhraseKeyUse);
  ReadText(key, "PassPhraseKey", v.PassPhraseKey);
  RegCloseKey(key);
  return v;
}

int AuthListEntry(const StoredSecurity& v) {
  switch (v.AuthenType) {
    case PROFILE_AUTH_OPEN: return AUTH_LIST_OPEN;
    case PROFILE_AUTH_SHARED: return v.Encryption == PROFILE_ENCRYPTION_WEP ? AUTH_LIST_SHARED : AUTH_LIST_OPEN;
    case PROFILE_AUTH_WPA: return AUTH_LIST_WPA;
    case PROFILE_AUTH_WPA_PSK:
    case PROFILE_AUTH_WPA_NONE: return AUTH_LIST_WPA_PSK;  // WPA-None is the pre-shared key of a peer network
    default: return AUTH_LIST_OPEN;
  }
}

// What a profile of the row's network would hold, as far as the row tells it.
StoredSecurity RowSecurity(const SurveyRowTexts& row) {
  StoredSecurity v;
  const CString& auth = row.Authentication;
  const bool aes = row.Encryption == "AES-CCMP" || row.Encryption == "AES-WRAP";
  if (auth == "WPA" || auth == "WPA-PSK" || auth == "WPA-NONE") {
    v.AuthenType = auth == "WPA" ? PROFILE_AUTH_WPA : auth == "WPA-PSK" ? PROFILE_AUTH_WPA_PSK : PROFILE_AUTH_WPA_NONE;
    v.Encryption = aes ? PROFILE_ENCRYPTION_AES : PROFILE_ENCRYPTION_TKIP;
  } else {
    v.AuthenType = PROFILE_AUTH_OPEN;  // the row cannot tell shared from open
    v.Encryption = PROFILE_ENCRYPTION_WEP;
  }
  v.KeyLength = "64 bits";
  return v;
}

BOOL IsHexKey(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (HexDigitValue(text[i]) == 0xFF) return FALSE;
  return TRUE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CStep3Dlg, CWizardStepDlg)
  ON_BN_CLICKED(IDC_SECURITY, OnSecurityClicked)
  ON_CBN_SELCHANGE(IDC_AUTH_MODE, OnSelchangeAuthMode)
  ON_CBN_SELCHANGE(IDC_WEP_CIPHER, OnSelchangeWepCipher)
  ON_CBN_SELCHANGE(IDC_EAP_TYPE, StoreEapType)
  ON_CBN_SELCHANGE(IDC_KEY_FORMAT, ApplyKeyFormat)
  ON_CBN_SELCHANGE(IDC_KEY_LENGTH, ApplyKeyFormat)
  ON_CBN_EDITCHANGE(IDC_KEY_LENGTH, ApplyKeyFormat)
  ON_BN_CLICKED(IDC_STEP_NEXT, OnNext)
  ON_BN_CLICKED(IDC_STEP_BACK, OnBack)
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CStep3Dlg::CStep3Dlg(CProfileWizardDlg* pHost) : CWizardStepDlg(IDD_STEP3_SECURITY, pHost, TRUE) {}

void CStep3Dlg::DoDataExchange(CDataExchange* pDX) {
  CWizardStepDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SECURITY, m_chkSecurity);
  for (int i = 0; i < STEP3_GROUPS; ++i) DDX_Control(pDX, static_cast<int>(kGroupIds[i]), m_Groups[i]);
  for (int i = 0; i < STEP3_LABELS; ++i) DDX_Control(pDX, static_cast<int>(kLabelIds[i]), m_Labels[i]);
  DDX_Control(pDX, IDC_AUTH_MODE, m_AuthMode);
  DDX_Control(pDX, IDC_WEP_CIPHER, m_WepCipher);
  DDX_Control(pDX, IDC_WPA_CIPHER, m_WpaCipher);
  DDX_Control(pDX, IDC_EAP_TYPE, m_EapType);
  DDX_Control(pDX, IDC_KEY_FORMAT, m_KeyFormat);
  DDX_Control(pDX, IDC_KEY_INDEX, m_KeyIndex);
  DDX_Control(pDX, IDC_KEY_LENGTH, m_KeyLength);
  DDX_Control(pDX, IDC_NETWORK_KEY, m_Key);
  DDX_Text(pDX, IDC_NETWORK_KEY, m_strKey);
}

BOOL CStep3Dlg::OnInitDialog() {
  CWizardStepDlg::OnInitDialog();
  PlaceFootButtons(324, 244);
  PlaceStep();
  PlaceControls(this, kLayout);
  ShowCipherList(FALSE);
  // A page that is never loaded from a profile (the site survey's) starts from the first entries: no list
  // without a choice, which would store no key index and a key of no type.
  m_AuthMode.SetCurSel(AUTH_LIST_OPEN);
  m_WepCipher.SetCurSel(kWepCipherWep);
  m_WpaCipher.SetCurSel(0);
  m_EapType.SetCurSel(kEapPeap);
  m_KeyFormat.SetCurSel(KEY_FORMAT_HEX);
  m_KeyIndex.SetCurSel(0);
  m_KeyLength.SetCurSel(KEY_LENGTH_64);
  OnSecurityClicked();
  OnSelchangeAuthMode();
  ApplyKeyFormat();
  return TRUE;
}

BOOL CStep3Dlg::SurveyMode() const { return ProfileWizardMode == 1; }

void CStep3Dlg::SetSurveyButtons(BOOL bByRowCipher) {
  if (!SurveyMode()) return;
  ShowControl(IDC_STEP_CANCEL, FALSE);
  m_btnBack.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_BTN_CANCEL));
  int next = SecurityOn() && WpaChosen() ? SKIN_BTN_NEXT : SKIN_BTN_FINISH;
  if (bByRowCipher && SecurityOn() && WpaChosen()) {
    const CString& cipher = m_pHost->SurveyRow().Encryption;
    if (cipher == "WEP")
      next = SKIN_BTN_FINISH;
    else if (cipher == "AES-CCMP" || cipher == "TKIP")
      next = SKIN_BTN_NEXT;
    else
      return;
  }
  m_btnNext.SetBitmap(g_MultiResCtrl.GetBitmap(next));
}

void CStep3Dlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CWizardStepDlg::OnShowWindow(bShow, nStatus);
  SetSurveyButtons(TRUE);
}

BOOL CStep3Dlg::SecurityOn() const { return m_chkSecurity.GetCheck() == BST_CHECKED; }

BOOL CStep3Dlg::WpaChosen() const {
  const int auth = m_AuthMode.GetCurSel();
  return auth == AUTH_LIST_WPA || auth == AUTH_LIST_WPA_PSK;
}

void CStep3Dlg::EnableGroup(const UINT* ids, int count, BOOL bEnable) {
  for (int i = 0; i < count; ++i) EnableControl(ids[i], bEnable);
}

void CStep3Dlg::EnableAllBut(std::initializer_list<UINT> keep) {
  for (UINT id : kAllControls)
    if (std::find(keep.begin(), keep.end(), id) == keep.end()) EnableControl(id, FALSE);
}

void CStep3Dlg::ShowCipherList(BOOL bWpa) {
  ShowControl(IDC_WEP_CIPHER, !bWpa);
  ShowControl(IDC_WPA_CIPHER, bWpa);
}

void CStep3Dlg::LoadSecurity() { ShowSecurity(ReadSecurityValues(m_pHost->m_Profile.ProfileName)); }

void CStep3Dlg::StartFromRow(const SurveyRowTexts& row) { ShowSecurity(RowSecurity(row)); }

void CStep3Dlg::ShowSecurity(const StoredSecurity& v) {
  const BOOL on = v.Encryption != PROFILE_ENCRYPTION_DISABLED;
  m_chkSecurity.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
  OnSecurityClicked();
  if (on) ShowCipherList(FALSE);
  m_WepCipher.SetCurSel(kWepCipherWep);

  const int auth = AuthListEntry(v);
  m_AuthMode.SetCurSel(auth);
  if (auth == AUTH_LIST_WPA || auth == AUTH_LIST_WPA_PSK) ShowCipherList(TRUE);
  m_WpaCipher.SetCurSel(v.Encryption == PROFILE_ENCRYPTION_TKIP ? 0 : 1);
  m_EapType.SetCurSel(v.AuthenType == PROFILE_AUTH_WPA && v.AuthenProtocol == kEapTls ? kEapTls : kEapPeap);

  const int used = v.KeyUse >= 1 && v.KeyUse <= STATION_PROFILE_WEP_KEYS ? static_cast<int>(v.KeyUse) - 1 : 0;
  int format = v.KeyType[used] == 1 ? KEY_FORMAT_ASCII : KEY_FORMAT_HEX;
  if (v.PassPhraseKeyUse == 1) format = KEY_FORMAT_PASS_PHRASE;
  m_KeyFormat.SetCurSel(format);
  m_KeyIndex.SetCurSel(used);
  m_KeyLength.SetCurSel(v.KeyLength == "64 bits" ? KEY_LENGTH_64 : KEY_LENGTH_128);
  m_strKey = format == KEY_FORMAT_PASS_PHRASE ? v.PassPhraseKey : v.InputKey[used];
  // The selection handler takes the edit's text as the key: the loaded key has to be there first.
  m_Key.SetWindowText(m_strKey);
  OnSelchangeAuthMode();
  ApplyKeyFormat();
}

void CStep3Dlg::OnSecurityClicked() {
  const BOOL on = SecurityOn();
  if (on) {
    EnableGroup(kCommonControls, static_cast<int>(std::size(kCommonControls)), TRUE);
    if (WpaChosen())
      EnableGroup(kEapControls, static_cast<int>(std::size(kEapControls)), TRUE);
    else
      EnableGroup(kWepControls, static_cast<int>(std::size(kWepControls)), TRUE);
    SetSurveyButtons(FALSE);
    return;
  }
  EnableAllBut({IDC_SECURITY, IDC_PRIVACY_GROUP});
  m_pHost->m_Profile.Use8021X = 0;
  SetSurveyButtons(FALSE);
}

void CStep3Dlg::OnSelchangeAuthMode() {
  UpdateData(TRUE);
  StationProfile& p = m_pHost->m_Profile;
  const BOOL on = SecurityOn();
  const int auth = m_AuthMode.GetCurSel();
  if (on && auth == AUTH_LIST_WPA) {
    SecurityAuthIndex = SECURITY_AUTH_WPA;
    p.Use8021X = 1;
    if (m_EapType.GetCurSel() == kEapPeap) {
      p.Config.AuthenProtocol = kEapPeap;
      p.Config.TunnelProtocol = kTunnelProtocolDefault;
    }
    ShowCipherList(TRUE);
    EnableGroup(kEapControls, static_cast<int>(std::size(kEapControls)), TRUE);
    EnableGroup(kHiddenChecks, static_cast<int>(std::size(kHiddenChecks)), TRUE);
    EnableControl(IDC_PRIVACY_GROUP, TRUE);
    EnableGroup(kWepControls, static_cast<int>(std::size(kWepControls)), FALSE);
    SetSurveyButtons(FALSE);
    return;
  }
  if (on && auth == AUTH_LIST_WPA_PSK) {
    SecurityAuthIndex = SECURITY_AUTH_WPA_PSK;
    p.Use8021X = 0;
    ShowCipherList(TRUE);
    EnableGroup(kEapControls, static_cast<int>(std::size(kEapControls)), FALSE);
    EnableGroup(kHiddenChecks, static_cast<int>(std::size(kHiddenChecks)), FALSE);
    EnableGroup(kWepControls, static_cast<int>(std::size(kWepControls)), FALSE);
    EnableControl(IDC_PRIVACY_GROUP, TRUE);
    SetSurveyButtons(FALSE);
    return;
  }
  m_WepCipher.SetCurSel(kWepCipherWep);
  SecurityAuthIndex = 0;
  p.Use8021X = 0;
  ShowCipherList(FALSE);
  if (!on) {
    EnableAllBut({IDC_SECURITY});
    SetSurveyButtons(FALSE);
    return;
  }
  EnableGroup(kEapControls, static_cast<int>(std::size(kEapControls)), FALSE);
  EnableGroup(kHiddenChecks, static_cast<int>(std::size(kHiddenChecks)), FALSE);
  for (UINT id : {IDC_AUTH_MODE, IDC_AUTH_MODE_LABEL, IDC_ENCRYPTION_LABEL, IDC_PRIVACY_GROUP, IDC_WEP_CIPHER})
    EnableControl(id, TRUE);
  EnableGroup(kWepControls, static_cast<int>(std::size(kWepControls)), TRUE);
  SetSurveyButtons(FALSE);
}

void CStep3Dlg::OnSelchangeWepCipher() {
  SecurityAuthIndex = 0;
  m_pHost->m_Profile.Use8021X = 0;
  ShowCipherList(FALSE);
}

void CStep3Dlg::StoreEapType() {
  Config8021x& c = m_pHost->m_Profile.Config;
  const int eap = m_EapType.GetCurSel();
  EapType = eap;
  c.AuthenProtocol = eap;
  c.TunnelProtocol = kTunnelProtocolDefault;
  if (eap == kEapTls) c.UseClientCert = 1;
}

void CStep3Dlg::ApplyKeyFormat() {
  ApplyWepKeyRules(m_Key, m_KeyFormat.GetCurSel(), m_KeyLength.GetCurSel() == KEY_LENGTH_64);
  m_Key.SetWindowText("");
  m_Key.SetWindowText(m_strKey);
}

BOOL CStep3Dlg::CheckWepKey() {
  if (!SecurityOn() || WpaChosen()) return TRUE;
  CString key;
  m_Key.GetWindowText(key);
  const BOOL len64 = m_KeyLength.GetCurSel() == KEY_LENGTH_64;
  LPCSTR fault = nullptr;
  switch (m_KeyFormat.GetCurSel()) {
    case KEY_FORMAT_HEX: {
      // The driver takes hex digits only: any other character makes the key as wrong as a short one.
      const int digits = len64 ? 2 * WEP_KEY_40_LENGTH : 2 * WEP_KEY_104_LENGTH;
      if (key.GetLength() != digits || !IsHexKey(key)) fault = len64 ? kHex64 : kHex128;
      break;
    }
    case KEY_FORMAT_ASCII:
      if (key.GetLength() != (len64 ? WEP_KEY_40_LENGTH : WEP_KEY_104_LENGTH)) fault = len64 ? kAscii64 : kAscii128;
      break;
    default:
      if (key.IsEmpty()) fault = kPassPhraseEmpty;
      break;
  }
  if (!fault) return TRUE;
  ShowBalloon(IDC_NETWORK_KEY, fault);
  return FALSE;
}

BOOL CStep3Dlg::CheckWpaNetwork() {
  if (!SecurityOn() || m_AuthMode.GetCurSel() != AUTH_LIST_WPA || m_pHost->m_Profile.NetworkType != 0) return TRUE;
  ShowBalloon(IDC_AUTH_MODE, kWpaNeedsAccessPoint);
  return FALSE;
}

void CStep3Dlg::StoreAuthentication() {
  StationProfile& p = m_pHost->m_Profile;
  p.LeapEnabled = 0;
  switch (m_AuthMode.GetCurSel()) {
    case AUTH_LIST_OPEN: p.AuthenType = PROFILE_AUTH_OPEN; break;
    case AUTH_LIST_SHARED: p.AuthenType = PROFILE_AUTH_SHARED; break;
    case AUTH_LIST_WPA: p.AuthenType = PROFILE_AUTH_WPA; break;
    default: break;  // the pre-shared key's page sets its own
  }
  if (!SecurityOn()) p.AuthenType = PROFILE_AUTH_OPEN;
  switch (p.AuthenType) {
    case PROFILE_AUTH_OPEN: p.SecurityIndex = 0; break;
    case PROFILE_AUTH_SHARED: p.SecurityIndex = 1; break;
    case PROFILE_AUTH_WPA: p.SecurityIndex = 3; break;
    case PROFILE_AUTH_WPA_PSK: p.SecurityIndex = 4; break;
    case PROFILE_AUTH_WPA_NONE: p.SecurityIndex = 2; break;
    default: break;
  }
}

void CStep3Dlg::StoreKeys() {
  const int cipher = m_WpaCipher.GetCurSel() == 1 ? 1 : 0;
  m_pHost->m_Profile.Encryption = cipher;
  WpaCipher = cipher;
}

void CStep3Dlg::StoreWepKey() {
  UpdateData(TRUE);
  StationProfile& p = m_pHost->m_Profile;
  const int slot = m_KeyIndex.GetCurSel();
  const int format = m_KeyFormat.GetCurSel();
  const BOOL len64 = m_KeyLength.GetCurSel() == KEY_LENGTH_64;
  p.WEPKeyIndex = slot;
  p.PassPhraseKeyUse = format == KEY_FORMAT_PASS_PHRASE ? 1 : 0;
  p.Encryption = 1;
  if (format == KEY_FORMAT_PASS_PHRASE) {
    p.PassPhraseKey = m_strKey;
    std::string keys[STATION_PROFILE_WEP_KEYS];
    m_KeyGenerator.Generate(keys, std::string(m_strKey), len64 ? WEP_KEY_40_LENGTH : WEP_KEY_104_LENGTH);
    for (int i = 0; i < STATION_PROFILE_WEP_KEYS; ++i) {
      p.HexKey[i] = keys[i].c_str();
      p.WEPKeyType[i] = 0;
    }
  } else if (slot >= 0 && slot < STATION_PROFILE_WEP_KEYS) {
    p.WEPKeyType[slot] = format;
    p.HexKey[slot] = m_strKey;
    p.AsciiKey[slot] = m_strKey;
  }
  if (format != KEY_FORMAT_PASS_PHRASE) {
    const int length = m_strKey.GetLength();
    m_KeyLength.SetCurSel(length == 2 * WEP_KEY_40_LENGTH || length == WEP_KEY_40_LENGTH ? KEY_LENGTH_64
                                                                                         : KEY_LENGTH_128);
  }
  ApplyKeyFormat();
}

void CStep3Dlg::OnNext() {
  if (!CheckWepKey() || !CheckWpaNetwork()) return;
  StationProfile& p = m_pHost->m_Profile;
  StoreAuthentication();
  SecurityAuthIndex = m_AuthMode.GetCurSel();
  const BOOL on = SecurityOn();
  p.Use8021X = on && m_AuthMode.GetCurSel() == AUTH_LIST_WPA ? 1 : 0;  // what the step shows, not its history
  if (on) {
    const int length = m_KeyLength.GetCurSel();
    if (length >= 0) p.KeyLength = length == KEY_LENGTH_64 ? "64 bits" : "128 bits";
  } else {
    p.Encryption = 0;
  }
  if (on && (WpaChosen() || p.SecurityIndex == 3 || p.SecurityIndex == 4)) {
    p.KeyLength = "WPA";
    StoreEapType();
    StoreKeys();
    ShowWindow(SW_HIDE);
    if (SurveyMode())
      GlobalSurveyCredentialsStep.ShowWindow(SW_SHOW);
    else
      m_pHost->ShowStep4();
  } else if (on) {
    StoreWepKey();
    ShowWindow(SW_HIDE);
    if (SurveyMode())
      SurveyStepsOwner->FinishSecuritySteps();
    else
      m_pHost->ShowStep5();
  } else {
    ShowWindow(SW_HIDE);
    p.KeyLength = "Disabled";
    if (SurveyMode())
      SurveyStepsOwner->EndSecuritySteps();
    else
      m_pHost->ShowStep5();
  }
}

void CStep3Dlg::OnBack() {
  ShowWindow(SW_HIDE);
  if (SurveyMode())
    SurveyStepsOwner->EndSecuritySteps();
  else
    m_pHost->ShowStep2();
}
