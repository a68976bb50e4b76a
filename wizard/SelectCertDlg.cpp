#include "SelectCertDlg.h"

#include <cstring>
#include <vector>

#include "resource.h"

CSelectCertDlg GlobalSelectCertDlg;

const char kMustSelectCertificate[] = "Must select a Certificate!";

namespace {

// A text the current record has must be in the record and equal.
bool TextAgrees(LPCSTR record, LPCSTR current) {
  if (current == nullptr) return true;
  return record != nullptr && std::strcmp(record, current) == 0;
}

CString TextOrEmpty(LPCSTR text) { return text ? CString(text) : CString(); }

}  // namespace

CString CertFriendlyNameText(const CertInfo& info) {
  const int wideChars = info.FriendlyName ? info.FriendlyNameSize / static_cast<int>(sizeof(WCHAR)) : 0;
  int length = wideChars;
  while (length > 0 && info.FriendlyName[length - 1] == 0) --length;  // the stored NUL is no character
  if (length <= 0) return CString();
  std::vector<char> text(size_t(length) * 4 + 1, '\0');
  const int bytes = WideCharToMultiByte(CP_ACP, 0, info.FriendlyName, length, text.data(),
                                        static_cast<int>(text.size() - 1), nullptr, nullptr);
  return bytes > 0 ? CString(text.data(), bytes) : CString();
}

void EnumStoreCertificates(CPtrArray& certs, LPCSTR storeName) {
  HCERTSTORE store = CertOpenSystemStoreA(0, storeName);
  if (store == nullptr) return;
  for (PCCERT_CONTEXT context = nullptr; (context = CertEnumCertificatesInStore(store, context)) != nullptr;) {
    if (CertInfo* info = CreateCertInfo(context)) certs.Add(info);
  }
  CertCloseStore(store, 0);
}

void FreeCertArray(CPtrArray& certs, int keepIndex) {
  for (INT_PTR i = 0; i < certs.GetSize(); ++i)
    if (i != keepIndex) FreeCertInfo(static_cast<CertInfo*>(certs[i]));
  certs.RemoveAll();
}

BOOL CertMatchesCurrent(const CertInfo& record, const CertInfo& current) {
  if (!TextAgrees(record.Expiry, current.Expiry) || !TextAgrees(record.IssuerName, current.IssuerName) ||
      !TextAgrees(record.SubjectName, current.SubjectName))
    return FALSE;
  if (current.FriendlyName != nullptr &&
      (record.FriendlyName == nullptr || record.FriendlyNameSize != current.FriendlyNameSize ||
       std::memcmp(record.FriendlyName, current.FriendlyName, size_t(current.FriendlyNameSize)) != 0))
    return FALSE;
  if (current.Hash != nullptr && current.HashLength > 0 &&
      (record.Hash == nullptr || record.HashLength != current.HashLength ||
       std::memcmp(record.Hash, current.Hash, size_t(current.HashLength)) != 0))
    return FALSE;
  return TRUE;
}

CSelectCertDlg::CSelectCertDlg(CWnd* pParent) : CDialog(IDD_SELECT_CERT, pParent) {}

CSelectCertDlg::~CSelectCertDlg() { FreeCertArray(m_CertArray, -1); }

void CSelectCertDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CERT_LIST, m_CertList);
}

BOOL CSelectCertDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetupColumns();
  CString text;
  text.LoadString(IDS_OK);
  SetDlgItemText(IDOK, text);
  text.LoadString(IDS_CANCEL);
  SetDlgItemText(IDCANCEL, text);
  text.LoadString(IDS_CERT_SELECTION);
  SetWindowText(text);
  FillList();
  return TRUE;
}

void CSelectCertDlg::SetupColumns() {
  m_CertList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
  CRect rect;
  m_CertList.GetClientRect(&rect);
  const int width = static_cast<int>(rect.Width() / 10 * 2.5);
  const UINT headings[] = {IDS_CERT_ISSUED_TO, IDS_CERT_ISSUED_BY, IDS_CERT_EXPIRED_ON, IDS_CERT_FRIENDLY_NAME};
  for (int column = 0; column < 4; ++column) {
    CString heading;
    heading.LoadString(headings[column]);
    m_CertList.InsertColumn(column, heading, LVCFMT_LEFT, width);
  }
}

void CSelectCertDlg::FillList() {
  EnumStoreCertificates(m_CertArray, "MY");
  m_CertList.DeleteAllItems();
  int current = -1;
  for (INT_PTR i = 0; i < m_CertArray.GetSize(); ++i) {
    const CertInfo& info = *Record(i);
    const int item = m_CertList.InsertItem(static_cast<int>(i), TextOrEmpty(info.SubjectName));
    m_CertList.SetItemText(item, 1, TextOrEmpty(info.IssuerName));
    m_CertList.SetItemText(item, 2, TextOrEmpty(info.Expiry));
    m_CertList.SetItemText(item, 3, CertFriendlyNameText(info));
    if (m_pCurrentCert && CertMatchesCurrent(info, *m_pCurrentCert)) current = item;  // the last match wins
  }
  if (current < 0) return;
  m_CertList.SetItemState(current, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_CertList.EnsureVisible(current, FALSE);
}

void CSelectCertDlg::OnOK() {
  const int selected = m_CertList.GetNextItem(-1, LVNI_SELECTED);
  if (selected >= 0 && selected < m_CertArray.GetSize()) m_pChosenCert = Record(selected);
  if (m_pChosenCert == nullptr) {
    if (m_CertArray.GetSize() > 0) AfxMessageBox(kMustSelectCertificate, MB_ICONHAND);
    return;  // with nothing listed only Cancel closes
  }
  FreeCertArray(m_CertArray, selected);
  EndDialog(IDOK);
}

void CSelectCertDlg::OnCancel() {
  FreeCertArray(m_CertArray, -1);
  EndDialog(IDCANCEL);
}
