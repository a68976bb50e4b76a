// The certificate stores through the store, context, property and name calls.
#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cert_machine.h"
#include "win32/crypto.h"
#include "win32/system.h"

namespace {

using cert_testing::CertMachine;

// One enumerated certificate: its DER bytes and the common names of its subject and issuer.
struct Listed {
  std::vector<BYTE> der;
  std::string subject_cn;  // "" when the subject has none
  std::string issuer_cn;
};

// Decodes in two calls: the first, with no buffer, gets the size, and the second fills a buffer of
// max_align_t elements so that the CERT_NAME_INFO is suitably aligned. The extra element covers
// the remainder of the division: a size of 100 with 16-byte elements gives 7 elements, or 112
// bytes. With CRYPT_DECODE_NOCOPY_FLAG the result may point into blob.pbData, so it is read only
// while the blob exists.
std::string CommonName(const CERT_NAME_BLOB& blob) {
  DWORD size = 0;
  if (!CryptDecodeObject(X509_ASN_ENCODING, X509_NAME, blob.pbData, blob.cbData, CRYPT_DECODE_NOCOPY_FLAG, nullptr,
                         &size))
    return "<decode failed>";
  std::vector<std::max_align_t> block(size / sizeof(std::max_align_t) + 1);
  if (!CryptDecodeObject(X509_ASN_ENCODING, X509_NAME, blob.pbData, blob.cbData, CRYPT_DECODE_NOCOPY_FLAG,
                         block.data(), &size))
    return "<decode failed>";
  PCERT_RDN_ATTR cn = CertFindRDNAttr(szOID_COMMON_NAME, reinterpret_cast<PCERT_NAME_INFO>(block.data()));
  // Returning "" here is what Listed records for a subject without a common name.
  if (!cn) return "";
  char text[256];
  // A longer value is cut to fit, and the test of CertRDNValueToStrA below shows that the cut
  // falls on a character boundary and the text ends in NUL.
  CertRDNValueToStrA(cn->dwValueType, &cn->Value, text, sizeof text);
  return text;
}

// Each call to CertEnumCertificatesInStore frees the context passed in, so only the last one is
// ever held. When the end is reached, null is returned and the last error is CRYPT_E_NOT_FOUND. If
// the store fails to open, an empty list comes back after the failure has been recorded.
std::vector<Listed> List(const char* store_name) {
  std::vector<Listed> out;
  HCERTSTORE store = CertOpenSystemStoreA(0, store_name);
  EXPECT_NE(store, nullptr);
  if (!store) return out;
  PCCERT_CONTEXT context = nullptr;
  while ((context = CertEnumCertificatesInStore(store, context)) != nullptr)
    out.push_back({std::vector<BYTE>(context->pbCertEncoded, context->pbCertEncoded + context->cbCertEncoded),
                   CommonName(context->pCertInfo->Subject), CommonName(context->pCertInfo->Issuer)});
  EXPECT_EQ(GetLastError(), CRYPT_E_NOT_FOUND);
  EXPECT_TRUE(CertCloseStore(store, 0));
  return out;
}

// OpenSSL's one-shot SHA-1 over the given bytes.
std::array<BYTE, 20> Sha1(const BYTE* data, size_t size) {
  std::array<BYTE, 20> out{};
  SHA1(data, size, out.data());
  return out;
}

TEST_F(CertMachine, StoresEnumerateInScenarioOrderWithTheirNames) {
  // The five MY certificates of the scenario in their order: nocn, twin-a, twin-b, midnight, intl.
  // server has no store and does not appear.
  std::vector<Listed> my = List("MY");
  ASSERT_EQ(my.size(), 5u);
  const char* subjects[] = {"", "twin", "twin", "bob", "Zoë 王"};
  for (size_t i = 0; i < my.size(); ++i) {
    EXPECT_EQ(my[i].subject_cn, subjects[i]) << i;
    EXPECT_EQ(my[i].issuer_cn, "Test Root CA") << i;
  }
  // The twins have identical DER and differ only in their friendly-name property.
  EXPECT_EQ(my[1].der, my[2].der);  // the identical pair
  EXPECT_EQ(my[1].der, sim::certs::CertificateDer(scenario_, "twin-b"));

  std::vector<Listed> root = List("root");  // store names in any case
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(root[0].subject_cn, "Test Root CA");
  EXPECT_EQ(root[0].issuer_cn, "Test Root CA");
  // List frees every context it gets and closes its store, so nothing is left open.
  EXPECT_EQ(zx::crypto::LiveContexts(), 0u);
  EXPECT_EQ(zx::crypto::LiveStores(), 0u);
}

TEST_F(CertMachine, FindsByHashFromTheStartOrAfterAContext) {
  std::vector<BYTE> twin = sim::certs::CertificateDer(scenario_, "twin-a");
  // Matches both twins, since their DER is identical.
  std::array<BYTE, 20> hash = Sha1(twin.data(), twin.size());
  HCERTSTORE store = CertOpenSystemStoreA(0, "MY");
  ASSERT_NE(store, nullptr);
  CRYPT_HASH_BLOB blob{20, hash.data()};
  PCCERT_CONTEXT first = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &blob, nullptr);
  ASSERT_NE(first, nullptr);
  DWORD size = 0;
  ASSERT_TRUE(CertGetCertificateContextProperty(first, CERT_FRIENDLY_NAME_PROP_ID, nullptr, &size));
  // size counts bytes and includes the NUL, so "Twin A" takes 14 bytes, which gives 7 units.
  std::u16string name(size / 2, u'\0');
  ASSERT_TRUE(CertGetCertificateContextProperty(first, CERT_FRIENDLY_NAME_PROP_ID, name.data(), &size));
  EXPECT_EQ(name, std::u16string(u"Twin A", 7));
  // The search frees the context passed as its starting point, so a duplicate is passed to keep
  // first alive. second is the other twin.
  PCCERT_CONTEXT second = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &blob,
                                                     CertDuplicateCertificateContext(first));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // This search also frees second, which leaves first as the only live context.
  EXPECT_EQ(CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &blob, second), nullptr);
  EXPECT_EQ(GetLastError(), CRYPT_E_NOT_FOUND);

  // An empty blob, a hash of no certificate here (the server's), a prefix of a real hash.
  std::vector<BYTE> server = sim::certs::CertificateDer(scenario_, "server");
  std::array<BYTE, 20> server_hash = Sha1(server.data(), server.size());
  // Zero-length blobs, with and without data, the hash of server, which is in no store, and a
  // 19-byte prefix of a real hash all find nothing.
  for (CRYPT_HASH_BLOB miss : {CRYPT_HASH_BLOB{0, hash.data()}, CRYPT_HASH_BLOB{0, nullptr},
                               CRYPT_HASH_BLOB{20, server_hash.data()}, CRYPT_HASH_BLOB{19, hash.data()}}) {
    EXPECT_EQ(CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &miss, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), CRYPT_E_NOT_FOUND);
  }
  // No blob at all is a bad argument rather than a miss.
  EXPECT_EQ(CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), E_INVALIDARG);

  // The context stays valid after its store is closed, until it is freed.
  EXPECT_TRUE(CertCloseStore(store, 0));
  // The count of 1 is first. second was freed by the failed search.
  EXPECT_EQ(zx::crypto::LiveContexts(), 1u);
  EXPECT_EQ(Sha1(first->pbCertEncoded, first->cbCertEncoded), hash);
  EXPECT_TRUE(CertFreeCertificateContext(first));
  EXPECT_EQ(zx::crypto::LiveContexts(), 0u);
  // Freeing it a second time fails, because it is no longer a live context.
  EXPECT_FALSE(CertFreeCertificateContext(first));  // no longer a context
}

TEST_F(CertMachine, PropertiesAndTheirSizeProtocol) {
  HCERTSTORE store = CertOpenSystemStoreA(0, "MY");
  ASSERT_NE(store, nullptr);
  struct Expect {
    const char16_t* friendly_name;  // nullptr: none
    bool key;
  } expected[] = {{nullptr, true}, {u"Twin A", false}, {u"Twin B", false}, {nullptr, true}, {u"Zoë's 證書", false}};
  PCCERT_CONTEXT c = nullptr;
  for (const Expect& e : expected) {
    // Each step frees the previous context, so only the last one is freed by hand after the loop.
    c = CertEnumCertificatesInStore(store, c);
    ASSERT_NE(c, nullptr);
    // SHA-1 hash: over the DER bytes; asking with a buffer one byte short fails and tells the size.
    DWORD size = 0;
    ASSERT_TRUE(CertGetCertificateContextProperty(c, CERT_SHA1_HASH_PROP_ID, nullptr, &size));
    ASSERT_EQ(size, 20u);
    BYTE hash[20] = {};
    // One byte short: the call fails with ERROR_MORE_DATA and sets size to the 20 it needs.
    size = 19;
    EXPECT_FALSE(CertGetCertificateContextProperty(c, CERT_SHA1_HASH_PROP_ID, hash, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(size, 20u);
    ASSERT_TRUE(CertGetCertificateContextProperty(c, CERT_SHA1_HASH_PROP_ID, hash, &size));
    auto reference = Sha1(c->pbCertEncoded, c->cbCertEncoded);
    EXPECT_EQ(std::memcmp(hash, reference.data(), 20), 0);

    // A nonzero starting size shows that a missing property resets size to 0.
    size = 1234;
    BOOL has_name = CertGetCertificateContextProperty(c, CERT_FRIENDLY_NAME_PROP_ID, nullptr, &size);
    if (!e.friendly_name) {
      EXPECT_FALSE(has_name);
      EXPECT_EQ(GetLastError(), CRYPT_E_NOT_FOUND);
      EXPECT_EQ(size, 0u);
    } else {
      std::u16string want(e.friendly_name);
      ASSERT_TRUE(has_name);
      // Bytes for the UTF-16 text plus its NUL.
      ASSERT_EQ(size, (want.size() + 1) * 2);
      // Filled with 'x' so that the comparison shows the NUL was actually written.
      std::u16string got(want.size() + 1, u'x');
      ASSERT_TRUE(CertGetCertificateContextProperty(c, CERT_FRIENDLY_NAME_PROP_ID, got.data(), &size));
      EXPECT_EQ(got, want + u'\0');
    }

    size = 0;
    EXPECT_EQ(CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size) != FALSE, e.key);
    if (e.key) {
      // Same aligned two-call decode as in CommonName.
      std::vector<std::max_align_t> block(size / sizeof(std::max_align_t) + 1);
      ASSERT_TRUE(CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, block.data(), &size));
      auto* info = reinterpret_cast<CRYPT_KEY_PROV_INFO*>(block.data());
      EXPECT_NE(info->pwszContainerName, nullptr);
      EXPECT_EQ(info->dwKeySpec, AT_KEYEXCHANGE);
    }
    size = 0;
    EXPECT_FALSE(CertGetCertificateContextProperty(c, 4 /* MD5 hash: not kept */, nullptr, &size));
  }
  EXPECT_TRUE(CertFreeCertificateContext(c));
  EXPECT_TRUE(CertCloseStore(store, 0));
}

TEST_F(CertMachine, DecodedCertificateHoldsNamesAndValidity) {
  HCERTSTORE store = CertOpenSystemStoreA(0, "MY");
  ASSERT_NE(store, nullptr);
  PCCERT_CONTEXT c = nullptr;
  // Four steps of the enumeration reach the fourth MY certificate. Each step frees the one before
  // it.
  for (int i = 0; i < 4; ++i) c = CertEnumCertificatesInStore(store, c);  // "bob", ends 2026-06-30 23:30 UTC
  ASSERT_NE(c, nullptr);
  SYSTEMTIME t{};
  ASSERT_TRUE(FileTimeToSystemTime(&c->pCertInfo->NotAfter, &t));
  EXPECT_EQ(std::vector<int>({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond}),
            std::vector<int>({2026, 6, 30, 23, 30, 0}));
  ASSERT_TRUE(FileTimeToSystemTime(&c->pCertInfo->NotBefore, &t));
  EXPECT_EQ(t.wYear, 2004);
  // The version field of an X.509 v3 certificate is stored as 2.
  EXPECT_EQ(c->pCertInfo->dwVersion, 2u);
  EXPECT_EQ(c->dwCertEncodingType, X509_ASN_ENCODING);
  EXPECT_STREQ(c->pCertInfo->SubjectPublicKeyInfo.Algorithm.pszObjId, "1.3.101.112");
  CertFreeCertificateContext(c);

  // The first certificate's subject has attributes but no common name.
  c = CertEnumCertificatesInStore(store, nullptr);
  DWORD size = 0;
  const CERT_NAME_BLOB& subject = c->pCertInfo->Subject;
  ASSERT_TRUE(CryptDecodeObject(X509_ASN_ENCODING, X509_NAME, subject.pbData, subject.cbData, 0, nullptr, &size));
  std::vector<std::max_align_t> block(size / sizeof(std::max_align_t) + 1);
  // One byte short fails with ERROR_MORE_DATA and reports the size needed.
  DWORD short_size = size - 1;
  EXPECT_FALSE(CryptDecodeObject(X509_ASN_ENCODING, X509_NAME, subject.pbData, subject.cbData, 0, block.data(),
                                 &short_size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(short_size, size);
  ASSERT_TRUE(
      CryptDecodeObject(X509_ASN_ENCODING, X509_NAME, subject.pbData, subject.cbData, 0, block.data(), &size));
  auto* name = reinterpret_cast<PCERT_NAME_INFO>(block.data());
  // The subject has two relative names, O and OU, and no common name.
  ASSERT_EQ(name->cRDN, 2u);
  EXPECT_EQ(CertFindRDNAttr(szOID_COMMON_NAME, name), nullptr);
  PCERT_RDN_ATTR ou = CertFindRDNAttr("2.5.4.11", name);
  ASSERT_NE(ou, nullptr);
  EXPECT_EQ(ou->dwValueType, CERT_RDN_UTF8_STRING);
  EXPECT_EQ(CertRDNValueToStrA(ou->dwValueType, &ou->Value, nullptr, 0), 8u);  // "Devices" and the NUL
  CertFreeCertificateContext(c);
  CertCloseStore(store, 0);
}

// The length returned counts the NUL and is what was written. The text is cut only between whole
// UTF-8 characters: room 8 fits "Zoë " (5 bytes + NUL), but 王 would need 3 more bytes. Room 4
// gives "Zo", because ë would need 2 bytes + NUL = 5. Room 1 leaves only the NUL.
TEST(CertNames, ValueToTextCountsAndCutsAtCharacterBoundaries) {
  std::u16string units = u"Zoë 王";  // UTF-8: Z o 2 bytes space 3 bytes = 8 bytes
  CERT_RDN_VALUE_BLOB value{static_cast<DWORD>(units.size() * 2), reinterpret_cast<BYTE*>(units.data())};
  EXPECT_EQ(CertRDNValueToStrA(CERT_RDN_UTF8_STRING, &value, nullptr, 0), 9u);
  char text[16];
  struct {
    DWORD room;
    const char* text;
  } cases[] = {{9, "Zoë 王"}, {8, "Zoë "}, {4, "Zo"}, {3, "Zo"}, {1, ""}};
  for (const auto& c : cases) {
    std::memset(text, 'x', sizeof text);
    DWORD n = CertRDNValueToStrA(CERT_RDN_UTF8_STRING, &value, text, c.room);
    EXPECT_STREQ(text, c.text) << c.room;
    EXPECT_EQ(n, std::strlen(c.text) + 1) << c.room;
  }
  BYTE printable[] = {'a', 'b', 'c'};
  CERT_RDN_VALUE_BLOB p{3, printable};
  // Three bytes plus NUL gives 4.
  EXPECT_EQ(CertRDNValueToStrA(CERT_RDN_PRINTABLE_STRING, &p, text, sizeof text), 4u);
  EXPECT_STREQ(text, "abc");
  // A null value gives empty text, so the count is 1.
  EXPECT_EQ(CertRDNValueToStrA(CERT_RDN_PRINTABLE_STRING, nullptr, text, sizeof text), 1u);
}

TEST(CertNames, MalformedNamesFailWithAnAsn1Error) {
  // A good name: SEQUENCE { SET { SEQUENCE { OID 2.5.4.3, PrintableString "ab" } } }, then damaged ones.
  std::vector<BYTE> good = {0x30, 0x0D, 0x31, 0x0B, 0x30, 0x09, 0x06, 0x03, 0x55, 0x04, 0x03, 0x13, 0x02, 'a', 'b'};
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"empty", {}},
      {"truncated", std::vector<BYTE>(good.begin(), good.end() - 1)},
      {"trailing byte", [&] { auto b = good; b.push_back(0); return b; }()},
      {"not a sequence", [&] { auto b = good; b[0] = 0x31; return b; }()},
      {"set length past its sequence", [&] { auto b = good; b[3] = 0x0C; return b; }()},
      {"long length of 5 bytes", {0x30, 0x85, 0, 0, 0, 0, 1, 0}},
      {"indefinite length", {0x30, 0x80, 0, 0}},
      {"unfinished OID", {0x30, 0x0B, 0x31, 0x09, 0x30, 0x07, 0x06, 0x01, 0x85, 0x13, 0x02, 'a', 'b'}},
      {"odd BMP string", {0x30, 0x0E, 0x31, 0x0C, 0x30, 0x0A, 0x06, 0x03, 0x55, 0x04, 0x03, 0x1E, 0x03, 0, 'a', 0}},
      {"high tag number", {0x30, 0x03, 0x1F, 0x01, 0x00}},
  };
  DWORD size = 0;
  // The undamaged name decodes, so every failure below comes from the damage done to it.
  ASSERT_TRUE(CryptDecodeObject(X509_ASN_ENCODING, X509_NAME, good.data(), static_cast<DWORD>(good.size()), 0,
                                nullptr, &size));
  for (const Case& c : cases) {
    size = 0;
    EXPECT_FALSE(CryptDecodeObject(X509_ASN_ENCODING, X509_NAME, c.bytes.data(), static_cast<DWORD>(c.bytes.size()),
                                   0, nullptr, &size))
        << c.what;
    // The low byte is masked off, so any code in that family passes.
    EXPECT_EQ(GetLastError() & 0xFFFFFF00u, 0x80093100u) << c.what;
  }
}

TEST_F(CertMachine, StoreFolderIsReadAsItIsFound) {
  // A PEM copy is read too; a damaged file is left out; a store without a folder cannot be opened.
  std::vector<BYTE> der = sim::certs::CertificateDer(scenario_, "root");
  // A file in the store folder that is not a certificate, which has to be left out.
  std::ofstream(Store("ROOT") / "000-junk.der", std::ios::binary) << "not a certificate";
  {
    // Created empty first, so the test fails early if the folder cannot be written. openssl then
    // overwrites it.
    std::FILE* pem = std::fopen((Store("ROOT") / "999-copy.pem").c_str(), "w");
    ASSERT_NE(pem, nullptr);
    std::fclose(pem);
    // A PEM copy of the root's DER file, made with the openssl command-line tool. The paths are
    // quoted for the shell.
    std::string command = "openssl x509 -inform der -outform pem -out '" + (Store("ROOT") / "999-copy.pem").string() +
                          "' -in '" + (Store("ROOT") / "001-root.der").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::vector<Listed> root = List("ROOT");
  // The junk file is dropped and the PEM copy is read. The expected order matches the order of the
  // file names.
  ASSERT_EQ(root.size(), 2u);
  EXPECT_EQ(root[0].der, der);
  EXPECT_EQ(root[1].der, der);

  // A store with no folder cannot be opened and fails with ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(CertOpenSystemStoreA(0, "CA"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Names that form a path, and the empty name, are rejected with E_INVALIDARG.
  for (const char* bad : {"../MY", "MY/..", "", "a\\b"}) {
    EXPECT_EQ(CertOpenSystemStoreA(0, bad), nullptr) << bad;
    EXPECT_EQ(GetLastError(), E_INVALIDARG) << bad;
  }
  EXPECT_EQ(CertOpenSystemStoreA(0, nullptr), nullptr);
}

}  // namespace
