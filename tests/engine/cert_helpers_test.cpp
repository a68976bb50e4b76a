// Certificate descriptions, common names and lookups by hash over stores made from a scenario.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CertHelpers.h"
#include "cert_machine.h"
#include "win32/crypto.h"
#include "win32/memory.h"

namespace {

// The SHA-1 fingerprint openssl prints for a certificate file, as bytes ("" when openssl is missing).
std::vector<BYTE> OpensslFingerprint(const std::filesystem::path& der) {
  std::string command = "openssl x509 -inform der -noout -fingerprint -sha1 -in '" + der.string() + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  char line[256] = {};
  bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  std::vector<BYTE> bytes;
  const char* at = got ? std::strchr(line, '=') : nullptr;
  for (; at && at[1] && at[2]; at += 3) {
    unsigned value = 0;
    if (std::sscanf(at + 1, "%2x", &value) != 1) break;
    bytes.push_back(static_cast<BYTE>(value));
  }
  return bytes;
}

std::string Ansi(const CertInfo& info) {
  if (!info.FriendlyName) return "<none>";
  char text[256];
  int n = WideCharToMultiByte(CP_ACP, 0, info.FriendlyName, -1, text, sizeof text, nullptr, nullptr);
  return n > 0 ? text : "<failed>";
}

std::string Or(LPCSTR text) { return text ? text : "<none>"; }

class CertHelpers : public cert_testing::CertMachine {
 protected:
  // Every certificate of a store described, in enumeration order.
  std::vector<CertInfo*> Describe(const char* store_name) {
    std::vector<CertInfo*> out;
    HCERTSTORE store = CertOpenSystemStoreA(0, store_name);
    EXPECT_NE(store, nullptr);
    for (PCCERT_CONTEXT c = nullptr; store && (c = CertEnumCertificatesInStore(store, c)) != nullptr;)
      out.push_back(CreateCertInfo(c));
    if (store) CertCloseStore(store, 0);
    return out;
  }
};

class CertHelpersChinese : public CertHelpers {
 protected:
  std::string ScenarioText() const override {
    std::string text = cert_testing::kScenario;
    text.replace(text.find("user_lcid = 1033"), 16, "user_lcid = 1028");
    return text;
  }
};

// Both copies of the twin certificate with a private key, so that a search by their name finds two.
class CertHelpersTwinKeys : public CertHelpers {
 protected:
  std::string ScenarioText() const override {
    std::string text = cert_testing::kScenario;
    for (const std::string twin : {"friendly_name = \"Twin A\"\n", "friendly_name = \"Twin B\"\n"})
      text.replace(text.find(twin), twin.size(), twin + "private_key = yes\n");
    return text;
  }
};

TEST_F(CertHelpersTwinKeys, TwoCertificatesOfOneNameAreNoAnswer) {
  const size_t blocks = zx::memory::LiveBlocks();
  ::testing::internal::CaptureStdout();
  CertInfo* info = FindCertificateByName("twin", "Test Root CA", FALSE, TRUE);
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(info, nullptr);
  FreeCertInfo(info);
  EXPECT_NE(said.find("More than one certificate matched twin\n"), std::string::npos) << said;
  EXPECT_EQ(zx::memory::LiveBlocks(), blocks);
  CertHashBlock client{}, server{};
  client.Length = 7;
  EXPECT_FALSE(GetCertificateHashesByName("twin", nullptr, nullptr, &client, &server));
  EXPECT_EQ(client.Length, 7u);
  EXPECT_EQ(zx::crypto::LiveContexts(), 0u);
}

// A certificate whose expiry no date can show: the description fails and gives back the names it
// had already copied.
TEST_F(CertHelpers, ADescriptionThatCannotBeMadeFreesWhatItHad) {
  HCERTSTORE store = CertOpenSystemStoreA(0, "MY");
  ASSERT_NE(store, nullptr);
  PCCERT_CONTEXT c = nullptr;
  for (int i = 0; i < 4; ++i) c = CertEnumCertificatesInStore(store, c);  // bob: subject and issuer
  ASSERT_NE(c, nullptr);
  CERT_INFO cert = *c->pCertInfo;
  cert.NotAfter.dwHighDateTime = 0x80000000u;
  CERT_CONTEXT broken = *c;
  broken.pCertInfo = &cert;
  const size_t blocks = zx::memory::LiveBlocks();
  EXPECT_EQ(CreateCertInfo(&broken), nullptr);
  EXPECT_EQ(zx::memory::LiveBlocks(), blocks);
  CertInfo* whole = CreateCertInfo(c);
  ASSERT_NE(whole, nullptr) << "the certificate itself is described";
  EXPECT_EQ(Or(whole->SubjectName), "bob");
  FreeCertInfo(whole);
  CertFreeCertificateContext(c);
  CertCloseStore(store, 0);
}

TEST_F(CertHelpers, RecordsDescribeEveryPersonalCertificate) {
  size_t blocks = zx::memory::LiveBlocks();
  std::vector<CertInfo*> infos = Describe("MY");
  struct Expect {
    const char* file;
    const char* subject;
    const char* expiry;
    const char* friendly_ansi;
  } expected[] = {
      {"002-nocn.der", "<none>", "1/1/2030", "<none>"},
      {"003-twin-a.der", "twin", "1/1/2030", "Twin A"},
      {"004-twin-b.der", "twin", "1/1/2030", "Twin B"},
      {"005-midnight.der", "bob", "6/30/2026", "<none>"},
      {"006-intl.der", "Zoë 王", "1/1/2030", "Zoë's 證書"},
  };
  ASSERT_EQ(infos.size(), std::size(expected));
  for (size_t i = 0; i < infos.size(); ++i) {
    const Expect& e = expected[i];
    ASSERT_NE(infos[i], nullptr) << e.file;
    const CertInfo& info = *infos[i];
    EXPECT_EQ(Or(info.SubjectName), e.subject) << e.file;
    EXPECT_EQ(Or(info.IssuerName), "Test Root CA") << e.file;
    EXPECT_EQ(Or(info.Expiry), e.expiry) << e.file;
    EXPECT_EQ(Ansi(info), e.friendly_ansi) << e.file;
    if (info.FriendlyName) {
      EXPECT_EQ(info.FriendlyNameSize % 2, 0);
      EXPECT_EQ(info.FriendlyName[info.FriendlyNameSize / 2 - 1], u'\0') << e.file;
    } else {
      EXPECT_EQ(info.FriendlyNameSize, 0);
    }
    ASSERT_EQ(info.HashLength, 20);
    std::vector<BYTE> fingerprint = OpensslFingerprint(Store("MY") / e.file);
    if (fingerprint.empty()) GTEST_SKIP() << "openssl command not found";
    EXPECT_EQ(std::vector<BYTE>(info.Hash, info.Hash + 20), fingerprint) << e.file;
  }
  for (CertInfo* info : infos) FreeCertInfo(info);
  FreeCertInfo(nullptr);
  EXPECT_EQ(zx::memory::LiveBlocks(), blocks);  // whoever asked for the records freed every block
  EXPECT_EQ(zx::crypto::LiveContexts(), 0u);
}

TEST_F(CertHelpersChinese, ExpiryIsTheUtcDateInTheUsersShortFormat) {
  // 23:30 UTC on 30 June is already 1 July in Taipei; the record keeps the stored date.
  setenv("TZ", "Asia/Taipei", 1);
  tzset();
  std::vector<CertInfo*> infos = Describe("MY");
  ASSERT_EQ(infos.size(), 5u);
  ASSERT_NE(infos[3], nullptr);
  EXPECT_EQ(Or(infos[3]->Expiry), "2026/6/30");
  EXPECT_EQ(Or(infos[0]->Expiry), "2030/1/1");
  for (CertInfo* info : infos) FreeCertInfo(info);
  unsetenv("TZ");
  tzset();
}

TEST_F(CertHelpers, CommonNameSizeQueryAndMissingOrDamagedNames) {
  std::vector<BYTE> der = sim::certs::CertificateDer(scenario_, "intl");
  HCERTSTORE store = CertOpenSystemStoreA(0, "MY");
  PCCERT_CONTEXT c = nullptr;
  for (int i = 0; i < 5; ++i) c = CertEnumCertificatesInStore(store, c);
  ASSERT_NE(c, nullptr);
  const CERT_NAME_BLOB& subject = c->pCertInfo->Subject;
  EXPECT_EQ(GetCertCommonName(&subject, nullptr, 0), 9u);  // "Zoë 王" in UTF-8 and the NUL
  char text[16];
  EXPECT_EQ(GetCertCommonName(&subject, text, sizeof text), 9u);
  EXPECT_STREQ(text, "Zoë 王");

  PCCERT_CONTEXT nocn = CertEnumCertificatesInStore(store, nullptr);
  EXPECT_EQ(GetCertCommonName(&nocn->pCertInfo->Subject, text, sizeof text), 0u);
  EXPECT_EQ(GetCertCommonName(&nocn->pCertInfo->Issuer, text, sizeof text), 13u);

  std::vector<BYTE> damaged(subject.pbData, subject.pbData + subject.cbData - 1);
  CERT_NAME_BLOB cut{static_cast<DWORD>(damaged.size()), damaged.data()};
  size_t blocks = zx::memory::LiveBlocks();
  EXPECT_EQ(GetCertCommonName(&cut, text, sizeof text), 0u);
  EXPECT_EQ(GetCertCommonName(nullptr, text, sizeof text), 0u);
  EXPECT_EQ(zx::memory::LiveBlocks(), blocks);
  CertFreeCertificateContext(nocn);
  CertFreeCertificateContext(c);
  CertCloseStore(store, 0);
}

TEST_F(CertHelpers, FindsThePersonalCertificateOfAStoredHash) {
  std::vector<CertInfo*> infos = Describe("MY");
  ASSERT_EQ(infos.size(), 5u);
  CertHashBlock block{};
  block.Length = 20;
  std::memcpy(block.Data, infos[2]->Hash, 20);  // twin B: the same certificate as twin A
  PCCERT_CONTEXT found = FindCertificateByHash(&block);
  ASSERT_NE(found, nullptr);
  CertInfo* info = CreateCertInfo(found);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Ansi(*info), "Twin A");  // the first match
  FreeCertInfo(info);
  EXPECT_TRUE(CertFreeCertificateContext(found));

  EXPECT_EQ(FindCertificateByHash(nullptr), nullptr);
  block.Length = 0;
  EXPECT_EQ(FindCertificateByHash(&block), nullptr);
  block.Length = 0xFFFFFFFFu;
  EXPECT_EQ(FindCertificateByHash(&block), nullptr);
  // The root CA is not a personal certificate.
  std::vector<CertInfo*> roots = Describe("ROOT");
  ASSERT_EQ(roots.size(), 1u);
  block.Length = 20;
  std::memcpy(block.Data, roots[0]->Hash, 20);
  EXPECT_EQ(FindCertificateByHash(&block), nullptr);
  // Without a personal store nothing is found.
  std::memcpy(block.Data, infos[0]->Hash, 20);
  std::filesystem::remove_all(Store("MY"));
  EXPECT_EQ(FindCertificateByHash(&block), nullptr);

  for (CertInfo* i : infos) FreeCertInfo(i);
  FreeCertInfo(roots[0]);
  EXPECT_EQ(zx::crypto::LiveContexts(), 0u);
  EXPECT_EQ(zx::crypto::LiveStores(), 0u);
}

TEST_F(CertHelpers, ToolRoutinesFindByNameAndListHashes) {
  struct Case {
    const char* name;
    const char* issuer;
    BOOL root;
    const char* found;  // subject found, or nullptr
  } cases[] = {
      {"bob", nullptr, FALSE, "bob"},
      {"bob", "Test Root CA", FALSE, "bob"},
      {"bob", "Other CA", FALSE, nullptr},
      {"twin", nullptr, FALSE, nullptr},  // no private key
      {"Test Root CA", nullptr, TRUE, "Test Root CA"},
      {"Test Root CA", nullptr, FALSE, nullptr},
  };
  for (const Case& c : cases) {
    CertInfo* info = FindCertificateByName(c.name, c.issuer, c.root, FALSE);
    EXPECT_EQ(info ? Or(info->SubjectName) : "<null>", c.found ? c.found : "<null>") << c.name;
    FreeCertInfo(info);
  }
  std::vector<std::string> names, hashes;
  EXPECT_EQ(ListStoreCertificates(&names, &hashes, "MY"), 5);
  EXPECT_EQ(names, (std::vector<std::string>{"", "twin", "twin", "bob", "Zoë 王"}));
  ASSERT_EQ(hashes.size(), 5u);
  EXPECT_EQ(hashes[1], hashes[2]);
  EXPECT_EQ(hashes[0].size(), 40u);
  EXPECT_EQ(ListStoreCertificates(nullptr, &hashes, "MY"), 0);

  // Hashes by name into the credentials' certificate blocks: bob's from "MY", the root's from "ROOT".
  std::vector<std::string> rootNames, rootHashes;
  ASSERT_EQ(ListStoreCertificates(&rootNames, &rootHashes, "ROOT"), 1);
  auto hex = [](const CertHashBlock& b) {
    std::string text;
    char digits[3];
    for (DWORD i = 0; i < b.Length && i < sizeof b.Data; ++i) {
      std::snprintf(digits, sizeof digits, "%02X", b.Data[i]);
      text += digits;
    }
    return text;
  };
  CertHashBlock client{}, server{};
  EXPECT_TRUE(GetCertificateHashesByName("bob", "Test Root CA", "Test Root CA", &client, &server));
  EXPECT_EQ(client.Length, 20u);
  EXPECT_EQ(hex(client), hashes[3]);
  EXPECT_EQ(hex(server), rootHashes[0]);
  CertHashBlock untouched{};
  untouched.Length = 7;
  client = untouched;
  server = untouched;
  EXPECT_FALSE(GetCertificateHashesByName("twin", nullptr, "Test Root CA", &client, &server));  // no private key
  EXPECT_EQ(client.Length, 7u);
  EXPECT_EQ(hex(server), rootHashes[0]);
  server = untouched;
  EXPECT_FALSE(GetCertificateHashesByName(nullptr, nullptr, "bob", &client, &server));  // bob is no root
  EXPECT_TRUE(GetCertificateHashesByName(nullptr, nullptr, nullptr, &client, &server));  // nothing requested
  EXPECT_EQ(client.Length + server.Length, 14u);
  EXPECT_EQ(zx::crypto::LiveContexts(), 0u);
}

}  // namespace
