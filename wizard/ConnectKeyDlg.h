// The site survey's key-entry dialog (template 302): a WEP key typed for the network being connected.
// The Security step took its place, so the dialog is never shown; its one object holds the survey key
// state, which the survey's Connect writes for a protected network and reads to build the join record.
#pragma once

#include "BalloonTip.h"
#include "Config8021x.h"
#include "KeyDerivation.h"
#include "SkinButton.h"
#include "WepKeyRows.h"
#include "afxwin.h"

#define SURVEY_KEY_SLOTS 4
#define SURVEY_KEY_SIZE 14
// The authentication the key state records for a WPA-None network.
#define SURVEY_AUTH_WPA_NONE 2

class CConnectKeyDlg : public CDialog {
 public:
  explicit CConnectKeyDlg(CWnd* pParent = nullptr);

  // The survey key state.
  int m_nInfrastructure = 0;   // 1 infrastructure, 0 ad hoc
  int m_nAuthMode = 0;         // 3 WPA, 4 WPA-PSK, 2 WPA-None; with 0 or 1 Connect sends the WEP keys
  int m_nEncryption = 0;       // 1 encryption on
  int m_nDefaultKeyIndex = 0;  // 0 to 3
  BYTE m_Keys[SURVEY_KEY_SLOTS][SURVEY_KEY_SIZE] = {};
  BYTE m_KeyLengths[SURVEY_KEY_SLOTS] = {};  // 5 or 13, 0 for none
  CString m_strHexKeys[SURVEY_KEY_SLOTS];
  CString m_strAsciiKeys[SURVEY_KEY_SLOTS];
  int m_nKeyTypes[SURVEY_KEY_SLOTS] = {};  // 0 hex, 1 ASCII
  Config8021x m_Config;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The keys typed into the state, then the survey's Connect.
  void OnOK() override;
  // Back to the survey's frame.
  void OnCancel() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnSelchangeEncryption();
  afx_msg void OnSelchangeInputMethod();
  DECLARE_MESSAGE_MAP()

 private:
  // FALSE with the balloon at the key when it is too short.
  BOOL ValidateKey();
  void StoreTypedKeys();
  void MakeKeyBytes();

  CWepKeyRows m_Rows;
  CSkinButton m_btnCancel;
  CSkinButton m_btnOk;
  CBalloonTip m_Balloon;
  CWepKeyGenerator m_KeyGenerator;
};

// The one key-entry object of the whole run.
extern CConnectKeyDlg GlobalConnectKeyDlg;
