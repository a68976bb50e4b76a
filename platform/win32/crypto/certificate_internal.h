// A certificate of a store folder as the store keeps it: its DER bytes, the parts CERT_INFO points
// at, and its properties.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "win32/types.h"  // not win32/crypto.h: its X509_NAME would hide the parser's type

namespace zx::crypto {

struct Certificate {
  std::vector<BYTE> der;
  DWORD version = 0;
  std::vector<BYTE> serial;  // little-endian
  std::string signature_oid;
  std::vector<BYTE> issuer, subject;  // encoded names
  FILETIME not_before{}, not_after{};
  std::string key_oid;
  std::vector<BYTE> public_key;
  DWORD public_key_unused_bits = 0;
  std::array<BYTE, 20> sha1{};

  std::optional<std::u16string> friendly_name;
  bool private_key = false;
  std::u16string container;  // the key container's name (the file's stem)
};

// Parses one certificate, DER or PEM; nullopt when the bytes are not exactly one certificate.
std::optional<Certificate> ParseCertificate(const std::vector<BYTE>& bytes);
// Reads "<stem>.properties" beside a certificate file into the certificate; a missing file is none.
// Returns a reason for every line it could not use.
std::vector<std::string> ReadProperties(const std::filesystem::path& file, Certificate& certificate);

}  // namespace zx::crypto
