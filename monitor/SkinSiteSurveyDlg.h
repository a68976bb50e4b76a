// The site survey frame of the monitor window: the networks in range from a private copy of the
// engine's scan list, one row per entry (SSID, signal and, in hidden columns, BSSID, channel,
// encryption, authentication and network type), the focused row's details, and Rescan.
#pragma once

#include "ColorStatic.h"
#include "ConnectionWatch.h"
#include "ProfileWizardDlg.h"
#include "SkinBackground.h"
#include "SiteSurveyRow.h"
#include "SkinButton.h"
#include "SurveyStepsOwner.h"
#include "afxcmn.h"
#include "afxwin.h"
#include "win32/ndis.h"

#define SURVEY_TIMER_ID 1
#define SURVEY_TIMER_MS 5000

class CSkinSiteSurveyDlg : public CDialog, public CSurveyStepsOwner {
 public:
  explicit CSkinSiteSurveyDlg(CWnd* pParent = nullptr);
  ~CSkinSiteSurveyDlg() override;

  // Rebuilds the list from a fresh copy of the engine's scan list and focuses row 0.
  void FillList();
  // Sets every row's icon from its own network type and encryption texts; connectedRow (-1 for none)
  // gets the connected icon of its pair.
  void UpdateIcons(int connectedRow);
  void EnableButtons();
  // The timer's work: the list rebuilt when asked for and the engine has its scan list (unless that
  // list is byte for byte the one the rows were made from), the connection watch's tick, then the
  // icons when the rows were made again or the connected row moved.
  void WatchConnection();

  // Connect (button and double-click): an open network, or an access point hiding its SSID once the user
  // typed it, is added as a profile and joined; a protected one goes through the wizard's Security and
  // credentials steps, shown alone in the frame's place.
  void OnConnect();
  // Joins the current entry, kept by BSSID or (ad hoc, typed SSID) by SSID: open, or for a protected
  // network with the WEP keys of the survey key state.
  void Connect() override;
  // The monitor window's tabs enabled again and this frame shown.
  void RestoreFrame() override;
  // The Security or credentials step ended with Finish: the frame back, the network saved as a profile
  // after the user agreed, and that profile activated when it was saved.
  void FinishSecuritySteps() override;
  // The Security or credentials step left without saving: the frame back, nothing written.
  void EndSecuritySteps() override;
  // The focused row's authentication class (AUTH_CLASS_NONE without a focused row).
  int GetAuthClass() const;

  CListCtrl m_SurveyList;
  CColorStatic m_TypeLabel;
  CColorStatic m_ChannelLabel;
  CColorStatic m_EncryptionLabel;
  CColorStatic m_BssidLabel;
  CColorStatic m_Type;
  CColorStatic m_Channel;
  CColorStatic m_Encryption;
  CColorStatic m_Bssid;
  CSkinButton m_RescanButton;
  CSkinButton m_ConnectButton;
  CImageList m_ImageList;

  // The copy of the engine's scan list the rows were made from.
  BssidListCopy m_Copy;
  BYTE m_bRefresh;      // the list must be rebuilt
  // The connected row the icons show (-1 for none); kIconsUnset after the rows were made again.
  int m_nIconRow;
  static constexpr int kIconsUnset = -2;

  // The connection watch: the network chosen and how it is kept.
  CConnectionWatch m_Watch;
  // The fixed fields of the entry being connected, copied: the list may be rebuilt while the user answers.
  NDIS_WLAN_BSSID_EX m_CurrentEntry;
  // The authentication class of the row being connected, as it was when Connect was pressed.
  int m_nCurrentAuthClass;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Enter and Escape leave the frame shown: it ends only with the monitor window.
  void OnOK() override {}
  void OnCancel() override {}

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnRescan();
  afx_msg void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDblClkList(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  void LayOutControls();
  void SetUpColumns();
  void SetUpImageList();
  void FreeCopyBuffer();
  // The row's details beside the list, empty for -1.
  void ShowDetails(int row);
  // The desired SSID from the driver key when no profile is active.
  void StartWatch();
  // The protected network of the row: the key state set, the Security step shown in the frame's place.
  void StartSecuritySteps(const SurveyRowTexts& row, int authClass);
  // The chosen network joined with the security the steps stored, no profile saved.
  void JoinUnsaved();
  // The WEP keys of the survey key state into the record.
  void AddSurveyKeys(ProfileApplyRecord* record) const;
  // The copy's entry of a row, NULL when the copy has no such entry.
  const NDIS_WLAN_BSSID_EX* EntryOfRow(int row) const;
  // The first row showing the BSSID, -1 for none.
  int RowOfBssid(const BYTE* bssid) const;

  CSkinBackground m_Background;
};

// The one site survey frame of the whole run.
extern CSkinSiteSurveyDlg GlobalSiteSurveyDlg;
