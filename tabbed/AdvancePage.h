// The Advance tab: the adapter's radio parameters kept as plain values in the driver key (wireless
// mode, ad hoc mode, transmit rate, B/G protection, burst, turbo rate, short slot). "Apply" writes them
// to the driver key and sets them in the driver at once; a second button switches the radio.
#pragma once

#include "afxdlgs.h"

#define RADIO_CHECK_TIMER_ID 2
#define RADIO_CHECK_DELAY_MS 600

class CAdvancePage : public CPropertyPage {
 public:
  DECLARE_DYNCREATE(CAdvancePage)
  CAdvancePage();

  BOOL OnInitDialog() override;

  // Reads the seven values from the driver key; FALSE (members kept) when the key cannot be opened.
  BOOL LoadDriverSettings();
  // Writes the values to the driver key and sets them in the driver.
  void ApplyDriverSettings();

  int m_nWirelessMode;  // 0 B/G mix, 1 B only, 2 A only, 3 A/B/G mix
  int m_nTxBurst;
  int m_nTurboRate;
  int m_nBGProtection;  // 0 Auto, 1 On, 2 Off
  int m_nShortSlot;
  int m_nAdhocOfdm;     // 0 B only, 1 B/G mix, 2 G only
  int m_nTransRate;     // 0 Auto, else the position in the mode's rate list
  BOOL m_bInitializing; // set until OnInitDialog has finished

  CComboBox m_WirelessModeList;
  CComboBox m_AdhocList;
  CComboBox m_TxRateList;
  CComboBox m_BGProtectionList;
  CStatic m_RadioPicture;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnSelchangeWirelessMode();
  afx_msg void OnApplyButton();
  afx_msg void OnRadioOnOff();
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  void FillFixedLists();
  void SetTexts();
  // The transmit-rate and ad hoc lists and the B/G protection state for the wireless mode.
  void BuildModeLists(int mode);
  // The RF button's text and the picture for RadioState.
  void ShowRadioState();
  void ShowRadioPicture();
  // After a refused radio set: once its repeats are over, the page follows what the driver reports.
  void FollowDriverRadio();
  void WriteRadioValue();
};
