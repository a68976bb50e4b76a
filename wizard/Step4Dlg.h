// The wizard's credentials page, after the Security page chose WPA or WPA-PSK: the 802.1X user name and
// password, the user's certificate of the personal store for TLS, or the pre-shared key. It starts once
// per run from the profile's registry key, keeps what the user typed across Back and Next, writes into the
// wizard's profile fields and goes on to the IP setting page (or, for the site survey, saves and connects).
#pragma once

#include "ColorButton.h"
#include "ColorStatic.h"
#include "WizardStep.h"
#include "afxcmn.h"

#define STEP4_GROUPS 3
#define STEP4_LABELS 5

// A pre-shared key is a pass phrase of 8 to 63 characters or the key itself as 64 hex digits.
#define PSK_PASS_PHRASE_MIN 8
#define PSK_HEX_LENGTH 64

class CStep4Dlg : public CWizardStepDlg {
 public:
  explicit CStep4Dlg(CProfileWizardDlg* pHost);
  // The window goes first: its edits report the focus leaving them while they are destroyed, and the
  // handlers store into the texts below.
  ~CStep4Dlg() override;

  // The user name, password and pre-shared key of the profile's key (for the site survey the key of the
  // row's SSID); empty when there is no such key. Called once at the start of a run.
  void LoadCredentials();
  // FALSE with the balloon at the edit concerned when the chosen mode lacks what it needs.
  BOOL Validate();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnKillFocusUserName();
  afx_msg void OnKillFocusPassword();
  afx_msg void OnKillFocusPsk();
  afx_msg void OnKillFocusCertList();
  afx_msg void SelectCertificate();
  afx_msg void OnNext();
  afx_msg void OnBack();
  afx_msg void OnCancelStep();
  DECLARE_MESSAGE_MAP()

 private:
  BOOL SurveyMode() const;
  // The shared certificate records read again from the personal store, one sorted row each, the
  // profile's own certificate selected (none when it has none or it is gone); the profile's hash stays
  // as it is until the user picks a row.
  void FillCertificates();
  // Enables the rows the chosen authentication needs.
  void ApplyLayout();
  void ShowTexts();
  void StorePsk();
  BOOL CheckPsk(const CString& key);

  CColorButton m_Groups[STEP4_GROUPS];
  CColorStatic m_Labels[STEP4_LABELS];
  CComboBox m_CertList;
  CComboBoxEx m_CaList;
  CEdit m_UserName;
  CEdit m_Password;
  CEdit m_Psk;
  CString m_strUserName;
  CString m_strPassword;
  CString m_strPsk;
};
