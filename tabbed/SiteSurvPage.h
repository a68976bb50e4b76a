// The Site Survey tab of the tabbed window: the networks in the engine's scan list, one row per entry,
// Rescan, Connect (a record of the page's own, queued on the engine) and Add to Profile, and a 2-second
// watch that keeps the chosen network while the page exists.
#pragma once

#include "ConnectionWatch.h"
#include "afxcmn.h"
#include "afxdlgs.h"
#include "win32/ndis.h"

#define SURVEY_PAGE_TIMER_ID 1
#define SURVEY_PAGE_TIMER_MS 2000

// The page's columns, in their order on the list.
enum SurveyPageColumn {
  SURVEY_PAGE_COLUMN_SSID,
  SURVEY_PAGE_COLUMN_BSSID,
  SURVEY_PAGE_COLUMN_SIGNAL,
  SURVEY_PAGE_COLUMN_CHANNEL,
  SURVEY_PAGE_COLUMN_ENCRYPTION,
  SURVEY_PAGE_COLUMN_AUTHENTICATION,
  SURVEY_PAGE_COLUMN_NETWORK_TYPE,
  SURVEY_PAGE_COLUMN_COUNT
};

// What Connect and Add to Profile take from the chosen row, copied before any dialog opens: the list
// may be rebuilt while one is up.
struct SurveyChoice {
  NDIS_WLAN_BSSID_EX entry;  // the entry's fixed fields (no information elements)
  CString encryption;        // the row's encryption text
  int authClass;             // the row's authentication class
};

class CSiteSurvPage : public CPropertyPage {
 public:
  DECLARE_DYNCREATE(CSiteSurvPage)
  CSiteSurvPage();
  ~CSiteSurvPage() override;

  // Lets go of the SSID and of the BSSID chosen here.
  void ClearHolds() { m_Watch.StopKeeping(); }

  // Rebuilds the rows from a fresh copy of the engine's scan list and selects row 0.
  void FillList();
  // The timer's work: the list rebuilt when asked for and no scan is pending (unless the engine's scan
  // list is byte for byte the one the rows were made from), the watch's tick with its status line, and
  // the connected row's mark when the rows were made again or that row moved.
  void WatchConnection();
  void UpdateButtons();

  void OnRescan();
  // Connect (button and double-click): the chosen network joined with a record of this page, after the
  // hidden-SSID prompt or the security dialog where the network needs them.
  void OnConnect();
  void OnAddProfile();

  // The selected row's authentication class (AUTH_CLASS_NONE without a selection).
  int GetAuthClass() const;

  CListCtrl m_SurveyList;
  CImageList m_LargeImages;
  CImageList m_SmallImages;

  // The copy of the engine's scan list the rows were made from.
  BssidListCopy m_Copy;
  BYTE m_bRefillList;  // the list is rebuilt at the next tick
  // The row marked connected (-1 for none); kMarkUnset after the rows were made again.
  int m_nMarkedRow;
  static constexpr int kMarkUnset = -2;
  // The chosen network and how it is kept: a rescan every 30th disconnected tick, the BSSID once more
  // on the 5th, the SSID kept from then on.
  CConnectionWatch m_Watch;
  // The page's holds, as the other pages and the sheet read and clear them: the watch's keep flags.
  BYTE& m_bKeepSsid;
  BYTE& m_bKeepBssid;

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDblClkList(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  void SetUpColumns();
  void SetUpImageLists();
  void SetStatus(UINT textId);
  void MarkConnectedRow(int connectedRow);
  void FreeCopyBuffer();
  // The desired SSID from the driver key, unless the Profile page names an active profile.
  void StartWatch();
  BOOL PageGone() const { return m_hWnd == NULL || !::IsWindow(m_hWnd); }
  int SelectedRow() const;
  int RowOfBssid(const BYTE* bssid) const;
  // The selected row's entry and texts; FALSE (with the box of a missing selection) when there is none.
  BOOL ChooseRow(SurveyChoice* choice);
  // The hidden-SSID prompt; FALSE when it was cancelled or the window went meanwhile.
  BOOL AskHiddenSsid(CString* ssid);
  // The settings of a protected network on the record; FALSE when the user cancelled.
  BOOL ChooseSecurity(const SurveyChoice& choice, const CString& typedSsid, ProfileApplyRecord* record);
  void Join(ProfileApplyRecord* record, const SurveyChoice& choice, const CString& typedSsid);
};
