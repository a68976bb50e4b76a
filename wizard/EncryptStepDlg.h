// The wizard's older encryption page (template 257): WEP on or off with one key, typed or made from a
// pass phrase. The Security page took its place: the host creates and fills it on every run but never
// shows it.
#pragma once

#include "KeyDerivation.h"
#include "WepKeyRows.h"
#include "WizardStep.h"

class CEncryptStepDlg : public CWizardStepDlg {
 public:
  explicit CEncryptStepDlg(CProfileWizardDlg* pHost);

  // The page set from the profile fields: encryption, input method, key index and the key.
  void LoadFromProfile();
  const CWepKeyRows& Rows() const { return m_Rows; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnSelchangeEncryption();
  afx_msg void OnSelchangeInputMethod();
  afx_msg void OnNext();
  afx_msg void OnBack();
  DECLARE_MESSAGE_MAP()

 private:
  BOOL ValidateKey();
  void StoreToProfile();

  CWepKeyRows m_Rows;
  CWepKeyGenerator m_KeyGenerator;
};
