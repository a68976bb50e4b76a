#include "ProfileWizardDlg.h"

#include "AdapterDiscovery.h"
#include "DriverKeyValues.h"
#include "WizardState.h"
#include "resource.h"

CProfileWizardDlg GlobalProfileWizardDlg;

namespace {

const char kAddProfileCaption[] = "Add Profile";
const char kAddEncryptedPrompt[] = "Do you wnat to add encryption mode pfofile?";
const char kAddOpenPrompt[] = "Do you wnat to add pfofile?";
// The registry keeps the deletion of the old key apart from the new key's values for a moment.
const DWORD kReplaceDelayMs = 1000;

bool ColumnIs(const CString& column, UINT stringId) {
  CString text;
  return text.LoadString(stringId) && column.Compare(text) == 0;
}

}  // namespace

CProfileWizardDlg::CProfileWizardDlg(CWnd* pParent)
    : CDialog(IDD_PROFILE_WIZARD, pParent),
      m_Step1(this),
      m_Step2(this),
      m_EncryptStep(this),
      m_Step3(this),
      m_Step4(this),
      m_Step5(this),
      m_Step6(this),
      m_Step7(this) {}

CProfileWizardDlg::~CProfileWizardDlg() = default;

int CProfileWizardDlg::Ask(LPCSTR text) const {
  return ::MessageBoxA(GetSafeHwnd(), text, kAddProfileCaption, MB_YESNO | MB_ICONQUESTION);
}

BOOL CProfileWizardDlg::SaveProfile() {
  m_bSaveDeclined = FALSE;
  if (ProfileWizardMode == 1) return SaveFromSurveySecurity();
  if (SurveyAddProfileMode == 1) return AddFromSurvey();
  return WriteProfileKey(m_Profile.ProfileName);
}

// The Security and credentials steps have just filled the fields; the row adds the network itself.
BOOL CProfileWizardDlg::SaveFromSurveySecurity() {
  const SurveyRowTexts& row = m_SurveyRow;
  if (!IsStorableProfileName(row.SSID)) return FALSE;
  if (Ask(kAddEncryptedPrompt) != IDYES) {
    m_bSaveDeclined = TRUE;
    return FALSE;
  }
  TakeSurveyRow();
  return WriteProfileKey(m_Profile.ProfileName);
}

// What the row tells of its network, over what the Security and credentials steps stored.
void CProfileWizardDlg::TakeSurveyRow() {
  const SurveyRowTexts& row = m_SurveyRow;
  StationProfile& p = m_Profile;
  p.ProfileName = row.SSID;
  p.SSID = row.SSID;
  p.Channel = row.Channel;
  if (SecurityAuthIndex == SECURITY_AUTH_WPA || SecurityAuthIndex == SECURITY_AUTH_WPA_PSK)
    p.Encryption = WpaCipher;
  else if (row.Encryption.Compare("WEP") == 0)
    p.Encryption = 1;
  if (row.Authentication.Compare("WPA") == 0) p.SecurityIndex = 3;
  p.NetworkType = ColumnIs(row.NetworkType, IDS_INFRASTRUCTURE) ? 1 : 0;
  p.TransRate = 0;
}

// A No to the question still means to join the network with the security just entered: the values go
// into the driver key, where an activation would have copied them, and no profile is named active.
BOOL CProfileWizardDlg::WriteUnsavedSettings() {
  TakeSurveyRow();
  HKEY driverKey = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DriverKeyPath.c_str(), 0, KEY_ALL_ACCESS, &driverKey) != ERROR_SUCCESS)
    return FALSE;
  RegDeleteValueA(driverKey, "CurProfile");  // none there is fine
  const BOOL written = WriteStationProfile(driverKey, m_Profile);
  RegCloseKey(driverKey);
  return written;
}

// An open network: a new profile of the row's network, the driver key told which one to use.
BOOL CProfileWizardDlg::AddFromSurvey() {
  SurveyAddProfileMode = 0;
  const SurveyRowTexts& row = m_SurveyRow;
  if (!IsStorableProfileName(row.SSID)) return FALSE;
  StationProfile p = DefaultStationProfile();
  p.ProfileName = row.SSID;
  p.SSID = row.SSID;
  p.Channel = row.Channel;
  if (ColumnIs(row.Encryption, IDS_NONE)) p.Encryption = 0;
  if (ColumnIs(row.Authentication, IDS_UNKNOWN)) {
    p.SecurityIndex = 0;
    p.AuthenType = PROFILE_AUTH_OPEN;
  }
  p.NetworkType = ColumnIs(row.NetworkType, IDS_INFRASTRUCTURE) ? 1 : 0;
  m_Profile = p;

  const int answer = Ask(kAddOpenPrompt);
  HKEY driverKey = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, DriverKeyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &driverKey, nullptr) != ERROR_SUCCESS)
    return FALSE;
  WriteDriverKeyText(driverKey, "CurProfile", row.SSID);  // a failed write does not stop the save
  if (answer != IDYES) {
    RegCloseKey(driverKey);
    return FALSE;
  }
  if (ProfileKeyExists(row.SSID)) {
    CString prompt;
    prompt.Format(IDS_REPLACE_PROFILE, static_cast<LPCSTR>(row.SSID));
    if (Ask(prompt) != IDYES) {
      RegCloseKey(driverKey);
      return FALSE;
    }
  }
  RegDeleteKeyA(driverKey, CString(&STATION_PROFILE_SUBKEY[1]) + row.SSID);  // none to delete is fine
  RegCloseKey(driverKey);
  Sleep(kReplaceDelayMs);
  return WriteProfileKey(row.SSID);
}

BOOL CProfileWizardDlg::ProfileKeyExists(const CString& name) const {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, StationProfileKeyPath(DriverKeyPath.c_str(), name), 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS)
    return FALSE;
  RegCloseKey(key);
  return TRUE;
}

BOOL CProfileWizardDlg::WriteProfileKey(const CString& name) {
  if (!IsStorableProfileName(name)) return FALSE;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, StationProfileKeyPath(DriverKeyPath.c_str(), name), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return FALSE;
  const BOOL written = WriteStationProfile(key, m_Profile);
  RegCloseKey(key);
  return written;
}

BOOL CProfileWizardDlg::LoadProfile() {
  HKEY key = nullptr;
  if (!IsStorableProfileName(m_Profile.ProfileName) ||
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, StationProfileKeyPath(DriverKeyPath.c_str(), m_Profile.ProfileName), 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return FALSE;
  StationProfile loaded = DefaultStationProfile();
  loaded.ProfileName = m_Profile.ProfileName;
  ReadStationProfile(key, loaded);
  RegCloseKey(key);
  m_Profile = loaded;
  return TRUE;
}

BOOL CProfileWizardDlg::StartSurveyRun(const SurveyRowTexts& row) {
  m_SurveyRow = row;
  m_Profile = DefaultStationProfile();
  m_Profile.ProfileName = row.SSID;
  const BOOL loaded = LoadProfile();
  m_Profile.NetworkType = ColumnIs(row.NetworkType, IDS_INFRASTRUCTURE) ? 1 : 0;
  return loaded;
}

void CProfileWizardDlg::ResetProfile() { ResetStationProfile(m_Profile); }
