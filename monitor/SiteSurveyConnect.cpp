// The site survey frame's active half: connecting to the focused network (added as a profile first),
// the hidden-SSID prompt, the watch's start state, and the rows the watch finds by BSSID.
#include <cstring>

#include "AdapterDiscovery.h"
#include "ApplyRecord.h"
#include "DriverKeyValues.h"
#include "HiddenSsidDlg.h"
#include "MonitorDlg.h"
#include "ProfileDlg.h"
#include "ProfileWizardDlg.h"
#include "SkinSiteSurveyDlg.h"
#include "Supplicant.h"
#include "WizardState.h"
#include "Wzc.h"
#include "resource.h"

void CSkinSiteSurveyDlg::StartWatch() {
  if (GlobalProfileDlg.GetSafeHwnd() != nullptr && !GlobalProfileDlg.m_strCurProfile.IsEmpty()) return;
  HKEY driverKey = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DriverKeyPath.c_str(), 0, KEY_READ, &driverKey) != ERROR_SUCCESS) return;
  DriverKeyText ssid;
  if (ReadDriverKeyText(driverKey, "SSID", &ssid)) m_Watch.KeepSsid(ssid.Text, std::strlen(ssid.Text));
  RegCloseKey(driverKey);
}

const NDIS_WLAN_BSSID_EX* CSkinSiteSurveyDlg::EntryOfRow(int row) const {
  if (m_pCopyBuffer == nullptr || row < 0) return nullptr;
  CBssidListWalker walker(m_pCopyBuffer, BSSID_LIST_BUFFER_SIZE);
  const NDIS_WLAN_BSSID_EX* entry = walker.Next();
  for (int i = 0; entry != nullptr && i < row; ++i) entry = walker.Next();
  return entry;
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
  std::memcpy(&m_CurrentEntry, entry, offsetof(NDIS_WLAN_BSSID_EX, IEs));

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
  // Protected networks go through the wizard's Security and credentials steps, which set
  // ProfileWizardMode when they start; they are not offered here yet.
  if (m_CurrentEntry.Privacy != 0 || authClass != AUTH_CLASS_NONE) return;

  SurveyAddProfileMode = 1;
  GlobalProfileWizardDlg.SetSurveyRow(row);
  GlobalProfileWizardDlg.SaveProfile();
  GlobalMonitorDlg.RefreshProfileFrame();
  Connect();
}

void CSkinSiteSurveyDlg::Connect() {
  RestoreFrame();
  ProfileApplyRecord* record = AllocApplyRecord();
  if (record == nullptr) return;
  FillOpenJoinRecord(record, m_CurrentEntry.InfrastructureMode);
  m_Watch.Join(record, m_CurrentEntry);
  GlobalProfileDlg.MarkDisconnected();
}

void CSkinSiteSurveyDlg::RestoreFrame() {
  GlobalMonitorDlg.EnableFrameButtons(TRUE);
  ShowWindow(SW_SHOW);
}
