// The security page of the profile edit sheet. The edit sheet fills the members (those of the form and
// the authentication type with its LEAP flag) before the page is shown, and on OK calls
// UpdateSecurityData(TRUE) - whether or not the page was ever shown - before it checks and saves them.
#pragma once

#include "afxdlgs.h"

#include "AuthSecuForm.h"

class CAuthSecuPage : public CPropertyPage, public CAuthSecuForm {
 public:
  DECLARE_DYNCREATE(CAuthSecuPage)
  CAuthSecuPage();

  // Saving (TRUE): the controls, when the page has a window, become the members; the chosen entry becomes
  // AuthenType and the LEAP flag, both then fitted to the network type now chosen (LEAP and WPA exist in
  // infrastructure only, WPA-None in ad hoc only), and the authentication index follows them, so that the
  // sheet's checks judge what will be stored. Loading (FALSE): the index follows AuthenType and the LEAP
  // flag for the current network type.
  void UpdateSecurityData(BOOL bSave);

  int m_nAuthenType;  // 0 open, 1 shared, 3 WPA, 4 WPA-PSK, 5 WPA-None
  BOOL m_bLeap;       // LEAP is used (with AuthenType 0)

  BOOL OnSetActive() override;
  BOOL OnApply() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSelchangeAuthentication() { OnAuthenticationChanged(); }
  afx_msg void OnSelchangeEncryption() { OnEncryptionChanged(); }
  afx_msg void OnUse8021x() { OnUse8021xClicked(); }
  afx_msg void OnSelchangeKeyFormat() { OnKeyFormatChanged(); }
  afx_msg void On8021xSetting() { On8021xSettingClicked(); }
  DECLARE_MESSAGE_MAP()

  CWnd& FormWnd() override { return *this; }
  void SaveAuthentication() override;
  void LoadAuthentication() override;
  BOOL SettingButtonEnabled() const override;
  BOOL KeepsWpaEntries() const override;
  BOOL MayOpen8021xSheet(BOOL* pbWpa) const override;

 private:
  // LEAP and the WPA types of the other network type become what that network type stores.
  void FitToNetworkType();
  BOOL StoredTypeIsWpa() const;

  BOOL m_bKeepWpa;  // a WPA profile opened while the 802.1X library is not ready keeps its entries
};
