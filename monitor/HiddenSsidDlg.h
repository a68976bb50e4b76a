// The prompt for the SSID of an access point that hides it: a small modal dialog made for each use.
#pragma once

#include "afxwin.h"

#define HIDDEN_SSID_MAX_BYTES 32  // an SSID's room: bytes, which UTF-8 characters may take several of

class CHiddenSsidDlg : public CDialog {
 public:
  explicit CHiddenSsidDlg(CWnd* pParent = nullptr);

  CString m_strSsid;    // the typed SSID after IDOK
  CString m_strPrompt;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};
