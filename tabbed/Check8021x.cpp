// Find8021xFault and its message.
#include "Check8021x.h"

#include "resource.h"

namespace {

BOOL IsTunneledWithPassword(const Config8021x& r) {
  return (r.AuthenProtocol == EAP_METHOD_PEAP && r.TunnelProtocol != TUNNEL_PROTOCOL_EAP_TLS) ||
         r.AuthenProtocol == EAP_METHOD_TTLS;
}

}  // namespace

BOOL IsDomainSuffix(const CString& serverName) {
  const int dot = serverName.Find('.');
  return dot > 0 && dot < serverName.GetLength() - 1;
}

Check8021xFault Find8021xFault(const Config8021x& r) {
  const int certification = CHECK8021X_PAGE_CERTIFICATION;
  const int caServer = CHECK8021X_PAGE_CA_SERVER;
  if (r.ID.IsEmpty()) return {IDS_8021X_NEED_IDENTITY, certification};
  if (IsTunneledWithPassword(r) && (r.TunnelID.IsEmpty() || r.TunnelPassword.IsEmpty()))
    return {IDS_8021X_NEED_TUNNEL_CREDENTIALS, certification};
  if (r.AuthenProtocol == EAP_METHOD_PEAP && r.TunnelProtocol == TUNNEL_PROTOCOL_EAP_TLS && r.TunnelID.IsEmpty())
    return {IDS_8021X_NEED_TUNNEL_IDENTITY, certification};
  if (r.AuthenProtocol == EAP_METHOD_MD5 && r.Password.IsEmpty()) return {IDS_8021X_NEED_MD5_PASSWORD, certification};
  if (r.UseClientCert && r.ClientCertLen == 0) return {IDS_8021X_NEED_CLIENT_CERT, certification};
  if (r.UseServerCert && r.ServerName.IsEmpty()) return {IDS_8021X_NEED_SERVER_NAME, caServer};
  if (r.UseServerCert && r.NameRule == NAME_RULE_DOMAIN_SUFFIX && !IsDomainSuffix(r.ServerName))
    return {IDS_8021X_BAD_DOMAIN, caServer};
  return {0, certification};
}

BOOL Check8021xRecord(const Config8021x& record, CWnd* owner, int* pPage) {
  const Check8021xFault fault = Find8021xFault(record);
  if (pPage != nullptr) *pPage = fault.nPage;
  if (fault.nMessage == 0) return TRUE;
  CString text;
  text.LoadString(fault.nMessage);
  ::MessageBoxA(owner != nullptr ? owner->GetSafeHwnd() : NULL, text, AfxGetAppName(), MB_OK | MB_ICONHAND);
  return FALSE;
}
