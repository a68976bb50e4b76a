// Certificate stores: the current user's system stores "MY" and "ROOT" and the certificates in them.
//
// A store is a folder of the machine root, <root>/certs/<NAME> (the name in upper case). It holds one
// file per certificate, "<stem>.der" (DER) or "<stem>.pem" (PEM), and beside it an optional
// "<stem>.properties" with the certificate's properties, one "key = value" line each:
//     friendly_name = <UTF-8 text; \\ \n \r escaped>
//     private_key = yes|no
// Certificates enumerate in the order of their file names. A file that is not a certificate is left
// out of the store (and reported once on standard error); nothing in the folder is changed by reading.
// A store whose folder does not exist cannot be opened (ERROR_FILE_NOT_FOUND).
//
// Contexts are reference counted as the platform does: every context a call hands out is freed with
// CertFreeCertificateContext (enumeration and find calls free the previous context they are given);
// a context stays valid after its store is closed.
#pragma once

#include "win32/errors.h"
#include "win32/types.h"

#ifndef CRYPT_E_NOT_FOUND
#define CRYPT_E_NOT_FOUND static_cast<DWORD>(0x80092004L)
#endif
#ifndef CRYPT_E_ASN1_ERROR
#define CRYPT_E_ASN1_ERROR static_cast<DWORD>(0x80093100L)
#define CRYPT_E_ASN1_CORRUPT static_cast<DWORD>(0x80093103L)
#define CRYPT_E_ASN1_EOD static_cast<DWORD>(0x80093102L)
#define CRYPT_E_ASN1_BADTAG static_cast<DWORD>(0x8009310BL)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG static_cast<DWORD>(0x80070057L)
#endif

#define X509_ASN_ENCODING 0x00000001u
#define PKCS_7_ASN_ENCODING 0x00010000u

// Structure types of CryptDecodeObject (small integers passed in place of an OID text).
#define X509_NAME (reinterpret_cast<LPCSTR>(7))

#define CRYPT_DECODE_NOCOPY_FLAG 0x1u

#define CERT_COMPARE_SHIFT 16
#define CERT_COMPARE_ANY 0u
#define CERT_COMPARE_SHA1_HASH 1u
#define CERT_FIND_ANY (CERT_COMPARE_ANY << CERT_COMPARE_SHIFT)
#define CERT_FIND_SHA1_HASH (CERT_COMPARE_SHA1_HASH << CERT_COMPARE_SHIFT)
#define CERT_FIND_HASH CERT_FIND_SHA1_HASH

#define CERT_KEY_PROV_INFO_PROP_ID 2u
#define CERT_SHA1_HASH_PROP_ID 3u
#define CERT_HASH_PROP_ID CERT_SHA1_HASH_PROP_ID
#define CERT_FRIENDLY_NAME_PROP_ID 11u

#define CERT_CLOSE_STORE_FORCE_FLAG 0x1u
#define CERT_CLOSE_STORE_CHECK_FLAG 0x2u

// Value types of a name attribute.
#define CERT_RDN_ANY_TYPE 0u
#define CERT_RDN_ENCODED_BLOB 1u
#define CERT_RDN_OCTET_STRING 2u
#define CERT_RDN_NUMERIC_STRING 3u
#define CERT_RDN_PRINTABLE_STRING 4u
#define CERT_RDN_TELETEX_STRING 5u
#define CERT_RDN_T61_STRING 5u
#define CERT_RDN_VIDEOTEX_STRING 6u
#define CERT_RDN_IA5_STRING 7u
#define CERT_RDN_GRAPHIC_STRING 8u
#define CERT_RDN_VISIBLE_STRING 9u
#define CERT_RDN_GENERAL_STRING 10u
#define CERT_RDN_UNIVERSAL_STRING 11u
#define CERT_RDN_BMP_STRING 12u
#define CERT_RDN_UTF8_STRING 13u

#define AT_KEYEXCHANGE 1u
#define AT_SIGNATURE 2u

#define szOID_COMMON_NAME "2.5.4.3"

typedef void* HCERTSTORE;
typedef ULONG_PTR HCRYPTPROV_LEGACY;

struct CRYPT_INTEGER_BLOB {
  DWORD cbData;
  BYTE* pbData;
};
typedef CRYPT_INTEGER_BLOB CRYPT_DATA_BLOB, CRYPT_HASH_BLOB, CERT_NAME_BLOB, CERT_RDN_VALUE_BLOB, CRYPT_OBJID_BLOB;
typedef CRYPT_INTEGER_BLOB* PCRYPT_INTEGER_BLOB;
typedef CRYPT_INTEGER_BLOB* PCRYPT_DATA_BLOB;
typedef CRYPT_INTEGER_BLOB* PCRYPT_HASH_BLOB;
typedef CRYPT_INTEGER_BLOB* PCERT_NAME_BLOB;
typedef CRYPT_INTEGER_BLOB* PCERT_RDN_VALUE_BLOB;

struct CRYPT_BIT_BLOB {
  DWORD cbData;
  BYTE* pbData;
  DWORD cUnusedBits;
};

struct CRYPT_ALGORITHM_IDENTIFIER {
  LPSTR pszObjId;
  CRYPT_OBJID_BLOB Parameters;
};

struct CERT_PUBLIC_KEY_INFO {
  CRYPT_ALGORITHM_IDENTIFIER Algorithm;
  CRYPT_BIT_BLOB PublicKey;
};

struct CERT_EXTENSION {
  LPSTR pszObjId;
  BOOL fCritical;
  CRYPT_OBJID_BLOB Value;
};
typedef CERT_EXTENSION* PCERT_EXTENSION;

// The decoded certificate. Blobs point into the context's own copy; SerialNumber is little-endian, as
// the platform keeps it. Extensions are not decoded (cExtension 0).
struct CERT_INFO {
  DWORD dwVersion;
  CRYPT_INTEGER_BLOB SerialNumber;
  CRYPT_ALGORITHM_IDENTIFIER SignatureAlgorithm;
  CERT_NAME_BLOB Issuer;
  FILETIME NotBefore;
  FILETIME NotAfter;
  CERT_NAME_BLOB Subject;
  CERT_PUBLIC_KEY_INFO SubjectPublicKeyInfo;
  CRYPT_BIT_BLOB IssuerUniqueId;
  CRYPT_BIT_BLOB SubjectUniqueId;
  DWORD cExtension;
  PCERT_EXTENSION rgExtension;
};
typedef CERT_INFO* PCERT_INFO;

struct CERT_CONTEXT {
  DWORD dwCertEncodingType;
  BYTE* pbCertEncoded;
  DWORD cbCertEncoded;
  PCERT_INFO pCertInfo;
  HCERTSTORE hCertStore;
};
typedef CERT_CONTEXT* PCERT_CONTEXT;
typedef const CERT_CONTEXT* PCCERT_CONTEXT;

struct CERT_RDN_ATTR {
  LPSTR pszObjId;  // dotted OID text
  DWORD dwValueType;  // CERT_RDN_*; UTF-8, BMP and universal strings are delivered as UTF-16 code units
  CERT_RDN_VALUE_BLOB Value;
};
typedef CERT_RDN_ATTR* PCERT_RDN_ATTR;

struct CERT_RDN {
  DWORD cRDNAttr;
  PCERT_RDN_ATTR rgRDNAttr;
};
typedef CERT_RDN* PCERT_RDN;

struct CERT_NAME_INFO {
  DWORD cRDN;
  PCERT_RDN rgRDN;
};
typedef CERT_NAME_INFO* PCERT_NAME_INFO;

struct CRYPT_KEY_PROV_PARAM {
  DWORD dwParam;
  BYTE* pbData;
  DWORD cbData;
  DWORD dwFlags;
};

struct CRYPT_KEY_PROV_INFO {
  LPWSTR pwszContainerName;
  LPWSTR pwszProvName;
  DWORD dwProvType;
  DWORD dwFlags;
  DWORD cProvParam;
  CRYPT_KEY_PROV_PARAM* rgProvParam;
  DWORD dwKeySpec;
};

// "MY", "ROOT" (any case) or another store folder's name. NULL with ERROR_FILE_NOT_FOUND when the
// store's folder does not exist, E_INVALIDARG for a missing or unusable name.
HCERTSTORE WINAPI CertOpenSystemStoreA(HCRYPTPROV_LEGACY hProv, LPCSTR szSubsystemProtocol);
// Frees the store handle; the contexts handed out stay valid until they are freed.
BOOL WINAPI CertCloseStore(HCERTSTORE hCertStore, DWORD dwFlags);
// The certificate after pPrevCertContext (which is freed), the first one for NULL; NULL with
// CRYPT_E_NOT_FOUND after the last.
PCCERT_CONTEXT WINAPI CertEnumCertificatesInStore(HCERTSTORE hCertStore, PCCERT_CONTEXT pPrevCertContext);
// CERT_FIND_ANY or CERT_FIND_SHA1_HASH (pvFindPara a CRYPT_HASH_BLOB; an empty blob matches nothing),
// searching after pPrevCertContext (freed). NULL with CRYPT_E_NOT_FOUND when nothing (more) matches.
PCCERT_CONTEXT WINAPI CertFindCertificateInStore(HCERTSTORE hCertStore, DWORD dwCertEncodingType,
                                                 DWORD dwFindFlags, DWORD dwFindType, const void* pvFindPara,
                                                 PCCERT_CONTEXT pPrevCertContext);
PCCERT_CONTEXT WINAPI CertDuplicateCertificateContext(PCCERT_CONTEXT pCertContext);
// TRUE also for NULL.
BOOL WINAPI CertFreeCertificateContext(PCCERT_CONTEXT pCertContext);
// pvData NULL: *pcbData becomes the size. A buffer too small fails with ERROR_MORE_DATA and the size in
// *pcbData. A property the certificate does not have fails with CRYPT_E_NOT_FOUND and *pcbData 0.
BOOL WINAPI CertGetCertificateContextProperty(PCCERT_CONTEXT pCertContext, DWORD dwPropId, void* pvData,
                                              DWORD* pcbData);

// X509_NAME: the name as a CERT_NAME_INFO in one block (the attributes' texts and values inside it).
// pvStructInfo NULL asks for the size; a block too small fails with ERROR_MORE_DATA and the size.
// Malformed input fails with a CRYPT_E_ASN1_* code.
BOOL WINAPI CryptDecodeObject(DWORD dwCertEncodingType, LPCSTR lpszStructType, const BYTE* pbEncoded,
                              DWORD cbEncoded, DWORD dwFlags, void* pvStructInfo, DWORD* pcbStructInfo);
// The first attribute of that OID in the name, or NULL.
PCERT_RDN_ATTR WINAPI CertFindRDNAttr(LPCSTR pszObjId, PCERT_NAME_INFO pName);
// The value as ANSI text. Returns the characters including the NUL: needed with psz NULL or csz 0,
// written otherwise (cut to fit, never inside a character, and always terminated).
DWORD WINAPI CertRDNValueToStrA(DWORD dwValueType, PCERT_RDN_VALUE_BLOB pValue, LPSTR psz, DWORD csz);

namespace zx::crypto {
// Number of certificate contexts and stores alive in this process, for tests that check nothing leaks.
size_t LiveContexts();
size_t LiveStores();
}  // namespace zx::crypto
