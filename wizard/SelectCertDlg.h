// The certificate chooser: every certificate of the current user's personal store with subject, issuer,
// expiry and friendly name, the caller's current one pre-selected, the chosen one handed back. And the
// helpers that fill a list of certificate records from a store and empty it again.
#pragma once

#include <afxcmn.h>
#include <afxcoll.h>
#include <afxwin.h>

#include "CertHelpers.h"

// Appends a new record for every certificate of the current user's system store ("MY", "ROOT"), in the
// store's order; certificates whose record cannot be built are left out. A store that cannot be opened
// leaves the array as it is.
void EnumStoreCertificates(CPtrArray& certs, LPCSTR storeName);
// Releases every record of the array except the one at keepIndex (-1 keeps none), then empties the array.
void FreeCertArray(CPtrArray& certs, int keepIndex);
// TRUE when the record is the current one: each text, the friendly name and the hash the current record
// has must be the same in the record (what the current record lacks agrees with anything).
BOOL CertMatchesCurrent(const CertInfo& record, const CertInfo& current);

// The record's friendly name in the ANSI code page, "" without one.
CString CertFriendlyNameText(const CertInfo& info);

// What a person is told who goes on without a certificate chosen.
extern const char kMustSelectCertificate[];

class CSelectCertDlg : public CDialog {
 public:
  explicit CSelectCertDlg(CWnd* pParent = nullptr);
  // Releases the records still in the array: an object that never ran OK or Cancel (the global one,
  // whose array the credentials step fills) would otherwise keep them.
  ~CSelectCertDlg() override;

  CPtrArray m_CertArray;               // CertInfo*, owned while they are here
  CListCtrl m_CertList;
  CertInfo* m_pCurrentCert = nullptr;  // the caller's, not owned; set before the dialog runs
  CertInfo* m_pChosenCert = nullptr;   // after IDOK the caller's, released with FreeCertInfo

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void SetupColumns();
  void FillList();
  CertInfo* Record(INT_PTR index) const { return static_cast<CertInfo*>(m_CertArray[index]); }
};

// The one chooser of the whole run, never shown: its record array is the credentials step's list of the
// user's certificates.
extern CSelectCertDlg GlobalSelectCertDlg;
