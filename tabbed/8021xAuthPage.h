// The Certification page of the 802.1X sheet: the EAP method, the identity and password, the tunneled
// authentication's protocol, identity and password, and the user's certificate.
#pragma once

#include <cstddef>

#include "afxdlgs.h"

#include "CertHelpers.h"
#include "Config8021x.h"

class C8021xSheet;

class C8021xAuthPage : public CPropertyPage {
 public:
  DECLARE_DYNCREATE(C8021xAuthPage)
  C8021xAuthPage();
  ~C8021xAuthPage() override;

  // Saving (TRUE): the controls into the page's record, the inner protocol's list index as its code for
  // the method chosen. Loading shows the members again.
  void SyncRecord(BOOL bSave);

  Config8021x m_Config8021x;

  BOOL OnApply() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSelchangeMethod();
  afx_msg void OnSelchangeTunnelProtocol();
  afx_msg void OnUseClientCert();
  afx_msg void OnMore();
  DECLARE_MESSAGE_MAP()

 private:
  C8021xSheet* Holder() const;
  void SetTexts();
  void FillInnerList(int method);
  static int InnerIndexOf(int method, int code);
  void SaveInnerProtocol(int method);
  void FindStoredCertificate();
  void ShowCertificate();
  // PEAP with EAP-TLS presents the user's certificate and needs no tunnel password.
  void ApplyEapTlsRule();
  void EnableCertificate();
  void EnableItems(const int* ids, size_t count, BOOL enable);

  CertInfo* m_pClientCert;  // the chosen certificate, owned
  CComboBox m_MethodList;
  CComboBox m_InnerList;
  int m_nInnerIndex;
  int m_nMethod;  // the EAP list's entry, which is the method's code
  BOOL m_bWindowsLogon;  // shown, read by nothing
  CString m_strId;
  CString m_strPassword;
  CString m_strTunnelId;
  CString m_strTunnelPassword;
  BOOL m_bUseClientCert;
  CString m_strCertText[4];  // "Issued To : ...", "Issued By : ...", "Expired On : ...", "Friendly Name : ..."
};
