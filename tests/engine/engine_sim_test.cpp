// The engine spine against the simulated adapter: machines made as `zxsim init` makes them, the driver
// model behind CreateFileA and DeviceIoControl, its fault injection and its request log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AdapterDiscovery.h"
#include "ApplyRecord.h"
#include "DriverAccess.h"
#include "MainFrameEngine.h"
#include "sim/adapter/setup.h"
#include "sim/adapter/store.h"
#include "sim/adapter/world.h"
#include "sim/machine_setup.h"
#include "sim/scenario.h"
#include "win32/clock.h"
#include "win32/ioctl.h"
#include "win32/registry.h"

namespace zx::sim {
// Scenario text of the default machine, defined with the simulator; the tests that load it as
// "default.ini" expect Windows XP, an administrator and one b/g adapter whose log is read as
// "card".
extern const char* const kDefaultScenarioText;
}

namespace {

// The request log writes a set under its OID with NDIS_OID_SET_BIT or'd in and a query under the
// plain OID, so expected set entries are built with S; the scan test expects
// S(OID_802_11_BSSID_LIST_SCAN) followed by the bare OID_802_11_BSSID_LIST.
constexpr DWORD S(DWORD oid) { return oid | NDIS_OID_SET_BIT; }

// A 98 SE machine whose USB stick is declared before an a/b/g PCI card; the 98 SE test expects the
// stick to open first as \\.\ZX3170 and the card as \\.\ZX3100 only after the stick is unplugged.
const char kTwoAdapters98[] = R"(
[machine]
os = 98se
admin = yes
[adapter.stick]
bus = usb
[adapter.card]
bus = pci
bands = abg
)";

// An XP machine with two USB sticks, only the second a/b/g, so whether 11a is reported shows which
// stick was opened.
const char kTwoSticksXp[] = R"(
[machine]
os = xp
[adapter.one]
bus = usb
[adapter.two]
bus = usb
bands = abg
)";

// The main frame's scan-list timer, as its poll runs it: a one-shot that continues the queue.
void CALLBACK ScanListTick(HWND, UINT, UINT_PTR id, DWORD) {
  // Killing the timer before continuing makes each StartScanListTimer call fire once; the null
  // check makes a tick dispatched after TearDown cleared MainFrameEngine do nothing.
  KillTimer(NULL, id);
  if (MainFrameEngine != NULL) MainFrameEngine->ProcessCommandQueue();
}

// Engine frame whose scan-list timer is a thread timer with a callback, so it fires only when
// RunFor pumps messages after virtual time has moved SCAN_LIST_DELAY_MS past the request.
class SimFrame : public CMainFrameEngine {
 public:
  // With no window, id 0 lets SetTimer pick a fresh id, which ScanListTick later receives and
  // kills.
  void StartScanListTimer() override { SetTimer(NULL, 0, SCAN_LIST_DELAY_MS, ScanListTick); }
};

// One parsed line of an adapter's request log: time comes from its t= field, oid is as logged
// (sets carry the set bit), and ok is whether the line contains "-> OK".
struct LoggedRequest {
  DWORD time;
  char kind;  // 'Q' or 'S'
  DWORD oid;
  bool ok;
};

class EngineOnSimulatedAdapter : public ::testing::Test {
 protected:
  // Builds a fresh machine in a fixed order: the files under root_, the simulated adapters from
  // the same scenario text, a virtual clock, the device layer, then the store over them; the
  // engine globals are reset and detection rerun because those globals outlive a test.
  void Init(const std::string& text, const std::string& name) {
    // The process id and test name keep concurrent runs and different tests out of each other's
    // directory.
    root_ = std::filesystem::temp_directory_path() /
            ("zx-engine-sim-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers from an earlier run with the same process id and test name would otherwise end up
    // in this machine.
    std::filesystem::remove_all(root_);
    zx::sim::InitMachine(root_, text, name);
    sim::adapter::SetUpMachine(zx::scenario::Parse(text, name));
    // The clock starts at 5,000,000 ms and moves only through RunFor or zx::clock::Advance;
    // GetTickCount and the log's t= values both come from it, which is what lets the timing test
    // subtract one from the other.
    zx::clock::UseVirtual(5000000);
    zx::device::Install();
    // The store can only be opened once the machine exists; Log, LogSize and the world calls all
    // read it.
    store_.emplace(sim::adapter::Store::ForMachine());
    OsCode = OS_CODE_UNKNOWN;
    Supports11a = FALSE;
    DevicePath.clear();
    // The scan-list tick reaches the engine through this global, so it must point at frame_ before
    // any timer can fire.
    MainFrameEngine = &frame_;
    // Detection runs before the administrator check, whose answer depends on the OS code (the
    // environment tests count 98 SE and NT4 as administrator whatever the setting).
    DetectOsVersion(&frame_);
    IsUserAdministrator(&frame_);
  }
  // Pending retries and queued commands are drained while the frame and its globals are still
  // valid, then the BSSID buffer is freed and the real clock restored so later tests do not run on
  // virtual time.
  void TearDown() override {
    DrainRetryQueue();
    frame_.DrainCommandQueue();
    FreeBssidListBuffer();
    MainFrameEngine = nullptr;
    zx::clock::UseReal();
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }
  // On the NT family FindAdapters only collects candidate indexes and OpenAdapter with FALSE opens
  // the first without offering a choice; on 98 SE and ME FindAdapters itself opens the first
  // device that answers, as the environment tests show.
  void OpenFirstAdapter() {
    ASSERT_TRUE(FindAdapters(&frame_));
    if (IsNtFamily()) {
      ASSERT_TRUE(OpenAdapter(&frame_, FALSE));
    }
  }

  // Steps virtual time 10 ms at a time, dispatching every pending message, and so every due timer
  // callback, before each step and once more at the end: RunFor(2000) pumps 201 times but advances
  // exactly 2000 ms, so a timer due at the last instant still runs.
  static void RunFor(DWORD ms) {
    for (DWORD elapsed = 0; elapsed <= ms; elapsed += 10) {
      MSG msg;
      while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      if (elapsed < ms) zx::clock::Advance(10);
    }
  }
  // Reads the key the engine derived for the opened adapter under HKLM with read access only, and
  // closes it again.
  static bool DriverKeyExists() {
    HKEY key = NULL;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DriverKeyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  static ULONG QueryWord(DWORD oid) {
    // The marker stays in value if a query succeeds without writing, so such a reply stands out
    // instead of reading as 0.
    ULONG value = 0xDEADBEEF;
    DWORD returned = 0;
    // A failed query is reported with its OID in hex, but the marker is still returned, so the
    // caller's comparison fails as well.
    EXPECT_TRUE(QueryOid(oid, &value, sizeof(value), &returned)) << std::hex << oid;
    return value;
  }

  // The adapter's request log from line `from` on.
  std::vector<LoggedRequest> Log(const std::string& adapter, size_t from = 0) const {
    std::vector<LoggedRequest> requests;
    std::vector<std::string> lines = store_->ReadLog(adapter);
    // from is a LogSize snapshot taken before the action under test, so only the requests that
    // action caused are returned.
    for (size_t i = from; i < lines.size(); ++i) {
      unsigned time = 0, oid = 0;
      char kind = 0;
      char id[64];
      // Each line is read as "t=<time> <id> <kind> 0x<oid>"; lines without all four fields are
      // skipped, and the id, at most 63 characters, is read only to get past it.
      if (std::sscanf(lines[i].c_str(), "t=%u %63s %c 0x%x", &time, id, &kind, &oid) != 4) continue;
      requests.push_back({time, kind, oid, lines[i].find("-> OK") != std::string::npos});
    }
    return requests;
  }
  size_t LogSize(const std::string& adapter) const { return store_->ReadLog(adapter).size(); }
  // Only sets are kept, still carrying the set bit, in the order the driver received them.
  std::vector<DWORD> SetOids(const std::string& adapter, size_t from) const {
    std::vector<DWORD> oids;
    for (const LoggedRequest& request : Log(adapter, from)) {
      if (request.kind == 'S') oids.push_back(request.oid);
    }
    return oids;
  }

  SimFrame frame_;
  std::filesystem::path root_;
  // Optional because a Store can only be made once Init has set the machine up.
  std::optional<sim::adapter::Store> store_;
};

TEST_F(EngineOnSimulatedAdapter, XpFindsAndOpensTheCardAndReadsItsCapabilities) {
  Init(zx::sim::kDefaultScenarioText, "default.ini");
  EXPECT_EQ(OsCode, OS_CODE_WINXP);
  EXPECT_TRUE(UserIsAdmin);
  OpenFirstAdapter();
  EXPECT_EQ(frame_.m_AdapterIndexes.size(), 1u);
  EXPECT_EQ(DevicePath, "\\\\.\\{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}");
  EXPECT_EQ(AdapterInstanceId, "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}");
  // rfind from position 0 can only match at the start, so this checks the prefix: the network
  // class key under Control\Class.
  EXPECT_EQ(DriverKeyPath.rfind("System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\", 0),
            0u);
  EXPECT_TRUE(DriverKeyExists());
  EXPECT_TRUE(QueryDriverVersion(&frame_));
  // The driver reports NDIS 5.1, kept as 0x0501.
  EXPECT_EQ(DriverNdisVersion, 0x0501);
  QueryNetworkTypesSupported(&frame_);
  EXPECT_FALSE(Supports11a) << "a b/g card";

  // Query and set round trips.
  DWORD returned = 0;
  ULONG mode = ZX_PHY_MODE_B;
  // Each set is read back to show the driver kept the value rather than only acknowledging it.
  EXPECT_TRUE(SetOid(OID_PRIV_WIRELESS_MODE, &mode, 4, &returned, SET_OID_ATTEMPTS));
  EXPECT_EQ(QueryWord(OID_PRIV_WIRELESS_MODE), static_cast<ULONG>(ZX_PHY_MODE_B));
  ULONG radio = 0;
  EXPECT_TRUE(SetOid(OID_PRIV_RADIO, &radio, 4, &returned, SET_OID_ATTEMPTS));
  EXPECT_EQ(QueryWord(OID_PRIV_RADIO), 0u);
  EXPECT_EQ(zx::device::OpenDeviceHandles(), 0u) << "every request closes its own handle";
}

TEST_F(EngineOnSimulatedAdapter, On98SeTheFirstAdapterInDeviceOrderIsOpened) {
  Init(kTwoAdapters98, "two-98.ini");
  EXPECT_EQ(OsCode, OS_CODE_WIN98SE);
  EXPECT_TRUE(UserIsAdmin);
  OpenFirstAdapter();
  EXPECT_TRUE(frame_.m_bAdapterOpen);
  EXPECT_EQ(DevicePath, "\\\\.\\ZX3170");
  EXPECT_EQ(DriverKeyPath.rfind("System\\CurrentControlSet\\Services\\Class\\Net\\", 0), 0u);
  EXPECT_TRUE(DriverKeyExists());
  // Media connect status 1 is the NDIS disconnected state; the same query returns 0 once connected
  // in the apply test.
  EXPECT_EQ(QueryWord(OID_GEN_MEDIA_CONNECT_STATUS), 1u) << "the stick answers, not yet associated";
  QueryDriverVersion(&frame_);
  EXPECT_EQ(DriverNdisVersion, 0x0500);

  // With the stick unplugged the card is the first whose device name opens.
  sim::adapter::world::Unplug(*store_, "stick");
  // The open flag is cleared before searching again, as the environment tests also do before each
  // search on 98 SE.
  frame_.m_bAdapterOpen = FALSE;
  OpenFirstAdapter();
  EXPECT_EQ(DevicePath, "\\\\.\\ZX3100");
  QueryNetworkTypesSupported(&frame_);
  EXPECT_TRUE(Supports11a) << "an a/b/g card";
}

TEST_F(EngineOnSimulatedAdapter, TwoSticksOnXpAreCollectedInDeviceOrder) {
  Init(kTwoSticksXp, "two-xp.ini");
  OpenFirstAdapter();
  ASSERT_EQ(frame_.m_AdapterIndexes.size(), 2u);
  std::string first = AdapterInstanceId;
  QueryNetworkTypesSupported(&frame_);
  EXPECT_FALSE(Supports11a) << "the first stick is opened";
  sim::adapter::world::Unplug(*store_, "one");
  OpenFirstAdapter();
  // Unplugging removes the first stick from the device tree, so only the second is collected and
  // opened, and its a/b/g bands show up as 11a support.
  EXPECT_EQ(frame_.m_AdapterIndexes.size(), 1u);
  EXPECT_NE(AdapterInstanceId, first);
  QueryNetworkTypesSupported(&frame_);
  EXPECT_TRUE(Supports11a);
}

// Refused set is repeated up to three attempts, 500 ms apart.
TEST_F(EngineOnSimulatedAdapter, RefusedSetRepeatsThreeTimes) {
  Init(zx::sim::kDefaultScenarioText, "default.ini");
  OpenFirstAdapter();
  struct Case {
    std::int32_t refusals;
    std::vector<DWORD> attempts;
    bool lastOk;
  };
  // refusals is how many sets the driver turns down before accepting, with -1 for turning down
  // all: one refusal gives attempts at 0 and 500 ms with the second accepted, two give 0, 500 and
  // 1000, and -1 gives the same three with the last refused and no fourth.
  const Case cases[] = {{1, {0, 500}, true}, {2, {0, 500, 1000}, true}, {-1, {0, 500, 1000}, false}};
  for (const Case& c : cases) {
    sim::adapter::world::FailNext(*store_, "card", OID_PRIV_TX_POWER, sim::adapter::FaultRule::kSet, c.refusals);
    size_t from = LogSize("card");
    DWORD start = GetTickCount();
    LONG percent = 50;
    DWORD returned = 0;
    // The first attempt is refused in every case, so SetOid returns FALSE at once and the repeats
    // run later from the retry queue while RunFor advances time.
    EXPECT_FALSE(SetOid(OID_PRIV_TX_POWER, &percent, 4, &returned, SET_OID_ATTEMPTS));
    // 3000 ms covers the last attempt at 1000 ms with room for a fourth that must not appear.
    RunFor(3000);
    std::vector<DWORD> times;
    bool lastOk = false;
    for (const LoggedRequest& request : Log("card", from)) {
      if (request.kind != 'S' || request.oid != S(OID_PRIV_TX_POWER)) continue;
      // Times are made relative to the tick count read just before SetOid, as the log and
      // GetTickCount share the virtual clock.
      times.push_back(request.time - start);
      lastOk = request.ok;
    }
    EXPECT_EQ(times, c.attempts) << "refusals " << c.refusals;
    EXPECT_EQ(lastOk, c.lastOk) << "refusals " << c.refusals;
    EXPECT_TRUE(SetRetryQueue.empty());
    // Faults are cleared after each case so the next one starts with no refusal left over.
    sim::adapter::world::ClearFaults(*store_, "card");
  }
}

TEST_F(EngineOnSimulatedAdapter, ScanThenTheListIsFetchedIntoTheBuffer) {
  Init(zx::sim::kDefaultScenarioText, "default.ini");
  OpenFirstAdapter();
  // The list query writes into this buffer, so it must exist before the scan is requested.
  ASSERT_TRUE(AllocBssidListBuffer());
  size_t from = LogSize("card");
  // The scan set is sent at once and the scan-list timer started; the list is only queried when
  // that timer fires.
  RequestRescan();
  EXPECT_TRUE(ScanPending);
  RunFor(2000);
  EXPECT_TRUE(ScanPending) << "the list is fetched 2100 ms after the request";
  RunFor(200);
  EXPECT_FALSE(ScanPending);
  std::vector<LoggedRequest> requests = Log("card", from);
  // Exactly two requests: nothing else reaches the card between the scan and the list fetch.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].oid, S(OID_802_11_BSSID_LIST_SCAN));
  EXPECT_EQ(requests[1].oid, OID_802_11_BSSID_LIST);
  EXPECT_EQ(requests[1].time - requests[0].time, static_cast<DWORD>(SCAN_LIST_DELAY_MS));

  std::vector<std::string> ssids;
  CBssidListWalker walker(BssidListBuffer, BSSID_LIST_BUFFER_SIZE);
  while (const NDIS_WLAN_BSSID_EX* entry = walker.Next()) {
    // SSIDs in the list are not NUL-terminated, so each is built from its SsidLength.
    ssids.emplace_back(reinterpret_cast<const char*>(entry->Ssid.Ssid), entry->Ssid.SsidLength);
  }
  // The walker and CountBssidListEntries must agree on how many entries the buffer holds.
  EXPECT_EQ(ssids.size(), CountBssidListEntries(BssidListBuffer, BSSID_LIST_BUFFER_SIZE));
  EXPECT_GE(ssids.size(), 4u);
  EXPECT_NE(std::find(ssids.begin(), ssids.end(), "street-free"), ssids.end());
  EXPECT_NE(std::find(ssids.begin(), ssids.end(), "cafe"), ssids.end());
}

TEST_F(EngineOnSimulatedAdapter, RecordIsAppliedInTheDriversOrderAndConnects) {
  Init(zx::sim::kDefaultScenarioText, "default.ini");
  OpenFirstAdapter();
  QueryDriverVersion(&frame_);
  ProfileApplyRecord* record = AllocApplyRecord();
  ASSERT_NE(record, nullptr);
  record->InfrastructureMode = 1;
  record->AuthenticationMode = 0;
  record->EncryptionStatus = 0;
  record->Ssid.SsidLength = 4;
  std::memcpy(record->Ssid.Ssid, "cafe", 4);
  record->RtsThreshold = 2347;
  record->FragThreshold = 2346;
  record->PhyValid = 1;
  // Desired rates in 500 kb/s units, from 54 Mb/s down to 1 Mb/s.
  const BYTE rates[8] = {108, 96, 72, 48, 22, 11, 4, 2};
  std::memcpy(record->DesiredRates, rates, 8);
  const BYTE key[5] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
  // Only the first key slot is filled, with one 5-byte key; the sets below add that key and send
  // three REMOVE_KEY requests.
  record->WepKeys[0] = {NewWepKeyBlock(1, TRUE, key, 5), WEP_KEY_BLOCK_SIZE(5)};

  size_t from = LogSize("card");
  // The queue is processed only when the command was accepted; otherwise no set is logged and the
  // comparison below fails.
  if (frame_.EnqueueCommand(ApplyCommand{APPLY_COMMAND_RECORD, record})) frame_.ProcessCommandQueue();
  // The exact sets and their order the driver must receive for this record, ending with the SSID
  // set.
  EXPECT_EQ(SetOids("card", from),
            (std::vector<DWORD>{S(OID_802_11_INFRASTRUCTURE_MODE), S(OID_PRIV_PREAMBLE), S(OID_802_11_RTS_THRESHOLD),
                                S(OID_802_11_FRAGMENTATION_THRESHOLD), S(OID_802_11_AUTHENTICATION_MODE),
                                S(OID_802_11_ENCRYPTION_STATUS), S(OID_PRIV_TX_POWER), S(OID_PRIV_LEAP),
                                S(OID_802_11_ADD_KEY), S(OID_802_11_REMOVE_KEY), S(OID_802_11_REMOVE_KEY),
                                S(OID_802_11_REMOVE_KEY), S(OID_802_11_POWER_MODE), S(OID_PRIV_AC_POWER_CAM),
                                S(OID_PRIV_WIRELESS_MODE), S(OID_PRIV_PHY_SETTINGS), S(OID_802_11_DESIRED_RATES),
                                S(OID_802_11_SSID)}));
  for (const LoggedRequest& request : Log("card", from)) EXPECT_TRUE(request.ok) << std::hex << request.oid;
  // Association takes virtual time, so the connect status is read only after 2000 ms.
  RunFor(2000);
  EXPECT_EQ(QueryWord(OID_GEN_MEDIA_CONNECT_STATUS), 0u) << "the access point takes the WEP key";
  NDIS_802_11_SSID ssid{};
  DWORD returned = 0;
  ASSERT_TRUE(QueryOid(OID_802_11_SSID, &ssid, sizeof(ssid), &returned));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ssid.Ssid), ssid.SsidLength), "cafe");

  // After a suspend and resume the kept settings reconnect.
  sim::adapter::world::Suspend(*store_);
  sim::adapter::world::Resume(*store_);
  RunFor(2000);
  EXPECT_EQ(QueryWord(OID_GEN_MEDIA_CONNECT_STATUS), 1u) << "the driver lost its settings";
  frame_.ReapplyKeptSettings();
  RunFor(2000);
  EXPECT_EQ(QueryWord(OID_GEN_MEDIA_CONNECT_STATUS), 0u);
  // No set is left waiting for a repeat after the reapply.
  EXPECT_TRUE(SetRetryQueue.empty());
}

}  // namespace
