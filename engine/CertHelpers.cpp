// Certificate descriptions, common names and the personal certificate of a stored hash.
#include "CertHelpers.h"

#include <cstdio>
#include <cstring>

namespace {

// A moveable, zero-filled block, locked; NULL when it cannot be had.
void* AllocLocked(SIZE_T size) {
  HGLOBAL block = GlobalAlloc(GHND, size);
  if (!block) return NULL;
  void* p = GlobalLock(block);
  if (!p) GlobalFree(block);
  return p;
}

void FreeLocked(void* p) {
  if (!p) return;
  HGLOBAL block = GlobalHandle(p);
  if (!block) return;
  GlobalUnlock(block);
  GlobalFree(block);
}

// The common name of an encoded name in a new block, or NULL without one. FALSE when the block
// cannot be allocated.
BOOL CopyCommonName(const CERT_NAME_BLOB& name, LPSTR* ppszName) {
  *ppszName = NULL;
  DWORD size = GetCertCommonName(&name, NULL, 0);
  if (size == 0) return TRUE;
  LPSTR text = static_cast<LPSTR>(AllocLocked(size));
  if (!text) return FALSE;
  GetCertCommonName(&name, text, size);
  *ppszName = text;
  return TRUE;
}

BOOL CopyExpiry(const FILETIME& notAfter, LPSTR* ppszExpiry) {
  SYSTEMTIME expiry;
  if (!FileTimeToSystemTime(&notAfter, &expiry)) return FALSE;
  int size = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &expiry, NULL, NULL, 0);
  if (size <= 0) return FALSE;
  LPSTR text = static_cast<LPSTR>(AllocLocked(static_cast<SIZE_T>(size)));
  if (!text) return FALSE;
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &expiry, NULL, text, size);
  *ppszExpiry = text;
  return TRUE;
}

BOOL CopyFriendlyName(PCCERT_CONTEXT pCertContext, CertInfo* pInfo) {
  DWORD size = 0;
  CertGetCertificateContextProperty(pCertContext, CERT_FRIENDLY_NAME_PROP_ID, NULL, &size);
  if (size == 0) return TRUE;
  LPWSTR name = static_cast<LPWSTR>(AllocLocked(size));
  if (!name) return FALSE;
  pInfo->FriendlyName = name;
  if (!CertGetCertificateContextProperty(pCertContext, CERT_FRIENDLY_NAME_PROP_ID, name, &size)) return FALSE;
  pInfo->FriendlyNameSize = static_cast<int>(size);
  return TRUE;
}

BOOL CopyHash(PCCERT_CONTEXT pCertContext, CertInfo* pInfo) {
  DWORD size = 0;
  CertGetCertificateContextProperty(pCertContext, CERT_SHA1_HASH_PROP_ID, NULL, &size);
  pInfo->HashLength = static_cast<int>(size);
  if (size == 0) return TRUE;
  BYTE* hash = static_cast<BYTE*>(AllocLocked(size));
  if (!hash) return FALSE;
  pInfo->Hash = hash;
  return CertGetCertificateContextProperty(pCertContext, CERT_SHA1_HASH_PROP_ID, hash, &size);
}

// The text a certificate is known by: its subject name, else its friendly name in the ANSI code page.
std::string DisplayName(const CertInfo& info) {
  if (info.SubjectName) return info.SubjectName;
  if (!info.FriendlyName) return std::string();
  int units = info.FriendlyNameSize / static_cast<int>(sizeof(WCHAR));
  int size = WideCharToMultiByte(CP_ACP, 0, info.FriendlyName, units, NULL, 0, NULL, NULL);
  if (size <= 0) return std::string();
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, info.FriendlyName, units, text.data(), size, NULL, NULL);
  if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

const char* Text(LPCSTR psz) { return psz ? psz : "(none)"; }

}  // namespace

CertInfo* CreateCertInfo(PCCERT_CONTEXT pCertContext) {
  if (!pCertContext || !pCertContext->pCertInfo) return NULL;
  CertInfo* pInfo = static_cast<CertInfo*>(AllocLocked(sizeof(CertInfo)));
  if (!pInfo) return NULL;
  const CERT_INFO& cert = *pCertContext->pCertInfo;
  if (!CopyCommonName(cert.Subject, &pInfo->SubjectName) || !CopyCommonName(cert.Issuer, &pInfo->IssuerName) ||
      !CopyExpiry(cert.NotAfter, &pInfo->Expiry) || !CopyFriendlyName(pCertContext, pInfo) ||
      !CopyHash(pCertContext, pInfo)) {
    FreeCertInfo(pInfo);
    return NULL;
  }
  return pInfo;
}

void FreeCertInfo(CertInfo* pInfo) {
  if (!pInfo) return;
  FreeLocked(pInfo->SubjectName);
  FreeLocked(pInfo->IssuerName);
  FreeLocked(pInfo->Expiry);
  FreeLocked(pInfo->FriendlyName);
  FreeLocked(pInfo->Hash);
  FreeLocked(pInfo);
}

DWORD GetCertCommonName(const CERT_NAME_BLOB* pName, LPSTR pszName, DWORD cchName) {
  if (!pName) return 0;
  DWORD size = 0;
  if (!CryptDecodeObject(X509_ASN_ENCODING, X509_NAME, pName->pbData, pName->cbData, CRYPT_DECODE_NOCOPY_FLAG, NULL,
                         &size) ||
      size == 0)
    return 0;
  void* block = AllocLocked(size);
  if (!block) return 0;
  DWORD count = 0;
  if (CryptDecodeObject(X509_ASN_ENCODING, X509_NAME, pName->pbData, pName->cbData, CRYPT_DECODE_NOCOPY_FLAG, block,
                        &size)) {
    PCERT_RDN_ATTR pAttr = CertFindRDNAttr(szOID_COMMON_NAME, static_cast<PCERT_NAME_INFO>(block));
    if (pAttr) count = CertRDNValueToStrA(pAttr->dwValueType, &pAttr->Value, pszName, cchName);
  }
  FreeLocked(block);
  return count;
}

PCCERT_CONTEXT FindCertificateByHash(const CertHashBlock* pHash) {
  if (!pHash) return NULL;
  // A length beyond the block's bytes names no certificate (and must not be read past).
  if (pHash->Length > sizeof(pHash->Data)) return NULL;
  HCERTSTORE hStore = CertOpenSystemStoreA(0, "MY");
  if (!hStore) return NULL;
  CRYPT_HASH_BLOB blob;
  blob.cbData = pHash->Length;
  blob.pbData = const_cast<BYTE*>(pHash->Data);
  PCCERT_CONTEXT pFound = CertFindCertificateInStore(hStore, X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &blob, NULL);
  // The context outlives the store, so the store is not left open.
  CertCloseStore(hStore, 0);
  return pFound;
}

CertInfo* FindCertificateByName(LPCSTR pszName, LPCSTR pszIssuer, BOOL bRoot, BOOL bVerbose) {
  if (!pszName) return NULL;
  const char* storeName = bRoot ? "ROOT" : "MY";
  HCERTSTORE hStore = CertOpenSystemStoreA(0, storeName);
  if (!hStore) return NULL;
  CertInfo* pMatch = NULL;
  BOOL failed = FALSE;
  int seen = 0;
  PCCERT_CONTEXT pContext = NULL;
  while (!failed) {
    pContext = CertEnumCertificatesInStore(hStore, pContext);
    if (!pContext) {
      if (GetLastError() != CRYPT_E_NOT_FOUND) {
        if (bVerbose) std::printf("Failed to find next certificate\n");
        failed = TRUE;
      }
      break;
    }
    DWORD size = 0;
    if (!bRoot && !CertGetCertificateContextProperty(pContext, CERT_KEY_PROV_INFO_PROP_ID, NULL, &size)) continue;
    ++seen;
    CertInfo* pInfo = CreateCertInfo(pContext);
    if (!pInfo) {
      if (bVerbose) std::printf("Failed to get certificate description\n");
      continue;
    }
    std::string name = DisplayName(*pInfo);
    if (!pInfo->SubjectName && !pInfo->FriendlyName && bVerbose) std::printf("Found certificate without a name\n");
    bool matches = name == pszName && (!pszIssuer || (pInfo->IssuerName && std::strcmp(pInfo->IssuerName, pszIssuer) == 0));
    if (!matches) {
      if (bVerbose) std::printf("Ignoring %s by %s; expires %s\n", name.c_str(), Text(pInfo->IssuerName), Text(pInfo->Expiry));
      FreeCertInfo(pInfo);
      continue;
    }
    if (bVerbose) std::printf("Found certificate: %s by %s; expires %s\n", name.c_str(), Text(pInfo->IssuerName), Text(pInfo->Expiry));
    if (pMatch) {
      if (bVerbose) std::printf("More than one certificate matched %s\n", pszName);
      FreeCertInfo(pInfo);
      failed = TRUE;
      break;
    }
    pMatch = pInfo;
  }
  CertFreeCertificateContext(pContext);
  if (!pMatch && !failed && bVerbose)
    std::printf("Found %d certificate%s; but none matched '%s' by %s\n", seen, seen == 1 ? "" : "s", pszName,
                Text(pszIssuer));
  if (!CertCloseStore(hStore, 0) && bVerbose) std::printf("Failed to close certificate store named '%s'\n", storeName);
  if (failed) {
    FreeCertInfo(pMatch);
    return NULL;
  }
  return pMatch;
}

int ListStoreCertificates(std::vector<std::string>* pNames, std::vector<std::string>* pHashes, LPCSTR pszStore) {
  if (!pNames || !pHashes) return 0;
  HCERTSTORE hStore = CertOpenSystemStoreA(0, pszStore);
  if (!hStore) return static_cast<int>(pNames->size());
  PCCERT_CONTEXT pContext = NULL;
  while ((pContext = CertEnumCertificatesInStore(hStore, pContext)) != NULL) {
    CertInfo* pInfo = CreateCertInfo(pContext);
    if (!pInfo) continue;
    pNames->push_back(DisplayName(*pInfo));
    std::string hex;
    for (int i = 0; i < pInfo->HashLength; ++i) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02X", pInfo->Hash[i]);
      hex += digits;
    }
    pHashes->push_back(hex);
    FreeCertInfo(pInfo);
  }
  CertCloseStore(hStore, 0);
  return static_cast<int>(pNames->size());
}

namespace {

// The hash of the single certificate FindCertificateByName finds, copied into the block.
BOOL CopyHashByName(LPCSTR pszName, LPCSTR pszIssuer, BOOL bRoot, CertHashBlock* pBlock) {
  if (!pBlock) return FALSE;
  CertInfo* pInfo = FindCertificateByName(pszName, pszIssuer, bRoot, FALSE);
  if (!pInfo) return FALSE;
  DWORD length = pInfo->HashLength > 0 ? static_cast<DWORD>(pInfo->HashLength) : 0;
  if (length > sizeof(pBlock->Data)) length = sizeof(pBlock->Data);
  pBlock->Length = length;
  if (length > 0) std::memcpy(pBlock->Data, pInfo->Hash, length);
  FreeCertInfo(pInfo);
  return TRUE;
}

}  // namespace

BOOL GetCertificateHashesByName(LPCSTR pszClientName, LPCSTR pszClientIssuer, LPCSTR pszCaName,
                                CertHashBlock* pClientCert, CertHashBlock* pServerCert) {
  BOOL found = TRUE;
  if (pszClientName && !CopyHashByName(pszClientName, pszClientIssuer, FALSE, pClientCert)) found = FALSE;
  if (pszCaName && !CopyHashByName(pszCaName, NULL, TRUE, pServerCert)) found = FALSE;
  return found;
}
