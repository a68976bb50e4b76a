#include "Step4Dlg.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "AdapterDiscovery.h"
#include "DriverKeyValues.h"
#include "KeyDerivation.h"
#include "ProfileWizardDlg.h"
#include "SelectCertDlg.h"
#include "SkinHelpers.h"
#include "SurveySteps.h"
#include "WizardState.h"
#include "resource.h"

namespace {

const char kNoUserName[] = "Please enter a certification user name";
const char kNoPassword[] = "Please enter a certification password";
const char kNoPsk[] = "Please enter a WPA pre-shared key";
const char kPskTooShort[] = "Invalid WPA Pre-Shared key. WPA-PSK used field should use more than 8 characters.";
const char kPskTooLong[] = "Invalid WPA Pre-Shared key. WPA-PSK used field should use less than 64 characters.";
// The driver takes a key of 64 characters as the key itself, in hex: any other character makes it wrong.
const char kPskNotHex[] = "Invalid WPA Pre-Shared key. A key of 64 characters must be hexadecimal digits.";
const char kPersonalStore[] = "MY";
const int kEapTls = 1;

const UINT kGroupIds[STEP4_GROUPS] = {IDC_CERT_GROUP, IDC_USER_GROUP, IDC_PSK_GROUP};
const UINT kLabelIds[STEP4_LABELS] = {IDC_USER_CERT_LABEL, IDC_CA_LABEL, IDC_USER_NAME_LABEL, IDC_PASSWORD_LABEL,
                                      IDC_PSK_LABEL};
const UINT kCertControls[] = {IDC_CERT_GROUP, IDC_USER_CERT_LABEL, IDC_USER_CERT, IDC_CA_LABEL, IDC_EAP_TYPE};
const UINT kUserControls[] = {IDC_USER_GROUP, IDC_USER_NAME_LABEL, IDC_PASSWORD_LABEL, IDC_USER_NAME, IDC_PASSWORD};
const UINT kPskControls[] = {IDC_PSK_GROUP, IDC_PSK_LABEL, IDC_PSK};

const ControlPlace kLayout[] = {
    {IDC_CERT_GROUP, 23, 2, 354, 99},        {IDC_USER_CERT_LABEL, 25, 17, 161, 15},
    {IDC_USER_CERT, 42, 32, 320, 23},        {IDC_CA_LABEL, 25, 53, 161, 15},
    {IDC_EAP_TYPE, 42, 73, 322, 24},         {IDC_USER_GROUP, 23, 107, 354, 64},
    {IDC_USER_NAME_LABEL, 49, 124, 74, 17},  {IDC_USER_NAME, 123, 122, 242, 23},
    {IDC_PASSWORD_LABEL, 56, 148, 67, 19},   {IDC_PASSWORD, 123, 146, 242, 23},
    {IDC_PSK_GROUP, 23, 176, 354, 68},       {IDC_PSK_LABEL, 39, 204, 79, 17},
    {IDC_PSK, 123, 201, 242, 23},
};

// "subject,issuer,expiry,friendly name" of a record, a missing text empty.
CString CertRowText(const CertInfo& info) {
  CString text;
  text.Format("%s,%s,%s,%s", info.SubjectName ? info.SubjectName : "", info.IssuerName ? info.IssuerName : "",
              info.Expiry ? info.Expiry : "", static_cast<LPCSTR>(CertFriendlyNameText(info)));
  return text;
}

bool SameHash(const CertInfo& info, const Config8021x& config) {
  return info.Hash != nullptr && info.HashLength > 0 && info.HashLength == config.ClientCertLen &&
         std::memcmp(info.Hash, config.ClientCertData, size_t(info.HashLength)) == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CStep4Dlg, CWizardStepDlg)
  ON_WM_SHOWWINDOW()
  ON_EN_KILLFOCUS(IDC_USER_NAME, OnKillFocusUserName)
  ON_EN_KILLFOCUS(IDC_PASSWORD, OnKillFocusPassword)
  ON_EN_KILLFOCUS(IDC_PSK, OnKillFocusPsk)
  ON_CBN_KILLFOCUS(IDC_USER_CERT, OnKillFocusCertList)
  ON_CBN_SELCHANGE(IDC_USER_CERT, SelectCertificate)
  ON_BN_CLICKED(IDC_STEP_NEXT, OnNext)
  ON_BN_CLICKED(IDC_STEP_BACK, OnBack)
  ON_BN_CLICKED(IDC_STEP_CANCEL, OnCancelStep)
END_MESSAGE_MAP()

CStep4Dlg::CStep4Dlg(CProfileWizardDlg* pHost) : CWizardStepDlg(IDD_STEP4_CREDENTIALS, pHost, TRUE) {}

CStep4Dlg::~CStep4Dlg() {
  if (GetSafeHwnd()) DestroyWindow();
}

void CStep4Dlg::DoDataExchange(CDataExchange* pDX) {
  CWizardStepDlg::DoDataExchange(pDX);
  for (int i = 0; i < STEP4_GROUPS; ++i) DDX_Control(pDX, static_cast<int>(kGroupIds[i]), m_Groups[i]);
  for (int i = 0; i < STEP4_LABELS; ++i) DDX_Control(pDX, static_cast<int>(kLabelIds[i]), m_Labels[i]);
  DDX_Control(pDX, IDC_USER_CERT, m_CertList);
  DDX_Control(pDX, IDC_EAP_TYPE, m_CaList);
  DDX_Control(pDX, IDC_USER_NAME, m_UserName);
  DDX_Control(pDX, IDC_PASSWORD, m_Password);
  DDX_Control(pDX, IDC_PSK, m_Psk);
}

BOOL CStep4Dlg::OnInitDialog() {
  CWizardStepDlg::OnInitDialog();
  PlaceFootButtons(324, 246);
  PlaceStep();
  PlaceControls(this, kLayout);
  m_Psk.LimitText(PSK_HEX_LENGTH);
  m_CaList.EnableWindow(FALSE);
  return TRUE;
}

BOOL CStep4Dlg::SurveyMode() const { return ProfileWizardMode == 1; }

void CStep4Dlg::LoadCredentials() {
  m_strUserName.Empty();
  m_strPassword.Empty();
  m_strPsk.Empty();
  const CString& name = SurveyMode() ? m_pHost->SurveyRow().SSID : m_pHost->m_Profile.ProfileName;
  HKEY key = nullptr;
  // A network without a profile starts empty: the adapter's active settings belong to another network.
  if (IsStorableProfileName(name) &&
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, StationProfileKeyPath(DriverKeyPath.c_str(), name), 0, KEY_READ, &key) ==
          ERROR_SUCCESS) {
    const struct {
      const char* value;
      CString& text;
    } kTexts[] = {{"ID", m_strUserName}, {"TunnelPassword", m_strPassword}, {"WPAPSK", m_strPsk}};
    for (const auto& t : kTexts) {
      DriverKeyText value{};
      if (ReadDriverKeyText(key, t.value, &value)) t.text = value.Text;
    }
    RegCloseKey(key);
  }
  if (GetSafeHwnd()) ShowTexts();
}

void CStep4Dlg::ShowTexts() {
  m_UserName.SetWindowText(m_strUserName);
  m_Password.SetWindowText(m_strPassword);
  m_Psk.SetWindowText(m_strPsk);
}

void CStep4Dlg::FillCertificates() {
  CPtrArray& certs = GlobalSelectCertDlg.m_CertArray;
  FreeCertArray(certs, -1);
  EnumStoreCertificates(certs, kPersonalStore);
  m_CertList.ResetContent();
  const Config8021x& config = m_pHost->m_Profile.Config;
  int chosen = -1;
  for (INT_PTR i = 0; i < certs.GetSize(); ++i) {
    const CertInfo& info = *static_cast<const CertInfo*>(certs[i]);
    const int row = m_CertList.AddString(CertRowText(info));
    if (row < 0) continue;
    m_CertList.SetItemData(row, static_cast<DWORD_PTR>(i));
    if (chosen < 0 && SameHash(info, config)) chosen = static_cast<int>(i);
  }
  // Rows move with the sort: the chosen record is found by its index, not by its place.
  for (int row = 0; chosen >= 0 && row < m_CertList.GetCount(); ++row)
    if (m_CertList.GetItemData(row) == static_cast<DWORD_PTR>(chosen)) m_CertList.SetCurSel(row);
  // A profile without a certificate of its own takes the first row's, as a user who never opens the
  // list would expect: a TLS profile saved with none could never connect.
  if (config.ClientCertLen == 0 && m_CertList.GetCount() > 0) {
    m_CertList.SetCurSel(0);
    SelectCertificate();
  }
}

void CStep4Dlg::SelectCertificate() {
  Config8021x& config = m_pHost->m_Profile.Config;
  const CPtrArray& certs = GlobalSelectCertDlg.m_CertArray;
  const int row = m_CertList.GetCurSel();
  if (row < 0) return;
  const INT_PTR index = static_cast<INT_PTR>(m_CertList.GetItemData(row));
  if (index < 0 || index >= certs.GetSize()) return;
  const CertInfo& info = *static_cast<const CertInfo*>(certs[index]);
  std::memset(config.ClientCertData, 0, sizeof config.ClientCertData);
  const int length = info.Hash ? std::min(info.HashLength, static_cast<int>(sizeof config.ClientCertData)) : 0;
  config.ClientCertLen = length;
  if (length > 0) std::memcpy(config.ClientCertData, info.Hash, size_t(length));
}

void CStep4Dlg::ApplyLayout() {
  const auto enable = [this](const UINT* ids, size_t count, BOOL on) {
    for (size_t i = 0; i < count; ++i) EnableControl(ids[i], on);
  };
  const BOOL psk = SecurityAuthIndex == SECURITY_AUTH_WPA_PSK;
  const BOOL wpa = SecurityAuthIndex == SECURITY_AUTH_WPA;
  const BOOL tls = wpa && EapType == kEapTls;
  enable(kPskControls, std::size(kPskControls), psk);
  enable(kCertControls, std::size(kCertControls), FALSE);
  enable(kUserControls, std::size(kUserControls), wpa && !tls);
  if (tls)
    for (UINT id : {IDC_USER_CERT, IDC_USER_GROUP, IDC_USER_NAME_LABEL, IDC_USER_NAME}) EnableControl(id, TRUE);
  m_btnNext.SetBitmap(g_MultiResCtrl.GetBitmap(SurveyMode() ? SKIN_BTN_FINISH : SKIN_BTN_NEXT));
}

void CStep4Dlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CWizardStepDlg::OnShowWindow(bShow, nStatus);
  if (!bShow) return;
  FillCertificates();
  ApplyLayout();
}

BOOL CStep4Dlg::CheckPsk(const CString& key) {
  LPCSTR fault = nullptr;
  const int length = key.GetLength();
  if (length == 0)
    fault = kNoPsk;
  else if (length < PSK_PASS_PHRASE_MIN)
    fault = kPskTooShort;
  else if (length > PSK_HEX_LENGTH)
    fault = kPskTooLong;
  else if (length == PSK_HEX_LENGTH && !IsHexText(key, size_t(length)))
    fault = kPskNotHex;
  if (!fault) return TRUE;
  ShowBalloon(IDC_PSK, fault);
  return FALSE;
}

BOOL CStep4Dlg::Validate() {
  CString user, password, key;
  m_UserName.GetWindowText(user);
  m_Password.GetWindowText(password);
  m_Psk.GetWindowText(key);
  if (SecurityAuthIndex == SECURITY_AUTH_WPA_PSK) return CheckPsk(key);
  if (SecurityAuthIndex != SECURITY_AUTH_WPA) return TRUE;
  if (user.IsEmpty()) {
    ShowBalloon(IDC_USER_NAME, kNoUserName);
    return FALSE;
  }
  if (EapType != kEapTls && password.IsEmpty()) {
    ShowBalloon(IDC_PASSWORD, kNoPassword);
    return FALSE;
  }
  if (EapType == kEapTls && m_CertList.GetCurSel() < 0) {
    ShowBalloon(IDC_USER_CERT, kMustSelectCertificate);
    return FALSE;
  }
  return TRUE;
}

void CStep4Dlg::OnKillFocusUserName() {
  m_UserName.GetWindowText(m_strUserName);
  Config8021x& config = m_pHost->m_Profile.Config;
  config.ID = m_strUserName;
  config.TunnelID = m_strUserName;
}

void CStep4Dlg::OnKillFocusPassword() {
  m_Password.GetWindowText(m_strPassword);
  m_pHost->m_Profile.Config.TunnelPassword = m_strPassword;
}

void CStep4Dlg::OnKillFocusPsk() {
  m_Psk.GetWindowText(m_strPsk);
  StorePsk();
}

void CStep4Dlg::OnKillFocusCertList() { ShowTexts(); }

// WPA-None until the save sees an access point (which makes it WPA-PSK).
void CStep4Dlg::StorePsk() {
  StationProfile& p = m_pHost->m_Profile;
  p.AuthenType = PROFILE_AUTH_WPA_NONE;
  p.SecurityIndex = 4;
  p.WPAPSK = m_strPsk;
}

void CStep4Dlg::OnNext() {
  if (!Validate()) return;
  m_UserName.GetWindowText(m_strUserName);
  m_Password.GetWindowText(m_strPassword);
  m_Psk.GetWindowText(m_strPsk);
  Config8021x& config = m_pHost->m_Profile.Config;
  config.ID = m_strUserName;
  config.TunnelID = m_strUserName;
  config.TunnelPassword = m_strPassword;
  // A key accepted as it was loaded never lost the focus: the kind and the key are stored here too.
  if (SecurityAuthIndex == SECURITY_AUTH_WPA_PSK) StorePsk();
  ShowWindow(SW_HIDE);
  if (SurveyMode())
    SurveyStepsOwner->FinishSecuritySteps();
  else
    m_pHost->ShowStep5();
}

void CStep4Dlg::OnBack() {
  ShowWindow(SW_HIDE);
  if (SurveyMode())
    GlobalSurveySecurityStep.ShowWindow(SW_SHOW);
  else
    m_pHost->ShowStep3();
}

void CStep4Dlg::OnCancelStep() {
  ShowWindow(SW_HIDE);
  if (SurveyMode())
    SurveyStepsOwner->EndSecuritySteps();
  else
    m_pHost->OnWizardCancel();
}
