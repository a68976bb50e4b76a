// Generating the scenario's certificates with OpenSSL and writing the stores.
#include "sim/certs/setup.h"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

#include "win32/machine.h"

namespace sim::certs {
namespace {

namespace sc = zx::scenario;

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using NamePtr = std::unique_ptr<X509_NAME, Deleter<X509_NAME, X509_NAME_free>>;

[[noreturn]] void Fail(const sc::Cert& cert, const std::string& reason) {
  throw std::runtime_error("cert." + cert.id + ": " + reason);
}

// What the section says about the certificate itself (not its store or properties), its issuer's
// included: the seed of its key and serial number.
std::string Identity(const sc::Scenario& scenario, const sc::Cert& cert) {
  std::string text = "subject_cn=" + cert.subject_cn.value_or("\x01") + "\n";
  for (const auto& [name, value] : cert.other_rdns) text += "rdn." + name + "=" + value + "\n";
  text += "issuer_cn=" + cert.issuer_cn.value_or("\x01") + "\nnot_before=" + cert.not_before +
          "\nnot_after=" + cert.not_after + "\n";
  if (const sc::Cert* issuer = cert.issuer.empty() ? nullptr : scenario.FindCert(cert.issuer))
    text += "issuer{" + Identity(scenario, *issuer) + "}";
  return text;
}

std::array<unsigned char, 32> Digest(const std::string& label, const std::string& text) {
  std::array<unsigned char, 32> out{};
  std::string input = label + '\0' + text;
  SHA256(reinterpret_cast<const unsigned char*>(input.data()), input.size(), out.data());
  return out;
}

KeyPtr KeyOf(const sc::Scenario& scenario, const sc::Cert& cert) {
  auto seed = Digest("zx certificate key", Identity(scenario, cert));
  KeyPtr key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
  if (!key) Fail(cert, "cannot make its key");
  return key;
}

int AttributeNid(const std::string& name) {
  static const std::map<std::string, int> kNames = {
      {"C", NID_countryName},       {"ST", NID_stateOrProvinceName}, {"L", NID_localityName},
      {"O", NID_organizationName},  {"OU", NID_organizationalUnitName}, {"CN", NID_commonName},
      {"EMAIL", NID_pkcs9_emailAddress}, {"EMAILADDRESS", NID_pkcs9_emailAddress},
      {"DC", NID_domainComponent},  {"SN", NID_surname},             {"GN", NID_givenName},
      {"T", NID_title},             {"TITLE", NID_title},             {"SERIALNUMBER", NID_serialNumber},
      {"UID", NID_userId},
  };
  auto it = kNames.find(name);
  if (it != kNames.end()) return it->second;
  return OBJ_txt2nid(name.c_str());  // a dotted OID
}

void Add(X509_NAME* name, const sc::Cert& cert, int nid, const std::string& value) {
  if (nid == NID_undef ||
      !X509_NAME_add_entry_by_NID(name, nid, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value.c_str()),
                                  static_cast<int>(value.size()), -1, 0))
    Fail(cert, "cannot put \"" + value + "\" into its name");
}

NamePtr SubjectOf(const sc::Cert& cert) {
  NamePtr name(X509_NAME_new());
  for (const auto& [attribute, value] : cert.other_rdns) {
    int nid = AttributeNid(attribute);
    if (nid == NID_undef) Fail(cert, "unknown name attribute rdn." + attribute);
    Add(name.get(), cert, nid, value);
  }
  if (cert.subject_cn) Add(name.get(), cert, NID_commonName, *cert.subject_cn);
  return name;
}

std::time_t TimeOf(const sc::Cert& cert, const std::string& text) {
  std::tm tm{};
  char zone = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, &zone) != 7 || zone != 'Z')
    Fail(cert, "bad time " + text);
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return timegm(&tm);
}

bool IssuesOthers(const sc::Scenario& scenario, const sc::Cert& cert) {
  for (const sc::Cert& other : scenario.certs)
    if (other.issuer == cert.id) return true;
  return false;
}

void AddExtension(X509* x, const sc::Cert& cert, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, x, x, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension || !X509_add_ext(x, extension, -1)) {
    X509_EXTENSION_free(extension);
    Fail(cert, "cannot add an extension");
  }
  X509_EXTENSION_free(extension);
}

X509Ptr Make(const sc::Scenario& scenario, const sc::Cert& cert) {
  const sc::Cert* issuer = cert.issuer.empty() ? nullptr : scenario.FindCert(cert.issuer);
  KeyPtr key = KeyOf(scenario, cert);
  KeyPtr signer = issuer ? KeyOf(scenario, *issuer) : KeyOf(scenario, cert);

  X509Ptr x(X509_new());
  X509_set_version(x.get(), 2);
  auto serial = Digest("zx certificate serial", Identity(scenario, cert));
  serial[0] &= 0x7F;
  serial[0] |= 0x01;  // positive, and never zero
  BIGNUM* number = BN_bin2bn(serial.data(), 12, nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(x.get()));
  BN_free(number);

  NamePtr subject = SubjectOf(cert);
  NamePtr issuer_name;
  if (cert.issuer_cn) {
    issuer_name.reset(X509_NAME_new());
    Add(issuer_name.get(), cert, NID_commonName, *cert.issuer_cn);
  } else {
    issuer_name = issuer ? SubjectOf(*issuer) : SubjectOf(cert);
  }
  X509_set_subject_name(x.get(), subject.get());
  X509_set_issuer_name(x.get(), issuer_name.get());
  if (!ASN1_TIME_set(X509_getm_notBefore(x.get()), TimeOf(cert, cert.not_before)) ||
      !ASN1_TIME_set(X509_getm_notAfter(x.get()), TimeOf(cert, cert.not_after)))
    Fail(cert, "cannot set its validity");
  X509_set_pubkey(x.get(), key.get());
  bool authority = !issuer || IssuesOthers(scenario, cert);
  AddExtension(x.get(), cert, NID_basic_constraints, authority ? "critical,CA:TRUE" : "CA:FALSE");
  if (X509_sign(x.get(), signer.get(), nullptr) <= 0) Fail(cert, "cannot be signed");
  return x;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  if (!out.empty() && (out[0] == ' ' || out[0] == '\t')) out = "\\" + out;
  return out;
}

void WriteFile(const std::filesystem::path& file, const void* data, size_t size) {
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, file);
}

}  // namespace

std::vector<unsigned char> CertificateDer(const sc::Scenario& scenario, const std::string& id) {
  const sc::Cert* cert = scenario.FindCert(id);
  if (!cert) throw std::out_of_range("no [cert." + id + "] section");
  X509Ptr x = Make(scenario, *cert);
  unsigned char* der = nullptr;
  int length = i2d_X509(x.get(), &der);
  if (length <= 0) Fail(*cert, "cannot be encoded");
  std::vector<unsigned char> bytes(der, der + length);
  OPENSSL_free(der);
  return bytes;
}

void SetUpMachine(const sc::Scenario& scenario) {
  std::filesystem::path root = zx::machine::Root() / "certs";
  // Every certificate is made before anything is written, so a bad section leaves the stores alone.
  std::vector<std::pair<std::filesystem::path, std::vector<unsigned char>>> files;
  size_t ordinal = 0;
  for (const sc::Cert& cert : scenario.certs) {
    ++ordinal;
    if (cert.store == "none") continue;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03zu-", ordinal);
    std::filesystem::path stem = root / cert.store / (prefix + cert.id);
    std::vector<unsigned char> der = CertificateDer(scenario, cert.id);
    std::string properties = std::string("private_key = ") + (cert.private_key ? "yes" : "no") + "\n";
    if (cert.friendly_name) properties.append("friendly_name = ").append(Escaped(*cert.friendly_name)).append("\n");
    files.emplace_back(stem.string() + ".der", std::move(der));
    files.emplace_back(stem.string() + ".properties", std::vector<unsigned char>(properties.begin(), properties.end()));
  }
  for (const char* store : {"MY", "ROOT"}) {
    std::filesystem::remove_all(root / store);
    std::filesystem::create_directories(root / store);
  }
  for (const auto& [file, bytes] : files) WriteFile(file, bytes.data(), bytes.size());
}

}  // namespace sim::certs
