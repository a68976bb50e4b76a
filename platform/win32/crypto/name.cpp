// Decoding an encoded X.509 name into CERT_NAME_INFO, finding an attribute, and an attribute's value as
// text. The reader checks every length against the bytes it was given.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "win32/crypto.h"
#include "win32/text.h"

namespace {

struct Span {
  const BYTE* data = nullptr;
  size_t size = 0;
};

struct Tlv {
  BYTE tag = 0;
  Span content;
  Span whole;
};

// One tag-length-value at the front of `in` (single-byte tags, definite lengths of up to 4 bytes);
// advances `in` past it.
std::optional<Tlv> Next(Span& in) {
  if (in.size < 2) return std::nullopt;
  Tlv t;
  t.tag = in.data[0];
  if ((t.tag & 0x1F) == 0x1F) return std::nullopt;
  size_t at = 1;
  size_t length = in.data[at++];
  if (length & 0x80) {
    size_t count = length & 0x7F;
    if (count == 0 || count > 4 || in.size - at < count) return std::nullopt;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | in.data[at++];
  }
  if (in.size - at < length) return std::nullopt;
  t.content = {in.data + at, length};
  t.whole = {in.data, at + length};
  in.data += at + length;
  in.size -= at + length;
  return t;
}

std::optional<std::string> OidText(Span oid) {
  if (oid.size == 0 || oid.size > 64) return std::nullopt;
  std::string text;
  unsigned long long arc = 0;
  bool first = true;
  for (size_t i = 0; i < oid.size; ++i) {
    if (arc > (~0ull >> 7)) return std::nullopt;
    arc = (arc << 7) | (oid.data[i] & 0x7F);
    if (oid.data[i] & 0x80) {
      if (i + 1 == oid.size) return std::nullopt;  // the last arc is unfinished
      continue;
    }
    if (first) {
      unsigned long long top = arc < 40 ? 0 : arc < 80 ? 1 : 2;
      text = std::to_string(top);
      text.append(".").append(std::to_string(arc - top * 40));
      first = false;
    } else {
      text.append(".").append(std::to_string(arc));
    }
    arc = 0;
  }
  return text;
}

struct Attribute {
  std::string oid;
  DWORD type = CERT_RDN_ANY_TYPE;
  std::vector<BYTE> value;
};

std::vector<BYTE> Units(const std::u16string& text) {
  std::vector<BYTE> bytes(text.size() * sizeof(char16_t));
  if (!bytes.empty()) std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

// The value as the platform delivers it: 8-bit strings as they are, UTF-8, BMP and universal strings
// as UTF-16 code units, anything else as its whole encoding.
std::optional<Attribute> ValueOf(const Tlv& value) {
  Attribute a;
  const BYTE* p = value.content.data;
  size_t n = value.content.size;
  auto bytes = [&] { a.value.assign(p, p + n); };
  switch (value.tag) {
    case 0x04: a.type = CERT_RDN_OCTET_STRING; bytes(); break;
    case 0x12: a.type = CERT_RDN_NUMERIC_STRING; bytes(); break;
    case 0x13: a.type = CERT_RDN_PRINTABLE_STRING; bytes(); break;
    case 0x14: a.type = CERT_RDN_TELETEX_STRING; bytes(); break;
    case 0x15: a.type = CERT_RDN_VIDEOTEX_STRING; bytes(); break;
    case 0x16: a.type = CERT_RDN_IA5_STRING; bytes(); break;
    case 0x19: a.type = CERT_RDN_GRAPHIC_STRING; bytes(); break;
    case 0x1A: a.type = CERT_RDN_VISIBLE_STRING; bytes(); break;
    case 0x1B: a.type = CERT_RDN_GENERAL_STRING; bytes(); break;
    case 0x0C:
      a.type = CERT_RDN_UTF8_STRING;
      a.value = Units(zx::text::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(p), n)));
      break;
    case 0x1E: {
      if (n % 2) return std::nullopt;
      std::u16string text;
      for (size_t i = 0; i < n; i += 2) text += static_cast<char16_t>((p[i] << 8) | p[i + 1]);
      a.type = CERT_RDN_BMP_STRING;
      a.value = Units(text);
      break;
    }
    case 0x1C: {
      if (n % 4) return std::nullopt;
      std::u16string text;
      for (size_t i = 0; i < n; i += 4) {
        char32_t c = (char32_t{p[i]} << 24) | (char32_t{p[i + 1]} << 16) | (char32_t{p[i + 2]} << 8) | p[i + 3];
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        if (c >= 0x10000) {
          text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
          text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
          text += static_cast<char16_t>(c);
        }
      }
      a.type = CERT_RDN_UNIVERSAL_STRING;
      a.value = Units(text);
      break;
    }
    default:
      a.type = CERT_RDN_ENCODED_BLOB;
      a.value.assign(value.whole.data, value.whole.data + value.whole.size);
      break;
  }
  return a;
}

// Name ::= SEQUENCE OF SET OF SEQUENCE { OID, value }, exactly filling the input. 0 or an error code.
DWORD Parse(Span in, std::vector<std::vector<Attribute>>& rdns) {
  std::optional<Tlv> name = Next(in);
  if (!name) return CRYPT_E_ASN1_EOD;
  if (name->tag != 0x30) return CRYPT_E_ASN1_BADTAG;
  if (in.size) return CRYPT_E_ASN1_CORRUPT;
  Span sets = name->content;
  while (sets.size) {
    std::optional<Tlv> set = Next(sets);
    if (!set) return CRYPT_E_ASN1_EOD;
    if (set->tag != 0x31) return CRYPT_E_ASN1_BADTAG;
    std::vector<Attribute>& rdn = rdns.emplace_back();
    Span items = set->content;
    while (items.size) {
      std::optional<Tlv> item = Next(items);
      if (!item) return CRYPT_E_ASN1_EOD;
      if (item->tag != 0x30) return CRYPT_E_ASN1_BADTAG;
      Span parts = item->content;
      std::optional<Tlv> oid = Next(parts);
      if (!oid) return CRYPT_E_ASN1_EOD;
      if (oid->tag != 0x06) return CRYPT_E_ASN1_BADTAG;
      std::optional<Tlv> value = Next(parts);
      if (!value) return CRYPT_E_ASN1_EOD;
      if (parts.size) return CRYPT_E_ASN1_CORRUPT;
      std::optional<std::string> oid_text = OidText(oid->content);
      std::optional<Attribute> attribute = ValueOf(*value);
      if (!oid_text || !attribute) return CRYPT_E_ASN1_CORRUPT;
      attribute->oid = std::move(*oid_text);
      rdn.push_back(std::move(*attribute));
    }
  }
  return 0;
}

constexpr size_t Aligned(size_t n) { return (n + 7) & ~size_t{7}; }

size_t SizeOf(const std::vector<std::vector<Attribute>>& rdns) {
  size_t size = Aligned(sizeof(CERT_NAME_INFO)) + Aligned(rdns.size() * sizeof(CERT_RDN));
  for (const auto& rdn : rdns) {
    size += Aligned(rdn.size() * sizeof(CERT_RDN_ATTR));
    for (const Attribute& a : rdn) size += Aligned(a.oid.size() + 1) + Aligned(a.value.size());
  }
  return size;
}

// Lays the name out in `out` (SizeOf bytes): the record, the RDN array, each RDN's attributes, then
// the texts and values; every pointer points into the block.
void Write(const std::vector<std::vector<Attribute>>& rdns, BYTE* out) {
  std::memset(out, 0, SizeOf(rdns));
  auto* info = reinterpret_cast<CERT_NAME_INFO*>(out);
  BYTE* at = out + Aligned(sizeof(CERT_NAME_INFO));
  auto* rdn_array = reinterpret_cast<CERT_RDN*>(at);
  at += Aligned(rdns.size() * sizeof(CERT_RDN));
  info->cRDN = static_cast<DWORD>(rdns.size());
  info->rgRDN = rdns.empty() ? nullptr : rdn_array;
  for (size_t r = 0; r < rdns.size(); ++r) {
    auto* attrs = reinterpret_cast<CERT_RDN_ATTR*>(at);
    at += Aligned(rdns[r].size() * sizeof(CERT_RDN_ATTR));
    rdn_array[r].cRDNAttr = static_cast<DWORD>(rdns[r].size());
    rdn_array[r].rgRDNAttr = rdns[r].empty() ? nullptr : attrs;
    for (size_t i = 0; i < rdns[r].size(); ++i) {
      const Attribute& a = rdns[r][i];
      std::memcpy(at, a.oid.c_str(), a.oid.size() + 1);
      attrs[i].pszObjId = reinterpret_cast<LPSTR>(at);
      at += Aligned(a.oid.size() + 1);
      attrs[i].dwValueType = a.type;
      attrs[i].Value.cbData = static_cast<DWORD>(a.value.size());
      attrs[i].Value.pbData = at;
      if (!a.value.empty()) std::memcpy(at, a.value.data(), a.value.size());
      at += Aligned(a.value.size());
    }
  }
}

bool IsUtf16Type(DWORD type) {
  return type == CERT_RDN_UTF8_STRING || type == CERT_RDN_BMP_STRING || type == CERT_RDN_UNIVERSAL_STRING;
}

bool IsTextType(DWORD type) {
  return type >= CERT_RDN_NUMERIC_STRING && type <= CERT_RDN_GENERAL_STRING;
}

}  // namespace

BOOL WINAPI CryptDecodeObject(DWORD dwCertEncodingType, LPCSTR lpszStructType, const BYTE* pbEncoded,
                              DWORD cbEncoded, DWORD, void* pvStructInfo, DWORD* pcbStructInfo) {
  if (!(dwCertEncodingType & X509_ASN_ENCODING) || lpszStructType != X509_NAME || !pcbStructInfo ||
      (!pbEncoded && cbEncoded)) {
    SetLastError(E_INVALIDARG);
    return FALSE;
  }
  std::vector<std::vector<Attribute>> rdns;
  if (DWORD error = Parse({pbEncoded, cbEncoded}, rdns)) {
    SetLastError(error);
    return FALSE;
  }
  size_t size = SizeOf(rdns);
  if (!pvStructInfo) {
    *pcbStructInfo = static_cast<DWORD>(size);
    return TRUE;
  }
  if (*pcbStructInfo < size) {
    *pcbStructInfo = static_cast<DWORD>(size);
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  Write(rdns, static_cast<BYTE*>(pvStructInfo));
  *pcbStructInfo = static_cast<DWORD>(size);
  return TRUE;
}

PCERT_RDN_ATTR WINAPI CertFindRDNAttr(LPCSTR pszObjId, PCERT_NAME_INFO pName) {
  if (!pszObjId || !pName) return nullptr;
  for (DWORD r = 0; r < pName->cRDN; ++r)
    for (DWORD i = 0; i < pName->rgRDN[r].cRDNAttr; ++i) {
      CERT_RDN_ATTR& a = pName->rgRDN[r].rgRDNAttr[i];
      if (a.pszObjId && std::strcmp(a.pszObjId, pszObjId) == 0) return &a;
    }
  return nullptr;
}

DWORD WINAPI CertRDNValueToStrA(DWORD dwValueType, PCERT_RDN_VALUE_BLOB pValue, LPSTR psz, DWORD csz) {
  std::string text;
  if (pValue && pValue->pbData && pValue->cbData) {
    if (IsUtf16Type(dwValueType)) {
      std::u16string units(pValue->cbData / sizeof(char16_t), u'\0');
      std::memcpy(units.data(), pValue->pbData, units.size() * sizeof(char16_t));
      text = zx::text::Utf16ToUtf8(units);
    } else if (IsTextType(dwValueType)) {
      text.assign(reinterpret_cast<const char*>(pValue->pbData), pValue->cbData);
    }
  }
  if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  if (!psz || csz == 0) return static_cast<DWORD>(text.size() + 1);
  size_t count = std::min<size_t>(text.size(), csz - 1);
  // Never end the text inside a character.
  while (count < text.size() && count > 0 && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80) --count;
  std::memcpy(psz, text.data(), count);
  psz[count] = '\0';
  return static_cast<DWORD>(count + 1);
}
