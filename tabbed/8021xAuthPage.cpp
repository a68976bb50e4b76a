// C8021xAuthPage: the EAP method and inner protocol lists with their codes, the rules that enable the
// fields each method uses, and the client certificate.
#include "8021xAuthPage.h"

#include <algorithm>
#include <cstring>

#include "8021xSheet.h"
#include "SelectCertDlg.h"
#include "resource.h"

namespace {

// The inner protocols each method lists, as codes in list order.
const int kPeapCodes[] = {TUNNEL_PROTOCOL_MSCHAPV2, TUNNEL_PROTOCOL_EAP_TLS, TUNNEL_PROTOCOL_GTC};
const char* const kPeapNames[] = {"EAP-MSCHAP v2", "EAP-TLS/Smart card", "Generic Token Card"};
const int kTtlsCodes[] = {TUNNEL_PROTOCOL_CHAP, TUNNEL_PROTOCOL_MSCHAP, TUNNEL_PROTOCOL_MSCHAPV2, TUNNEL_PROTOCOL_PAP,
                          TUNNEL_PROTOCOL_EAP_MD5};
const char* const kTtlsNames[] = {"CHAP", "MS-CHAP", "MS-CHAP-V2", "PAP", "EAP-MD5"};
const char* const kMethodNames[] = {"PEAP", "TLS/Smart Card", "TTLS", "Md5-Challenge"};

const int kCertTexts[] = {IDC_8021X_ISSUED_TO, IDC_8021X_ISSUED_BY, IDC_8021X_EXPIRED_ON, IDC_8021X_FRIENDLY_NAME};
const UINT kCertLabels[] = {IDS_CERT_ISSUED_TO, IDS_CERT_ISSUED_BY, IDS_CERT_EXPIRED_ON, IDS_CERT_FRIENDLY_NAME};
const int kTunnelControls[] = {IDC_8021X_TUNNEL_GROUP, IDC_8021X_TUNNEL_PROTOCOL_LABEL, IDC_8021X_TUNNEL_PROTOCOL,
                               IDC_8021X_TUNNEL_ID_LABEL, IDC_8021X_TUNNEL_ID};
const int kTunnelPasswordControls[] = {IDC_8021X_TUNNEL_PASSWORD_LABEL, IDC_8021X_TUNNEL_PASSWORD};
const int kPasswordControls[] = {IDC_8021X_PASSWORD_LABEL, IDC_8021X_PASSWORD};
// The edits take no more than the engine's records carry, their NUL included.
const int kTextMax = 63;

CString Loaded(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// The list index of the code among the method's codes, 0 when the method does not list it.
template <size_t N>
int IndexOfCode(const int (&codes)[N], int code) {
  const int* at = std::find(codes, codes + N, code);
  return at == codes + N ? 0 : static_cast<int>(at - codes);
}

}  // namespace

IMPLEMENT_DYNCREATE(C8021xAuthPage, CPropertyPage)

BEGIN_MESSAGE_MAP(C8021xAuthPage, CPropertyPage)
  ON_CBN_SELCHANGE(IDC_8021X_EAP_METHOD, OnSelchangeMethod)
  ON_CBN_SELCHANGE(IDC_8021X_TUNNEL_PROTOCOL, OnSelchangeTunnelProtocol)
  ON_BN_CLICKED(IDC_8021X_USE_CLIENT_CERT, OnUseClientCert)
  ON_BN_CLICKED(IDC_8021X_MORE, OnMore)
END_MESSAGE_MAP()

C8021xAuthPage::C8021xAuthPage()
    : CPropertyPage(IDD_8021X_AUTH_PAGE, IDS_PAGE_CERTIFICATION), m_pClientCert(NULL), m_nInnerIndex(0),
      m_nMethod(EAP_METHOD_PEAP), m_bWindowsLogon(FALSE), m_bUseClientCert(FALSE) {}

C8021xAuthPage::~C8021xAuthPage() { FreeCertInfo(m_pClientCert); }

C8021xSheet* C8021xAuthPage::Holder() const { return dynamic_cast<C8021xSheet*>(Sheet()); }

void C8021xAuthPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_8021X_EAP_METHOD, m_MethodList);
  DDX_Control(pDX, IDC_8021X_TUNNEL_PROTOCOL, m_InnerList);
  DDX_CBIndex(pDX, IDC_8021X_EAP_METHOD, m_nMethod);
  DDX_CBIndex(pDX, IDC_8021X_TUNNEL_PROTOCOL, m_nInnerIndex);
  DDX_Check(pDX, IDC_8021X_WINDOWS_LOGON, m_bWindowsLogon);
  DDX_Text(pDX, IDC_8021X_ID, m_strId);
  DDX_Text(pDX, IDC_8021X_PASSWORD, m_strPassword);
  DDX_Text(pDX, IDC_8021X_TUNNEL_ID, m_strTunnelId);
  DDX_Text(pDX, IDC_8021X_TUNNEL_PASSWORD, m_strTunnelPassword);
  DDX_Check(pDX, IDC_8021X_USE_CLIENT_CERT, m_bUseClientCert);
  for (int i = 0; i < 4; ++i) DDX_Text(pDX, kCertTexts[i], m_strCertText[i]);
}

// ---- lists and codes ----

void C8021xAuthPage::FillInnerList(int method) {
  if (method != EAP_METHOD_PEAP && method != EAP_METHOD_TTLS) return;  // kept as it was, disabled
  m_InnerList.ResetContent();
  if (method == EAP_METHOD_PEAP)
    for (const char* name : kPeapNames) m_InnerList.AddString(name);
  else
    for (const char* name : kTtlsNames) m_InnerList.AddString(name);
}

int C8021xAuthPage::InnerIndexOf(int method, int code) {
  if (method == EAP_METHOD_PEAP) return IndexOfCode(kPeapCodes, code);
  if (method == EAP_METHOD_TTLS) return IndexOfCode(kTtlsCodes, code);
  return 0;
}

void C8021xAuthPage::SaveInnerProtocol(int method) {
  int& code = m_Config8021x.TunnelProtocol;
  if (method == EAP_METHOD_PEAP) {
    if (m_nInnerIndex < 1 || m_nInnerIndex >= static_cast<int>(std::size(kPeapCodes))) m_nInnerIndex = 0;
    code = kPeapCodes[m_nInnerIndex];
  } else if (method == EAP_METHOD_TTLS) {
    if (m_nInnerIndex < 1 || m_nInnerIndex >= static_cast<int>(std::size(kTtlsCodes))) m_nInnerIndex = 0;
    code = kTtlsCodes[m_nInnerIndex];
  }
  // TLS and MD5-Challenge keep the stored code.
}

void C8021xAuthPage::SyncRecord(BOOL bSave) {
  if (!bSave) {
    UpdateData(FALSE);
    return;
  }
  UpdateData(TRUE);
  if (m_nMethod < 0 || m_nMethod >= m_MethodList.GetCount()) m_nMethod = EAP_METHOD_PEAP;
  Config8021x& r = m_Config8021x;
  r.AuthenProtocol = m_nMethod;
  SaveInnerProtocol(m_nMethod);
  r.ID = m_strId;
  r.Password = m_strPassword;
  r.TunnelID = m_strTunnelId;
  r.TunnelPassword = m_strTunnelPassword;
  r.UseClientCert = m_bUseClientCert;
  std::memset(r.ClientCertData, 0, sizeof(r.ClientCertData));
  r.ClientCertLen = 0;
  if (m_pClientCert != NULL && m_pClientCert->Hash != NULL) {
    r.ClientCertLen = std::clamp(m_pClientCert->HashLength, 0, CONFIG8021X_CERT_DATA_SIZE);
    std::memcpy(r.ClientCertData, m_pClientCert->Hash, size_t(r.ClientCertLen));
  }
}

// ---- the certificate ----

void C8021xAuthPage::ShowCertificate() {
  const LPCSTR values[] = {m_pClientCert ? m_pClientCert->SubjectName : NULL,
                           m_pClientCert ? m_pClientCert->IssuerName : NULL,
                           m_pClientCert ? m_pClientCert->Expiry : NULL, NULL};
  for (int i = 0; i < 4; ++i) {
    CString value = i == 3 && m_pClientCert != NULL ? CertFriendlyNameText(*m_pClientCert) : CString(values[i]);
    m_strCertText[i].Format("%s : %s", static_cast<LPCSTR>(Loaded(kCertLabels[i])), static_cast<LPCSTR>(value));
  }
}

void C8021xAuthPage::FindStoredCertificate() {
  FreeCertInfo(m_pClientCert);
  m_pClientCert = NULL;
  CertHashBlock hash{};
  hash.Length = static_cast<DWORD>(std::clamp(m_Config8021x.ClientCertLen, 0, CONFIG8021X_CERT_DATA_SIZE));
  std::memcpy(hash.Data, m_Config8021x.ClientCertData, sizeof(hash.Data));
  if (hash.Length == 0) return;
  if (PCCERT_CONTEXT context = FindCertificateByHash(&hash)) {
    m_pClientCert = CreateCertInfo(context);
    CertFreeCertificateContext(context);
  }
}

// ---- initialisation and rules ----

BOOL C8021xAuthPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  C8021xSheet* holder = Holder();
  const BOOL wpa = holder != NULL && holder->m_bWpa;
  m_MethodList.ResetContent();
  for (int method = 0; method < 4; ++method)
    if (method != EAP_METHOD_MD5 || !wpa) m_MethodList.AddString(kMethodNames[method]);
  Config8021x& r = m_Config8021x;
  if (r.AuthenProtocol < EAP_METHOD_PEAP || r.AuthenProtocol > EAP_METHOD_MD5) r.AuthenProtocol = EAP_METHOD_PEAP;
  if (wpa && r.AuthenProtocol == EAP_METHOD_MD5) r.AuthenProtocol = EAP_METHOD_PEAP;
  m_nMethod = r.AuthenProtocol;
  FillInnerList(EAP_METHOD_PEAP);  // TLS and MD5-Challenge show the PEAP list, disabled
  FillInnerList(m_nMethod);
  m_nInnerIndex = InnerIndexOf(m_nMethod, r.TunnelProtocol);
  SetTexts();
  m_strId = r.ID;
  m_strPassword = r.Password;
  m_strTunnelId = r.TunnelID;
  m_strTunnelPassword = r.TunnelPassword;
  m_bUseClientCert = r.UseClientCert;
  FindStoredCertificate();
  ShowCertificate();
  UpdateData(FALSE);
  OnSelchangeMethod();
  return TRUE;
}

void C8021xAuthPage::SetTexts() {
  static const struct {
    int control;
    UINT text;
  } kTexts[] = {{IDC_8021X_EAP_LABEL, IDS_EAP_METHOD_LABEL},         {IDC_8021X_WINDOWS_LOGON, IDS_WINDOWS_LOGON},
                {IDC_8021X_ID_LABEL, IDS_8021X_IDENTITY},            {IDC_8021X_PASSWORD_LABEL, IDS_8021X_PASSWORD},
                {IDC_8021X_USE_CLIENT_CERT, IDS_USE_CLIENT_CERT},    {IDC_8021X_MORE, IDS_CERT_MORE},
                {IDC_8021X_TUNNEL_GROUP, IDS_TUNNEL_GROUP},          {IDC_8021X_TUNNEL_PROTOCOL_LABEL, IDS_TUNNEL_PROTOCOL},
                {IDC_8021X_TUNNEL_ID_LABEL, IDS_TUNNEL_IDENTITY},    {IDC_8021X_TUNNEL_PASSWORD_LABEL, IDS_TUNNEL_PASSWORD}};
  for (const auto& t : kTexts) SetDlgItemText(t.control, Loaded(t.text));
  for (int id : {IDC_8021X_ID, IDC_8021X_PASSWORD, IDC_8021X_TUNNEL_ID, IDC_8021X_TUNNEL_PASSWORD})
    static_cast<CEdit*>(GetDlgItem(id))->SetLimitText(kTextMax);
}

void C8021xAuthPage::EnableItems(const int* ids, size_t count, BOOL enable) {
  for (size_t i = 0; i < count; ++i)
    if (CWnd* item = GetDlgItem(ids[i])) item->EnableWindow(enable);
}

void C8021xAuthPage::ApplyEapTlsRule() {
  if (m_nMethod != EAP_METHOD_PEAP && m_nMethod != EAP_METHOD_TTLS) return;
  const BOOL eapTls = m_nMethod == EAP_METHOD_PEAP && m_Config8021x.TunnelProtocol == TUNNEL_PROTOCOL_EAP_TLS;
  if (eapTls) m_bUseClientCert = TRUE;
  GetDlgItem(IDC_8021X_USE_CLIENT_CERT)->EnableWindow(!eapTls);
  EnableItems(kTunnelPasswordControls, std::size(kTunnelPasswordControls), !eapTls);
}

void C8021xAuthPage::EnableCertificate() {
  for (int id : kCertTexts) GetDlgItem(id)->EnableWindow(m_bUseClientCert);
  GetDlgItem(IDC_8021X_MORE)->EnableWindow(m_bUseClientCert);
}

void C8021xAuthPage::OnSelchangeMethod() {
  SyncRecord(TRUE);
  FillInnerList(m_nMethod);
  const BOOL tunneled = m_nMethod == EAP_METHOD_PEAP || m_nMethod == EAP_METHOD_TTLS;
  const BOOL md5 = m_nMethod == EAP_METHOD_MD5;
  EnableItems(kTunnelControls, std::size(kTunnelControls), tunneled);
  EnableItems(kTunnelPasswordControls, std::size(kTunnelPasswordControls), tunneled);
  EnableItems(kPasswordControls, std::size(kPasswordControls), md5);
  GetDlgItem(IDC_8021X_USE_CLIENT_CERT)->EnableWindow(tunneled);
  if (m_nMethod == EAP_METHOD_TLS) m_bUseClientCert = TRUE;
  if (md5) m_bUseClientCert = FALSE;
  ApplyEapTlsRule();
  if (C8021xSheet* holder = Holder()) holder->m_bServerValidationAllowed = !md5;
  EnableCertificate();
  UpdateData(FALSE);
}

void C8021xAuthPage::OnSelchangeTunnelProtocol() {
  SyncRecord(TRUE);
  ApplyEapTlsRule();
  EnableCertificate();
  UpdateData(FALSE);
}

void C8021xAuthPage::OnUseClientCert() {
  SyncRecord(TRUE);
  EnableCertificate();
}

void C8021xAuthPage::OnMore() {
  SyncRecord(TRUE);
  // Made without a parent: the sheet beneath it becomes its owner and stays disabled while it runs.
  CSelectCertDlg chooser(NULL);
  chooser.m_pCurrentCert = m_pClientCert;
  if (chooser.DoModal() != IDOK || chooser.m_pChosenCert == NULL) return;
  FreeCertInfo(m_pClientCert);
  m_pClientCert = chooser.m_pChosenCert;
  ShowCertificate();
  UpdateData(FALSE);
}

BOOL C8021xAuthPage::OnApply() {
  C8021xSheet* holder = Holder();
  if (holder != NULL && !holder->CollectAndValidate()) return FALSE;
  return CPropertyPage::OnApply();
}
