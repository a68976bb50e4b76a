// What the supplicant learns from the simulated machine: the network adapters it binds to, the
// certificates of the machine's stores, and the verdict of a network's authentication server on the
// credentials an adapter presents. No EAP exchange is simulated: the credentials are compared with the
// scenario's [radius.*], [user.*] and [cert.*] sections directly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/adapter/radio.h"
#include "sim/scenario.h"

namespace zx::supplicant {

using Mac = std::array<std::uint8_t, 6>;
using Hash = std::vector<std::uint8_t>;

struct AdapterInfo {
  std::string key;       // stable within the machine: "wired", "dialup", "adapter:<id>", "extra:<n>"
  std::string name;      // "\DEVICE\{GUID}" on the NT family, the description on 98/ME
  Mac mac{};
  std::string store_id;  // the simulated wireless adapter's id; "" for the others
};

// The adapters the library lists, in device order: the machine's stock wired (NT) or dial-up (98/ME)
// adapter, every started wireless adapter, then the scenario's [supplicant] extra_adapters.
std::vector<AdapterInfo> ListAdapters(const scenario::Scenario& scenario);
// Whether a listed adapter is still there (a wireless adapter whose driver runs).
bool StillPresent(const AdapterInfo& adapter);

// The SHA-1 hash by which the machine's certificate stores know the certificate `id` ([cert.ID]).
Hash CertificateHash(const scenario::Scenario& scenario, const std::string& id);

enum class Method { kNone, kLeap, kMd5, kPeap, kTls, kTtls };
const char* MethodName(Method method);

struct Credentials {
  Method method = Method::kNone;
  std::string identity;     // outer identity (PEAP, TLS, TTLS)
  std::string user, password;
  std::string server_name;
  std::optional<Hash> server_cert, client_cert;  // nothing: NULL was passed
  int inner = 0;
  int use_password = 1, keep = 1;
};

// The authentication server's answer for credentials presented with `wpa_mode` at the access point:
// AcStatus8021xAuthenticated, or the failure status (see the README for the order of the checks).
int Verdict(const scenario::Scenario& scenario, const sim::adapter::AccessPoint& ap, bool wpa_mode,
            const Credentials& credentials);

// Whether the access point's network needs 802.1X.
bool Needs8021x(const sim::adapter::AccessPoint& ap);

}  // namespace zx::supplicant
