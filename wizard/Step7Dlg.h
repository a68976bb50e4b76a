// The wizard's last page: a summary of the profile on the skin's preview frame, and Finish.
#pragma once

#include "ColorStatic.h"
#include "WizardStep.h"

#define STEP7_ROWS 10

class CStep7Dlg : public CWizardStepDlg {
 public:
  explicit CStep7Dlg(CProfileWizardDlg* pHost);

  void FillSummary();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnDestroy();
  afx_msg void OnBack();
  afx_msg void OnFinish();
  DECLARE_MESSAGE_MAP()

 private:
  void SetValue(int nRow, LPCSTR lpszText);

  CColorStatic m_Labels[STEP7_ROWS];
  CColorStatic m_Values[STEP7_ROWS];
  CDC m_dcPreview;
  HGDIOBJ m_hOldBitmap = nullptr;
  CSize m_BackgroundSize;
};
