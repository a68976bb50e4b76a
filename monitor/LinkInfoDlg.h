// The Link Info frame of the monitor window: the station profiles in a combo box, where choosing one
// activates it, a looping animation, and More..., which opens the signal status window.
#pragma once

#include "ColorStatic.h"
#include "SignalStatusDlg.h"
#include "SkinBackground.h"
#include "SkinButton.h"
#include "afxcommon.h"
#include "afxwin.h"

class CLinkInfoDlg : public CDialog {
 public:
  explicit CLinkInfoDlg(CWnd* pParent = nullptr);
  ~CLinkInfoDlg() override;

  CColorStatic m_ProfileLabel;
  // One item per row of the profile frame's list, in its order; the profile frame fills it.
  CComboBoxEx m_ProfileCombo;
  CSkinButton m_MoreButton;
  // Lives as long as the frame object; its window is made at the first More...
  CSignalStatusDlg m_SignalStatusDlg;
  HWND m_hAnimation;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Enter and Escape leave the frame shown: it ends only with the monitor window.
  void OnOK() override {}
  void OnCancel() override {}

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  // A profile chosen by the user is activated; the list and this box are rebuilt with it first.
  afx_msg void OnSelchangeProfile();
  // Shows the signal status window, making it the first time.
  afx_msg void OnMore();
  DECLARE_MESSAGE_MAP()

 private:
  void LayOutControls();
  void CreateAnimation();

  CSkinBackground m_Background;
};

// The one Link Info frame of the whole run.
extern CLinkInfoDlg GlobalLinkInfoDlg;
