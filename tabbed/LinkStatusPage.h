// The Link Status tab: while it is the active page, a 2-second poll of the driver shows the connection
// state, the association, the rates and throughput, and the link quality, signal and noise levels as
// bars and words. It only reads from the driver.
#pragma once

#include "afxcommon.h"
#include "afxdlgs.h"

#define LINK_STATUS_TIMER_ID 1
#define LINK_STATUS_INTERVAL_MS 2000

class CLinkStatusPage : public CPropertyPage {
 public:
  DECLARE_DYNCREATE(CLinkStatusPage)
  CLinkStatusPage();

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

  // One refresh: what a timer tick shows.
  void Refresh();

  CString m_strStatus;
  CString m_strChannel;
  CString m_strExtraInfo;
  CString m_strTxRate;
  CString m_strRxRate;
  CString m_strTxThroughput;
  CString m_strRxThroughput;
  CString m_strQualityWord;
  CString m_strQualityValue;
  CString m_strSignalWord;
  CString m_strSignalValue;
  CString m_strNoiseText;
  int m_bDbmFormat;         // 1: signal and noise in dBm, 0: as percentages
  int m_nPrevQuality;       // the moving averages; 0 until the first connected tick
  int m_nPrevSignal;
  ULONG m_nTxBaseline;      // the counters at the last activation or connected tick
  ULONG m_nRxBaseline;
  UINT_PTR m_nTimer;

  CProgressCtrl m_QualityBar;
  CProgressCtrl m_SignalBar;
  CProgressCtrl m_NoiseBar;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  void ReadBaselines();
  void ShowNoise();
  void ShowExtraInfo();
  // The status line when not connected; FALSE when the media state could not be read either way.
  void ShowNotConnected(BOOL answered);
  void ShowAssociation();
  void ShowRatesAndQuality();
  void ShowSignal();
};

// The driver's raw noise in dBm (raw - 143) and as the page's percentage, ((dBm + 100) x 10) / 3, in
// 64 bits so that no raw value overflows them.
long long NoiseDbm(ULONG raw);
long long NoisePercent(long long dbm);
// Mbps of OID_PRIV_RX_RATE's index (1 for an unknown index).
double RxRateMbps(ULONG index);
// The kilobits a second of a counter's advance over one 2-second tick; the difference wraps at 2^32.
double ThroughputKbps(ULONG now, ULONG baseline);
