// The About tab: the utility's version, copyright line and date, the driver file's version and date,
// the adapter's EEPROM version and MAC address (read once, when the page is made), and the adapter's
// IP address, mask and gateway (read each time the page comes up). A button opens the maker's web
// address.
#pragma once

#include "afxdlgs.h"

class CAboutPage : public CPropertyPage {
 public:
  DECLARE_DYNCREATE(CAboutPage)
  CAboutPage();

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;

  // The adapter's IP values from IP Helper, for the interface with the page's MAC address.
  void RefreshIpValues();

  CString m_strWebAddress;
  CString m_strCopyright;
  CString m_strUtilityVersion;
  CString m_strUtilityDate;
  CString m_strDriverVersion;
  CString m_strDriverDate;
  CString m_strEepromVersion;
  CString m_strMacAddress;
  CString m_strIpAddress;
  CString m_strSubMask;
  CString m_strGateway;
  BYTE m_MacAddress[6];

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnWebSite();
  DECLARE_MESSAGE_MAP()
};
