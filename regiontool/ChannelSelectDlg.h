// CChannelSelectDlg: the "Country Channel Select" dialog and the sequence that applies its choice.
#pragma once

#include <afxwin.h>

#include <map>
#include <string>
#include <vector>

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
  // FALSE: notes each instance's "Radio" and writes "1" (off). TRUE: gives each instance back the value
  // it had ("0", on, where none was noted), so a radio that the user had switched off stays off.
  void SetRadioState(BOOL bOn);
  int SelectionToRegion();
  void WriteRegionSettings();
  void RestartAdapters();

  HICON m_hIcon;

  // "Radio" of one adapter instance as it was before the sequence switched it off.
  struct SavedRadio {
    bool present = false;
    DWORD type = REG_SZ;
    std::vector<BYTE> data;
  };
  std::map<std::string, SavedRadio> m_SavedRadio;  // by instance key
  static SavedRadio ReadRadio(HKEY hKey);
};
