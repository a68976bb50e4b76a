// CProfileSheet: preparing the pages, the checks of OK, the name check, and the profile key's values.
#include "ProfileSheet.h"

#include <vector>

#include "AdapterDiscovery.h"
#include "ProfileRow.h"
#include "StationProfile.h"
#include "resource.h"
#include "win32/registry.h"

IMPLEMENT_DYNAMIC(CProfileSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CProfileSheet, CPropertySheet)
END_MESSAGE_MAP()

namespace {

const int kAdHoc = 0;
const int kInfrastructure = 1;

}  // namespace

CProfileSheet::CProfileSheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage), m_bNewProfile(FALSE), m_bSaved(FALSE), m_bEnded(FALSE) {
  AddPages();
}

CProfileSheet::CProfileSheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage), m_bNewProfile(FALSE), m_bSaved(FALSE), m_bEnded(FALSE) {
  AddPages();
}

CProfileSheet::~CProfileSheet() {}

void CProfileSheet::AddPages() {
  AddPage(&m_SysConfigPage);
  AddPage(&m_AuthSecuPage);
}

// ---- the pages and the profile ----

void CProfileSheet::CollectProfile(StationProfile& p) const {
  const CSysConfigPage& c = m_SysConfigPage;
  const CAuthSecuPage& s = m_AuthSecuPage;
  p.ProfileName = c.m_strProfileName;
  p.SSID = c.m_strSsid;
  p.Channel = c.m_strChannel;
  p.NetworkType = c.m_nNetworkType;
  p.Preamble = c.m_nPreamble;
  p.ACPowerCam = c.m_bAcPowerCam;
  p.PSMode = c.m_nPowerMode;
  p.TXPower = c.m_nTxPower;
  p.RtsEnabled = c.m_bRtsEnabled;
  p.RtsThresh = c.m_nRtsThreshold;
  p.FragEnabled = c.m_bFragEnabled;
  p.FragThresh = c.m_nFragThreshold;
  p.AuthenType = s.m_nAuthenType;
  p.Encryption = s.m_nEncryption;
  p.LeapEnabled = s.m_bLeap ? 1 : 0;
  p.LeapUserName = s.m_strLeapIdentity;
  p.LeapPassword = s.m_strLeapPassword;
  p.WPAPSK = s.m_strPreSharedKey;
  p.WEPKeyIndex = s.m_nDefaultKey;
  for (int i = 0; i < STATION_PROFILE_WEP_KEYS; ++i) {
    p.WEPKeyType[i] = s.m_nKeyFormat[i] == KEY_FORMAT_HEX ? 0 : 1;
    p.HexKey[i] = s.m_strHexKey[i];
    p.AsciiKey[i] = s.m_strAsciiKey[i];
  }
  p.Use8021X = s.m_bUse8021x ? 1 : 0;
  p.Config = s.m_Config8021x;
}

void CProfileSheet::SpreadProfile(const StationProfile& p) {
  CSysConfigPage& c = m_SysConfigPage;
  CAuthSecuPage& s = m_AuthSecuPage;
  c.m_strSsid = p.SSID;
  c.m_strChannel = p.Channel;
  c.m_nNetworkType = p.NetworkType;
  s.m_bInfrastructure = p.NetworkType == kInfrastructure;
  c.m_nPreamble = p.Preamble;
  c.m_bAcPowerCam = p.ACPowerCam;
  c.m_nPowerMode = p.PSMode;
  c.m_nTxPower = p.TXPower;
  c.m_bRtsEnabled = p.RtsEnabled;
  c.m_nRtsThreshold = p.RtsThresh;
  c.m_bFragEnabled = p.FragEnabled;
  c.m_nFragThreshold = p.FragThresh;
  s.m_nAuthenType = p.AuthenType;
  s.m_nEncryption = p.Encryption;
  s.m_bLeap = p.LeapEnabled != 0;
  s.m_strLeapIdentity = p.LeapUserName;
  s.m_strLeapPassword = p.LeapPassword;
  s.m_strPreSharedKey = p.WPAPSK;
  s.m_nDefaultKey = p.WEPKeyIndex;
  for (int i = 0; i < STATION_PROFILE_WEP_KEYS; ++i) {
    s.m_nKeyFormat[i] = p.WEPKeyType[i] == 0 ? KEY_FORMAT_HEX : KEY_FORMAT_ASCII;
    s.m_strHexKey[i] = p.HexKey[i];
    s.m_strAsciiKey[i] = p.AsciiKey[i];
  }
  s.m_bUse8021x = p.Use8021X != 0;
  s.m_Config8021x = p.Config;
}

// ---- preparing ----

void CProfileSheet::InitProfile(LPCTSTR name, LPCTSTR ssid, int encryption, int authenType, BOOL isNew,
                                int networkType, int channel) {
  m_SysConfigPage.m_strProfileName = name;
  m_strOpeningName = name;
  m_SysConfigPage.m_strSsid = ssid;
  m_bNewProfile = isNew;
  if (!isNew) {
    LoadProfile();
    // OK takes the authentication index over into the stored type whether or not the security page was
    // shown: it must start from the stored type.
    m_AuthSecuPage.UpdateSecurityData(FALSE);
    return;
  }
  m_AuthSecuPage.m_nAuthenType = authenType;
  m_SysConfigPage.m_nNetworkType = networkType;
  m_AuthSecuPage.m_bInfrastructure = networkType == kInfrastructure;
  if (networkType == kAdHoc) m_SysConfigPage.m_strChannel.Format("%d", channel);
  if (authenType == PROFILE_AUTH_WPA_NONE) m_AuthSecuPage.m_nAuthIndex = AUTH_INDEX_WPA_NONE;
  else if (authenType == PROFILE_AUTH_WPA) m_AuthSecuPage.m_nAuthIndex = AUTH_INDEX_WPA;
  else if (authenType == PROFILE_AUTH_WPA_PSK) m_AuthSecuPage.m_nAuthIndex = AUTH_INDEX_WPA_PSK;
  m_AuthSecuPage.m_nEncryption =
      encryption == PROFILE_ENCRYPTION_WEP || encryption == PROFILE_ENCRYPTION_AES ? 1 : 0;
  m_AuthSecuPage.UpdateSecurityData(FALSE);  // a shared network from the site survey is Shared's entry too
}

// ---- OK ----

BOOL CProfileSheet::Alive() const { return !m_bEnded && m_hWnd != NULL && ::IsWindow(m_hWnd); }

BOOL CProfileSheet::Ask(UINT nIDPrompt, UINT nType, int* answer) {
  CString text;
  text.LoadString(nIDPrompt);
  const int result = ::MessageBoxA(m_hWnd, text, AfxGetAppName(), nType);
  if (answer != NULL) *answer = result;
  return Alive();
}

BOOL CProfileSheet::Refuse(UINT nIDPrompt, CPropertyPage* page) {
  if (Ask(nIDPrompt, MB_OK | MB_ICONHAND)) SetActivePage(page);
  return FALSE;
}

BOOL CProfileSheet::OnProfileOK() {
  if (!Alive()) return FALSE;
  m_AuthSecuPage.UpdateSecurityData(TRUE);  // the page takes its controls over only while it has a window
  if (m_SysConfigPage.GetSafeHwnd() != NULL && !m_SysConfigPage.UpdateData(TRUE)) return FALSE;
  m_SysConfigPage.SaveChannel();  // also when the page was never shown: its channel is the list's choice
  if (!Alive()) return FALSE;
  CString& name = m_SysConfigPage.m_strProfileName;
  name.TrimLeft();
  name.TrimRight();
  if (name.IsEmpty()) return Refuse(IDS_PROFILE_NEED_NAME, &m_SysConfigPage);
  if (m_SysConfigPage.m_nNetworkType == kAdHoc && m_SysConfigPage.m_strSsid.IsEmpty())
    return Refuse(IDS_PROFILE_NEED_SSID, &m_SysConfigPage);
  if (!ValidateSecurity()) {
    if (Alive()) SetActivePage(&m_AuthSecuPage);
    return FALSE;
  }
  CString opening = m_strOpeningName;
  opening.TrimLeft();
  opening.TrimRight();
  // An edit that keeps the name saves the key it opened, by its stored name.
  CString keyName = name;
  if (m_bNewProfile || name.CompareNoCase(opening) != 0) {
    if (!m_bNewProfile) {
      int answer = IDCANCEL;
      if (!Ask(IDS_CREATE_ANOTHER_PROFILE, MB_OKCANCEL, &answer)) return FALSE;
      if (answer != IDOK) {
        SetActivePage(&m_SysConfigPage);
        return FALSE;
      }
    }
    if (IsProfileNameUnique(name) == PROFILE_NAME_TAKEN) return Refuse(IDS_DUPLICATE_PROFILE_NAME, &m_SysConfigPage);
  } else {
    keyName = m_strOpeningName;
  }
  if (!SaveProfile(keyName)) {
    Ask(IDS_PROFILE_NOT_SAVED, MB_OK | MB_ICONHAND);
    return FALSE;
  }
  m_strSavedName = keyName;
  m_bSaved = TRUE;
  return TRUE;
}

BOOL CProfileSheet::ValidateSecurity() {
  const int index = m_AuthSecuPage.m_nAuthIndex;
  const BOOL infrastructure = m_SysConfigPage.m_nNetworkType == kInfrastructure;
  const BOOL uses8021x = (index == AUTH_INDEX_OPEN || index == AUTH_INDEX_SHARED) && m_AuthSecuPage.m_bUse8021x;
  if ((uses8021x || (index == AUTH_INDEX_WPA && infrastructure)) && !m_AuthSecuPage.Check8021xSetting())
    return FALSE;
  if (!Alive()) return FALSE;
  return m_AuthSecuPage.ValidateKeys();
}

// ---- the profile store ----

int CProfileSheet::IsProfileNameUnique(LPCTSTR name) {
  std::vector<CString> names;
  if (!ListStationProfiles(names)) return PROFILE_NAME_NO_STORE;
  for (const CString& stored : names)
    if (stored.CompareNoCase(name) == 0) return PROFILE_NAME_TAKEN;
  return PROFILE_NAME_FREE;
}

BOOL CProfileSheet::SaveProfile(LPCTSTR keyName) {
  if (!IsStorableProfileName(keyName)) return FALSE;
  StationProfile profile = DefaultStationProfile();
  CollectProfile(profile);
  const BOOL written =
      SaveStationProfile(StationProfileKeyPath(DriverKeyPath.c_str(), keyName), profile, StationProfileValues::EditSheet);
  m_AuthSecuPage.m_nAuthenType = AdjustedAuthenType(profile.NetworkType, profile.AuthenType);  // as written
  return written;
}

BOOL CProfileSheet::LoadProfile() {
  HKEY key = NULL;
  if (!IsStorableProfileName(m_strOpeningName) ||
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, StationProfileKeyPath(DriverKeyPath.c_str(), m_strOpeningName), 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return FALSE;
  StationProfile profile = DefaultStationProfile();
  CollectProfile(profile);
  ReadStationProfile(key, profile, StationProfileValues::EditSheet);
  RegCloseKey(key);
  SpreadProfile(profile);
  return TRUE;
}

void CProfileSheet::EndEdit() {
  m_bEnded = TRUE;
  if (m_hWnd == NULL || !::IsWindow(m_hWnd)) return;
  EndDialog(IDCANCEL);
  // Its modal loop ends once its window is gone, and the boxes and sheets it runs over it with it.
  DestroyWindow();
}
