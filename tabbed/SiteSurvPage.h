// The Site Survey tab of the tabbed window: the networks in range, with connect and the hold on the
// chosen network. Its list and buttons come with the site survey page; the other pages already reach
// its flags.
#pragma once

#include "afxdlgs.h"

class CSiteSurvPage : public CPropertyPage {
 public:
  DECLARE_DYNCREATE(CSiteSurvPage)
  CSiteSurvPage();

  // Lets go of the SSID and of the BSSID chosen here.
  void ClearHolds() {
    m_bKeepSsid = FALSE;
    m_bKeepBssid = FALSE;
  }

  BOOL m_bKeepSsid;    // the page holds the adapter on the desired SSID
  BOOL m_bKeepBssid;   // the page holds the adapter on the desired BSSID (never both)
  BOOL m_bRefillList;  // the list is rebuilt at the next tick
};
