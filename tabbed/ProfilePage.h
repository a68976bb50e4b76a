// The Profile tab of the tabbed window: the station profiles under the driver key's "Profile\Station",
// created and edited in the profile edit sheet, deleted, and activated (the profile becomes the current
// one, its values are copied into the driver key and the engine sends them to the adapter). A two-second
// timer marks whether the adapter is connected to the active profile's network.
#pragma once

#include "afxcmn.h"
#include "afxdlgs.h"

#define PROFILE_PAGE_TIMER_ID 2
#define PROFILE_PAGE_TIMER_MS 2000

// Images of the active profile's row.
#define PROFILE_IMAGE_CONNECTED 0
#define PROFILE_IMAGE_NOT_CONNECTED 1

class CProfileSheet;

class CProfilePage : public CPropertyPage {
 public:
  DECLARE_DYNCREATE(CProfilePage)
  CProfilePage();

  BOOL OnInitDialog() override;

  // Runs the edit sheet for a new profile with these values (SSID, NDIS encryption status, AuthenType,
  // network type 0 ad hoc or 1 infrastructure, channel); TRUE when the user saved it, which adds its row.
  BOOL AddProfile(LPCTSTR ssid, int encryption, int authenType, int networkType, int channel);
  // Ends the open edit sheet as Cancel would (nothing is saved), if there is one.
  void EndProfileEdit();
  // While the page runs an edit sheet or a message box its code is on the stack: the page must stay.
  BOOL InModalLoop() const { return m_nModalLoops > 0; }

  // Stops the timer and marks the active profile's row as not connected: the site survey joined a
  // network of its own.
  BOOL RefreshActiveIcon();
  // Makes the row's profile (m_strCurProfile) the adapter's configuration; FALSE when its key or the
  // driver key cannot be opened.
  BOOL ActivateProfile(int row);
  // The driver key's values become those of its "Default" subkey; nothing is sent to the adapter.
  BOOL RestoreDefaultSettings();
  void LoadProfileList();
  // Deletes the profile key with everything below it; a message box tells when the profile store
  // cannot be opened.
  BOOL DeleteProfileKey(const CString& name);
  // "PROF" and one more than the greatest number after "PROF" among the rows (at least 1).
  CString MakeNewProfileName() const;

  // The profile edit sheet while Add or Edit runs it, else none.
  CProfileSheet* m_pProfileSheet;
  CString m_strCurProfile;
  CListCtrl m_ProfileList;
  CImageList m_LargeImages;
  CImageList m_SmallImages;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();
  afx_msg void OnAdd();
  afx_msg void OnEdit();
  afx_msg void OnDblClkList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDelete();
  afx_msg void OnActivate();
  DECLARE_MESSAGE_MAP()

 private:
  void InsertColumns();
  void BuildImageLists();
  void SetTexts();
  void EnableProfileButtons(BOOL enable);
  int SelectedRow() const;
  void SelectRow(int row);
  // The first row named as the active profile (ignoring case), or -1.
  int FindActiveRow() const;
  // Gives the row that image and takes the image from every other row.
  void SetRowImage(int row, int image);
  // The Site Survey page of the sheet, while it has a window and holds the adapter on its network.
  BOOL SurveyHoldsNetwork() const;
  int ShowMessage(UINT nIDPrompt, UINT nType);
  BOOL Alive() const { return m_hWnd != NULL && ::IsWindow(m_hWnd); }
  // Runs the sheet; TRUE when it saved the profile and the page is still there to show it.
  BOOL RunEditSheet(CProfileSheet& sheet);
  // The row of the saved profile as stored, with the 802.1X suffix also while the library is not ready.
  BOOL SavedRowTexts(const CProfileSheet& sheet, CString* columns);
  void SetRowTexts(int row, const CString* columns);

  friend class CPageModalLoop;
  int m_nModalLoops;
};
