// CAuthSecuPage: the authentication type behind the list's entries, and the page's own 802.1X rules.
#include "AuthSecuPage.h"

#include "ProfileSheet.h"
#include "StationProfile.h"
#include "Supplicant.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CAuthSecuPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CAuthSecuPage, CPropertyPage)
  ON_CBN_SELCHANGE(IDC_AUTHSECU_AUTH_TYPE, OnSelchangeAuthentication)
  ON_CBN_SELCHANGE(IDC_AUTHSECU_ENCRYPTION, OnSelchangeEncryption)
  ON_BN_CLICKED(IDC_AUTHSECU_USE_8021X, OnUse8021x)
  ON_CBN_SELCHANGE(IDC_AUTHSECU_KEY1_FORMAT, OnSelchangeKeyFormat)
  ON_CBN_SELCHANGE(IDC_AUTHSECU_KEY2_FORMAT, OnSelchangeKeyFormat)
  ON_CBN_SELCHANGE(IDC_AUTHSECU_KEY3_FORMAT, OnSelchangeKeyFormat)
  ON_CBN_SELCHANGE(IDC_AUTHSECU_KEY4_FORMAT, OnSelchangeKeyFormat)
  ON_BN_CLICKED(IDC_AUTHSECU_8021X_SETTING, On8021xSetting)
END_MESSAGE_MAP()

CAuthSecuPage::CAuthSecuPage()
    : CPropertyPage(IDD_AUTH_SECU_PAGE, IDS_PAGE_AUTH_SECU), m_nAuthenType(PROFILE_AUTH_OPEN), m_bLeap(FALSE),
      m_bKeepWpa(FALSE) {}

void CAuthSecuPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  ExchangeSecurity(pDX);
}

BOOL CAuthSecuPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  SetUpSecurityControls();
  return TRUE;
}

BOOL CAuthSecuPage::OnSetActive() {
  FitToNetworkType();
  m_bKeepWpa = StoredTypeIsWpa() && !(SupplicantReady && WpaCipherCapability > 3);
  ShowSecurity();
  return CPropertyPage::OnSetActive();
}

// The Configuration page's Apply runs first and saves; this page saves only an OK that has not saved yet,
// so that one OK writes the key once.
BOOL CAuthSecuPage::OnApply() {
  CProfileSheet* sheet = dynamic_cast<CProfileSheet*>(Sheet());
  if (sheet != NULL && !sheet->m_bSaved && !sheet->OnProfileOK()) return FALSE;
  return CPropertyPage::OnApply();
}

void CAuthSecuPage::UpdateSecurityData(BOOL bSave) {
  if (!bSave) {
    LoadAuthentication();
    return;
  }
  if (GetSafeHwnd() != NULL) SaveSecurityControls();
  FitToNetworkType();
  LoadAuthentication();
}

BOOL CAuthSecuPage::StoredTypeIsWpa() const {
  return m_nAuthenType == PROFILE_AUTH_WPA || m_nAuthenType == PROFILE_AUTH_WPA_PSK ||
         m_nAuthenType == PROFILE_AUTH_WPA_NONE;
}

void CAuthSecuPage::FitToNetworkType() {
  if (!m_bInfrastructure) m_bLeap = FALSE;
  m_nAuthenType = AdjustedAuthenType(m_bInfrastructure ? 1 : 0, m_nAuthenType);
  m_bListInfrastructure = m_bInfrastructure;
}

void CAuthSecuPage::SaveAuthentication() {
  m_bLeap = FALSE;
  switch (m_nAuthIndex) {
    case AUTH_INDEX_SHARED:
      m_nAuthenType = PROFILE_AUTH_SHARED;
      break;
    case AUTH_INDEX_LEAP:  // WPA-None in ad hoc
      m_nAuthenType = m_bListInfrastructure ? PROFILE_AUTH_OPEN : PROFILE_AUTH_WPA_NONE;
      m_bLeap = m_bListInfrastructure;
      break;
    case AUTH_INDEX_WPA:
      m_nAuthenType = PROFILE_AUTH_WPA;
      break;
    case AUTH_INDEX_WPA_PSK:
      m_nAuthenType = PROFILE_AUTH_WPA_PSK;
      break;
    default:
      m_nAuthenType = PROFILE_AUTH_OPEN;
      break;
  }
}

void CAuthSecuPage::LoadAuthentication() {
  switch (m_nAuthenType) {
    case PROFILE_AUTH_OPEN:
      m_nAuthIndex = m_bLeap ? AUTH_INDEX_LEAP : AUTH_INDEX_OPEN;
      break;
    case PROFILE_AUTH_SHARED:
      m_nAuthIndex = AUTH_INDEX_SHARED;
      break;
    case PROFILE_AUTH_WPA_NONE:
      m_nAuthIndex = AUTH_INDEX_WPA_NONE;
      break;
    case PROFILE_AUTH_WPA:
      m_nAuthIndex = AUTH_INDEX_WPA;
      break;
    case PROFILE_AUTH_WPA_PSK:
      m_nAuthIndex = AUTH_INDEX_WPA_PSK;
      break;
    default:
      m_nAuthIndex = AUTH_INDEX_OPEN;
      break;
  }
}

BOOL CAuthSecuPage::SettingButtonEnabled() const {
  return WpaCipherCapability != 0 && (m_bUse8021x || m_nAuthenType == PROFILE_AUTH_WPA);
}

BOOL CAuthSecuPage::KeepsWpaEntries() const { return m_bKeepWpa; }

BOOL CAuthSecuPage::MayOpen8021xSheet(BOOL* pbWpa) const {
  *pbWpa = IsWpaChoice();
  return m_bListInfrastructure && (IsWpaChoice() || IsOpenOrShared());
}
