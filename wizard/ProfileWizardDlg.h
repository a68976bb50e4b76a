// The profile wizard's host: the one working copy of a profile that the wizard's steps fill, the
// operations that store it, load it and give a new profile its defaults, and the borderless child window
// over the monitor window's frame area that holds the steps, starts a run, moves between the steps and
// ends the run. The site survey saves through the same host when the user connects to a network from the
// scan list.
#pragma once

#include <afxwin.h>

#include "EncryptStepDlg.h"
#include "ProfileWizardOwner.h"
#include "StationProfile.h"
#include "Step1Dlg.h"
#include "Step2Dlg.h"
#include "Step3Dlg.h"
#include "Step4Dlg.h"
#include "Step5Dlg.h"
#include "Step6Dlg.h"
#include "Step7Dlg.h"

#define WIZARD_HOST_X 179
#define WIZARD_HOST_Y 82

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

  // Who gets control back when a run ends.
  void SetOwnerFrame(CProfileWizardOwner* pOwner) { m_pOwner = pOwner; }

  // Prepares the fields and the steps for a run; the caller then shows the host, which shows step 1. A
  // new profile starts from the defaults with the given network type, encryption status (NDIS) and
  // authentication mode; an existing one is loaded by its name as stored.
  void StartWizard(LPCSTR lpszName, int nEncryption, int nAuthMode, BOOL bNew, int nNetworkType);
  // Creates the step windows that do not exist yet and loads them from the fields.
  void CreateSteps();
  void ShowStep1();
  void ShowStep2();
  void ShowStep3();
  // The credentials page of WPA and WPA-PSK.
  void ShowStep4();
  void ShowStep5();
  void ShowStep6();
  void ShowStep7();  // refreshed first
  void RefreshSummary();
  // Ends the run without saving; the profile frame is shown again.
  void OnWizardCancel();
  // Saves and ends the run. A profile of that name other than the one edited is replaced only after the
  // user agreed; a save that fails says so and keeps the summary up. In the site survey's Security path
  // the run ends whatever the save did (a failure is reported, a No is not). TRUE when the profile was
  // saved.
  BOOL OnWizardFinish();
  // The site survey's Security path for the chosen row: its texts kept for the save, the fields from the
  // profile of its SSID or, for a network without one, from the defaults. TRUE when a profile was loaded.
  BOOL StartSurveyRun(const SurveyRowTexts& row);

  // Stores the profile fields. In the site survey's Security path (ProfileWizardMode 1) and its open-network
  // path (SurveyAddProfileMode 1, which is 0 again afterwards) the user is asked first and the key is named
  // by the survey row's SSID; otherwise by the profile name. TRUE when every value was written; FALSE after
  // a No, for a name that cannot be a key's (empty, or with a backslash), or when a key or value could not
  // be written.
  BOOL SaveProfile();
  // TRUE when the last save was answered No.
  BOOL SaveDeclined() const { return m_bSaveDeclined; }
  // In the site survey's Security path: the fields with the survey row's network written as the adapter's
  // active settings into the driver key, "CurProfile" removed; no profile key is written. FALSE when the
  // driver key cannot be opened or a value not written.
  BOOL WriteUnsavedSettings();
  // Loads the key named by the profile name over the defaults. FALSE (fields unchanged) when the key
  // cannot be opened for reading.
  BOOL LoadProfile();
  // The defaults of a new profile; NetworkType, AuthenType, Encryption and SecurityIndex stay as the
  // wizard's start set them.
  void ResetProfile();

  void SetSurveyRow(const SurveyRowTexts& row) { m_SurveyRow = row; }
  const SurveyRowTexts& SurveyRow() const { return m_SurveyRow; }

  StationProfile m_Profile;
  CStep1Dlg m_Step1;
  CStep2Dlg m_Step2;
  CEncryptStepDlg m_EncryptStep;  // made and filled on every run, never shown
  CStep3Dlg m_Step3;
  CStep4Dlg m_Step4;
  CStep5Dlg m_Step5;
  CStep6Dlg m_Step6;
  CStep7Dlg m_Step7;

 protected:
  BOOL OnInitDialog() override;
  // The host has no controls of its own; Enter and Escape must not hide it.
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL ConfirmReplace() const;
  void ReportNotSaved() const;
  void ShowFrame(BOOL bShow);
  BOOL SaveFromSurveySecurity();
  void TakeSurveyRow();
  BOOL AddFromSurvey();
  BOOL WriteProfileKey(const CString& name);
  BOOL ProfileKeyExists(const CString& name) const;
  int Ask(LPCSTR text) const;

  SurveyRowTexts m_SurveyRow;
  CProfileWizardOwner* m_pOwner = nullptr;
  BOOL m_bNewProfile = FALSE;
  CString m_strLoadedName;  // the key an edit started from
  BOOL m_bSaveDeclined = FALSE;  // the last save was answered No
};

// The one wizard host of the whole run.
extern CProfileWizardDlg GlobalProfileWizardDlg;
