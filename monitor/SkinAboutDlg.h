// The about frame of the monitor window: the program's and the driver file's versions and dates, the
// adapter's EEPROM version and its MAC address, filled once when the window is made.
#pragma once

#include "ColorStatic.h"
#include "SkinBackground.h"
#include "afxwin.h"

// The six rows, top to bottom.
enum AboutField {
  ABOUT_UTILITY_VERSION,
  ABOUT_UTILITY_DATE,
  ABOUT_DRIVER_VERSION,
  ABOUT_DRIVER_DATE,
  ABOUT_FIRMWARE,
  ABOUT_MAC_ADDRESS,
  ABOUT_FIELD_COUNT
};

class CSkinAboutDlg : public CDialog {
 public:
  explicit CSkinAboutDlg(CWnd* pParent = nullptr);

  CColorStatic m_Labels[ABOUT_FIELD_COUNT];
  CColorStatic m_Values[ABOUT_FIELD_COUNT];
  BYTE m_MacAddress[6];

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Enter and Escape leave the frame shown: it ends only with the monitor window.
  void OnOK() override {}
  void OnCancel() override {}

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  DECLARE_MESSAGE_MAP()

 private:
  void LayOutControls();
  void FillValues();
  // A file's version and date into two rows; a file without version information leaves both.
  void ShowFileVersion(LPCSTR path, int versionField, int dateField);

  CSkinBackground m_Background;
};

// The one about frame of the whole run.
extern CSkinAboutDlg GlobalAboutDlg;
