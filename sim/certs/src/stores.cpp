// Listing, adding and removing the certificates of the machine's stores.
#include "sim/certs/stores.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "win32/machine.h"

namespace sim::certs {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxCertificateFile = 1u << 20;  // what the platform's store reads at most

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsCertificateFile(const fs::path& file) {
  std::string ext = Upper(file.extension().string());
  return ext == ".DER" || ext == ".CER" || ext == ".CRT" || ext == ".PEM";
}

fs::path StoreFolder(const std::string& store) { return zx::machine::Root() / "certs" / store; }

// The bytes of a file of at most kMaxCertificateFile bytes; nullopt when it cannot be read or is larger.
std::optional<std::string> ReadBytes(const fs::path& file) {
  std::error_code error;
  auto size = fs::file_size(file, error);
  if (error || size > kMaxCertificateFile) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  return bytes;
}

bool LooksLikePem(std::string_view bytes) {
  size_t start = bytes.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && bytes.substr(start, 10) == "-----BEGIN";
}

// One certificate and the DER bytes it was read as, or a reason it is not exactly one certificate.
struct Parsed {
  X509Ptr x509;
  std::string der;
  bool pem = false;
  std::string problem;
};

Parsed Parse(const std::string& bytes) {
  Parsed p;
  p.pem = LooksLikePem(bytes);
  if (bytes.empty()) {
    p.problem = "is empty";
    return p;
  }
  if (!p.pem) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = data;
    p.x509.reset(d2i_X509(nullptr, &end, static_cast<long>(bytes.size())));
    if (!p.x509) p.problem = "is not an X.509 certificate (DER or PEM)";
    else if (end != data + bytes.size()) p.problem = "has bytes after its certificate";
    if (!p.problem.empty()) p.x509.reset();
    else p.der = bytes;
    return p;
  }
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())),
                                                &BIO_free);
  if (bio) p.x509.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!p.x509) {
    p.problem = "is not a PEM certificate";
    return p;
  }
  // A second certificate would be ignored by the store: which one was meant is not for us to guess.
  if (X509Ptr second{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)}) {
    p.problem = "holds more than one certificate";
    p.x509.reset();
    return p;
  }
  unsigned char* der = nullptr;
  int length = i2d_X509(p.x509.get(), &der);
  if (length <= 0) {
    p.problem = "cannot be encoded";
    p.x509.reset();
    return p;
  }
  p.der.assign(reinterpret_cast<char*>(der), static_cast<size_t>(length));
  OPENSSL_free(der);
  return p;
}

std::string CommonName(const X509_NAME* name) {
  int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
  if (index < 0) return {};
  ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
  unsigned char* utf8 = nullptr;
  int length = ASN1_STRING_to_UTF8(&utf8, value);
  if (length < 0) return {};
  std::string text(reinterpret_cast<char*>(utf8), static_cast<size_t>(length));
  OPENSSL_free(utf8);
  return text;
}

std::string TimeText(const ASN1_TIME* time) {
  std::tm tm{};
  if (!time || ASN1_TIME_to_tm(time, &tm) != 1) return "?";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::string Hex(const unsigned char* bytes, size_t size) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string Trim(std::string_view text) {
  size_t a = text.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  size_t b = text.find_last_not_of(" \t\r");
  return std::string(text.substr(a, b - a + 1));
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

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  if (!out.empty() && (out[0] == ' ' || out[0] == '\t')) out.insert(0, "\\");
  return out;
}

void ReadProperties(const fs::path& file, Listed& listed) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  for (int number = 0; in && std::getline(in, line) && number < 1000; ++number) {
    std::string trimmed = Trim(line);
    size_t equals = line.find('=');
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#' || equals == std::string::npos) continue;
    std::string key = Trim(std::string_view(line).substr(0, equals));
    std::string value = line.substr(equals + 1);
    if (!value.empty() && value.back() == '\r') value.pop_back();
    value.erase(0, value.find_first_not_of(" \t"));
    if (key == "friendly_name") listed.friendly_name = Unescape(value);
    if (key == "private_key") listed.private_key = Trim(value) == "yes";
  }
}

Listed ReadEntry(const std::string& store, const fs::path& file) {
  Listed listed;
  listed.store = store;
  listed.stem = file.stem().string();
  listed.file = file.filename().string();
  std::optional<std::string> bytes = ReadBytes(file);
  Parsed parsed = bytes ? Parse(*bytes) : Parsed{};
  if (parsed.x509) {
    listed.parsed = true;
    listed.subject_cn = CommonName(X509_get_subject_name(parsed.x509.get()));
    listed.issuer_cn = CommonName(X509_get_issuer_name(parsed.x509.get()));
    listed.not_after = TimeText(X509_get0_notAfter(parsed.x509.get()));
    unsigned char sha1[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(parsed.der.data()), parsed.der.size(), sha1);
    listed.sha1 = Hex(sha1, sizeof sha1);
  }
  fs::path properties = file;
  ReadProperties(properties.replace_extension(".properties"), listed);
  return listed;
}

std::vector<fs::path> CertificateFiles(const std::string& store) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(StoreFolder(store), error))
    if (item.is_regular_file(error) && IsCertificateFile(item.path())) files.push_back(item.path());
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
  return files;
}

// The number a new file of the store starts with: one after the largest "<digits>-" prefix there.
size_t NextOrdinal(const std::string& store) {
  size_t largest = 0;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(StoreFolder(store), error)) {
    std::string name = item.path().filename().string();
    size_t digits = 0;
    while (digits < name.size() && digits < 9 && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
    if (digits > 0 && digits < name.size() && name[digits] == '-') largest = std::max(largest, std::stoul(name.substr(0, digits)));
  }
  return largest + 1;
}

// The part of the source file's name a store file keeps: letters, digits, '.', '_' and '-', at most 40.
std::string NamePart(const fs::path& source) {
  std::string name;
  for (char c : source.stem().string()) {
    bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    name += plain ? c : '_';
  }
  name.erase(0, name.find_first_not_of('.'));
  if (name.size() > 40) name.resize(40);
  return name.empty() ? "cert" : name;
}

void WriteAtomically(const fs::path& file, const std::string& bytes) {
  fs::path temporary = file.parent_path() / ("." + file.filename().string() + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      const int error = errno;  // what the failed write left: ENOSPC on a full disk
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw std::system_error(error, std::generic_category(), "cannot write " + file.string());
    }
  }
  fs::rename(temporary, file);
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The hash a text names: 40 hex digits once colons and blanks are dropped, in upper case; "" otherwise.
std::string HashOf(const std::string& text) {
  std::string hex;
  for (char c : text)
    if (c != ':' && c != ' ') hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  bool digits = std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  return hex.size() == 2 * SHA_DIGEST_LENGTH && digits ? hex : std::string();
}

}  // namespace

std::string StoreName(const std::string& name) {
  std::string upper = Upper(name);
  if (upper != "MY" && upper != "ROOT") throw std::invalid_argument("'" + name + "' is not a certificate store (MY or ROOT)");
  return upper;
}

std::vector<Listed> List(const std::string& store) {
  std::vector<std::string> stores = store.empty() ? std::vector<std::string>{"MY", "ROOT"}
                                                  : std::vector<std::string>{StoreName(store)};
  std::vector<Listed> listed;
  for (const std::string& s : stores)
    for (const fs::path& file : CertificateFiles(s)) listed.push_back(ReadEntry(s, file));
  return listed;
}

Listed Add(const std::string& store_name, const std::string& file, const AddOptions& options) {
  std::string store = StoreName(store_name);
  std::error_code error;
  if (!fs::is_regular_file(file, error)) throw std::runtime_error(file + ": no such file");
  std::optional<std::string> bytes = ReadBytes(file);
  if (!bytes) throw std::runtime_error(file + ": cannot be read, or is larger than a certificate file may be (1 MiB)");
  Parsed parsed = Parse(*bytes);
  if (!parsed.x509) throw std::runtime_error(file + " " + parsed.problem + "; nothing added");

  unsigned char sha1[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(parsed.der.data()), parsed.der.size(), sha1);
  for (const Listed& existing : List(store))
    if (existing.parsed && existing.sha1 == Hex(sha1, sizeof sha1))
      throw std::runtime_error(file + ": " + store + " already holds this certificate as " + existing.stem + "; nothing added");

  fs::path folder = StoreFolder(store);
  fs::create_directories(folder);
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%03zu-", NextOrdinal(store));
  std::string stem = prefix + NamePart(file);
  std::string properties = std::string("private_key = ") + (options.private_key ? "yes" : "no") + "\n";
  if (options.friendly_name) properties += "friendly_name = " + Escape(*options.friendly_name) + "\n";
  // The properties first: the certificate never shows up in the store without them.
  WriteAtomically(folder / (stem + ".properties"), properties);
  fs::path target = folder / (stem + (parsed.pem ? ".pem" : ".der"));
  try {
    WriteAtomically(target, *bytes);
  } catch (...) {
    fs::remove(folder / (stem + ".properties"), error);
    throw;
  }
  return ReadEntry(store, target);
}

std::vector<Listed> Remove(const std::string& store_name, const std::string& hash_or_stem) {
  std::string store = StoreName(store_name);
  std::string hash = HashOf(hash_or_stem);
  std::vector<Listed> removed;
  for (const Listed& listed : List(store)) {
    bool by_hash = !hash.empty() && listed.parsed && listed.sha1 == hash;
    if (by_hash || Upper(listed.stem) == Upper(hash_or_stem)) removed.push_back(listed);
  }
  if (removed.empty()) throw std::runtime_error("no certificate " + Quoted(hash_or_stem) + " in " + store);
  fs::path folder = StoreFolder(store);
  for (const Listed& listed : removed) fs::remove(folder / listed.file);
  // A properties file goes with the last certificate file of its stem.
  std::vector<Listed> remaining = List(store);
  for (const Listed& listed : removed) {
    bool kept = std::any_of(remaining.begin(), remaining.end(), [&](const Listed& r) { return r.stem == listed.stem; });
    std::error_code error;
    if (!kept) fs::remove(folder / (listed.stem + ".properties"), error);
  }
  return removed;
}

std::string Describe(const Listed& listed) {
  std::string line = listed.store + "/" + listed.stem + ": ";
  if (!listed.parsed) return line + listed.file + " is not a certificate (the store leaves it out)";
  line += "subject " + (listed.subject_cn.empty() ? std::string("(no common name)") : Quoted(listed.subject_cn));
  line += ", issuer " + (listed.issuer_cn.empty() ? std::string("(no common name)") : Quoted(listed.issuer_cn));
  line += ", not after " + listed.not_after;
  line += ", friendly name " + (listed.friendly_name ? Quoted(*listed.friendly_name) : std::string("(none)"));
  line += std::string(", private key ") + (listed.private_key ? "yes" : "no");
  return line + ", sha1 " + listed.sha1;
}

}  // namespace sim::certs
