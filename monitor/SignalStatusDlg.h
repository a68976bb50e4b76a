// The signal status window: a shaped popup owned by the monitor window that shows, every 1.5 seconds,
// the network the adapter is on (SSID and BSSID, type, channel, encryption, link speed), a signal bar
// and a link-quality bar, and the adapter's IP configuration.
#pragma once

#include "ColorStatic.h"
#include "SkinBackground.h"
#include "SkinButton.h"
#include "afxwin.h"

#define SIGNAL_STATUS_TIMER_ID 1
#define SIGNAL_STATUS_TIMER_MS 1500
// The value fields' text colour (red 0, green 0x65, blue 0xCE).
#define SIGNAL_STATUS_TEXT_COLOUR 0xCE6500
// The DNS texts: what a registry read may fill, and one more for the terminator it may leave out.
#define SIGNAL_STATUS_DNS_SIZE 128

// The ten value fields, top to bottom.
enum SignalStatusField {
  STATUS_NETWORK,
  STATUS_TYPE,
  STATUS_CHANNEL,
  STATUS_ENCRYPTION,
  STATUS_SPEED,
  STATUS_DHCP,
  STATUS_IP,
  STATUS_MASK,
  STATUS_GATEWAY,
  STATUS_DNS,
  STATUS_FIELD_COUNT
};
#define SIGNAL_STATUS_LABELS 12  // the field labels, then "Signal" and "Link"

class CSignalStatusDlg : public CDialog {
 public:
  explicit CSignalStatusDlg(CWnd* pParent = nullptr);

  // One refresh of every field and both bars.
  void Refresh();

  CColorStatic m_Labels[SIGNAL_STATUS_LABELS];
  CColorStatic m_Values[STATUS_FIELD_COUNT];
  CStatic m_SignalBar;
  CStatic m_SignalCover;
  CStatic m_LinkBar;
  CStatic m_LinkCover;
  CSkinButton m_BackButton;

  // Moving averages in percent, 0 until a first reading; kept from one window to the next.
  UINT m_nSignalAverage;
  UINT m_nLinkAverage;
  BYTE m_MacAddress[6];
  // The last DNS text read, and the first non-empty one seen, shown when a read finds none.
  char m_szDns[SIGNAL_STATUS_DNS_SIZE + 1];
  char m_szKeptDns[SIGNAL_STATUS_DNS_SIZE + 1];

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  // Hides the window; it stays for the next More...
  afx_msg void OnBack();
  DECLARE_MESSAGE_MAP()

 private:
  void LayOutControls();
  void SetValue(int field, const CString& text);
  void RequestScan();
  void ShowChannel();
  // The SSID and BSSID; FALSE (and "Disabled") when the adapter is on no network.
  BOOL ShowNetwork(BYTE bssid[6]);
  void ShowSignal();
  void ShowLink();
  void ShowIpConfig();
  void ShowScanEntry(const BYTE bssid[6], BOOL associated);
  void ShowDns();
  // Moves a cover so that the bar shows percent of its 126 pixels.
  static void MoveCover(CStatic& cover, int barX, UINT percent);

  CSkinBackground m_Background;
};
