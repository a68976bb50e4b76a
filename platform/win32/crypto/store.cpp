// The certificate stores of the machine root and the reference-counted contexts they hand out.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "certificate_internal.h"
#include "win32/crypto.h"
#include "win32/machine.h"
#include "win32/text.h"

namespace zx::crypto {
namespace {

struct Store;

// One certificate of an open store. CERT_CONTEXT comes first so the context pointer names the entry.
struct Entry {
  CERT_CONTEXT context{};
  CERT_INFO info{};
  Certificate certificate;
  int references = 0;
  Store* store = nullptr;  // NULL once the store is closed
  size_t index = 0;        // position in the store
};

struct Store {
  std::string name;
  std::vector<Entry*> entries;  // the store holds one reference on each
};

struct State {
  std::mutex mutex;
  std::map<const CERT_CONTEXT*, std::unique_ptr<Entry>> entries;
  std::map<const void*, std::unique_ptr<Store>> stores;
  std::set<std::string> reported;  // damaged files already named on standard error
};

State& Global() {
  static State* state = new State;  // outlives every static object that may still free a context
  return *state;
}

void Report(State& state, const std::string& what) {
  if (state.reported.insert(what).second) std::cerr << "certificate store: " << what << "\n";
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsCertificateFile(const std::filesystem::path& file) {
  std::string ext = Lower(file.extension().string());
  return ext == ".der" || ext == ".cer" || ext == ".crt" || ext == ".pem";
}

std::vector<BYTE> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::error_code error;
  auto size = std::filesystem::file_size(file, error);
  if (!in || error || size > (1u << 20)) return {};
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<size_t>(in.gcount()) != bytes.size()) return {};
  return bytes;
}

// Points the context's CERT_INFO into the entry's own copy of the certificate.
void Link(Entry& e) {
  Certificate& c = e.certificate;
  auto blob = [](std::vector<BYTE>& bytes) {
    return CRYPT_INTEGER_BLOB{static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
  };
  e.info.dwVersion = c.version;
  e.info.SerialNumber = blob(c.serial);
  e.info.SignatureAlgorithm.pszObjId = c.signature_oid.data();
  e.info.Issuer = blob(c.issuer);
  e.info.NotBefore = c.not_before;
  e.info.NotAfter = c.not_after;
  e.info.Subject = blob(c.subject);
  e.info.SubjectPublicKeyInfo.Algorithm.pszObjId = c.key_oid.data();
  e.info.SubjectPublicKeyInfo.PublicKey = {static_cast<DWORD>(c.public_key.size()),
                                           c.public_key.empty() ? nullptr : c.public_key.data(),
                                           c.public_key_unused_bits};
  e.context.dwCertEncodingType = X509_ASN_ENCODING;
  e.context.pbCertEncoded = c.der.data();
  e.context.cbCertEncoded = static_cast<DWORD>(c.der.size());
  e.context.pCertInfo = &e.info;
}

// Caller holds the lock.
void Release(State& state, Entry* e) {
  if (--e->references > 0) return;
  state.entries.erase(&e->context);
}

Entry* Find(State& state, PCCERT_CONTEXT context) {
  auto it = state.entries.find(context);
  return it == state.entries.end() ? nullptr : it->second.get();
}

Store* FindStore(State& state, HCERTSTORE handle) {
  auto it = state.stores.find(handle);
  return it == state.stores.end() ? nullptr : it->second.get();
}

bool UsableStoreName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ';
  });
}

// Where to start searching: the first entry, or the one after `previous`. Fails for a context of
// another store.
bool StartOf(State& state, Store& store, PCCERT_CONTEXT previous, size_t& start) {
  if (!previous) {
    start = 0;
    return true;
  }
  Entry* e = Find(state, previous);
  if (!e || e->store != &store) return false;
  start = e->index + 1;
  return true;
}

// Hands out the entry at `index` of the store (or NULL when there is none), freeing `previous`.
PCCERT_CONTEXT HandOut(State& state, Store& store, std::optional<size_t> index, PCCERT_CONTEXT previous) {
  if (Entry* prev = previous ? Find(state, previous) : nullptr) Release(state, prev);
  if (!index) {
    SetLastError(CRYPT_E_NOT_FOUND);
    return nullptr;
  }
  Entry* e = store.entries[*index];
  ++e->references;
  return &e->context;
}

bool Matches(const Entry& e, DWORD type, const void* parameter) {
  if (type == CERT_FIND_ANY) return true;
  const auto* blob = static_cast<const CRYPT_HASH_BLOB*>(parameter);
  return blob->cbData == e.certificate.sha1.size() &&
         std::memcmp(blob->pbData, e.certificate.sha1.data(), e.certificate.sha1.size()) == 0;
}

BOOL Deliver(const void* data, DWORD size, void* out, DWORD* out_size) {
  if (!out_size) {
    SetLastError(E_INVALIDARG);
    return FALSE;
  }
  if (!out) {
    *out_size = size;
    return TRUE;
  }
  if (*out_size < size) {
    *out_size = size;
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  if (size) std::memcpy(out, data, size);
  *out_size = size;
  return TRUE;
}

// CRYPT_KEY_PROV_INFO and its texts in one block, the pointers into the block itself.
BOOL DeliverKeyProvInfo(const Entry& e, void* out, DWORD* out_size) {
  static const std::u16string kProvider = u"ZX Software Key Provider";
  const std::u16string& container = e.certificate.container;
  DWORD container_bytes = static_cast<DWORD>((container.size() + 1) * sizeof(char16_t));
  DWORD provider_bytes = static_cast<DWORD>((kProvider.size() + 1) * sizeof(char16_t));
  DWORD size = static_cast<DWORD>(sizeof(CRYPT_KEY_PROV_INFO)) + container_bytes + provider_bytes;
  if (!out || *out_size < size) {  // a size query, or a buffer too small
    *out_size = size;
    if (!out) return TRUE;
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  auto* info = static_cast<CRYPT_KEY_PROV_INFO*>(out);
  auto* text = reinterpret_cast<BYTE*>(info + 1);
  std::memcpy(text, container.c_str(), container_bytes);
  std::memcpy(text + container_bytes, kProvider.c_str(), provider_bytes);
  *info = {};
  info->pwszContainerName = reinterpret_cast<LPWSTR>(text);
  info->pwszProvName = reinterpret_cast<LPWSTR>(text + container_bytes);
  info->dwKeySpec = AT_KEYEXCHANGE;
  *out_size = size;
  return TRUE;
}

std::unique_ptr<Store> LoadStore(State& state, const std::string& name, const std::filesystem::path& folder) {
  auto store = std::make_unique<Store>();
  store->name = name;
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error))
    if (item.is_regular_file(error) && IsCertificateFile(item.path())) files.push_back(item.path());
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
  for (const auto& file : files) {
    std::optional<Certificate> parsed = ParseCertificate(ReadBytes(file));
    std::string shown = "certs/" + name + "/" + file.filename().string();
    if (!parsed) {
      Report(state, shown + ": not a certificate");
      continue;
    }
    std::filesystem::path properties = file;
    properties.replace_extension(".properties");
    for (const std::string& problem : ReadProperties(properties, *parsed))
      Report(state, "certs/" + name + "/" + problem);
    std::string stem = file.stem().string();
    parsed->container = zx::text::Utf8ToUtf16(stem);
    auto entry = std::make_unique<Entry>();
    entry->certificate = std::move(*parsed);
    Link(*entry);
    entry->context.hCertStore = store.get();
    entry->references = 1;
    entry->store = store.get();
    entry->index = store->entries.size();
    store->entries.push_back(entry.get());
    state.entries.emplace(&entry->context, std::move(entry));
  }
  return store;
}

}  // namespace

size_t LiveContexts() {
  State& state = Global();
  std::lock_guard lock(state.mutex);
  size_t count = 0;
  for (const auto& [context, entry] : state.entries) count += entry->store ? static_cast<size_t>(entry->references - 1) : static_cast<size_t>(entry->references);
  return count;
}

size_t LiveStores() {
  State& state = Global();
  std::lock_guard lock(state.mutex);
  return state.stores.size();
}

}  // namespace zx::crypto

using zx::crypto::Entry;
using zx::crypto::Global;
using zx::crypto::State;
using zx::crypto::Store;

HCERTSTORE WINAPI CertOpenSystemStoreA(HCRYPTPROV_LEGACY, LPCSTR szSubsystemProtocol) {
  std::string name = szSubsystemProtocol ? szSubsystemProtocol : "";
  if (!zx::crypto::UsableStoreName(name)) {
    SetLastError(E_INVALIDARG);
    return nullptr;
  }
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::filesystem::path folder = zx::machine::Root() / "certs" / name;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  State& state = Global();
  std::lock_guard lock(state.mutex);
  std::unique_ptr<Store> store = zx::crypto::LoadStore(state, name, folder);
  HCERTSTORE handle = store.get();
  state.stores.emplace(handle, std::move(store));
  return handle;
}

BOOL WINAPI CertCloseStore(HCERTSTORE hCertStore, DWORD) {
  State& state = Global();
  std::lock_guard lock(state.mutex);
  Store* store = zx::crypto::FindStore(state, hCertStore);
  if (!store) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  for (Entry* e : store->entries) {
    e->store = nullptr;
    e->context.hCertStore = nullptr;
    zx::crypto::Release(state, e);
  }
  state.stores.erase(hCertStore);
  return TRUE;
}

PCCERT_CONTEXT WINAPI CertEnumCertificatesInStore(HCERTSTORE hCertStore, PCCERT_CONTEXT pPrevCertContext) {
  return CertFindCertificateInStore(hCertStore, X509_ASN_ENCODING, 0, CERT_FIND_ANY, nullptr, pPrevCertContext);
}

PCCERT_CONTEXT WINAPI CertFindCertificateInStore(HCERTSTORE hCertStore, DWORD dwCertEncodingType, DWORD,
                                                 DWORD dwFindType, const void* pvFindPara,
                                                 PCCERT_CONTEXT pPrevCertContext) {
  State& state = Global();
  std::lock_guard lock(state.mutex);
  Store* store = zx::crypto::FindStore(state, hCertStore);
  if (!store) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  size_t start = 0;
  bool known_type = dwFindType == CERT_FIND_ANY || dwFindType == CERT_FIND_SHA1_HASH;
  const auto* blob = static_cast<const CRYPT_HASH_BLOB*>(pvFindPara);
  bool bad_hash = dwFindType == CERT_FIND_SHA1_HASH && (!blob || (blob->cbData && !blob->pbData));
  if (!(dwCertEncodingType & X509_ASN_ENCODING) || !known_type || bad_hash ||
      !zx::crypto::StartOf(state, *store, pPrevCertContext, start)) {
    SetLastError(E_INVALIDARG);
    return nullptr;
  }
  std::optional<size_t> found;
  for (size_t i = start; i < store->entries.size() && !found; ++i)
    if (zx::crypto::Matches(*store->entries[i], dwFindType, pvFindPara)) found = i;
  return zx::crypto::HandOut(state, *store, found, pPrevCertContext);
}

PCCERT_CONTEXT WINAPI CertDuplicateCertificateContext(PCCERT_CONTEXT pCertContext) {
  State& state = Global();
  std::lock_guard lock(state.mutex);
  Entry* e = zx::crypto::Find(state, pCertContext);
  if (!e) return nullptr;
  ++e->references;
  return pCertContext;
}

BOOL WINAPI CertFreeCertificateContext(PCCERT_CONTEXT pCertContext) {
  if (!pCertContext) return TRUE;
  State& state = Global();
  std::lock_guard lock(state.mutex);
  Entry* e = zx::crypto::Find(state, pCertContext);
  if (!e) {
    SetLastError(E_INVALIDARG);
    return FALSE;
  }
  zx::crypto::Release(state, e);
  return TRUE;
}

BOOL WINAPI CertGetCertificateContextProperty(PCCERT_CONTEXT pCertContext, DWORD dwPropId, void* pvData,
                                              DWORD* pcbData) {
  State& state = Global();
  std::lock_guard lock(state.mutex);
  Entry* e = zx::crypto::Find(state, pCertContext);
  if (!e || !pcbData) {
    SetLastError(E_INVALIDARG);
    return FALSE;
  }
  const zx::crypto::Certificate& c = e->certificate;
  switch (dwPropId) {
    case CERT_SHA1_HASH_PROP_ID:
      return zx::crypto::Deliver(c.sha1.data(), static_cast<DWORD>(c.sha1.size()), pvData, pcbData);
    case CERT_FRIENDLY_NAME_PROP_ID:
      if (!c.friendly_name) break;
      return zx::crypto::Deliver(c.friendly_name->c_str(),
                                 static_cast<DWORD>((c.friendly_name->size() + 1) * sizeof(char16_t)), pvData,
                                 pcbData);
    case CERT_KEY_PROV_INFO_PROP_ID:
      if (!c.private_key) break;
      return zx::crypto::DeliverKeyProvInfo(*e, pvData, pcbData);
    default:
      break;
  }
  *pcbData = 0;
  SetLastError(CRYPT_E_NOT_FOUND);
  return FALSE;
}
