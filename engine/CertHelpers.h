// Certificates of the current user's stores described for display and selection, the common name of
// an encoded name, and a personal certificate found again from its stored SHA-1 hash.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <vector>

// One certificate. The record and each of its texts and its hash are separate moveable, zero-filled
// global memory blocks, locked while the record lives; FreeCertInfo releases them all.
struct CertInfo {
  LPSTR SubjectName;     // common name of the subject, or NULL
  LPSTR IssuerName;      // common name of the issuer, or NULL
  LPSTR Expiry;          // NotAfter (UTC, as stored) as the user's short date, or NULL
  LPWSTR FriendlyName;   // the friendly-name property as the store delivers it (UTF-16, NUL included), or NULL
  int HashLength;        // 20, or 0 without a hash
  BYTE* Hash;            // the SHA-1 hash property, or NULL
  int FriendlyNameSize;  // bytes of FriendlyName, NUL included
};

// A stored certificate hash: a 32-bit length, then the bytes (the layout of Config8021x's
// ClientCertLen/ClientCertData and ServerCertLen/ServerCertData pairs).
struct CertHashBlock {
  DWORD Length;
  BYTE Data[152];
};

// A new record for the certificate, or NULL when a part could not be read or stored.
CertInfo* CreateCertInfo(PCCERT_CONTEXT pCertContext);
// Frees every block of the record, then the record; NULL is ignored.
void FreeCertInfo(CertInfo* pInfo);
// The characters of the name's common name including the NUL, written into pszName when one is
// given; 0 when there is none.
DWORD GetCertCommonName(const CERT_NAME_BLOB* pName, LPSTR pszName, DWORD cchName);
// The personal-store certificate whose SHA-1 hash is the block's bytes, or NULL; the caller frees it
// with CertFreeCertificateContext.
PCCERT_CONTEXT FindCertificateByHash(const CertHashBlock* pHash);

// Routines kept for tools, not used by the programs' windows.
// The single certificate of "ROOT" (bRoot) or of "MY" (certificates with a private key only) whose
// subject name (or, without one, friendly name) is pszName and, when pszIssuer is given, whose issuer
// name is pszIssuer; NULL when none or more than one match or the search fails. bVerbose prints the
// progress on standard output.
CertInfo* FindCertificateByName(LPCSTR pszName, LPCSTR pszIssuer, BOOL bRoot, BOOL bVerbose);
// Appends every certificate of the store: its subject name (or friendly name, or "") to pNames and its
// hash as hexadecimal text to pHashes. Returns the entries of pNames; 0 when a list is missing.
int ListStoreCertificates(std::vector<std::string>* pNames, std::vector<std::string>* pHashes, LPCSTR pszStore);
// The hashes of a client certificate found by name (and issuer, when given) in "MY" and of a CA
// certificate found by name in "ROOT", each through FindCertificateByName, copied into the client and
// server certificate blocks (the 802.1X glue passes those of its supplicant credentials). A name that is
// NULL requests nothing and leaves its block as it was, as does a certificate that is not found. TRUE when
// every requested certificate was found.
BOOL GetCertificateHashesByName(LPCSTR pszClientName, LPCSTR pszClientIssuer, LPCSTR pszCaName,
                                CertHashBlock* pClientCert, CertHashBlock* pServerCert);
