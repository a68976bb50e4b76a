// The wizard's first page: the profile's name.
#pragma once

#include "ColorStatic.h"
#include "WizardStep.h"

// The longest profile name: a registry key's name holds at most 255 characters.
#define PROFILE_NAME_MAX 255

class CStep1Dlg : public CWizardStepDlg {
 public:
  explicit CStep1Dlg(CProfileWizardDlg* pHost);

  void SetProfileName(LPCSTR lpszName);
  // A name of blanks only, or one with the key separator "\", cannot name a profile: the balloon says
  // which, and FALSE.
  BOOL Validate();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnNext();
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CColorStatic m_Label;
  CEdit m_Name;
  CStepAnimation m_Animation;
};
