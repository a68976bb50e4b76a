// CSiteSurvPage's Connect and Add to Profile: the chosen row copied, the hidden-SSID prompt, the record
// the page builds itself, and the join kept by the page's watch.
#include <cstring>

#include "ApplyRecord.h"
#include "HiddenSsidDlg.h"
#include "SiteSurveyRow.h"
#include "SiteSurvPage.h"
#include "Supplicant.h"
#include "SurveyHolds.h"
#include "Wzc.h"
#include "ZePropSheet.h"
#include "resource.h"

namespace {

BOOL IsProtected(const SurveyChoice& choice) {
  return choice.entry.Privacy != 0 || choice.authClass != AUTH_CLASS_NONE;
}

}  // namespace

BOOL CSiteSurvPage::ChooseRow(SurveyChoice* choice) {
  const int row = SelectedRow();
  if (row < 0) {
    SheetMessageBox(this, IDS_NO_SELECTED_ITEM, MB_OK);
    return FALSE;
  }
  const NDIS_WLAN_BSSID_EX* entry = BssidEntryOfRow(m_pCopyBuffer, row);
  if (entry == NULL) return FALSE;  // no scan list copied yet, or no entry for the row
  std::memset(&choice->entry, 0, sizeof(choice->entry));
  std::memcpy(&choice->entry, entry, offsetof(NDIS_WLAN_BSSID_EX, IEs));
  choice->encryption = m_SurveyList.GetItemText(row, SURVEY_PAGE_COLUMN_ENCRYPTION);
  choice->authClass = AuthClassOfText(m_SurveyList.GetItemText(row, SURVEY_PAGE_COLUMN_AUTHENTICATION));
  return TRUE;
}

void CSiteSurvPage::OnConnect() {
  if (WzcMode == WZC_MODE_MANAGED) return;
  SurveyChoice choice;
  if (!ChooseRow(&choice)) return;
  UpdateButtons();
  if (!GetDlgItem(IDC_SURVEYPAGE_CONNECT)->IsWindowEnabled()) return;
  if (!SupplicantReady && choice.authClass != AUTH_CLASS_NONE) return;

  CString typedSsid;
  if (choice.entry.InfrastructureMode == Ndis802_11Infrastructure && choice.entry.Ssid.SsidLength == 0 &&
      !AskHiddenSsid(&typedSsid))
    return;
  ProfileApplyRecord* record = AllocApplyRecord();
  if (record == NULL) return;
  FillOpenJoinRecord(record, choice.entry.InfrastructureMode);
  if (IsProtected(choice) && !ChooseSecurity(choice, typedSsid, record)) {
    FreeUnsentApplyRecord(record);
    return;
  }
  Join(record, choice, typedSsid);
}

BOOL CSiteSurvPage::AskHiddenSsid(CString* ssid) {
  CHiddenSsidDlg prompt;
  INT_PTR answer = IDCANCEL;
  {
    CSheetModalLoop loop(this);
    answer = prompt.DoModal();
  }
  // The engine may have closed the window meanwhile (the prompt then ends as cancelled).
  if (answer != IDOK || PageGone()) return FALSE;
  *ssid = prompt.m_strSsid;
  return TRUE;
}

// Protected networks are joined once the security dialog has chosen their settings; until then the
// page does not join them.
BOOL CSiteSurvPage::ChooseSecurity(const SurveyChoice&, const CString&, ProfileApplyRecord*) { return FALSE; }

void CSiteSurvPage::Join(ProfileApplyRecord* record, const SurveyChoice& choice, const CString& typedSsid) {
  SetStatus(IDS_CONNECTING);
  ReleaseSurveyHolds();
  if (!typedSsid.IsEmpty()) m_Watch.TypeSsid(typedSsid, static_cast<size_t>(typedSsid.GetLength()));
  m_Watch.Join(record, choice.entry);
  // A typed SSID names this one join; the next Connect starts from the entry again.
  m_Watch.m_bTypedSsid = FALSE;
}

void CSiteSurvPage::OnAddProfile() {}
