#include "network.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include <openssl/sha.h>

#include "sim/adapter/store.h"
#include "sim/certs/setup.h"
#include "win32/machine.h"

namespace zx::supplicant {
namespace {

// The stock adapters a fresh machine has besides the wireless ones (sim/machine creates them). The
// wired card's NetCfgInstanceId is the one machine set-up gives it; the dial-up adapter answers with
// the fixed address its driver has always reported.
constexpr const char* kWiredName = "\\DEVICE\\{3B1E9A40-5C2D-4E6F-8A7B-0C1D2E3F4A50}";
constexpr Mac kWiredMac = {0x00, 0x0D, 0x60, 0x3A, 0x21, 0x07};
constexpr Mac kDialUpMac = {0x44, 0x45, 0x53, 0x54, 0x00, 0x00};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string HexDigits(const Mac& mac) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : mac) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

template <class List, class Value>
bool Contains(const List& list, const Value& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// A server name given by the user must be the certificate's subject name or a domain it lies in.
bool ServerNameMatches(const std::string& wanted, const std::string& subject) {
  const std::string w = Lower(wanted), s = Lower(subject);
  if (w == s) return true;
  return s.size() > w.size() && s.compare(s.size() - w.size(), w.size(), w) == 0 && s[s.size() - w.size() - 1] == '.';
}

// A certificate of one of the machine's stores, as the store files hold it.
struct StoredCert {
  Hash hash;
  bool private_key = false;
};

constexpr std::uintmax_t kMaxCertificateFile = 64 * 1024;

// The certificates of the store "MY" or "ROOT" of this machine: <root>/certs/<store>/*.der, each with
// its .properties beside it. A file that cannot be read, or is too large to be a certificate, is left out.
std::vector<StoredCert> ReadStore(const std::string& store) {
  std::vector<StoredCert> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(zx::machine::Root() / "certs" / store, ec)) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() != ".der" || !entry.is_regular_file(ec)) continue;
    const std::uintmax_t size = entry.file_size(ec);
    if (ec || size == 0 || size > kMaxCertificateFile) continue;
    std::ifstream in(path, std::ios::binary);
    std::string der(static_cast<size_t>(size), '\0');
    if (!in.read(der.data(), static_cast<std::streamsize>(der.size()))) continue;
    StoredCert cert;
    cert.hash.resize(SHA_DIGEST_LENGTH);
    SHA1(reinterpret_cast<const unsigned char*>(der.data()), der.size(), cert.hash.data());
    std::filesystem::path properties = path;
    properties.replace_extension(".properties");
    std::ifstream props(properties);
    for (std::string line; std::getline(props, line);)
      if (line == "private_key = yes") cert.private_key = true;
    out.push_back(std::move(cert));
  }
  return out;
}

bool InStore(const std::string& store, const Hash& hash, bool need_private_key) {
  for (const StoredCert& c : ReadStore(store))
    if (c.hash == hash && (c.private_key || !need_private_key)) return true;
  return false;
}

bool UserAllows(const scenario::User& user, const char* method) {
  return user.methods.empty() || Contains(user.methods, std::string(method));
}

// The server side of a tunnelled or TLS method: the certificate the server shows must be the one the
// client asked for, or come from a certification authority the machine trusts.
int CheckServer(const scenario::Scenario& scenario, const scenario::Radius& radius, const Credentials& c) {
  const Hash ca = radius.ca_cert.empty() ? Hash() : CertificateHash(scenario, radius.ca_cert);
  if (ca.empty()) return 64;
  if (c.server_cert) {
    if (*c.server_cert != ca) return 64;
  } else if (scenario.supplicant.require_trusted_ca && !InStore("ROOT", ca, false)) {
    return 64;
  }
  if (!c.server_name.empty()) {
    const scenario::Cert* server = radius.server_cert.empty() ? nullptr : scenario.FindCert(radius.server_cert);
    if (!server || !server->subject_cn || !ServerNameMatches(c.server_name, *server->subject_cn)) return 66;
  }
  return 0;
}

// Identity and password, for MD5-Challenge and LEAP (outer) or a tunnel's inner method.
int CheckPassword(const std::vector<const scenario::User*>& users, const std::string& name,
                  const std::string& password, bool inner, const char* method, bool leap,
                  const scenario::User** found) {
  for (const scenario::User* u : users) {
    const std::string& user_name = inner ? u->inner_identity.value_or(u->identity) : u->identity;
    if (user_name != name) continue;
    if (leap && !u->leap) return 63;
    if (!UserAllows(*u, method)) return 63;
    const std::string& secret = inner ? u->inner_password.value_or(u->password) : u->password;
    if (secret != password) return 62;
    *found = u;
    return 0;
  }
  return 61;
}

// A client certificate: a certificate of the user's own store with its private key, registered to a
// user of this server.
int CheckClientCertificate(const scenario::Scenario& scenario, const std::vector<const scenario::User*>& users,
                           const Credentials& c, const char* method, const scenario::User** found) {
  if (!c.client_cert || !InStore("MY", *c.client_cert, true)) return 70;
  for (const scenario::User* u : users)
    if (!u->client_cert.empty() && CertificateHash(scenario, u->client_cert) == *c.client_cert) {
      if (!UserAllows(*u, method)) return 63;
      *found = u;
      return 0;
    }
  return 70;
}

}  // namespace

std::vector<AdapterInfo> ListAdapters(const scenario::Scenario& scenario) {
  const bool nt = zx::machine::CurrentOs().NtFamily();
  std::vector<AdapterInfo> out;
  if (scenario.machine.stock_devices) {
    if (nt)
      out.push_back({"wired", kWiredName, kWiredMac, ""});
    else
      out.push_back({"dialup", "Dial-Up Adapter", kDialUpMac, ""});
  }
  sim::adapter::Store store = sim::adapter::Store::ForMachine();
  for (const std::string& id : store.Adapters()) {
    sim::adapter::DriverState state;
    try {
      state = store.Snapshot(id);
    } catch (const std::exception&) {
      continue;  // a damaged or half-written state: the adapter is not bound now
    }
    if (!state.started) continue;
    AdapterInfo info;
    info.key = "adapter:" + id;
    info.store_id = id;
    info.mac = scenario.supplicant.mac_override ? scenario.supplicant.mac_override->bytes : state.identity.mac;
    if (nt) {
      info.name = "\\DEVICE\\" + state.identity.guid;
    } else {
      const scenario::Adapter* a = scenario.FindAdapter(id);
      info.name = a ? a->description : state.identity.Family();
    }
    out.push_back(std::move(info));
  }
  for (size_t i = 0; i < scenario.supplicant.extra_adapters.size(); ++i) {
    const Mac& mac = scenario.supplicant.extra_adapters[i].bytes;
    AdapterInfo info;
    info.key = "extra:" + std::to_string(i + 1);
    info.mac = mac;
    info.name = nt ? "\\DEVICE\\{E0000000-0000-0000-0000-" + HexDigits(mac) + "}"
                   : "Network Adapter " + std::to_string(i + 1);
    out.push_back(std::move(info));
  }
  return out;
}

bool StillPresent(const AdapterInfo& adapter) {
  if (adapter.store_id.empty()) return true;
  try {
    return sim::adapter::Store::ForMachine().Snapshot(adapter.store_id).started;
  } catch (const std::exception&) {
    return false;
  }
}

Hash CertificateHash(const scenario::Scenario& scenario, const std::string& id) {
  std::vector<unsigned char> der;
  try {
    der = sim::certs::CertificateDer(scenario, id);
  } catch (const std::exception&) {
    return {};  // no such certificate, or one that cannot be made
  }
  Hash hash(SHA_DIGEST_LENGTH);
  SHA1(der.data(), der.size(), hash.data());
  return hash;
}

const char* MethodName(Method method) {
  switch (method) {
    case Method::kNone: return "none";
    case Method::kLeap: return "leap";
    case Method::kMd5: return "md5";
    case Method::kPeap: return "peap";
    case Method::kTls: return "tls";
    case Method::kTtls: return "ttls";
  }
  return "none";
}

bool Needs8021x(const sim::adapter::AccessPoint& ap) {
  using sim::adapter::Security;
  return ap.security == Security::kWpa || ap.security == Security::k8021xWep || ap.security == Security::k8021xOpen;
}

int Verdict(const scenario::Scenario& scenario, const sim::adapter::AccessPoint& ap, bool wpa_mode,
            const Credentials& c) {
  const scenario::AccessPoint* configured = scenario.FindAccessPoint(ap.id);
  const scenario::Radius* radius =
      configured && !configured->radius.empty() ? scenario.FindRadius(configured->radius) : nullptr;
  if (!radius || !radius->reachable) return 67;
  // 1. The WPA mode must be the network's.
  if (wpa_mode != (ap.security == sim::adapter::Security::kWpa)) return 63;
  // 2. A method the server offers; MD5-Challenge derives no keys for WPA.
  if (c.method == Method::kNone) return 61;  // no identity to answer with
  const char* method = MethodName(c.method);
  if (!Contains(radius->methods, std::string(method))) return 63;
  if (c.method == Method::kMd5 && wpa_mode) return 68;
  // 3. The server's certificate and name.
  if (c.method == Method::kPeap || c.method == Method::kTtls || c.method == Method::kTls)
    if (int status = CheckServer(scenario, *radius, c)) return status;
  // 4. and 5. The user: password methods, inner methods, client certificates.
  std::vector<const scenario::User*> users;
  for (const scenario::User& u : scenario.users)
    if (u.radius == radius->id) users.push_back(&u);
  const scenario::User* user = nullptr;
  int status = 0;
  switch (c.method) {
    case Method::kMd5: status = CheckPassword(users, c.user, c.password, false, method, false, &user); break;
    case Method::kLeap: status = CheckPassword(users, c.user, c.password, false, method, true, &user); break;
    case Method::kPeap:
    case Method::kTtls: {
      const auto& allowed = c.method == Method::kPeap ? radius->peap_inner : radius->ttls_inner;
      if (!Contains(allowed, c.inner)) return 63;
      if (c.method == Method::kPeap && c.inner == 5)  // EAP-TLS inside the tunnel
        status = CheckClientCertificate(scenario, users, c, method, &user);
      else
        status = CheckPassword(users, c.user, c.password, true, method, false, &user);
      break;
    }
    case Method::kTls: status = CheckClientCertificate(scenario, users, c, method, &user); break;
    case Method::kNone: break;
  }
  if (status) return status;
  if (radius->outer_identity == "match" && c.method != Method::kMd5 && c.method != Method::kLeap &&
      c.identity != user->identity)
    return 61;
  return 16;
}

}  // namespace zx::supplicant
