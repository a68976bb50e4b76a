// The CA Server page of the 802.1X sheet: whether and how the server's certificate is verified - the
// trusted root, intermediate certificates, the server name and its rule.
#pragma once

#include <afxcoll.h>

#include "afxdlgs.h"

#include "Config8021x.h"

class C8021xSheet;

class C8021xCaServerPage : public CPropertyPage {
 public:
  DECLARE_DYNCREATE(C8021xCaServerPage)
  C8021xCaServerPage();
  ~C8021xCaServerPage() override;

  // Saving (TRUE): the controls into the page's record, the chosen root's hash with them (none for "- Any
  // Trusted CA -"). Loading shows the members again.
  void SyncRecord(BOOL bSave);

  Config8021x m_Config8021x;

  BOOL OnApply() override;
  BOOL OnSetActive() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnValidateClicked();
  DECLARE_MESSAGE_MAP()

 private:
  C8021xSheet* Holder() const;
  void FillRootList();
  int IndexOfRoot(int length, const BYTE* data);
  int IndexOfAnyTrusted();

  CPtrArray m_RootCerts;  // CertInfo* of the "ROOT" store, owned; the list's entries point at them
  CComboBox m_CaList;
  BOOL m_bValidate;
  BOOL m_bIntermediate;
  CString m_strServerName;
  int m_nNameRule;
  int m_nCaIndex;
};
