// The wizard's Security page: security on or off, the authentication mode and cipher, the EAP type for
// WPA, and for WEP the network key with its format, index and length. It starts from the profile's
// registry key, writes its choices into the wizard's profile fields and sends the wizard on to the
// credentials page (WPA, WPA-PSK) or the IP setting page.
#pragma once

#include "ColorButton.h"
#include "ColorStatic.h"
#include "KeyDerivation.h"
#include "MaskEdit.h"
#include "WizardStep.h"
#include "afxcmn.h"

// The authentication list's entries.
#define AUTH_LIST_OPEN 0
#define AUTH_LIST_SHARED 1
#define AUTH_LIST_WPA 2
#define AUTH_LIST_WPA_PSK 3

// The key format list's entries.
#define KEY_FORMAT_HEX 0
#define KEY_FORMAT_ASCII 1
#define KEY_FORMAT_PASS_PHRASE 2

#define KEY_LENGTH_64 0
#define KEY_LENGTH_128 1


#define STEP3_LABELS 7
#define STEP3_GROUPS 3

struct SurveyRowTexts;
struct StoredSecurity;

class CStep3Dlg : public CWizardStepDlg {
 public:
  explicit CStep3Dlg(CProfileWizardDlg* pHost);

  // Sets the controls from the registry key of the wizard's profile name; values the key lacks (a new
  // profile has none) start as Open, hexadecimal digits, key 1 and PEAP.
  void LoadSecurity();
  // The site survey's page for a network without a profile: security on, with the authentication and
  // cipher the row shows (a WEP row as Open), PEAP, and no key; nothing of the networks chosen before.
  void StartFromRow(const SurveyRowTexts& row);
  // FALSE with the balloon at the key when the key does not fit its format and length.
  BOOL CheckWepKey();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSecurityClicked();
  afx_msg void OnSelchangeAuthMode();
  afx_msg void OnSelchangeWepCipher();
  afx_msg void StoreEapType();
  afx_msg void ApplyKeyFormat();
  afx_msg void OnNext();
  afx_msg void OnBack();
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL SurveyMode() const;
  // The site survey's faces: Back is its Cancel, Next its Finish unless WPA goes on to the credentials.
  // On a show or hide the survey row's cipher decides for WPA.
  void SetSurveyButtons(BOOL bByRowCipher);
  BOOL SecurityOn() const;
  BOOL WpaChosen() const;  // WPA or WPA-PSK
  // Peer to Peer networks have no access point to run WPA with: FALSE with the balloon at the list.
  BOOL CheckWpaNetwork();
  void StoreAuthentication();
  void StoreKeys();
  void StoreWepKey();
  void EnableGroup(const UINT* ids, int count, BOOL bEnable);
  void EnableAllBut(std::initializer_list<UINT> keep);
  void ShowCipherList(BOOL bWpa);
  void ShowSecurity(const StoredSecurity& v);

  CColorButton m_chkSecurity;
  CColorButton m_Groups[STEP3_GROUPS];
  CColorStatic m_Labels[STEP3_LABELS];
  CComboBoxEx m_AuthMode;
  CComboBoxEx m_WepCipher;
  CComboBoxEx m_WpaCipher;
  CComboBoxEx m_EapType;
  CComboBoxEx m_KeyFormat;
  CComboBoxEx m_KeyIndex;
  CComboBoxEx m_KeyLength;
  CMaskEdit m_Key;
  CString m_strKey;  // the key as loaded or last taken from the edit
  CWepKeyGenerator m_KeyGenerator;
};
