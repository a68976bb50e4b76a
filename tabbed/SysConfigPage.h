// The Configuration page: the first page of the profile edit sheet, with the profile's name, SSID and
// radio settings (network type, power-save mode, preamble, transmit power, the RTS and fragmentation
// thresholds and, for ad hoc networks, the channel). The edit sheet fills the members before it runs
// and reads them back on OK; the main sheet builds one of these pages but never shows it.
#pragma once

#include <vector>

#include "BuddySlider.h"
#include "MaskEdit.h"
#include "afxdlgs.h"

#define PROFILE_NAME_MAX_CHARS 32
#define PROFILE_SSID_MAX_CHARS 32

class CSysConfigPage : public CPropertyPage {
 public:
  DECLARE_DYNCREATE(CSysConfigPage)
  CSysConfigPage();

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnApply() override;

  // For infrastructure the channel list's first entry; then the channel text is the selected entry. A
  // page never shown chooses as its list would have.
  void SaveChannel();

  CComboBox m_SsidList;
  CComboBox m_ChannelList;
  CComboBox m_TxPowerList;
  CComboBox m_PreambleList;
  CComboBox m_NetworkTypeList;
  CButton m_AcPowerCamBox;
  CMaskEdit m_RtsEdit;
  CMaskEdit m_FragEdit;
  CBuddySlider m_RtsSlider;
  CBuddySlider m_FragSlider;

  int m_nPowerMode;       // 0 CAM, 1 PSM
  int m_nPreamble;        // 0 Auto, 1 Long Preamble
  int m_nNetworkType;     // 0 ad hoc, 1 infrastructure
  int m_nRtsThreshold;
  int m_nFragThreshold;
  int m_bAcPowerCam;      // "CAM only in AC power"
  int m_bFragEnabled;
  int m_bRtsEnabled;
  int m_nTxPower;         // 0 Auto, 1 100 %, 2 75 %, 3 50 %, 4 25 %, 5 Lowest
  CString m_strProfileName;
  CString m_strNetworkTypeLabel;
  CString m_strPreambleLabel;
  CString m_strTxPowerLabel;
  CString m_strChannelLabel;
  CString m_strSsid;
  CString m_strNameLabel;
  CString m_strSsidLabel;
  CString m_strChannel;   // the chosen channel as text ("-1" until one is chosen)

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnSelchangeNetworkType();
  afx_msg void OnRtsCheck();
  afx_msg void OnFragCheck();
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  void FillSsidList();
  void FillChannelList();
  // The allowed channels as the list shows them.
  static std::vector<CString> ChannelTexts();
  void FillFixedLists();
  void SetTexts();
  // Enables the edit and slider of a threshold exactly while it is on; off, both show the maximum.
  void ShowThreshold(BOOL enabled, CMaskEdit& edit, CBuddySlider& slider);
};
