// The wizard's fifth page: whether the profile carries IP settings of its own.
#pragma once

#include "ColorStatic.h"
#include "WizardStep.h"
#include "afxcmn.h"

class CStep5Dlg : public CWizardStepDlg {
 public:
  explicit CStep5Dlg(CProfileWizardDlg* pHost);

  void LoadFromProfile();
  // Without IP settings the profile also gets DHCP and no addresses.
  void StoreToProfile();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnNext();
  afx_msg void OnBack();
  afx_msg void OnSelchangeIpSetting();
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CColorStatic m_Label;
  CComboBoxEx m_IpSetting;
  CImageList m_Images;
  CStepAnimation m_NoSetIpAnimation;
  CStepAnimation m_SetIpAnimation;
};
