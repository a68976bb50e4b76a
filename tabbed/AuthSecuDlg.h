// The security dialog the Site Survey page shows before it connects to a protected network: the security
// page's controls and rules in a modal dialog with OK and Cancel, checking its input on OK and turning the
// WEP keys into bytes.
//
// A caller constructs it without a parent (the window beneath becomes its owner and stays disabled while
// it runs), sets m_bInfrastructure, m_nAuthIndex (AUTH_INDEX_..., for a WPA network AUTH_INDEX_WPA,
// AUTH_INDEX_WPA_PSK or AUTH_INDEX_WPA_NONE) and m_nEncryption (ENCRYPTION_INDEX_ON for WEP or AES), and
// runs DoModal. After IDOK it reads m_nAuthIndex, m_nEncryption, m_bUse8021x, m_Config8021x,
// m_strLeapIdentity and m_strLeapPassword, m_strPreSharedKey (8 to 63 characters: a pass phrase; 64 hex
// digits: the key), m_nDefaultKey and the four keys in m_KeyBytes with their lengths in m_KeyLength
// (0 for an empty key). IDCANCEL means the user gave up the connect.
#pragma once

#include <afxwin.h>

#include "AuthSecuForm.h"

#define AUTHSECU_KEY_BYTES 13

class CAuthSecuDlg : public CDialog, public CAuthSecuForm {
 public:
  explicit CAuthSecuDlg(CWnd* pParent = NULL);

  BYTE m_KeyBytes[AUTHSECU_WEP_KEYS][AUTHSECU_KEY_BYTES];
  BYTE m_KeyLength[AUTHSECU_WEP_KEYS];

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSelchangeAuthentication() { OnAuthenticationChanged(); }
  afx_msg void OnSelchangeEncryption() { OnEncryptionChanged(); }
  afx_msg void OnUse8021x() { OnUse8021xClicked(); }
  afx_msg void OnSelchangeKeyFormat() { OnKeyFormatChanged(); }
  afx_msg void On8021xSetting() { On8021xSettingClicked(); }
  // F1 opens nothing here.
  afx_msg BOOL OnHelpInfo(HELPINFO*) { return TRUE; }
  DECLARE_MESSAGE_MAP()

  CWnd& FormWnd() override { return *this; }
  BOOL SettingButtonEnabled() const override { return m_bUse8021x; }
  BOOL ListsLeapEncryption() const override { return FALSE; }
  BOOL MayOpen8021xSheet(BOOL* pbWpa) const override;

 private:
  BOOL CheckLeapCredentials();
  void FillKeyBytes();
};
