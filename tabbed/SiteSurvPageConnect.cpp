// CSiteSurvPage's Connect and Add to Profile: the chosen row copied, the hidden-SSID prompt, the record
// the page builds itself, and the join kept by the page's watch.
#include <algorithm>
#include <cstring>

#include "AdapterDiscovery.h"
#include "ApplyRecord.h"
#include "AuthSecuDlg.h"
#include "DriverKeySettings.h"
#include "HiddenSsidDlg.h"
#include "KeyDerivation.h"
#include "RadioTables.h"
#include "SiteSurveyRow.h"
#include "SiteSurvPage.h"
#include "StationProfile.h"
#include "Supplicant.h"
#include "SurveyHolds.h"
#include "Wzc.h"
#include "ZePropSheet.h"
#include "resource.h"

namespace {

BOOL IsProtected(const SurveyChoice& choice) {
  return choice.entry.Privacy != 0 || choice.authClass != AUTH_CLASS_NONE;
}

// The dialog preset from the row: the network type, and for the WPA classes their entry with AES unless
// the row names TKIP; a protected row of class 0 starts on WEP.
void PresetDialog(CAuthSecuDlg& dialog, const SurveyChoice& choice) {
  dialog.m_bInfrastructure = choice.entry.InfrastructureMode != Ndis802_11IBSS;
  switch (choice.authClass) {
    case AUTH_CLASS_WPA:
      dialog.m_nAuthIndex = AUTH_INDEX_WPA;
      break;
    case AUTH_CLASS_WPA_PSK:
      dialog.m_nAuthIndex = AUTH_INDEX_WPA_PSK;
      break;
    case AUTH_CLASS_WPA_NONE:
      dialog.m_nAuthIndex = AUTH_INDEX_WPA_NONE;
      break;
    default:
      dialog.m_nEncryption = ENCRYPTION_INDEX_ON;
      return;
  }
  if (choice.encryption != "TKIP") dialog.m_nEncryption = ENCRYPTION_INDEX_ON;
}

ULONG WpaEncryption(const CAuthSecuDlg& dialog) {
  return dialog.m_nEncryption == ENCRYPTION_INDEX_ON ? ULONG{Ndis802_11Encryption3Enabled}
                                                      : ULONG{Ndis802_11Encryption2Enabled};
}

void CopyLeapText(CHAR (&field)[ZX_LEAP_TEXT_SIZE], ULONG* length, const CString& text) {
  const size_t size = std::min<size_t>(static_cast<size_t>(text.GetLength()), ZX_LEAP_TEXT_SIZE - 1);
  std::memset(field, 0, sizeof field);
  std::memcpy(field, static_cast<LPCSTR>(text), size);
  *length = static_cast<ULONG>(size);
}

void SetLeap(ProfileApplyRecord* record, const CAuthSecuDlg& dialog) {
  record->AuthenticationMode = Ndis802_11AuthModeOpen;
  record->EncryptionStatus = Ndis802_11EncryptionDisabled;
  record->Leap.LeapEnabled = 1;
  CopyLeapText(record->Leap.LeapUserName, &record->Leap.LeapUserNameLength, dialog.m_strLeapIdentity);
  CopyLeapText(record->Leap.LeapPassword, &record->Leap.LeapPasswordLength, dialog.m_strLeapPassword);
}

// 64 hexadecimal digits are the key; any other text is a pass phrase salted with the typed SSID, else
// with the entry's. FALSE when no key can be made (the join is then given up).
BOOL SetPreSharedKey(ProfileApplyRecord* record, const CAuthSecuDlg& dialog, const SurveyChoice& choice,
                     const CString& typedSsid) {
  const CString& text = dialog.m_strPreSharedKey;
  BYTE key[WPA_PSK_OUTPUT_SIZE] = {};
  if (text.GetLength() == 2 * WPA_PSK_LENGTH && IsHexText(text, 2 * WPA_PSK_LENGTH)) {
    HexToBytes(text, key, WPA_PSK_LENGTH);
  } else {
    const BOOL typed = !typedSsid.IsEmpty();
    const BYTE* salt = typed ? reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(typedSsid)) : choice.entry.Ssid.Ssid;
    const int saltLength = typed ? typedSsid.GetLength() : static_cast<int>(choice.entry.Ssid.SsidLength);
    if (!PassphraseToPsk(text, salt, saltLength, key)) return FALSE;
  }
  record->WpaKey = NewWpaKeyBlock(key);
  std::memset(key, 0, sizeof key);
  if (record->WpaKey == 0) return FALSE;
  record->WpaKeySize = WPA_KEY_BLOCK_SIZE;
  record->AuthenticationMode = dialog.m_bInfrastructure ? Ndis802_11AuthModeWPAPSK : Ndis802_11AuthModeWPANone;
  record->EncryptionStatus = WpaEncryption(dialog);
  return TRUE;
}

// Every key the dialog gave bytes becomes a block in its slot, the default key marked for sending.
void SetWepKeys(ProfileApplyRecord* record, const CAuthSecuDlg& dialog) {
  record->AuthenticationMode = static_cast<ULONG>(dialog.m_nAuthIndex);
  record->EncryptionStatus =
      dialog.m_nEncryption == ENCRYPTION_INDEX_ON ? Ndis802_11WEPEnabled : Ndis802_11EncryptionDisabled;
  for (int key = 0; key < AUTHSECU_WEP_KEYS; ++key) {
    const ULONG length = dialog.m_KeyLength[key];
    if (length == 0) continue;
    const DWORD block = NewWepKeyBlock(key + 1, key == dialog.m_nDefaultKey, dialog.m_KeyBytes[key], length);
    if (block != 0) record->WepKeys[key] = ApplyKeyRef{block, WEP_KEY_BLOCK_SIZE(length)};
  }
}

// The dialog's choice on the record. FALSE when it cannot be joined.
BOOL ApplySecurity(const CAuthSecuDlg& dialog, const SurveyChoice& choice, const CString& typedSsid,
                   ProfileApplyRecord* record) {
  const BOOL infrastructure = dialog.m_bInfrastructure;
  const int auth = dialog.m_nAuthIndex;
  const BOOL wpa = infrastructure && auth == AUTH_INDEX_WPA;
  const BOOL openOrShared = auth == AUTH_INDEX_OPEN || auth == AUTH_INDEX_SHARED;
  if (SupplicantReady && (wpa || (openOrShared && dialog.m_bUse8021x))) Fill8021xFields(record, dialog.m_Config8021x);
  if (wpa) {
    record->AuthenticationMode = Ndis802_11AuthModeWPA;
    record->EncryptionStatus = WpaEncryption(dialog);
  } else if (infrastructure && auth == AUTH_INDEX_LEAP) {
    SetLeap(record, dialog);
  } else if ((infrastructure && auth == AUTH_INDEX_WPA_PSK) || (!infrastructure && auth == AUTH_INDEX_WPA_NONE)) {
    return SetPreSharedKey(record, dialog, choice, typedSsid);
  } else if (auth == AUTH_INDEX_SHARED || (auth == AUTH_INDEX_OPEN && dialog.m_nEncryption == ENCRYPTION_INDEX_ON)) {
    SetWepKeys(record, dialog);
  }
  return TRUE;
}

}  // namespace

BOOL CSiteSurvPage::ChooseRow(SurveyChoice* choice) {
  const int row = SelectedRow();
  if (row < 0) {
    SheetMessageBox(this, IDS_NO_SELECTED_ITEM, MB_OK);
    return FALSE;
  }
  const NDIS_WLAN_BSSID_EX* entry = BssidEntryOfRow(m_Copy.bytes, m_Copy.size, row);
  if (entry == NULL) return FALSE;  // no scan list copied yet, or no entry for the row
  // The fixed fields the entry holds: one of 104 bytes ends before IELength (the rest stays zero).
  std::memset(&choice->entry, 0, sizeof(choice->entry));
  std::memcpy(&choice->entry, entry, std::min<size_t>(entry->Length, offsetof(NDIS_WLAN_BSSID_EX, IEs)));
  choice->entry.Ssid.SsidLength = BssidEntrySsidLength(entry);  // the row shows no more either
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

// The dialog runs over the sheet; the engine may close the window meanwhile (the dialog then ends as
// cancelled).
BOOL CSiteSurvPage::ChooseSecurity(const SurveyChoice& choice, const CString& typedSsid, ProfileApplyRecord* record) {
  CAuthSecuDlg dialog;
  PresetDialog(dialog, choice);
  INT_PTR answer = IDCANCEL;
  {
    CSheetModalLoop loop(this);
    answer = dialog.DoModal();
  }
  if (answer != IDOK || PageGone()) return FALSE;
  return ApplySecurity(dialog, choice, typedSsid, record);
}

void CSiteSurvPage::Join(ProfileApplyRecord* record, const SurveyChoice& choice, const CString& typedSsid) {
  SetStatus(IDS_CONNECTING);
  ReleaseSurveyHolds();
  if (!typedSsid.IsEmpty()) m_Watch.TypeSsid(typedSsid, static_cast<size_t>(typedSsid.GetLength()));
  m_Watch.Join(record, choice.entry);
  // A typed SSID names this one join; the next Connect starts from the entry again.
  m_Watch.m_bTypedSsid = FALSE;
  // The Profile page's active profile is no longer what the adapter is told to join.
  CZePropSheet* sheet = dynamic_cast<CZePropSheet*>(Sheet());
  if (sheet != NULL && sheet->m_ProfilePage.GetSafeHwnd() != NULL) sheet->m_ProfilePage.RefreshActiveIcon();
}

// The row's network as the starting values of a new profile: its SSID, type and channel (the table's
// first channel when the frequency is not in it), and the security its row shows.
void CSiteSurvPage::OnAddProfile() {
  if (WzcMode == WZC_MODE_MANAGED || !UserIsAdmin) return;
  SurveyChoice choice;
  if (!ChooseRow(&choice)) return;
  const size_t ssidLength = std::min<size_t>(choice.entry.Ssid.SsidLength, NDIS_802_11_LENGTH_SSID);
  const CString ssid(reinterpret_cast<const char*>(choice.entry.Ssid.Ssid), static_cast<int>(ssidLength));
  DWORD channel = ChannelFrequencyTable[0].Channel;
  FrequencyToChannel(choice.entry.Configuration.DSConfig, &channel);
  int authenType = PROFILE_AUTH_OPEN;
  int encryption = choice.entry.Privacy != 0 ? Ndis802_11WEPEnabled : Ndis802_11EncryptionDisabled;
  switch (choice.authClass) {
    case AUTH_CLASS_WPA:
      authenType = PROFILE_AUTH_WPA;
      break;
    case AUTH_CLASS_WPA_PSK:
      authenType = PROFILE_AUTH_WPA_PSK;
      break;
    case AUTH_CLASS_WPA_NONE:
      authenType = PROFILE_AUTH_WPA_NONE;
      break;
    default:
      break;
  }
  if (authenType != PROFILE_AUTH_OPEN)
    encryption = choice.encryption == "TKIP" ? Ndis802_11Encryption2Enabled : Ndis802_11Encryption3Enabled;

  CZePropSheet* sheet = dynamic_cast<CZePropSheet*>(Sheet());
  if (sheet == NULL || sheet->m_ProfilePage.GetSafeHwnd() == NULL) return;
  const int networkType = choice.entry.InfrastructureMode == Ndis802_11IBSS ? 0 : 1;
  if (!sheet->m_ProfilePage.AddProfile(ssid, encryption, authenType, networkType, static_cast<int>(channel))) return;
  // The sheet may have been closed while the edit sheet was up.
  if (!PageGone()) sheet->SetActivePage(&sheet->m_ProfilePage);
}
