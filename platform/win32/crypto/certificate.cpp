// Certificate files: DER or PEM certificates (parsed with OpenSSL) and their properties files.
#include <openssl/bio.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <memory>

#include "certificate_internal.h"
#include "win32/system.h"
#include "win32/text.h"

namespace zx::crypto {
namespace {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr FromDer(const std::vector<BYTE>& bytes) {
  const unsigned char* p = bytes.data();
  X509Ptr x(d2i_X509(nullptr, &p, static_cast<long>(bytes.size())));
  if (x && p != bytes.data() + bytes.size()) return nullptr;  // trailing bytes: not one certificate
  return x;
}

X509Ptr FromPem(const std::vector<BYTE>& bytes) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())),
                                                &BIO_free);
  if (!bio) return nullptr;
  return X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

bool LooksLikePem(const std::vector<BYTE>& bytes) {
  static constexpr std::string_view kBegin = "-----BEGIN";
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && text.substr(start, kBegin.size()) == kBegin;
}

std::string OidText(const ASN1_OBJECT* object) {
  char buffer[128];
  int n = OBJ_obj2txt(buffer, sizeof buffer, object, 1);
  return n > 0 && n < static_cast<int>(sizeof buffer) ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::optional<FILETIME> FileTimeOf(const ASN1_TIME* time) {
  std::tm tm{};
  if (!time || ASN1_TIME_to_tm(time, &tm) != 1) return std::nullopt;
  return zx::system::FileTimeFromUnix(timegm(&tm), 0);
}

std::vector<BYTE> NameDer(const X509_NAME* name) {
  const unsigned char* der = nullptr;
  size_t length = 0;
  if (!name || X509_NAME_get0_der(const_cast<X509_NAME*>(name), &der, &length) != 1) return {};
  return std::vector<BYTE>(der, der + length);
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

std::string Trim(std::string_view text) {
  size_t a = text.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  size_t b = text.find_last_not_of(" \t\r");
  return std::string(text.substr(a, b - a + 1));
}

}  // namespace

std::optional<Certificate> ParseCertificate(const std::vector<BYTE>& bytes) {
  if (bytes.empty() || bytes.size() > (1u << 20)) return std::nullopt;
  bool pem = LooksLikePem(bytes);
  X509Ptr x = pem ? FromPem(bytes) : FromDer(bytes);
  if (!x) return std::nullopt;

  Certificate c;
  if (pem) {  // the context holds the DER bytes, whatever the file held
    unsigned char* der = nullptr;
    int der_length = i2d_X509(x.get(), &der);
    if (der_length <= 0) return std::nullopt;
    c.der.assign(der, der + der_length);
    OPENSSL_free(der);
  } else {
    c.der = bytes;
  }
  SHA1(c.der.data(), c.der.size(), c.sha1.data());

  c.version = static_cast<DWORD>(X509_get_version(x.get()));
  const ASN1_INTEGER* serial = X509_get0_serialNumber(x.get());
  if (serial) {
    c.serial.assign(serial->data, serial->data + serial->length);
    std::reverse(c.serial.begin(), c.serial.end());
  }
  const X509_ALGOR* algorithm = X509_get0_tbs_sigalg(x.get());
  const ASN1_OBJECT* algorithm_oid = nullptr;
  X509_ALGOR_get0(&algorithm_oid, nullptr, nullptr, algorithm);
  if (algorithm_oid) c.signature_oid = OidText(algorithm_oid);
  c.issuer = NameDer(X509_get_issuer_name(x.get()));
  c.subject = NameDer(X509_get_subject_name(x.get()));
  std::optional<FILETIME> not_before = FileTimeOf(X509_get0_notBefore(x.get()));
  std::optional<FILETIME> not_after = FileTimeOf(X509_get0_notAfter(x.get()));
  if (c.issuer.empty() || c.subject.empty() || !not_before || !not_after) return std::nullopt;
  c.not_before = *not_before;
  c.not_after = *not_after;

  ASN1_OBJECT* key_oid = nullptr;
  const unsigned char* key = nullptr;
  int key_length = 0;
  if (X509_PUBKEY_get0_param(&key_oid, &key, &key_length, nullptr, X509_get_X509_PUBKEY(x.get())) == 1) {
    c.key_oid = OidText(key_oid);
    if (key && key_length > 0) c.public_key.assign(key, key + key_length);
  }
  return c;
}

std::vector<std::string> ReadProperties(const std::filesystem::path& file, Certificate& certificate) {
  std::vector<std::string> problems;
  std::ifstream in(file, std::ios::binary);
  if (!in) return problems;
  std::string line;
  int number = 0;
  while (std::getline(in, line) && number < 1000) {
    ++number;
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
    size_t equals = trimmed.find('=');
    std::string where = file.filename().string() + ":" + std::to_string(number) + ": ";
    if (equals == std::string::npos) {
      problems.push_back(where + "not a key = value line");
      continue;
    }
    std::string key = Trim(std::string_view(trimmed).substr(0, equals));
    // The value runs to the end of the line: only the blanks after "=" are dropped (a leading blank
    // of the value itself is written escaped, "\ ").
    std::string value(std::string_view(line).substr(line.find('=') + 1));
    if (!value.empty() && value.back() == '\r') value.pop_back();
    value.erase(0, value.find_first_not_of(" \t"));
    if (key == "friendly_name") {
      certificate.friendly_name = zx::text::Utf8ToUtf16(Unescape(value));
    } else if (key == "private_key") {
      std::string flag = Trim(value);
      if (flag != "yes" && flag != "no") problems.push_back(where + "private_key is yes or no");
      certificate.private_key = flag == "yes";
    } else {
      problems.push_back(where + "unknown property " + key);
    }
  }
  return problems;
}

}  // namespace zx::crypto
