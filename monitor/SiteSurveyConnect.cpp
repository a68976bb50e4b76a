// The site survey frame's active half: connecting to the focused network (an open one added as a profile
// first, a protected one secured through the wizard's Security and credentials steps), the hidden-SSID
// prompt, the watch's start state, and the rows the watch finds by BSSID.
#include <algorithm>
#include <cstring>

#include "AdapterDiscovery.h"
#include "ApplyRecord.h"
#include "ConnectKeyDlg.h"
#include "DriverKeySettings.h"
#include "DriverKeyValues.h"
#include "HiddenSsidDlg.h"
#include "MonitorDlg.h"
#include "ProfileDlg.h"
#include "ProfileWizardDlg.h"
#include "SkinSiteSurveyDlg.h"
#include "SurveySteps.h"
#include "Supplicant.h"
#include "SurveyHolds.h"
#include "WizardState.h"
#include "Wzc.h"
#include "resource.h"

void CSkinSiteSurveyDlg::StartWatch() {
  if (GlobalProfileDlg.GetSafeHwnd() != nullptr && !GlobalProfileDlg.m_strCurProfile.IsEmpty()) return;
  KeepDriverKeySsid(m_Watch);
}

const NDIS_WLAN_BSSID_EX* CSkinSiteSurveyDlg::EntryOfRow(int row) const {
  return BssidEntryOfRow(m_Copy.bytes, m_Copy.size, row);
}

int CSkinSiteSurveyDlg::RowOfBssid(const BYTE* bssid) const {
  for (int row = 0; row < m_SurveyList.GetItemCount(); ++row)
    if (BssidTextMatches(m_SurveyList.GetItemText(row, SURVEY_COLUMN_BSSID), bssid)) return row;
  return -1;
}

int CSkinSiteSurveyDlg::GetAuthClass() const {
  const int focused = m_SurveyList.GetNextItem(-1, LVNI_FOCUSED);
  if (focused < 0) return AUTH_CLASS_NONE;
  return AuthClassOfText(m_SurveyList.GetItemText(focused, SURVEY_COLUMN_AUTHENTICATION));
}

void CSkinSiteSurveyDlg::OnDblClkList(NMHDR*, LRESULT* pResult) {
  OnConnect();
  *pResult = 0;
}

void CSkinSiteSurveyDlg::OnConnect() {
  m_Watch.m_bTypedSsid = FALSE;
  if (WzcMode == WZC_MODE_MANAGED) return;
  const int focused = m_SurveyList.GetNextItem(-1, LVNI_FOCUSED);
  if (focused < 0) {
    AfxMessageBox(IDS_NO_SELECTED_ITEM, MB_OK);
    return;
  }
  ProfileWizardMode = 0;
  SurveyAddProfileMode = 0;
  const NDIS_WLAN_BSSID_EX* entry = EntryOfRow(focused);
  if (entry == nullptr) return;  // no scan list copied yet, or no entry for the row
  EnableButtons();
  const int authClass = GetAuthClass();
  if (!SupplicantReady && authClass != AUTH_CLASS_NONE) return;
  // The fixed fields the entry holds: one of 104 bytes ends before IELength (the rest stays zero).
  std::memset(&m_CurrentEntry, 0, sizeof(m_CurrentEntry));
  std::memcpy(&m_CurrentEntry, entry, std::min<size_t>(entry->Length, offsetof(NDIS_WLAN_BSSID_EX, IEs)));
  m_CurrentEntry.Ssid.SsidLength = BssidEntrySsidLength(entry);  // the row shows no more either

  SurveyRowTexts row;
  row.SSID = m_SurveyList.GetItemText(focused, SURVEY_COLUMN_SSID);
  row.Channel = m_SurveyList.GetItemText(focused, SURVEY_COLUMN_CHANNEL);
  row.Encryption = m_SurveyList.GetItemText(focused, SURVEY_COLUMN_ENCRYPTION);
  row.Authentication = m_SurveyList.GetItemText(focused, SURVEY_COLUMN_AUTHENTICATION);
  row.NetworkType = m_SurveyList.GetItemText(focused, SURVEY_COLUMN_NETWORK_TYPE);

  if (m_CurrentEntry.InfrastructureMode == Ndis802_11Infrastructure && m_CurrentEntry.Ssid.SsidLength == 0) {
    CHiddenSsidDlg prompt;
    if (prompt.DoModal() != IDOK) return;
    m_Watch.TypeSsid(prompt.m_strSsid, static_cast<size_t>(prompt.m_strSsid.GetLength()));
    row.SSID = prompt.m_strSsid;  // the name the profile is saved under
  }
  m_nCurrentAuthClass = authClass;
  if (m_CurrentEntry.Privacy != 0 || authClass != AUTH_CLASS_NONE) {
    StartSecuritySteps(row, authClass);
    return;
  }

  SurveyAddProfileMode = 1;
  GlobalProfileWizardDlg.SetSurveyRow(row);
  GlobalProfileWizardDlg.SaveProfile();
  GlobalMonitorDlg.RefreshProfileFrame();
  Connect();
}

namespace {

void CreateSurveyStep(CWizardStepDlg& step, CWnd* pMonitor) {
  if (!step.CreateStep(pMonitor)) return;
  step.SetWindowPos(nullptr, SURVEY_STEP_X, SURVEY_STEP_Y, SURVEY_STEP_WIDTH, SURVEY_STEP_HEIGHT, SWP_NOZORDER);
}

}  // namespace

void CSkinSiteSurveyDlg::StartSecuritySteps(const SurveyRowTexts& row, int authClass) {
  CWnd* monitor = GetParent();
  if (GlobalSurveySecurityStep.GetSafeHwnd() == nullptr) CreateSurveyStep(GlobalSurveySecurityStep, monitor);
  if (GlobalSurveyCredentialsStep.GetSafeHwnd() == nullptr) CreateSurveyStep(GlobalSurveyCredentialsStep, monitor);
  if (GlobalSurveySecurityStep.GetSafeHwnd() == nullptr || GlobalSurveyCredentialsStep.GetSafeHwnd() == nullptr)
    return;

  CConnectKeyDlg& keys = GlobalConnectKeyDlg;
  keys.m_nEncryption = 1;
  keys.m_nInfrastructure = m_CurrentEntry.InfrastructureMode == Ndis802_11Infrastructure ? 1 : 0;
  if (authClass == AUTH_CLASS_WPA) keys.m_nAuthMode = Ndis802_11AuthModeWPA;
  if (authClass == AUTH_CLASS_WPA_PSK) keys.m_nAuthMode = Ndis802_11AuthModeWPAPSK;
  if (authClass == AUTH_CLASS_WPA_NONE) keys.m_nAuthMode = SURVEY_AUTH_WPA_NONE;

  // From here on the steps work on this row's texts and on its network's own profile (or the defaults):
  // the list may be rebuilt, and the last network's values belong to that network.
  ProfileWizardMode = 1;
  if (GlobalProfileWizardDlg.StartSurveyRun(row))
    GlobalSurveySecurityStep.LoadSecurity();
  else
    GlobalSurveySecurityStep.StartFromRow(row);
  GlobalSurveyCredentialsStep.LoadCredentials();

  ShowWindow(SW_HIDE);
  GlobalMonitorDlg.EnableFrameButtons(FALSE);
  SurveyStepsOwner = this;
  GlobalSurveySecurityStep.ShowWindow(SW_SHOW);
}

void CSkinSiteSurveyDlg::AddSurveyKeys(ProfileApplyRecord* record) const {
  const CConnectKeyDlg& keys = GlobalConnectKeyDlg;
  if (!(keys.m_nAuthMode == Ndis802_11AuthModeShared ||
        (keys.m_nAuthMode == Ndis802_11AuthModeOpen && keys.m_nEncryption >= 1)))
    return;
  record->AuthenticationMode = static_cast<ULONG>(keys.m_nAuthMode);
  record->EncryptionStatus = keys.m_nEncryption == 0 ? Ndis802_11EncryptionDisabled : Ndis802_11WEPEnabled;
  for (int slot = 0; slot < SURVEY_KEY_SLOTS; ++slot) {
    const ULONG length = keys.m_KeyLengths[slot];
    if (length == 0) continue;
    const DWORD block = NewWepKeyBlock(slot + 1, slot == keys.m_nDefaultKeyIndex, keys.m_Keys[slot], length);
    if (block == 0) continue;
    record->WepKeys[slot].Key = block;
    record->WepKeys[slot].Size = WEP_KEY_BLOCK_SIZE(length);
  }
}

void CSkinSiteSurveyDlg::Connect() {
  RestoreFrame();
  ProfileApplyRecord* record = AllocApplyRecord();
  if (record == nullptr) return;
  FillOpenJoinRecord(record, m_CurrentEntry.InfrastructureMode);
  if (m_CurrentEntry.Privacy != 0 || m_nCurrentAuthClass != AUTH_CLASS_NONE) AddSurveyKeys(record);
  ReleaseSurveyHolds();
  m_Watch.Join(record, m_CurrentEntry);
  GlobalProfileDlg.MarkDisconnected();
}

void CSkinSiteSurveyDlg::RestoreFrame() {
  GlobalMonitorDlg.EnableFrameButtons(TRUE);
  ShowWindow(SW_SHOW);
}

void CSkinSiteSurveyDlg::FinishSecuritySteps() {
  ShowWindow(SW_SHOW);
  // A failed save activates nothing: an older profile of that name would go out with its old keys. A No
  // joins the network all the same, with what was entered and no profile.
  if (GlobalProfileWizardDlg.OnWizardFinish())
    GlobalProfileDlg.OnConnect();
  else if (GlobalProfileWizardDlg.SaveDeclined())
    JoinUnsaved();
  EndSecuritySteps();
}

void CSkinSiteSurveyDlg::JoinUnsaved() {
  if (!GlobalProfileWizardDlg.WriteUnsavedSettings()) return;
  GlobalProfileDlg.ForgetActiveProfile();
  ReleaseSurveyHolds();
  ApplyDriverKeySettingsSkinned();
}

void CSkinSiteSurveyDlg::EndSecuritySteps() {
  RestoreFrame();
  ProfileWizardMode = 0;
}
