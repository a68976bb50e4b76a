// The 802.1X glue against the supplicant library on a simulated machine: the contexts it opens, keeps
// and gives back, the calls of a start and a stop as the library logs them, and authentications that
// connect the card through records sent by the engine's queue.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Config8021x.h"
#include "Supplicant.h"
#include "engine_machine_rig.h"
#include "sim/supplicant/supplicant.h"

namespace engine_testing {
namespace {

const BYTE kCardMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

// The default machine with the library's settings, an 802.1X network
// without WPA for MD5-Challenge, and a user with separate inner credentials.
std::string GlueScenario(const std::string& supplicant) {
  std::string text = zx::sim::kDefaultScenarioText;
  size_t at = text.find("[supplicant]\navailable = yes\n");
  text.replace(at, std::strlen("[supplicant]\navailable = yes\n"), "[supplicant]\n" + supplicant + "\n");
  text.insert(text.find("corp-ap = -70\n") + std::strlen("corp-ap = -70\n"), "lab1x-ap = -60\n");
  text += R"(
[ap.lab1x-ap]
ssid = "lab1x"
bssid = 00-11-22-33-44-99
channel = 6
phy = g
security = 8021x-open
radius = corp
network = corpnet

[user.bob]
radius = corp
identity = "bob@corp"
password = "md5-pass"
inner_identity = "bob"
inner_password = "tunnel-pass"
)";
  return text;
}

void CALLBACK ScanListTick(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(NULL, id);
  if (MainFrameEngine != NULL) MainFrameEngine->ProcessCommandQueue();
}

// The main frame's hooks as the main frame fills them.
std::string Args(const std::string& call) {
  size_t open = call.find('(');
  return call.substr(open + 1, call.find(") -> ") - open - 1);
}
// "#n" of the context a call returned.
std::string ResultId(const std::string& call) {
  std::string result = call.substr(call.find(") -> ") + 5);
  return result.substr(0, result.find(' '));
}

class CGlueFrame : public CMainFrameEngine {
 public:
  void StartScanListTimer() override { SetTimer(NULL, 0, SCAN_LIST_DELAY_MS, ScanListTick); }
  void Stop8021x() override { ::Stop8021x(); }
  BOOL IsSupplicantReady() override { return SupplicantReady; }
  void Start8021x(const ProfileApplyRecord& record, BOOL wpa) override {
    FillSupplicantCredentials(record);
    StartSupplicant8021x(wpa);
  }
};

class SupplicantGlue : public EngineMachine {
 protected:
  std::string ScenarioText() const override {
    return GlueScenario("available = yes\nextra_adapters = 00-1A-2B-3C-4D-5F");
  }
  void SetUp() override {
    EngineMachine::SetUp();
    MainFrameEngine = &glue_;
    live_at_start_ = zx::supplicant::LiveContexts();
    log_lines_at_start_ = ReadLog().size();
  }
  void TearDown() override {
    ReleaseSupplicantContexts();
    for (HANDLE* event : {&SupplicantGlobalEvent, &SupplicantAdapterEvent}) {
      if (*event != INVALID_HANDLE_VALUE) CloseHandle(*event);
      *event = INVALID_HANDLE_VALUE;
    }
    WpaCipherCapability = 0;
    EXPECT_EQ(zx::supplicant::LiveContexts(), live_at_start_) << "every context given out came back";
    glue_.DrainCommandQueue();
    EngineMachine::TearDown();
  }

  static std::vector<std::string> ReadLog() {
    std::ifstream in(zx::supplicant::LogFile());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The calls since the test began without their time and process: "Function(arguments) -> result".
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    std::vector<std::string> lines = ReadLog();
    for (size_t i = log_lines_at_start_; i < lines.size(); ++i) {
      size_t pid = lines[i].find(" pid=");
      size_t call = lines[i].find(' ', pid + 1);
      if (pid == std::string::npos || call == std::string::npos) continue;
      std::string text = lines[i].substr(call + 1);
      if (text.rfind("status ", 0) == 0) continue;  // the sessions' own lines
      calls.push_back(text);
    }
    return calls;
  }
  // The names of the calls, without the kind and number queries that only read what they were given.
  std::vector<std::string> CallNames() const {
    std::vector<std::string> names;
    for (const std::string& call : Calls()) {
      std::string name = call.substr(0, call.find('('));
      if (name != "AcContextType" && name != "AcStatusNumber") names.push_back(name);
    }
    return names;
  }
  std::vector<std::string> CallsOf(const std::string& name) const {
    std::vector<std::string> matching;
    for (const std::string& call : Calls())
      if (call.rfind(name + "(", 0) == 0) matching.push_back(call);
    return matching;
  }
  void ForgetCalls() { log_lines_at_start_ = ReadLog().size(); }

  static std::string HashHex(const std::vector<std::uint8_t>& hash) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : hash) {
      out += digits[b >> 4];
      out += digits[b & 15];
    }
    return out;
  }

  // A record for an 802.1X network, queued and sent as the engine sends every record.
  static ProfileApplyRecord* NewRecord(const char* ssid, ULONG mode, ULONG encryption, ULONG authenProtocol) {
    ProfileApplyRecord* r = AllocApplyRecord();
    r->Ssid.SsidLength = static_cast<ULONG>(std::strlen(ssid));
    std::memcpy(r->Ssid.Ssid, ssid, r->Ssid.SsidLength);
    r->InfrastructureMode = Ndis802_11Infrastructure;
    r->RtsThreshold = 2347;
    r->FragThreshold = 2346;
    r->AuthenticationMode = mode;
    r->EncryptionStatus = encryption;
    r->Use8021X = 1;
    r->AuthenProtocol = authenProtocol;
    r->TunnelProtocol = TUNNEL_PROTOCOL_MSCHAPV2;
    return r;
  }
  static void SetText(CHAR (&field)[PROFILE_TEXT_SIZE], const char* text) { std::strncpy(field, text, PROFILE_TEXT_SIZE - 1); }
  static void SetCert(ULONG* use, ULONG* length, BYTE* data, const std::vector<std::uint8_t>& hash) {
    *use = 1;
    *length = static_cast<ULONG>(hash.size());
    std::memcpy(data, hash.data(), hash.size());
  }
  void Send(ProfileApplyRecord* record) {
    if (glue_.EnqueueCommand({APPLY_COMMAND_RECORD, record})) glue_.ProcessCommandQueue();
  }

  // Time passes while the thread's message loop runs: the library's timer and the engine's fire.
  static void RunFor(DWORD ms) {
    for (DWORD t = 0; t < ms; t += 50) {
      zx::clock::Advance(50);
      MSG msg;
      while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
  }
  static bool Connected() {
    ULONG state = 1;
    DWORD returned = 0;
    return QueryOid(OID_GEN_MEDIA_CONNECT_STATUS, &state, sizeof state, &returned) && state == NdisMediaStateConnected;
  }

  CGlueFrame glue_;
  size_t live_at_start_ = 0;
  size_t log_lines_at_start_ = 0;
};

// Opening keeps the card among the listed adapters and releases everything else.
TEST_F(SupplicantGlue, OpeningKeepsOnlyTheCard) {
  ASSERT_TRUE(OpenSupplicantContext());
  const std::vector<std::string> names = CallNames();
  const std::vector<std::string> releases = CallsOf("AcContextRelease");
  EXPECT_EQ(AcContextType(SupplicantGlobalContext), AcContextTypeGlobal);
  ASSERT_EQ(AcContextType(SupplicantAdapterContext), AcContextTypeAdapter);
  BYTE mac[6] = {};
  AcContext status = AcAdapterGetMacAddress(SupplicantAdapterContext, mac);
  AcContextRelease(status);
  EXPECT_EQ(std::memcmp(mac, kCardMac, 6), 0) << "the card, not the extra adapter beside it";

  EXPECT_EQ(Args(CallsOf("AcGlobalOpenContextA").at(0)), "\"ZX3100\"");
  // Whatever is listed before the card (the stock wired card, when the machine has one) is asked for its
  // MAC and released; the card's entry ends the search: the iterator is released, the copy kept, then
  // the status and the entry are released. The extra adapter after the card is never reached.
  ASSERT_GE(names.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 2),
            (std::vector<std::string>{"AcGlobalOpenContextA", "AcIterateAdapters"}));
  EXPECT_EQ(std::vector<std::string>(names.end() - 6, names.end()),
            (std::vector<std::string>{"AcIterateAdaptersNext", "AcAdapterGetMacAddress", "AcContextRelease",
                                      "AcContextCopyHandle", "AcContextRelease", "AcContextRelease"}))
      << ::testing::PrintToString(names);
  ASSERT_GE(releases.size(), 3u);
  EXPECT_EQ(Args(releases.end()[-3]), ResultId(CallsOf("AcIterateAdapters").at(0)) + " iterator")
      << "the iterator goes before the copy is made";
  EXPECT_EQ(zx::supplicant::LiveContexts(), live_at_start_ + 2) << "the global and the adapter context alone";

  // A second start-up gives back the contexts it held before.
  ASSERT_TRUE(OpenSupplicantContext());
  EXPECT_EQ(zx::supplicant::LiveContexts(), live_at_start_ + 2);
  ReleaseSupplicantContexts();
  EXPECT_EQ(SupplicantGlobalContext, nullptr);
  EXPECT_EQ(SupplicantAdapterContext, nullptr);
  EXPECT_EQ(zx::supplicant::LiveContexts(), live_at_start_);
}

TEST_F(SupplicantGlue, AMacThatCannotBeReadMatchesNoAdapter) {
  DevicePath = "\\\\.\\{00000000-0000-0000-0000-000000000000}";
  EXPECT_FALSE(OpenSupplicantContext());
  EXPECT_EQ(SupplicantAdapterContext, nullptr);
  EXPECT_TRUE(CallsOf("AcContextCopyHandle").empty());
  EXPECT_EQ(zx::supplicant::LiveContexts(), live_at_start_ + 1) << "only the global context is kept";
}

class UnavailableSupplicant : public SupplicantGlue {
 protected:
  std::string ScenarioText() const override { return GlueScenario("available = no"); }
};

// Leaves SupplicantReady false and Apply makes only the stop.
TEST_F(UnavailableSupplicant, AppliesOnlyTheStop) {
  SupplicantReady = OpenSupplicantContext();
  EXPECT_FALSE(SupplicantReady);
  EXPECT_EQ(SupplicantGlobalContext, nullptr);
  EXPECT_EQ(zx::supplicant::LiveContexts(), live_at_start_) << "the error status was given back";
  EXPECT_TRUE(CallsOf("AcIterateAdapters").empty());

  ForgetCalls();
  Send(NewRecord("corp", Ndis802_11AuthModeWPA, Ndis802_11Encryption2Enabled, EAP_METHOD_PEAP));
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"AcAdapterAuthenticateStop", "AcContextRelease",
                                                   "AcContextConfigWpa", "AcContextRelease"}));
  EXPECT_EQ(CallsOf("AcAdapterAuthenticateStop").at(0).substr(0, 31), "AcAdapterAuthenticateStop(NULL)");
  EXPECT_EQ(CallsOf("AcContextConfigWpa").at(0).substr(0, 27), "AcContextConfigWpa(NULL, 0)");
}

TEST_F(SupplicantGlue, EachMethodMakesItsCredentialsCallWithTheRecordsFields) {
  ASSERT_TRUE((SupplicantReady = OpenSupplicantContext()));
  const std::string a = ResultId(CallsOf("AcContextCopyHandle").at(0));  // the kept adapter context
  const std::string g = ResultId(CallsOf("AcGlobalOpenContextA").at(0));
  const std::vector<std::uint8_t> root = zx::supplicant::CertificateHash("corp-root");
  const std::vector<std::uint8_t> alice = zx::supplicant::CertificateHash("alice-cert");
  const std::string rootBlock = "len=20 hash=" + HashHex(root);
  const std::string aliceBlock = "len=20 hash=" + HashHex(alice);

  struct Case {
    const char* what;
    ULONG mode, protocol;
    bool serverCert, clientCert;
    std::string call;  // the one credentials call, or "" for none
    std::string wpa;
  };
  const std::vector<Case> cases = {
      {"WPA PEAP with the root's hash", Ndis802_11AuthModeWPA, EAP_METHOD_PEAP, true, false,
       "AcContextConfigPeapCredentialsA(" + a + ", identity=\"bob@corp\", server=" + rootBlock +
           ", client=NULL, inner=3, user=\"bob\", password=<11 chars>, server_name=\"radius.corp.example\", 1, 1)",
       "1"},
      {"the next record without UseServerCert passes NULL", Ndis802_11AuthModeWPA, EAP_METHOD_TTLS, false, false,
       "AcContextConfigTTLSCredentialsA(" + a + ", identity=\"bob@corp\", server=NULL, client=NULL, inner=3, "
           "user=\"bob\", password=<11 chars>, server_name=\"radius.corp.example\", 1, 1)",
       "1"},
      {"TLS with both certificates", Ndis802_11AuthModeWPA, EAP_METHOD_TLS, true, true,
       "AcContextConfigTLSCredentialsA(" + a + ", identity=\"bob@corp\", server=" + rootBlock + ", client=" +
           aliceBlock + ", server_name=\"radius.corp.example\", 0, 1)",
       "1"},
      {"open with 802.1X and MD5: ID and Password, WPA off", Ndis802_11AuthModeOpen, EAP_METHOD_MD5, true, true,
       "AcContextConfigMd5CredentialsA(" + a + ", user=\"bob@corp\", password=<8 chars>)", "0"},
      {"AuthenProtocol 4: no credentials call", Ndis802_11AuthModeWPA, 4, false, false, "", "1"},
  };
  HANDLE previousEvents[2] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileApplyRecord* r = NewRecord("corp", c.mode, c.mode == Ndis802_11AuthModeWPA ? Ndis802_11Encryption2Enabled
                                                                                       : Ndis802_11EncryptionDisabled,
                                      c.protocol);
    SetText(r->ID, "bob@corp");
    SetText(r->Password, "md5-pass");
    SetText(r->TunnelID, "bob");
    SetText(r->TunnelPassword, "tunnel-pass");
    SetText(r->ServerName, "radius.corp.example");
    if (c.serverCert) SetCert(&r->UseServerCert, &r->ServerCertLen, r->ServerCertData, root);
    if (c.clientCert) SetCert(&r->UseClientCert, &r->ClientCertLen, r->ClientCertData, alice);
    if (!c.serverCert) r->ServerCertLen = 20;  // a hash left in the record counts only with its Use flag
    ForgetCalls();
    ::testing::internal::CaptureStderr();
    Send(r);
    std::string err = ::testing::internal::GetCapturedStderr();

    std::vector<std::string> expectedNames = {"AcAdapterAuthenticateStop", "AcContextRelease", "AcContextConfigWpa",
                                              "AcContextRelease", "AcContextConfigWpa", "AcContextRelease"};
    if (!c.call.empty()) {
      expectedNames.push_back(c.call.substr(0, c.call.find('(')));
      expectedNames.push_back("AcContextRelease");
    }
    for (const char* tail : {"AcContextAttachEvent", "AcContextRelease", "AcContextAttachEvent", "AcContextRelease",
                             "AcAdapterAuthenticate", "AcContextRelease"})
      expectedNames.push_back(tail);
    EXPECT_EQ(CallNames(), expectedNames);
    std::vector<std::string> wpa = CallsOf("AcContextConfigWpa");
    ASSERT_EQ(wpa.size(), 2u);
    EXPECT_EQ(Args(wpa[0]), a + ", 0") << "the stop switches WPA off";
    EXPECT_EQ(Args(wpa[1]), a + ", " + c.wpa);
    if (c.call.empty()) {
      EXPECT_EQ(err, "UtilConfigCredentials: unknown authenticate method\n");
    } else {
      EXPECT_EQ(err, "");
      std::string made = CallsOf(c.call.substr(0, c.call.find('('))).at(0);
      EXPECT_EQ(made.substr(0, made.find(" -> ")), c.call);
    }
    std::vector<std::string> attach = CallsOf("AcContextAttachEvent");
    ASSERT_EQ(attach.size(), 2u);
    EXPECT_EQ(Args(attach[0]).substr(0, Args(attach[0]).find(',')), g);
    EXPECT_EQ(Args(attach[1]).substr(0, Args(attach[1]).find(',')), a);
    // The events attached are the ones kept, each a new one; those they replace are closed.
    const HANDLE kept[2] = {SupplicantGlobalEvent, SupplicantAdapterEvent};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(Args(attach[i]), (i == 0 ? g : a) + ", event " + std::to_string(reinterpret_cast<std::uintptr_t>(kept[i])));
      EXPECT_EQ(WaitForSingleObject(kept[i], 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "auto-reset, not signalled";
      if (previousEvents[i] != INVALID_HANDLE_VALUE) {
        EXPECT_NE(kept[i], previousEvents[i]);
        EXPECT_EQ(WaitForSingleObject(previousEvents[i], 0), static_cast<DWORD>(WAIT_FAILED)) << "the replaced one is closed";
      }
      previousEvents[i] = kept[i];
    }
    EXPECT_EQ(Args(CallsOf("AcAdapterAuthenticate").at(0)), a + ", 0");
    EXPECT_EQ(zx::supplicant::LiveContexts(), live_at_start_ + 2) << "every status context was given back";
  }
}

TEST_F(SupplicantGlue, RecordsSentByTheQueueAuthenticateAndConnectTheCard) {
  ASSERT_TRUE((SupplicantReady = OpenSupplicantContext()));
  const std::vector<std::uint8_t> root = zx::supplicant::CertificateHash("corp-root");
  const std::vector<std::uint8_t> alice = zx::supplicant::CertificateHash("alice-cert");
  struct Case {
    const char* what;
    const char* ssid;
    ULONG mode, encryption, protocol;
    const char* id;
    const char* password;  // Password for MD5, TunnelPassword otherwise
    bool clientCert;
    bool connects;
  };
  const Case cases[] = {
      // first, while the library holds no credentials for the card: authentication starts and fails
      {"AuthenProtocol 4", "corp", Ndis802_11AuthModeWPA, Ndis802_11Encryption2Enabled, 4, "alice", "s3cret", false,
       false},
      {"PEAP", "corp", Ndis802_11AuthModeWPA, Ndis802_11Encryption2Enabled, EAP_METHOD_PEAP, "alice", "s3cret", false, true},
      {"PEAP, wrong password", "corp", Ndis802_11AuthModeWPA, Ndis802_11Encryption2Enabled, EAP_METHOD_PEAP, "alice",
       "wrong", false, false},
      {"TTLS", "corp", Ndis802_11AuthModeWPA, Ndis802_11Encryption2Enabled, EAP_METHOD_TTLS, "alice", "s3cret", false, true},
      {"TLS", "corp", Ndis802_11AuthModeWPA, Ndis802_11Encryption2Enabled, EAP_METHOD_TLS, "alice", "", true, true},
      {"MD5-Challenge, open with 802.1X", "lab1x", Ndis802_11AuthModeOpen, Ndis802_11EncryptionDisabled,
       EAP_METHOD_MD5, "bob@corp", "md5-pass", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileApplyRecord* r = NewRecord(c.ssid, c.mode, c.encryption, c.protocol);
    r->DisassociateFirst = 1;
    SetText(r->ID, c.id);
    SetText(r->TunnelID, c.id);
    SetText(c.protocol == EAP_METHOD_MD5 ? r->Password : r->TunnelPassword, c.password);
    SetText(r->ServerName, "radius.corp.example");
    SetCert(&r->UseServerCert, &r->ServerCertLen, r->ServerCertData, root);
    if (c.clientCert) SetCert(&r->UseClientCert, &r->ClientCertLen, r->ClientCertData, alice);
    ::testing::internal::CaptureStderr();
    Send(r);
    ::testing::internal::GetCapturedStderr();
    RunFor(6000);
    EXPECT_EQ(Connected(), c.connects);
  }
  EXPECT_EQ(zx::supplicant::LiveContexts(), live_at_start_ + 2);
}

TEST_F(SupplicantGlue, SampleRoutinesKeepOnlyTheCopiesTheyAreAskedFor) {
  ASSERT_TRUE(OpenSupplicantContext());
  AcContext kept = NULL;
  EXPECT_TRUE(TestIterateAdapters(SupplicantGlobalContext, "\\DEVICE\\{6A3C1F52", 0, &kept));
  BYTE mac[6] = {};
  AcContextRelease(AcAdapterGetMacAddress(kept, mac));
  EXPECT_EQ(std::memcmp(mac, kCardMac, 6), 0);
  EXPECT_FALSE(GetAdapterContext(SupplicantGlobalContext, "\\DEVICE\\", &kept)) << "no adapter came or went";
  EXPECT_TRUE(TestContextCopyHandle(kept));
  EXPECT_TRUE(TestContextConfigValues(kept));
  EXPECT_TRUE(TestContextConfigWpaPskAscii(kept, "correct horse battery"));
  AcAdapterStatistics statistics;
  EXPECT_TRUE(TestAdapterStats(kept, &statistics));
  EXPECT_EQ(statistics.HeldPeriod, 5u);
  EXPECT_EQ(statistics.MaxStart, 7u);
  HANDLE event = INVALID_HANDLE_VALUE;
  EXPECT_TRUE(TestEvents(kept, &event));
  EXPECT_TRUE(TestEvents(kept, &event)) << "the second replaces (and closes) the first";
  AcContextRelease(AcContextAttachEvent(kept, NULL));
  CloseHandle(event);
  AcContextRelease(kept);
  EXPECT_EQ(zx::supplicant::LiveContexts(), live_at_start_ + 2);
}

TEST(SupplicantStatusNames, AreTheLibrarysNamesForEveryNumber) {
  for (int n = -1; n <= 90; ++n) EXPECT_STREQ(SupplicantStatusNumberName(n), zx::supplicant::StatusName(n)) << n;
  EXPECT_STREQ(SupplicantStatusNumberName(17), "?AcStatusEnum?");
  EXPECT_STREQ(SupplicantStatusNumberName(85), "?");
  EXPECT_STREQ(CredentialsTypeName(AcCredentialsTypePeapGtcPassword), "PeapGtcPassword");
  EXPECT_STREQ(CredentialsTypeName(8), "?AcEapMethodEnum?");
}

TEST_F(SupplicantGlue, StatusNameReadsTheNumberOfAStatusContext) {
  AcContext status = AcAdapterAuthenticateStop(NULL);
  EXPECT_STREQ(SupplicantStatusName(status), "AcErrorNullContext");
  AcContextRelease(status);
}

}  // namespace
}  // namespace engine_testing
