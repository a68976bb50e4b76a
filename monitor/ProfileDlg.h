// The profile frame of the monitor window: the station profiles under the driver key, the active one
// first, with the focused one's details; New and Edit (through the profile wizard, which hands control
// back here), Delete, Connect (activating a profile) and the two-second watch that shows whether the
// adapter is on the active profile's network.
#pragma once

#include "ColorStatic.h"
#include "IpSettingsText.h"
#include "ProfileRow.h"
#include "ProfileWizardOwner.h"
#include "SkinBackground.h"
#include "SkinButton.h"
#include "afxcmn.h"
#include "afxwin.h"

#define PROFILE_WATCH_TIMER_ID 2
#define PROFILE_WATCH_TIMER_MS 2000
#define PROFILE_REACTIVATE_TIMER_ID 654
#define PROFILE_FRAME_VALUES 8

class CProfileDlg : public CDialog, public CProfileWizardOwner {
 public:
  explicit CProfileDlg(CWnd* pParent = nullptr);
  ~CProfileDlg() override;

  // Rebuilds the list from the registry, the active profile (the driver key's "CurProfile") at the top
  // and focused; starts the watch unless the site survey keeps a BSSID or nothing at all.
  void LoadProfiles();
  // The first row named like the active profile (ignoring case), -1 for none.
  int FindActiveRow() const;
  // The site survey joined a network of its own: the watch stops and the active row shows not connected.
  BOOL MarkDisconnected();
  // The adapter took settings that no profile holds: no row is the active one any more.
  void ForgetActiveProfile();

  // Makes m_strCurProfile the adapter's configuration and starts the watch; FALSE when the driver key or
  // the profile key cannot be opened.
  BOOL ActivateProfile();
  // Connect: the focused profile, or in the site survey's Security path the one it saved, activated.
  void OnConnect();
  // m_strCurProfile activated, then the list reloaded.
  void ConnectProfile();
  // After the active profile was deleted: the watch stops and the driver key takes its defaults.
  BOOL RestoreDefault();

  // What the wizard calls when a run ends: cancelled (the tabs back), finished (the tabs back and the
  // list read anew), and the frame shown or hidden.
  void EnableFrameTabs() override;
  void OnSettingsClosed() override;
  void ShowFrame(BOOL bShow) override;
  // The profile's own IP settings, applied to the adapter's connection by the network tools (NT
  // family); a static address restarts the adapter, which is then given the profile once more. Any
  // failure shows its text and runs nothing further. FALSE when nothing or not all was applied.
  BOOL ApplyIpSettingsNt(const ProfileIpSettings& settings);
  BOOL ApplyIpSettingsNetsh(const CString& connection, const ProfileIpSettings& settings);
  // The same into the TCP/IP values of 98 SE and ME, which take them at the next start.
  BOOL ApplyIpSettings9x(const ProfileIpSettings& settings);

  CString m_strCurProfile;
  CListCtrl m_ProfileList;
  CImageList m_ImageList;
  CColorStatic m_Labels[PROFILE_FRAME_VALUES];
  CColorStatic m_Values[PROFILE_FRAME_VALUES];
  CSkinButton m_NewButton;
  CSkinButton m_DeleteButton;
  CSkinButton m_EditButton;
  CSkinButton m_ConnectButton;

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
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDblClkList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnNew();
  afx_msg void OnEdit();
  afx_msg void OnDelete();
  DECLARE_MESSAGE_MAP()

 private:
  void LayOutControls();
  void InsertColumns();
  void BuildImageList();
  void AddRow(const ProfileRowTexts& row);
  void ClearLinkInfoProfiles();
  void AddLinkInfoProfile(int index, const CString& name, int icon);
  // Every row's icon from its own texts; the active row connected unless notConnected.
  void RedrawIcons(int activeRow, BOOL notConnected);
  void EnableProfileButtons(BOOL enable);
  BOOL DeleteProfileKey(const CString& name);
  BOOL ActiveRowConnected(int activeRow) const;
  void CreateWizardHost();
  // The wizard over the frame area, the tabs disabled until it ends.
  void RunWizard(LPCSTR lpszName, BOOL bNew);
  ProfileIpSettings RowIpSettings(int row) const;
  // After an activation: the active row's IP settings when it asks for them.
  void ApplyActiveRowIpSettings();
  // The activation after the adapter restart.
  void Reactivate();

  CString m_strReactivateProfile;  // the profile the restart was for

  CSkinBackground m_Background;
};

// The one profile frame of the whole run.
extern CProfileDlg GlobalProfileDlg;
