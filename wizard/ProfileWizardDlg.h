// The profile wizard's host: the one working copy of a profile that the wizard's steps fill, and the
// operations that store it, load it and give a new profile its defaults. The site survey saves through the
// same host when the user connects to a network from the scan list.
#pragma once

#include <afxwin.h>

#include "StationProfile.h"

// The texts of the site survey row the user chose, as the survey list shows them.
struct SurveyRowTexts {
  CString SSID;            // column 0 (for a hidden network the SSID the user typed)
  CString Channel;         // column 3
  CString Encryption;      // column 4: string 123 "None", "WEP", "TKIP", "AES-CCMP"...
  CString Authentication;  // column 5: string 107 "Unknown", "WPA", "WPA-PSK"...
  CString NetworkType;     // column 6: string 120 "Ad hoc", 121 "Infrastructure"...
};

class CProfileWizardDlg : public CDialog {
 public:
  explicit CProfileWizardDlg(CWnd* pParent = nullptr);
  ~CProfileWizardDlg() override;

  // Stores the profile fields. In the site survey's Security path (ProfileWizardMode 1) and its open-network
  // path (SurveyAddProfileMode 1, which is 0 again afterwards) the user is asked first and the key is named
  // by the survey row's SSID; otherwise by the profile name. TRUE when every value was written; FALSE after
  // a No, for a name that cannot be a key's (empty, or with a backslash), or when a key or value could not
  // be written.
  BOOL SaveProfile();
  // Loads the key named by the profile name over the defaults. FALSE (fields unchanged) when the key
  // cannot be opened for reading.
  BOOL LoadProfile();
  // The defaults of a new profile; NetworkType, AuthenType, Encryption and SecurityIndex stay as the
  // wizard's start set them.
  void ResetProfile();

  void SetSurveyRow(const SurveyRowTexts& row) { m_SurveyRow = row; }
  const SurveyRowTexts& SurveyRow() const { return m_SurveyRow; }

  StationProfile m_Profile;

 private:
  BOOL SaveFromSurveySecurity();
  BOOL AddFromSurvey();
  BOOL WriteProfileKey(const CString& name);
  BOOL ProfileKeyExists(const CString& name) const;
  int Ask(LPCSTR text) const;

  SurveyRowTexts m_SurveyRow;
};
