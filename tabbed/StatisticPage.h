// The Statistics tab: while it is the active page, a 2-second refresh of the driver's 802.11 transmit
// and receive counters and two NDIS receive counters; "Reset Counter" zeroes the display and asks the
// driver to reset its counters.
#pragma once

#include "afxdlgs.h"

#define STATISTIC_TIMER_ID 1
#define STATISTIC_INTERVAL_MS 2000
#define STATISTIC_ROWS 10

class CStatisticPage : public CPropertyPage {
 public:
  DECLARE_DYNCREATE(CStatisticPage)
  CStatisticPage();

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

  // One refresh: what a timer tick shows.
  void Refresh();

  // The value texts in the rows' order: six transmit rows, then four receive rows.
  CString m_strValues[STATISTIC_ROWS];
  UINT_PTR m_nTimer;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnResetCounter();
  DECLARE_MESSAGE_MAP()
};
