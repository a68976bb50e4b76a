// C8021xCaServerPage: the trusted roots of the "ROOT" store in a list, and the server verification rules.
#include "8021xCaServerPage.h"

#include <algorithm>
#include <cstring>

#include "8021xSheet.h"
#include "SelectCertDlg.h"
#include "resource.h"

namespace {

const char kAnyTrustedCa[] = "- Any Trusted CA -";
const int kFriendlyNameMaxBytes = 150;
// The server name travels in the engine's 128-byte fields, its NUL included.
const int kServerNameMax = 127;

const int kValidatedControls[] = {IDC_CASERVER_ISSUER_LABEL, IDC_CASERVER_ISSUER,    IDC_CASERVER_INTERMEDIATE,
                                  IDC_CASERVER_NAME_LABEL,   IDC_CASERVER_NAME,      IDC_CASERVER_RULE_EXACT,
                                  IDC_CASERVER_RULE_DOMAIN};

CString Loaded(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// The list's text of a root: its issuer, else its friendly name, else nothing.
CString RootText(const CertInfo& info) {
  if (info.IssuerName != NULL) return CString(info.IssuerName);
  CString name = CertFriendlyNameText(info);
  if (name.GetLength() > kFriendlyNameMaxBytes) name = name.Left(kFriendlyNameMaxBytes);
  return name;
}

BOOL SameHash(const CertInfo& info, int length, const BYTE* data) {
  return info.Hash != NULL && info.HashLength == length && std::memcmp(info.Hash, data, size_t(length)) == 0;
}

}  // namespace

IMPLEMENT_DYNCREATE(C8021xCaServerPage, CPropertyPage)

BEGIN_MESSAGE_MAP(C8021xCaServerPage, CPropertyPage)
  ON_BN_CLICKED(IDC_CASERVER_VALIDATE, OnValidateClicked)
END_MESSAGE_MAP()

C8021xCaServerPage::C8021xCaServerPage()
    : CPropertyPage(IDD_8021X_CA_SERVER_PAGE, IDS_PAGE_CA_SERVER), m_bValidate(FALSE), m_bIntermediate(FALSE),
      m_nNameRule(NAME_RULE_EXACT), m_nCaIndex(-1) {}

C8021xCaServerPage::~C8021xCaServerPage() { FreeCertArray(m_RootCerts, -1); }

C8021xSheet* C8021xCaServerPage::Holder() const { return dynamic_cast<C8021xSheet*>(Sheet()); }

void C8021xCaServerPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CASERVER_ISSUER, m_CaList);
  DDX_Check(pDX, IDC_CASERVER_VALIDATE, m_bValidate);
  DDX_CBIndex(pDX, IDC_CASERVER_ISSUER, m_nCaIndex);
  DDX_Check(pDX, IDC_CASERVER_INTERMEDIATE, m_bIntermediate);
  DDX_Text(pDX, IDC_CASERVER_NAME, m_strServerName);
  DDX_Radio(pDX, IDC_CASERVER_RULE_EXACT, m_nNameRule);
}

void C8021xCaServerPage::FillRootList() {
  m_CaList.ResetContent();
  m_CaList.SetItemDataPtr(m_CaList.AddString(kAnyTrustedCa), NULL);
  FreeCertArray(m_RootCerts, -1);
  EnumStoreCertificates(m_RootCerts, "ROOT");
  for (INT_PTR i = 0; i < m_RootCerts.GetSize(); ++i) {
    CertInfo* info = static_cast<CertInfo*>(m_RootCerts[i]);
    m_CaList.SetItemDataPtr(m_CaList.AddString(RootText(*info)), info);
  }
}

int C8021xCaServerPage::IndexOfRoot(int length, const BYTE* data) {
  for (int i = 0; i < m_CaList.GetCount(); ++i) {
    const CertInfo* info = static_cast<const CertInfo*>(m_CaList.GetItemDataPtr(i));
    if (info != NULL && SameHash(*info, length, data)) return i;
  }
  return -1;
}

int C8021xCaServerPage::IndexOfAnyTrusted() {
  for (int i = 0; i < m_CaList.GetCount(); ++i)
    if (m_CaList.GetItemDataPtr(i) == NULL) return i;
  return 0;
}

BOOL C8021xCaServerPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  FillRootList();
  const Config8021x& r = m_Config8021x;
  m_bValidate = r.UseServerCert;
  m_bIntermediate = r.IntermediateCert;
  m_strServerName = r.ServerName;
  m_nNameRule = r.NameRule == NAME_RULE_DOMAIN_SUFFIX ? NAME_RULE_DOMAIN_SUFFIX : NAME_RULE_EXACT;
  static const struct {
    int control;
    UINT text;
  } kTexts[] = {{IDC_CASERVER_VALIDATE, IDS_USE_CERT_CHAIN},      {IDC_CASERVER_ISSUER_LABEL, IDS_CERT_ISSUER},
                {IDC_CASERVER_INTERMEDIATE, IDS_ALLOW_INTERMEDIATE}, {IDC_CASERVER_NAME_LABEL, IDS_SERVER_NAME},
                {IDC_CASERVER_RULE_EXACT, IDS_RULE_EXACT},        {IDC_CASERVER_RULE_DOMAIN, IDS_RULE_DOMAIN}};
  for (const auto& t : kTexts) SetDlgItemText(t.control, Loaded(t.text));
  static_cast<CEdit*>(GetDlgItem(IDC_CASERVER_NAME))->SetLimitText(kServerNameMax);
  const int length = std::clamp(r.ServerCertLen, 0, CONFIG8021X_CERT_DATA_SIZE);
  m_nCaIndex = m_bValidate && length != 0 ? IndexOfRoot(length, r.ServerCertData) : -1;
  if (m_nCaIndex < 0) m_nCaIndex = IndexOfAnyTrusted();
  UpdateData(FALSE);
  return TRUE;
}

void C8021xCaServerPage::SyncRecord(BOOL bSave) {
  if (!bSave) {
    UpdateData(FALSE);
    return;
  }
  UpdateData(TRUE);
  Config8021x& r = m_Config8021x;
  r.UseServerCert = m_bValidate;
  r.IntermediateCert = m_bIntermediate;
  r.ServerName = m_strServerName;
  r.NameRule = m_nNameRule;
  if (m_nCaIndex < 0 || m_nCaIndex >= m_CaList.GetCount()) return;
  std::memset(r.ServerCertData, 0, sizeof(r.ServerCertData));
  r.ServerCertLen = 0;
  const CertInfo* info = static_cast<const CertInfo*>(m_CaList.GetItemDataPtr(m_nCaIndex));
  if (info != NULL && info->Hash != NULL) {
    r.ServerCertLen = std::clamp(info->HashLength, 0, CONFIG8021X_CERT_DATA_SIZE);
    std::memcpy(r.ServerCertData, info->Hash, size_t(r.ServerCertLen));
  }
}

void C8021xCaServerPage::OnValidateClicked() {
  SyncRecord(TRUE);
  for (int id : kValidatedControls) GetDlgItem(id)->EnableWindow(m_bValidate);
}

BOOL C8021xCaServerPage::OnSetActive() {
  C8021xSheet* holder = Holder();
  const BOOL allowed = holder == NULL || holder->m_bServerValidationAllowed;
  if (!allowed) m_bValidate = FALSE;
  GetDlgItem(IDC_CASERVER_VALIDATE)->EnableWindow(allowed);
  SyncRecord(FALSE);
  OnValidateClicked();
  return CPropertyPage::OnSetActive();
}

BOOL C8021xCaServerPage::OnApply() {
  C8021xSheet* holder = Holder();
  if (holder != NULL && !holder->CollectAndValidate()) return FALSE;
  return CPropertyPage::OnApply();
}
