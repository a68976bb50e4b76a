// The driver state files and the zxsim side of the adapters: damaged files are refused, world events
// reach the drivers, and `zxsim show` tells what a driver holds without printing its keys.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "rig.h"
#include "sim/adapter/device.h"
#include "sim/adapter/setup.h"
#include "sim/adapter/store.h"
#include "sim/adapter/zxsim.h"
#include "sim/machine_setup.h"
#include "win32/clock.h"
#include "win32/ioctl.h"

namespace zx::sim {
extern const char* const kDefaultScenarioText;
}

namespace sim::adapter {
namespace {

using namespace sim::adapter::testing;

DriverState BusyState() {
  RadioEnvironment radio = DefaultRadio();
  DriverState state;
  state.identity = CardIdentity();
  Driver driver(state, radio, 1000);
  driver.Start({{"ssid", "home"}, {"wpapsk", "correct horse battery"}, {"authentype", "4"}, {"encryption", "4"}});
  Bytes key = WepKeyBlock(2, Raw({1, 2, 3, 4, 5}), true);
  driver.Request(OID_802_11_ADD_KEY | NDIS_OID_SET_BIT, key);
  state.faults.push_back({OID_802_11_SSID, FaultRule::kAny, -1, 87});
  state.mac_registers[0x3000] = 7;
  Driver(state, radio, 5000).Advance();
  return state;
}

TEST(StateFiles, RoundTripAndEveryTruncationIsRefused) {
  const std::string bytes = EncodeState(BusyState());
  EXPECT_EQ(EncodeState(DecodeState(bytes)), bytes);
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_THROW(DecodeState(bytes.substr(0, cut)), StoreError) << "cut at " << cut;
  EXPECT_THROW(DecodeState(bytes + "x"), StoreError);
  std::string flipped = bytes;
  flipped[8] = '\xFF';  // the adapter id's length
  flipped[9] = '\xFF';
  EXPECT_THROW(DecodeState(flipped), StoreError);

  const std::string radio = EncodeRadio(DefaultRadio());
  EXPECT_EQ(EncodeRadio(DecodeRadio(radio)), radio);
  for (size_t cut = 0; cut < radio.size(); cut += 7) EXPECT_THROW(DecodeRadio(radio.substr(0, cut)), StoreError);
  EXPECT_THROW(DecodeRadio(bytes), StoreError) << "a state file is no radio environment";

  const DriverState::ScanList list = {{"home", -60}, {"cafe", -81}};
  const std::string scan = EncodeScanList(42, list);
  const ScanRecord read = DecodeScanList(scan);
  EXPECT_EQ(read.revision, 42u);
  ASSERT_EQ(read.list->size(), 2u);
  EXPECT_EQ((*read.list)[1].ap, "cafe");
  EXPECT_EQ((*read.list)[1].rssi, -81);
  for (size_t cut = 0; cut < scan.size(); ++cut) EXPECT_THROW(DecodeScanList(scan.substr(0, cut)), StoreError);
  EXPECT_THROW(DecodeScanList(bytes), StoreError) << "a state file is no scan list";
}

class ZxsimCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("zx-zxsim-adapter-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    zx::sim::InitMachine(root_, zx::sim::kDefaultScenarioText, "default.ini");
    zx::clock::UseVirtual(1000000);
    zx::device::Install();
  }
  void TearDown() override {
    zx::clock::UseReal();
    std::filesystem::remove_all(root_);
  }
  int Run(const std::string& line, std::string* text = nullptr) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    std::ostringstream out;
    int rc = -1;
    EXPECT_TRUE(RunZxsimCommand(words[0], {words.begin() + 1, words.end()}, out, &rc)) << line;
    if (text) *text = out.str();
    return rc;
  }
  static Outcome Request(std::uint32_t oid, Bytes& data) {
    Store store = Store::ForMachine();
    std::uint32_t error = 0;
    std::optional<DeviceSession> session = OpenDevice(store, "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}", &error);
    if (!session) return Outcome{error, 0, false};
    std::uint32_t returned = 0;
    error = DeviceControl(store, *session, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, data.data(),
                          static_cast<std::uint32_t>(data.size()), &returned);
    CloseDevice(store, *session);
    return Outcome{error, returned, false};
  }
  std::filesystem::path root_;
};

// A machine made again under a running process is the one its next request works on at once: its log
// gets the line, not a file of the old machine that is still open.
TEST_F(ZxsimCommands, AMachineMadeAgainIsUsedAtOnce) {
  Store::ForMachine().Log("card", "before");
  Store::ForMachine().Log("card", "before, the log's file looked at");
  Bytes status(4);
  ASSERT_EQ(Request(OID_GEN_MEDIA_CONNECT_STATUS, status).error, 0u);  // its CLOSE line is held
  zx::sim::InitMachine(root_, zx::sim::kDefaultScenarioText, "default.ini");
  Store::ForMachine().Log("card", "after");
  std::vector<std::string> log = Store::ForMachine().ReadLog("card");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("after"), std::string::npos);
  for (const std::string& line : log) EXPECT_EQ(line.find("before"), std::string::npos) << "a line of the old machine";
  EXPECT_EQ(log.size(), 1u) << "a line the old machine's handle held";
}

// A request through a handle of its own writes the log once: the handle's OPEN and CLOSE lines go out
// with the process's next line, in their order, and reach a reader of the log in this process. A
// forked child writes its own lines, never those its parent held.
// A driver log written as fast as one process can is moved aside at its bound, not 50 ms of lines past it:
// three bounds' worth of lines leave both parts within the bound, the newest line last.
TEST_F(ZxsimCommands, AFastWriterKeepsTheDriverLogWithinItsBound) {
  constexpr std::uintmax_t kBound = 1 << 20;
  Store store = Store::ForMachine();
  const std::string line(100, 'x');
  for (std::uintmax_t written = 0; written < 3 * kBound; written += line.size() + 1) store.Log("card", line);
  store.Log("card", "the newest line");
  const std::filesystem::path log = root_ / "adapters" / "card" / "driver.log";
  EXPECT_LE(std::filesystem::file_size(log), kBound);
  EXPECT_LE(std::filesystem::file_size(log.string() + ".1"), kBound);
  EXPECT_EQ(store.ReadLog("card", 1), std::vector<std::string>{"the newest line"});
}

TEST_F(ZxsimCommands, HandleLinesGoOutWithTheNextLineOnce) {
  Bytes status(4);
  const size_t from = Store::ForMachine().ReadLog("card").size();
  ASSERT_EQ(Request(OID_GEN_MEDIA_CONNECT_STATUS, status).error, 0u);
  ASSERT_EQ(Request(OID_PRIV_RADIO, status).error, 0u);
  const pid_t child = ::fork();
  if (child == 0) _exit(Request(OID_GEN_RCV_OK, status).error == 0 ? 0 : 1);
  int exit_status = 0;
  ASSERT_EQ(::waitpid(child, &exit_status, 0), child);
  ASSERT_TRUE(WIFEXITED(exit_status) && WEXITSTATUS(exit_status) == 0);
  std::vector<std::string> log = Store::ForMachine().ReadLog("card");
  ASSERT_GE(log.size(), from);
  std::vector<std::string> kinds;
  for (size_t i = from; i < log.size(); ++i) {
    std::istringstream words(log[i]);
    std::string time, id, kind, oid, name;
    words >> time >> id >> kind >> oid >> name;
    kinds.push_back(kind == "Q" ? name : kind);
  }
  // The child's CLOSE went with it (_exit runs no exit handler); the parent's last one is there once.
  EXPECT_EQ(kinds, (std::vector<std::string>{"OPEN", "OID_GEN_MEDIA_CONNECT_STATUS", "CLOSE", "OPEN",
                                             "OID_PRIV_RADIO", "OPEN", "OID_GEN_RCV_OK", "CLOSE"}));
}

TEST_F(ZxsimCommands, EventsReachTheDriverAndShowKeepsKeysHidden) {
  EXPECT_EQ(Run("fail OID_802_11_SSID set count=2 error=31"), 0);
  Bytes ssid = SsidBlock("home");
  EXPECT_EQ(Request(OID_802_11_SSID | NDIS_OID_SET_BIT, ssid).error, 31u);
  EXPECT_EQ(Request(OID_802_11_SSID | NDIS_OID_SET_BIT, ssid).error, 31u);
  Bytes psk = WpaKeyBlock(DerivePmk("correct horse battery", "home"));
  Bytes mode = Word(4), enc = Word(4);
  EXPECT_EQ(Request(OID_802_11_AUTHENTICATION_MODE | NDIS_OID_SET_BIT, mode).error, 0u);
  EXPECT_EQ(Request(OID_802_11_ENCRYPTION_STATUS | NDIS_OID_SET_BIT, enc).error, 0u);
  EXPECT_EQ(Request(OID_PRIV_WPA_PSK_KEY | NDIS_OID_SET_BIT, psk).error, 0u);
  EXPECT_EQ(Request(OID_802_11_SSID | NDIS_OID_SET_BIT, ssid).error, 0u);
  zx::clock::Advance(2000);

  std::string show = DescribeMachine();
  EXPECT_NE(show.find("link: connected \"home\" [00-11-22-33-44-55] channel 11"), std::string::npos) << show;
  EXPECT_NE(show.find("(matches home-ap)"), std::string::npos) << show;
  EXPECT_NE(show.find("refused: OID_802_11_SSID 2 of 3 sets"), std::string::npos) << show;
  std::string driver;
  EXPECT_EQ(Run("driver", &driver), 0);
  EXPECT_NE(driver.find("S 0x0D810102 OID_802_11_SSID len=36 data=04000000686f6d65"), std::string::npos) << driver;
  EXPECT_NE(driver.find("ERR 31 injected"), std::string::npos) << driver;
  std::string secret;
  for (int i = 32; i < 40; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", psk[i]);
    secret += pair;
  }
  EXPECT_EQ(show.find(secret), std::string::npos) << "the pre-shared key is not shown";

  EXPECT_EQ(Run("ap_off home-ap"), 0);
  Bytes status(4, 0);
  ASSERT_EQ(Request(OID_GEN_MEDIA_CONNECT_STATUS, status).error, 0u);
  EXPECT_EQ(WordAt(status, 0), 1u);
  EXPECT_THROW(Run("move nowhere"), StoreError) << "zxsim reports it and exits with 1";
}

TEST_F(ZxsimCommands, TrafficRatesChangeFromNowOnAndARoamNeedsTheSameNetwork) {
  Bytes ssid = SsidBlock("street-free");
  ASSERT_EQ(Request(OID_802_11_SSID | NDIS_OID_SET_BIT, ssid).error, 0u);
  zx::clock::Advance(300);
  auto tx_count = [] {
    Bytes counters(sizeof(LinkCounters), 0);
    EXPECT_EQ(Request(OID_PRIV_COUNTERS, counters).error, 0u);
    return WordAt(counters, offsetof(LinkCounters, TxCount));
  };
  const std::uint32_t start = tx_count();
  zx::clock::Advance(10000);
  EXPECT_EQ(tx_count() - start, 20000u);  // the scenario's 2000 bytes a second
  EXPECT_EQ(Run("traffic 0 0"), 0);
  zx::clock::Advance(10000);
  EXPECT_EQ(tx_count() - start, 20000u);
  EXPECT_EQ(Run("traffic 500 100"), 0);
  zx::clock::Advance(2000);
  EXPECT_EQ(tx_count() - start, 21000u);

  std::string text;
  EXPECT_EQ(Run("roam card 00-11-22-33-44-77", &text), 2) << "the cafe is another network";
  EXPECT_NE(text.find("no link that can move"), std::string::npos) << text;
  EXPECT_THROW(Run("roam card 00-11-22-33-44-00"), StoreError) << "no access point there";
}

// Counters take their full width: the 802.11 statistics 64 bits, the driver's own counters 32.
TEST_F(ZxsimCommands, CountersTakeTheirWidth) {
  struct Case {
    const char* line;
    int rc;
  } cases[] = {
      {"counters card TransmittedFragmentCount=18446744073709551615", 0},
      {"counters card RetryCount=0x100000000", 0},
      {"counters card TransmittedFragmentCount=18446744073709551616", 2},
      {"counters card RetryCount=-5", 2},
      {"counters card tx_count=4294967295", 0},
      {"counters card tx_count=4294967296", 2},
      {"counters card noise_raw=-1", 0},
      {"counters card TransmittedFragmentCount=12x", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.line), c.rc) << c.line;
  Bytes stats(104, 0);
  ASSERT_EQ(Request(OID_802_11_STATISTICS, stats).error, 0u);
  std::uint64_t sent = 0, retries = 0;
  std::memcpy(&sent, stats.data() + 8, 8);
  std::memcpy(&retries, stats.data() + 32, 8);
  EXPECT_EQ(sent, 18446744073709551615ull);
  EXPECT_EQ(retries, 0x100000000ull);
  Bytes counters(16, 0);
  ASSERT_EQ(Request(OID_PRIV_COUNTERS, counters).error, 0u);
  EXPECT_EQ(WordAt(counters, 8), 4294967295u);
}

TEST_F(ZxsimCommands, BadUseIsReported) {
  std::string text;
  EXPECT_EQ(Run("fail OID_NOPE", &text), 2);
  EXPECT_NE(text.find("not an OID"), std::string::npos);
  EXPECT_EQ(Run("fail OID_802_11_SSID count=0", &text), 2);
  EXPECT_EQ(Run("set_rssi home-ap loud", &text), 2);
  EXPECT_EQ(Run("hw_radio card maybe", &text), 2);
  EXPECT_EQ(Run("traffic fast 100", &text), 2);
  EXPECT_EQ(Run("traffic 100", &text), 2);
  EXPECT_EQ(Run("traffic 10000001 0", &text), 2);
  EXPECT_EQ(Run("roam card 00-11", &text), 2);
  std::ostringstream out;
  int rc = 0;
  EXPECT_FALSE(RunZxsimCommand("replug", {"card"}, out, &rc)) << "the plain replug is the device tool's";
}

}  // namespace
}  // namespace sim::adapter
