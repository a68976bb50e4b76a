// The about frame of the monitor window: the program's and the driver file's versions and dates, the
// adapter's EEPROM version and its MAC address, filled once when the window is made.
#pragma once

#include "ColorStatic.h"
#include "SkinBackground.h"
#include "afxwin.h"

#define ABOUT_FIELD_COUNT 6

class CSkinAboutDlg : public CDialog {
 public:
  explicit CSkinAboutDlg(CWnd* pParent = nullptr);

  CColorStatic m_Labels[ABOUT_FIELD_COUNT];
  CColorStatic m_Values[ABOUT_FIELD_COUNT];
  BYTE m_MacAddress[6];

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  DECLARE_MESSAGE_MAP()

 private:
  void LayOutControls();
  void FillValues();

  HRGN m_hRegion;
  CSkinBackground m_Background;
};

// The one about frame of the whole run.
extern CSkinAboutDlg GlobalAboutDlg;
