// C8021xSheet: its two pages, and the collection of their records into one record with its checks.
#include "8021xSheet.h"

#include <cstring>

#include "Check8021x.h"

IMPLEMENT_DYNAMIC(C8021xSheet, CPropertySheet)

C8021xSheet::C8021xSheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage), m_bServerValidationAllowed(TRUE), m_bWpa(FALSE) {
  AddPages();
}

C8021xSheet::C8021xSheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage), m_bServerValidationAllowed(TRUE), m_bWpa(FALSE) {
  AddPages();
}

C8021xSheet::~C8021xSheet() {}

void C8021xSheet::AddPages() {
  AddPage(&m_AuthPage);
  AddPage(&m_CaServerPage);
}

void C8021xSheet::LoadPages() {
  m_AuthPage.m_Config8021x = m_Config8021x;
  m_CaServerPage.m_Config8021x = m_Config8021x;
}

BOOL C8021xSheet::OnInitDialog() {
  BOOL result = CPropertySheet::OnInitDialog();
  LoadPages();
  return result;
}

BOOL C8021xSheet::CollectAndValidate() {
  if (m_AuthPage.GetSafeHwnd() != NULL) m_AuthPage.SyncRecord(TRUE);
  if (m_CaServerPage.GetSafeHwnd() != NULL) m_CaServerPage.SyncRecord(TRUE);
  const Config8021x& auth = m_AuthPage.m_Config8021x;
  const Config8021x& server = m_CaServerPage.m_Config8021x;
  Config8021x& r = m_Config8021x;
  r.AuthenProtocol = auth.AuthenProtocol;
  r.TunnelProtocol = auth.TunnelProtocol;
  r.ID = auth.ID;
  r.Password = auth.Password;
  r.TunnelID = auth.TunnelID;
  r.TunnelPassword = auth.TunnelPassword;
  r.UseClientCert = auth.UseClientCert;
  // MD5-Challenge verifies no server, also when the CA Server page was never shown to switch it off.
  r.UseServerCert = server.UseServerCert && auth.AuthenProtocol != EAP_METHOD_MD5;
  std::memset(r.ClientCertData, 0, sizeof(r.ClientCertData));
  r.ClientCertLen = 0;
  if (r.UseClientCert) {
    r.ClientCertLen = auth.ClientCertLen;
    std::memcpy(r.ClientCertData, auth.ClientCertData, sizeof(r.ClientCertData));
  }
  std::memset(r.ServerCertData, 0, sizeof(r.ServerCertData));
  r.ServerCertLen = 0;
  r.IntermediateCert = FALSE;
  r.ServerName.Empty();
  r.NameRule = NAME_RULE_EXACT;
  if (r.UseServerCert) {
    r.IntermediateCert = server.IntermediateCert;
    r.ServerName = server.ServerName;
    r.ServerName.Trim();
    r.NameRule = server.NameRule;
    r.ServerCertLen = server.ServerCertLen;
    std::memcpy(r.ServerCertData, server.ServerCertData, sizeof(r.ServerCertData));
  }
  const int page = Validate();
  if (page < 0) return TRUE;
  SetActivePage(page);
  return FALSE;
}

int C8021xSheet::Validate() {
  int page = CHECK8021X_PAGE_CERTIFICATION;
  return Check8021xRecord(m_Config8021x, this, &page) ? -1 : page;
}
