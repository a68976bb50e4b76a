// CChannelSelectDlg: the "Country Channel Select" dialog and the sequence that applies its choice.
#pragma once

#include <afxwin.h>

#include "regionpick_ids.h"

class CChannelSelectDlg : public CDialog {
 public:
  explicit CChannelSelectDlg(CWnd* pParent = nullptr);

  enum { IDD = IDD_CHANNELSELECT_DIALOG };
  CComboBox m_ctlCountry;

  // The result of the last mapping of the list's selection.
  int m_nSelection;
  int m_nRegion;
  int m_nFirstChannel;
  int m_nLastChannel;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;  // the visible "OK" button and Escape: the apply sequence

  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  DECLARE_MESSAGE_MAP()

  // The apply sequence's steps.
  void CloseConfigUtility();
  DWORD FindProcessByName(LPCSTR lpszImageName);
  void KillProcess(DWORD dwProcessId);
  void SetRadioState(BOOL bOn);
  int SelectionToRegion();
  void WriteRegionSettings();
  void RestartAdapters();

  HICON m_hIcon;
};
