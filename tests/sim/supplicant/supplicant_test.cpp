// The supplicant library against a simulated machine: the adapters it lists, the credentials each
// method presents (the port opens only for the right ones), the contexts it hands out and takes back,
// and the log of its calls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/adapter/store.h"
#include "sim/adapter/world.h"
#include "sim/machine_setup.h"
#include "sim/supplicant/supplicant.h"
#include "win32/aegis.h"
#include "win32/clock.h"
#include "win32/files.h"
#include "win32/ioctl.h"
#include "win32/message.h"
#include "win32/sync.h"

namespace zx::sim {
extern const char* const kDefaultScenarioText;
}

namespace {

constexpr const char* kScenario = R"(
[machine]
os = xp

[adapter.card]
bus = pci
mac = 00-1A-2B-3C-4D-5E
guid = {6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}

[location.desk]
corp-ap = -60
lab-ap = -62
guest-ap = -64

[ap.corp-ap]
ssid = "corp"
bssid = 00-11-22-33-44-66
channel = 11
security = wpa
wpa_group = tkip
wpa_pairwise = tkip
radius = corp

[ap.lab-ap]
ssid = "lab"
bssid = 00-11-22-33-44-99
channel = 6
security = 8021x-wep
radius = corp

[ap.guest-ap]
ssid = "guest"
bssid = 00-11-22-33-44-AA
channel = 1
security = wpa
wpa_group = tkip
wpa_pairwise = tkip
radius = guest

[radius.corp]
methods = peap, ttls, tls, md5
peap_inner = 3, 5, 6
ttls_inner = 0, 1, 2, 3, 4
server_cert = corp-radius
ca_cert = corp-root

[radius.guest]
methods = peap
server_cert = guest-radius
ca_cert = stray-root

[user.alice]
radius = corp
identity = "alice"
password = "s3cret"
client_cert = alice-cert

[user.bob]
radius = corp
identity = "bob"
password = "hunter22"
methods = md5

[user.carol]
radius = guest
identity = "carol"
password = "guestpass"

[cert.corp-root]
store = ROOT
subject_cn = "Corp Root CA"

[cert.other-root]
store = ROOT
subject_cn = "Other Root CA"

[cert.stray-root]
store = none
subject_cn = "Stray Root CA"

[cert.corp-radius]
subject_cn = "radius.corp.example"
issuer = corp-root

[cert.guest-radius]
subject_cn = "radius.guest.example"
issuer = stray-root

[cert.alice-cert]
store = MY
subject_cn = "alice"
issuer = corp-root
private_key = yes

[user.dave]
radius = corp
identity = "dave"
client_cert = dave-cert

[cert.dave-cert]
store = MY
subject_cn = "dave"
issuer = corp-root

[supplicant]
extra_adapters = 00-0C-29-00-00-01
)";

constexpr const char* kCardDevice = "\\\\.\\{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";
constexpr BYTE kCardMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

std::string ScenarioWith(const std::string& extra) { return std::string(kScenario) + extra; }

// The status number of a status context, which is released (as every caller must).
int Take(AcContext status) {
  int number = AcStatusNumber(status);
  EXPECT_EQ(AcContextRelease(status), 1);
  return number;
}

AcCertificateBlock Block(const std::vector<std::uint8_t>& hash) {
  AcCertificateBlock block{};
  block.Length = static_cast<DWORD>(hash.size());
  std::memcpy(block.Data, hash.data(), hash.size());
  return block;
}

class SupplicantTest : public ::testing::Test {
 protected:
  void SetUp() override { Init(kScenario); }
  void TearDown() override {
    if (adapter_) AcContextRelease(adapter_);
    if (global_) AcContextRelease(global_);
    EXPECT_EQ(zx::supplicant::LiveContexts(), live_at_start_) << "every context given out came back";
    zx::clock::UseReal();
    std::filesystem::remove_all(root_);
  }

  void Init(const std::string& scenario) {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("zx-supplicant-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    zx::sim::InitMachine(root_, scenario, "supplicant.ini");
    zx::clock::UseVirtual(1000000);
    zx::device::Install();
    live_at_start_ = zx::supplicant::LiveContexts();
  }

  // What the engine does at start-up: the global context, then the adapter with the driver's MAC.
  void OpenCard() {
    global_ = AcGlobalOpenContextA("ZX3100");
    ASSERT_EQ(AcContextType(global_), AcContextTypeGlobal);
    AcContext iterator = AcIterateAdapters(global_);
    ASSERT_EQ(AcContextType(iterator), AcContextTypeAdapterIterator);
    while (AcContext entry = AcIterateAdaptersNext(iterator)) {
      BYTE mac[6] = {};
      if (Take(AcAdapterGetMacAddress(entry, mac)) == AcStatusSuccess && std::memcmp(mac, kCardMac, 6) == 0)
        adapter_ = AcContextCopyHandle(entry);
      AcContextRelease(entry);
    }
    AcContextRelease(iterator);
    ASSERT_EQ(AcContextType(adapter_), AcContextTypeAdapter);
  }

  static void SetOid(std::uint32_t oid, std::vector<std::uint8_t> data) {
    HANDLE device = CreateFileA(kCardDevice, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    DWORD returned = 0;
    EXPECT_TRUE(DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, data.data(),
                                static_cast<DWORD>(data.size()), &returned, nullptr))
        << std::hex << oid;
    CloseHandle(device);
  }
  static void SetWord(std::uint32_t oid, std::uint32_t value) {
    std::vector<std::uint8_t> data(4);
    std::memcpy(data.data(), &value, 4);
    SetOid(oid | NDIS_OID_SET_BIT, data);
  }
  static void SetSsid(const std::string& ssid) {
    NDIS_802_11_SSID block{};
    block.SsidLength = static_cast<ULONG>(ssid.size());
    std::memcpy(block.Ssid, ssid.data(), ssid.size());
    std::vector<std::uint8_t> data(sizeof block);
    std::memcpy(data.data(), &block, sizeof block);
    SetOid(OID_802_11_SSID | NDIS_OID_SET_BIT, data);
  }
  static bool Connected() {
    HANDLE device = CreateFileA(kCardDevice, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    std::uint32_t oid = OID_GEN_MEDIA_CONNECT_STATUS, state = 1;
    DWORD returned = 0;
    DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, &state, 4, &returned, nullptr);
    CloseHandle(device);
    return state == NdisMediaStateConnected;
  }
  static bool PortAuthorised() {
    return sim::adapter::Store::ForMachine().Snapshot("card").port_authorised;
  }

  // Time passes while the thread's message loop runs, as in a program: the library's timer fires.
  static void RunFor(std::uint32_t ms) {
    for (std::uint32_t t = 0; t < ms; t += 50) {
      zx::clock::Advance(50);
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
  }

  // The apply of a profile as the engine orders it: stop, the driver's modes, the supplicant's
  // configuration and authentication, then the SSID that associates.
  void Apply(const std::string& ssid, bool wpa, const std::function<AcContext(AcContext)>& credentials) {
    Take(AcAdapterAuthenticateStop(adapter_));
    Take(AcContextConfigWpa(adapter_, 0));
    SetWord(OID_802_11_INFRASTRUCTURE_MODE, Ndis802_11Infrastructure);
    SetWord(OID_802_11_AUTHENTICATION_MODE, wpa ? Ndis802_11AuthModeWPA : Ndis802_11AuthModeOpen);
    SetWord(OID_802_11_ENCRYPTION_STATUS, wpa ? Ndis802_11Encryption2Enabled : Ndis802_11WEPEnabled);
    EXPECT_EQ(Take(AcContextConfigWpa(adapter_, wpa ? 1 : 0)), AcStatusSuccess);
    EXPECT_EQ(Take(credentials(adapter_)), AcStatusSuccess);
    EXPECT_EQ(Take(AcAdapterAuthenticate(adapter_, 0)), AcStatusSuccess);
    SetSsid(ssid);
  }

  std::vector<std::string> LogLines() const {
    std::ifstream in(zx::supplicant::LogFile());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string Log() const {
    std::string all;
    for (const std::string& line : LogLines()) all += line + "\n";
    return all;
  }
  std::string LastVerdict() const {
    std::string verdict;
    for (const std::string& line : LogLines()) {
      auto at = line.find(" status adapter=adapter:card ");
      if (at != std::string::npos && line.find(" 13 ") == std::string::npos && line.find(" 19 ") == std::string::npos &&
          line.find(" 69 ") == std::string::npos)
        verdict = line.substr(line.rfind(' ', line.size() - 1) + 1);
    }
    return verdict;
  }

  std::filesystem::path root_;
  size_t live_at_start_ = 0;
  AcContext global_ = nullptr;
  AcContext adapter_ = nullptr;
};

// ---------------------------------------------------------------------------------------------------
// Methods: the network decides on the credentials each method presents.

struct MethodCase {
  const char* name;
  const char* ssid;
  bool wpa;
  // PEAP / TTLS / TLS / MD5 call with these arguments.
  const char* method;
  const char* user;
  const char* password;
  int inner;
  const char* server_cert;  // cert id whose hash is passed, "" for NULL
  const char* client_cert;
  const char* server_name;
  const char* verdict;      // the last status name logged
};

// A case prints as its name (the test's own suffix), not as its bytes.
void PrintTo(const MethodCase& c, std::ostream* out) { *out << c.name; }

class Methods : public SupplicantTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(Methods, PortOpensOnlyForTheRightCredentials) {
  const MethodCase& c = GetParam();
  OpenCard();
  AcCertificateBlock server{}, client{};
  if (*c.server_cert) server = Block(zx::supplicant::CertificateHash(c.server_cert));
  if (*c.client_cert) client = Block(zx::supplicant::CertificateHash(c.client_cert));
  const AcCertificateBlock* server_arg = *c.server_cert ? &server : nullptr;
  const AcCertificateBlock* client_arg = *c.client_cert ? &client : nullptr;
  const std::string method = c.method;
  Apply(c.ssid, c.wpa, [&](AcContext adapter) {
    if (method == "peap")
      return AcContextConfigPeapCredentialsA(adapter, "anonymous", server_arg, client_arg, c.inner, c.user, c.password,
                                             c.server_name, 1, 1);
    if (method == "ttls")
      return AcContextConfigTTLSCredentialsA(adapter, "anonymous", server_arg, client_arg, c.inner, c.user, c.password,
                                             c.server_name, 1, 1);
    if (method == "tls")
      return AcContextConfigTLSCredentialsA(adapter, c.user, server_arg, client_arg, c.server_name, 0, 1);
    return AcContextConfigMd5CredentialsA(adapter, c.user, c.password);
  });
  RunFor(2000);
  const bool accepted = std::string(c.verdict) == "AcStatus8021xAuthenticated";
  EXPECT_EQ(LastVerdict(), c.verdict) << Log();
  EXPECT_EQ(PortAuthorised(), accepted);
  EXPECT_EQ(Connected(), accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Supplicant, Methods,
    ::testing::Values(
        MethodCase{"PeapAnyTrustedCa", "corp", true, "peap", "alice", "s3cret", 3, "", "", "", "AcStatus8021xAuthenticated"},
        MethodCase{"PeapChosenCaAndServerDomain", "corp", true, "peap", "alice", "s3cret", 6, "corp-root", "",
                   "corp.example", "AcStatus8021xAuthenticated"},
        MethodCase{"PeapWrongPassword", "corp", true, "peap", "alice", "secret", 3, "", "", "", "AcStatus8021xClientPasswordRejected"},
        MethodCase{"PeapUnknownUser", "corp", true, "peap", "mallory", "s3cret", 3, "", "", "", "AcStatus8021xClientIdentityRejected"},
        MethodCase{"PeapOtherCa", "corp", true, "peap", "alice", "s3cret", 3, "other-root", "", "",
                   "AcStatus8021xInvalidServerCertificate"},
        MethodCase{"PeapUntrustedCa", "guest", true, "peap", "carol", "guestpass", 3, "", "", "",
                   "AcStatus8021xInvalidServerCertificate"},
        MethodCase{"PeapWrongServerName", "corp", true, "peap", "alice", "s3cret", 3, "", "", "evil.example",
                   "AcStatus8021xInvalidServerIdentity"},
        MethodCase{"PeapSuffixIsNotADomain", "corp", true, "peap", "alice", "s3cret", 3, "", "", "rp.example",
                   "AcStatus8021xInvalidServerIdentity"},
        MethodCase{"PeapInnerMethodRefused", "corp", true, "peap", "alice", "s3cret", 4, "", "", "", "AcStatus8021xEapMethodRejected"},
        MethodCase{"PeapForAnMd5OnlyUser", "corp", true, "peap", "bob", "hunter22", 3, "", "", "", "AcStatus8021xEapMethodRejected"},
        MethodCase{"TtlsRight", "corp", true, "ttls", "alice", "s3cret", 1, "corp-root", "", "", "AcStatus8021xAuthenticated"},
        MethodCase{"TlsRight", "corp", true, "tls", "alice", "", 0, "", "alice-cert", "radius.corp.example",
                   "AcStatus8021xAuthenticated"},
        MethodCase{"TlsSomeoneElsesCertificate", "corp", true, "tls", "alice", "", 0, "", "corp-root", "",
                   "AcStatus8021xTlsCertificateRejected"},
        MethodCase{"TlsWithoutCertificate", "corp", true, "tls", "alice", "", 0, "", "", "", "AcStatus8021xTlsCertificateRejected"},
        MethodCase{"TlsCertificateWithoutKey", "corp", true, "tls", "dave", "", 0, "", "dave-cert", "",
                   "AcStatus8021xTlsCertificateRejected"},
        MethodCase{"Md5OnWep", "lab", false, "md5", "bob", "hunter22", 0, "", "", "", "AcStatus8021xAuthenticated"},
        MethodCase{"Md5WrongPassword", "lab", false, "md5", "bob", "hunter2", 0, "", "", "", "AcStatus8021xClientPasswordRejected"},
        MethodCase{"Md5GivesNoWpaKeys", "corp", true, "md5", "bob", "hunter22", 0, "", "", "", "AcStatus8021xSuccessButInvalidKey"}),
    [](const ::testing::TestParamInfo<MethodCase>& p) { return std::string(p.param.name); });

TEST_F(SupplicantTest, WpaModeMustMatchTheNetwork) {
  OpenCard();
  // WPA at the driver, but the supplicant told WPA mode is off.
  Take(AcAdapterAuthenticateStop(adapter_));
  SetWord(OID_802_11_INFRASTRUCTURE_MODE, Ndis802_11Infrastructure);
  SetWord(OID_802_11_AUTHENTICATION_MODE, Ndis802_11AuthModeWPA);
  SetWord(OID_802_11_ENCRYPTION_STATUS, Ndis802_11Encryption2Enabled);
  Take(AcContextConfigWpa(adapter_, 0));
  Take(AcContextConfigPeapCredentialsA(adapter_, "alice", nullptr, nullptr, 3, "alice", "s3cret", "", 1, 1));
  Take(AcAdapterAuthenticate(adapter_, 0));
  SetSsid("corp");
  RunFor(2000);
  EXPECT_EQ(LastVerdict(), "AcStatus8021xEapMethodRejected");
  EXPECT_FALSE(Connected());
}

// Success follows the association and a stopped session decides nothing.
TEST_F(SupplicantTest, SuccessFollowsAssociation) {
  OpenCard();
  Apply("corp", true, [](AcContext a) {
    return AcContextConfigPeapCredentialsA(a, "alice", nullptr, nullptr, 3, "alice", "s3cret", "", 1, 1);
  });
  RunFor(300);
  EXPECT_FALSE(Connected()) << "the exchange takes its time after the association";
  RunFor(1000);
  EXPECT_TRUE(Connected());
  EXPECT_NE(Log().find("status adapter=adapter:card bss=00-11-22-33-44-66 69 AcStatus8021xSuccessKeyReceived"),
            std::string::npos);

  // Stopped before the association: the link waits for a verdict that never comes.
  Take(AcAdapterAuthenticateStop(adapter_));
  SetWord(OID_802_11_INFRASTRUCTURE_MODE, Ndis802_11Infrastructure);
  SetWord(OID_802_11_AUTHENTICATION_MODE, Ndis802_11AuthModeWPA);
  SetWord(OID_802_11_ENCRYPTION_STATUS, Ndis802_11Encryption2Enabled);
  SetSsid("corp");
  RunFor(2000);
  EXPECT_FALSE(PortAuthorised());
  EXPECT_FALSE(Connected());

  // Closing the library (its last global context) ends the session too.
  Take(AcAdapterAuthenticate(adapter_, 0));
  EXPECT_EQ(AcContextRelease(global_), 1);
  global_ = nullptr;
  SetWord(OID_802_11_INFRASTRUCTURE_MODE, Ndis802_11Infrastructure);
  SetSsid("corp");
  RunFor(2000);
  EXPECT_FALSE(PortAuthorised());
}

TEST_F(SupplicantTest, DefaultMachineConnectsToCorpWithAlice) {
  std::filesystem::remove_all(root_);
  Init(zx::sim::kDefaultScenarioText);
  OpenCard();
  AcCertificateBlock ca = Block(zx::supplicant::CertificateHash("corp-root"));
  Apply("corp", true, [&](AcContext a) {
    return AcContextConfigPeapCredentialsA(a, "alice", &ca, nullptr, 3, "alice", "s3cret", "radius.corp.example", 1, 1);
  });
  RunFor(2000);
  EXPECT_TRUE(Connected()) << Log();
}

// ---------------------------------------------------------------------------------------------------
// Adapters and the global context.

TEST_F(SupplicantTest, ListsEveryAdapterAndOnlyOneHasTheDriversMac) {
  global_ = AcGlobalOpenContextA("ZX3100");
  AcContext iterator = AcIterateAdapters(global_);
  std::vector<std::string> seen;
  int matching = 0;
  while (AcContext entry = AcIterateAdaptersNext(iterator)) {
    EXPECT_EQ(AcContextType(entry), AcContextTypeAdapter);
    BYTE mac[6];
    char name[128];
    EXPECT_EQ(Take(AcAdapterGetMacAddress(entry, mac)), AcStatusSuccess);
    EXPECT_EQ(Take(AcAdapterGetNameA(entry, name, sizeof name)), AcStatusSuccess);
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    seen.push_back(std::string(text) + " " + name);
    matching += std::memcmp(mac, kCardMac, 6) == 0;
    EXPECT_EQ(Take(AcAdapterGetNameA(entry, name, 4)), AcErrorBufferTooSmall);
    AcContextRelease(entry);
  }
  EXPECT_EQ(AcIterateAdaptersNext(iterator), nullptr) << "the end stays the end";
  AcContextRelease(iterator);
  EXPECT_EQ(matching, 1);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "00-0D-60-3A-21-07 \\DEVICE\\{3B1E9A40-5C2D-4E6F-8A7B-0C1D2E3F4A50}") << "the wired card";
  EXPECT_EQ(seen[1], "00-1A-2B-3C-4D-5E \\DEVICE\\{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}");
  EXPECT_EQ(seen[2].substr(0, 17), "00-0C-29-00-00-01");
  EXPECT_EQ(AcContextType(iterator), AcContextTypeNone) << "released";
}

TEST_F(SupplicantTest, UnpluggedAdapterIsReportedAndItsContextAnswersFailure) {
  OpenCard();
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(Take(AcContextAttachEvent(global_, event)), AcStatusEventAttached);
  HANDLE back = nullptr;
  EXPECT_EQ(Take(AcContextGetEvent(global_, &back)), AcStatusSuccess);
  EXPECT_EQ(back, event);
  EXPECT_EQ(Take(AcGlobalQueryStatus(global_)), AcStatusNoStatusChange);

  sim::adapter::Store store = sim::adapter::Store::ForMachine();
  sim::adapter::world::Unplug(store, "card");
  RunFor(200);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "the adapter watch set the global event";
  AcContext status = AcGlobalQueryStatus(global_);
  EXPECT_EQ(AcStatusNumber(status), AcStatusRemoveAdapter);
  AcContext removed = AcStatusGetAdapter(status);
  AcContextRelease(status);
  BYTE mac[6];
  EXPECT_EQ(Take(AcAdapterGetMacAddress(removed, mac)), AcErrorFailure);
  EXPECT_EQ(Take(AcAdapterGetMacAddress(adapter_, mac)), AcErrorFailure);
  AcContextRelease(removed);
  EXPECT_EQ(Take(AcContextAttachEvent(global_, nullptr)), AcStatusEventDetached);
  CloseHandle(event);
}

TEST_F(SupplicantTest, GlobalOpenRefusedWhenTheLibraryIsUnavailable) {
  std::filesystem::remove_all(root_);
  Init(ScenarioWith("available = no\n"));
  AcContext status = AcGlobalOpenContextA("ZX3100");
  EXPECT_EQ(AcContextType(status), AcContextTypeStatus);
  EXPECT_EQ(Take(status), AcErrorInitializationFailure);
  EXPECT_EQ(Take(AcGlobalOpenContextA(nullptr)), AcErrorNullFunctionParamater);
}

// Strict library has one global context and an overridden MAC matches nothing.
TEST_F(SupplicantTest, StrictLibraryOneContext) {
  std::filesystem::remove_all(root_);
  Init(ScenarioWith("strict = yes\nmac_override = 02-00-00-00-00-01\nend = status45\n"));
  global_ = AcGlobalOpenContextA("ZX3100");
  EXPECT_EQ(Take(AcGlobalOpenContextA("ZX3100")), AcErrorOnlyOneGlobalContext);
  AcContext iterator = AcIterateAdapters(global_);
  int entries = 0, matching = 0;
  AcContext entry;
  while (AcContextType(entry = AcIterateAdaptersNext(iterator)) == AcContextTypeAdapter) {
    BYTE mac[6];
    Take(AcAdapterGetMacAddress(entry, mac));
    matching += std::memcmp(mac, kCardMac, 6) == 0;
    ++entries;
    AcContextRelease(entry);
  }
  EXPECT_EQ(Take(entry), AcErrorNoMoreAdapters);
  AcContextRelease(iterator);
  EXPECT_EQ(entries, 3);
  EXPECT_EQ(matching, 0);
}

// ---------------------------------------------------------------------------------------------------
// Contexts.

TEST_F(SupplicantTest, ContextsComeBackAndWrongOnesAreRefused) {
  OpenCard();
  EXPECT_EQ(zx::supplicant::LiveContexts(), live_at_start_ + 2) << "the engine keeps the global and one adapter";
  EXPECT_EQ(zx::supplicant::LiveContexts(AcContextTypeGlobal), 1u);
  EXPECT_EQ(zx::supplicant::LiveContexts(AcContextTypeAdapter), 1u);

  AcContext copy = AcContextCopyHandle(adapter_);
  EXPECT_EQ(AcContextType(copy), AcContextTypeAdapter);
  EXPECT_EQ(Take(AcContextConfigWpa(copy, 1)), AcStatusSuccess);
  AcAdapterStatistics stats{};
  EXPECT_EQ(Take(AcAdapterGetStatistics(adapter_, &stats)), AcStatusSuccess);
  EXPECT_EQ(stats.WpaMode, 1u) << "a copy is the same adapter";
  EXPECT_EQ(AcContextRelease(copy), 1);
  EXPECT_EQ(AcContextRelease(copy), 0) << "double release";
  EXPECT_EQ(AcContextType(copy), AcContextTypeNone);
  EXPECT_EQ(AcContextRelease(nullptr), 0);
  EXPECT_NE(Log().find("AcContextRelease(#" + std::to_string(reinterpret_cast<std::uintptr_t>(copy)) +
                       " stale) -> 0 double release"),
            std::string::npos);

  struct Refusal {
    const char* what;
    std::function<AcContext()> call;
    int status;
  };
  AcCertificateBlock too_long{};
  too_long.Length = AC_CERT_DATA_SIZE + 1;
  const std::string long_text(AC_MAX_TEXT + 1, 'x');
  const Refusal refusals[] = {
      {"stop without an adapter", [] { return AcAdapterAuthenticateStop(nullptr); }, AcErrorNullContext},
      {"stale adapter", [&] { return AcContextConfigWpa(copy, 1); }, AcErrorNotCorrectContext},
      {"global as adapter", [&] { return AcAdapterAuthenticate(global_, 0); }, AcErrorNotAdapterContext},
      {"adapter as global", [&] { return AcIterateAdapters(adapter_); }, AcErrorNotGlobalContext},
      {"adapter as iterator", [&] { return AcIterateAdaptersNext(adapter_); }, AcErrorNotIteratorContext},
      {"no MAC buffer", [&] { return AcAdapterGetMacAddress(adapter_, nullptr); }, AcErrorNullFunctionParamater},
      {"NULL password", [&] { return AcContextConfigMd5CredentialsA(adapter_, "bob", nullptr); },
       AcErrorNullFunctionParamater},
      {"text too long",
       [&] { return AcContextConfigMd5CredentialsA(adapter_, long_text.c_str(), "x"); }, AcErrorInvalidParameter},
      {"certificate too long",
       [&] { return AcContextConfigTLSCredentialsA(adapter_, "alice", &too_long, nullptr, "", 0, 1); },
       AcErrorInvalidParameter},
      {"event on an iterator",
       [&] {
         AcContext it = AcIterateAdapters(global_);
         AcContext s = AcContextAttachEvent(it, nullptr);
         AcContextRelease(it);
         return s;
       },
       AcErrorNotCorrectContextForEvent},
  };
  for (const Refusal& r : refusals) {
    AcContext status = r.call();
    EXPECT_EQ(AcContextType(status), AcContextTypeStatus) << r.what;
    EXPECT_EQ(Take(status), r.status) << r.what;
  }
  EXPECT_EQ(AcStatusNumber(adapter_), AcErrorNotCorrectContext) << "an adapter has no status number";
  EXPECT_EQ(zx::supplicant::LiveContexts(), live_at_start_ + 2);
}

TEST_F(SupplicantTest, SampleRoutineCalls) {
  OpenCard();
  EXPECT_EQ(Take(AcAdapterSet8021xValues(adapter_, 5, 10, 5, 7)), AcStatusSuccess);
  EXPECT_EQ(Take(AcAdapterSet8021xValues(adapter_, -1, 10, 5, 7)), AcErrorInvalidParameter);
  EXPECT_EQ(Take(AcContextConfigWpaPskAscii(adapter_, "long enough phrase")), AcStatusSuccess);
  EXPECT_EQ(Take(AcContextConfigWpaPskAscii(adapter_, "short")), AcErrorInvalidParameter);
  EXPECT_EQ(Take(AcAdapterQueryCredentials(adapter_)), AcStatusNoStatusChange) << "nothing asked yet";

  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  Take(AcContextAttachEvent(adapter_, event));
  Apply("corp", true, [](AcContext a) {
    return AcContextConfigPeapCredentialsA(a, "alice", nullptr, nullptr, 3, "alice", "wrong", "", 1, 1);
  });
  RunFor(2000);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "the adapter's event marks the status change";
  AcContext query = AcAdapterQueryCredentials(adapter_);
  EXPECT_EQ(AcContextType(query), AcContextTypeCredentialsQuery);
  EXPECT_EQ(AcCredentialsNumber(query), AcCredentialsTypePeap);
  EXPECT_EQ(AcCredentialsNumber(adapter_), -1);
  AcContextRelease(query);

  AcAdapterStatistics stats{};
  EXPECT_EQ(Take(AcAdapterGetStatistics(adapter_, &stats)), AcStatusSuccess);
  EXPECT_EQ(stats.Size, 48u);
  EXPECT_EQ(stats.Started, 1u);
  EXPECT_EQ(stats.Failed, 1u);
  EXPECT_EQ(stats.Succeeded, 0u);
  EXPECT_EQ(stats.LastStatus, static_cast<DWORD>(AcStatus8021xClientPasswordRejected));
  EXPECT_EQ(stats.MaxStart, 7u);
  Take(AcContextAttachEvent(adapter_, nullptr));
  CloseHandle(event);
}

// ---------------------------------------------------------------------------------------------------
// The log.

TEST_F(SupplicantTest, LogHasOneLinePerCallWithItsArgumentsAndNoSecret) {
  OpenCard();
  AcCertificateBlock ca = Block(zx::supplicant::CertificateHash("corp-root"));
  Take(AcContextConfigPeapCredentialsA(adapter_, "alice@corp", &ca, nullptr, 3, "alice", "s3cret", "corp.example",
                                       1, 1));
  Take(AcContextConfigWpaPskAscii(adapter_, "correct horse battery"));
  Take(AcAdapterAuthenticate(adapter_, 0));
  Take(AcAdapterAuthenticateStop(adapter_));

  const std::string log = Log();
  EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
  EXPECT_EQ(log.find("correct horse"), std::string::npos) << log;
  std::string hash;
  for (size_t i = 0; i < ca.Length; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", ca.Data[i]);
    hash += pair;
  }
  const std::string adapter = std::string("#").append(std::to_string(reinterpret_cast<std::uintptr_t>(adapter_)));
  for (const std::string& expected : {
           std::string("AcGlobalOpenContextA(\"ZX3100\") -> #"),
           std::string("AcContextCopyHandle(#"),
           "AcContextConfigPeapCredentialsA(" + adapter + ", identity=\"alice@corp\", server=len=20 hash=" + hash +
               ", client=NULL, inner=3, user=\"alice\", password=<6 chars>, server_name=\"corp.example\", 1, 1) -> #",
           "AcContextConfigWpaPskAscii(" + adapter + ", <21 chars>) -> #",
           "AcAdapterAuthenticate(" + adapter + ", 0) -> #",
           "AcAdapterAuthenticateStop(" + adapter + ") -> #",
           std::string(" status 10 AcStatus8021xStopped"),
       })
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
  for (const std::string& line : LogLines()) {
    EXPECT_EQ(line.rfind("t=", 0), 0u) << line;
    EXPECT_NE(line.find(" pid=" + std::to_string(::getpid()) + " "), std::string::npos) << line;
  }
}

TEST(SupplicantStatusNames, NamesAndGaps) {
  EXPECT_STREQ(zx::supplicant::StatusName(30), "AcStatusSuccess");
  EXPECT_STREQ(zx::supplicant::StatusName(51), "AcErrorNullFunctionParamater");
  EXPECT_STREQ(zx::supplicant::StatusName(84), "AcStatusDhcpFailure");
  EXPECT_STREQ(zx::supplicant::StatusName(17), "?AcStatusEnum?");
  EXPECT_STREQ(zx::supplicant::StatusName(0), "?");
  EXPECT_STREQ(zx::supplicant::StatusName(85), "?");
}

}  // namespace
