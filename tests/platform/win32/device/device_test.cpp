// The adapter through the device interface, as the engine drives it: CreateFileA on the device name,
// DeviceIoControl with IOCTL_NDIS_QUERY_GLOBAL_STATS, CloseHandle, against a machine root.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "KeyDerivation.h"
#include "machine_rig.h"
#include "sim/adapter/device.h"
#include "sim/adapter/setup.h"
#include "sim/machine_setup.h"

namespace zx::sim {
extern const char* const kDefaultScenarioText;  // sim/scenarios/default.ini, built into the machine library
}

namespace sim::adapter::testing {
namespace {

// The settings part of an apply record, sent in the engine's order, then the association.
struct Record {
  std::uint32_t infrastructure = 1;
  std::uint32_t auth = 0;
  std::uint32_t encryption = 1;
  std::string ssid;
  Bytes wpa_key;                    // mode 4: OID_PRIV_WPA_PSK_KEY, mode 5: ADD_KEY
  std::array<std::string, 4> wep;   // mode 1 or encryption 0
  int wep_tx = 1;
  Bytes leap = LeapBlockOf(false, "", "");
  std::uint32_t adhoc_khz = 0;
};

Record MakeRecord(std::uint32_t infrastructure, std::uint32_t auth, std::uint32_t encryption, const std::string& ssid) {
  Record r;
  r.infrastructure = infrastructure;
  r.auth = auth;
  r.encryption = encryption;
  r.ssid = ssid;
  return r;
}

class Device : public MachineRig {
 protected:
  void Send(const Record& r) {
    SetWord(OID_802_11_INFRASTRUCTURE_MODE, r.infrastructure);
    SetWord(OID_PRIV_PREAMBLE, 0);
    SetWord(OID_802_11_RTS_THRESHOLD, 2347);
    SetWord(OID_802_11_FRAGMENTATION_THRESHOLD, 2346);
    SetWord(OID_802_11_AUTHENTICATION_MODE, r.auth);
    SetWord(OID_802_11_ENCRYPTION_STATUS, r.encryption);
    SetWord(OID_PRIV_TX_POWER, 0xFFFFFFFFu);
    Set(OID_PRIV_LEAP, r.leap);
    if (r.auth == 4) {
      Set(OID_PRIV_WPA_PSK_KEY, r.wpa_key);
    } else if (r.auth == 5) {
      Set(OID_802_11_ADD_KEY, r.wpa_key);
    } else if (r.auth == 1 || r.encryption == 0) {
      for (int i = 0; i < 4; ++i) {
        if (!r.wep[i].empty())
          Set(OID_802_11_ADD_KEY, WepKeyBlock(i + 1, r.wep[i], i + 1 == r.wep_tx));
        else
          Set(OID_802_11_REMOVE_KEY, RemoveKeyBlock(i + 1));
      }
    }
    if (r.infrastructure) {
      SetWord(OID_802_11_POWER_MODE, 0);
      SetWord(OID_PRIV_AC_POWER_CAM, 0);
    } else {
      Bytes config(32, 0);
      DWORD returned = 0;
      QueryOid(OID_802_11_CONFIGURATION, config.data(), 32, &returned);
      std::memcpy(config.data() + 12, &r.adhoc_khz, 4);
      Set(OID_802_11_CONFIGURATION, config);
    }
    SetWord(OID_PRIV_WIRELESS_MODE, 0);
    Bytes phy(32, 0);
    DWORD returned = 0;
    QueryOid(OID_PRIV_PHY_SETTINGS, phy.data(), 32, &returned);
    phy[16] = 1;
    Set(OID_PRIV_PHY_SETTINGS, phy);
    Set(OID_802_11_DESIRED_RATES, {108, 96, 72, 48, 22, 11, 4, 2});
    Set(OID_802_11_SSID, SsidBlock(r.ssid));
  }

  // The pre-shared key as the engine derives it from the pass phrase: its own code, not the world's.
  static Bytes EnginePsk(const std::string& passphrase, const std::string& ssid) {
    BYTE psk[WPA_PSK_OUTPUT_SIZE];
    EXPECT_TRUE(PassphraseToPsk(passphrase.c_str(), reinterpret_cast<const BYTE*>(ssid.data()),
                                static_cast<int>(ssid.size()), psk));
    return WpaKeyBlock(std::string(reinterpret_cast<char*>(psk), 32));
  }

};

TEST_F(Device, ScanListIsParsedEntryByEntry) {
  ASSERT_TRUE(Set(OID_802_11_BSSID_LIST_SCAN, {}));
  Advance(2100);
  Bytes list(65536, 0);
  DWORD returned = 0;
  ASSERT_TRUE(QueryOid(OID_802_11_BSSID_LIST, list.data(), 65536, &returned));
  struct Seen {
    std::string ssid;
    std::uint32_t privacy, infrastructure, khz;
    std::int32_t rssi;
    bool wpa;
  };
  std::vector<Seen> seen;
  size_t at = 4;
  for (std::uint32_t i = 0; i < WordAt(list, 0); ++i) {
    const std::uint32_t length = WordAt(list, at);
    const std::uint32_t ie_length = WordAt(list, at + 112);
    ASSERT_EQ(length, (116 + ie_length + 3) / 4 * 4);
    Seen s{std::string(list.begin() + at + 16, list.begin() + at + 16 + WordAt(list, at + 12)),
           WordAt(list, at + 48), WordAt(list, at + 92), WordAt(list, at + 72),
           static_cast<std::int32_t>(WordAt(list, at + 52)), false};
    // Walk the elements after the 12 fixed bytes, as the engine does.
    for (size_t e = at + 116 + 12; e + 2 <= at + 116 + ie_length; e += 2 + list[e + 1]) {
      ASSERT_LE(e + 2 + list[e + 1], at + 116 + ie_length) << "an element runs past IELength";
      if (list[e] == 0xDD && list[e + 1] >= 16 && list[e + 2] == 0x00 && list[e + 3] == 0x50 && list[e + 4] == 0xF2 &&
          list[e + 5] == 0x01)
        s.wpa = true;
    }
    seen.push_back(s);
    at += length;
  }
  ASSERT_EQ(at, returned);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].ssid, "home");
  EXPECT_TRUE(seen[0].wpa);
  EXPECT_EQ(seen[0].privacy, 1u);
  EXPECT_EQ(seen[0].rssi, -55);
  EXPECT_EQ(seen[0].khz, 2437000u);
  EXPECT_EQ(seen[1].ssid, "corp");
  EXPECT_TRUE(seen[1].wpa);
  EXPECT_EQ(seen[2].ssid, "cafe");
  EXPECT_FALSE(seen[2].wpa);
  EXPECT_EQ(seen[2].privacy, 1u) << "WEP";
  EXPECT_EQ(seen[2].khz, 2412000u);
  EXPECT_EQ(seen[3].ssid, "lab");
  EXPECT_EQ(seen[3].infrastructure, 0u);
  EXPECT_EQ(seen[4].ssid, "guest");
  EXPECT_EQ(seen[4].privacy, 0u);
}

TEST_F(Device, ConnectsToEveryNetworkWithTheRightSettings) {
  Record home = MakeRecord(1, 4, 4, "home");
  home.wpa_key = EnginePsk("correct horse battery", "home");
  Record cafe = MakeRecord(1, 1, 0, "cafe");
  cafe.wep[0] = Raw({0x0A, 0x1B, 0x2C, 0x3D, 0x4E});
  Record lab = MakeRecord(0, 0, 1, "lab");
  lab.adhoc_khz = 2422000;
  Record guest = MakeRecord(1, 0, 1, "guest");
  for (const Record* r : {&home, &cafe, &lab, &guest}) {
    Send(*r);
    Advance(1000);
    EXPECT_TRUE(MediaConnected()) << r->ssid;
    NDIS_802_11_SSID ssid{};
    DWORD returned = 0;
    ASSERT_TRUE(QueryOid(OID_802_11_SSID, &ssid, sizeof ssid, &returned));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ssid.Ssid), ssid.SsidLength), r->ssid);
  }

  // The 802.1X network associates, and carries traffic only once the supplicant authorised the port.
  Record corp = MakeRecord(1, 3, 4, "corp");
  Send(corp);
  Advance(1000);
  EXPECT_FALSE(MediaConnected());
  Mac bssid{};
  DWORD returned = 0;
  ASSERT_TRUE(QueryOid(OID_802_11_BSSID, bssid.data(), 6, &returned));
  EXPECT_EQ(MacText(bssid), "00-11-22-33-44-66");
  EXPECT_TRUE(world::AuthorisePort(*store_, "card", bssid, true));
  EXPECT_TRUE(MediaConnected());
  EXPECT_EQ(QueryWord(OID_PRIV_EXTRA_INFO), 10u);
}

TEST_F(Device, WrongSettingsDoNotConnect) {
  struct Case {
    const char* what;
    Record record;
  };
  Record wrong_wep = MakeRecord(1, 0, 0, "cafe");
  wrong_wep.wep[0] = Raw({0x0A, 0x1B, 0x2C, 0x3D, 0x4F});
  Record wrong_psk = MakeRecord(1, 4, 4, "home");
  wrong_psk.wpa_key = EnginePsk("correct horse battery!", "home");
  Record wrong_ssid = MakeRecord(1, 0, 1, "Guest");
  Record shared_open = MakeRecord(1, 1, 1, "guest");
  Record status_mismatch = MakeRecord(1, 4, 1, "home");
  status_mismatch.wpa_key = EnginePsk("correct horse battery", "home");
  Record removed = MakeRecord(1, 0, 0, "cafe");  // no key 1: REMOVE_KEY 0
  const Case cases[] = {{"wrong WEP key", wrong_wep},           {"wrong pre-shared key", wrong_psk},
                        {"wrong SSID", wrong_ssid},             {"shared against open-only", shared_open},
                        {"encryption status", status_mismatch}, {"WEP key removed", removed}};
  for (const Case& c : cases) {
    Send(c.record);
    Advance(1000);
    EXPECT_FALSE(MediaConnected()) << c.what;
    EXPECT_NE(QueryWord(OID_PRIV_EXTRA_INFO), 0u) << c.what;
  }

  // Ad hoc against an access point: the adapter starts a cell of its own and never joins the AP.
  Record adhoc = MakeRecord(0, 0, 1, "guest");
  Send(adhoc);
  Advance(1000);
  Mac bssid{};
  DWORD returned = 0;
  ASSERT_TRUE(QueryOid(OID_802_11_BSSID, bssid.data(), 6, &returned));
  EXPECT_NE(MacText(bssid), "00-11-22-33-44-88");
  EXPECT_EQ(bssid[0] & 0x02, 0x02) << "locally administered: its own cell";
}

TEST_F(Device, RegionAndRadioComeFromTheRegistryAtStart) {
  EXPECT_EQ(QueryWord(OID_PRIV_COUNTRY_REGION), 0u);
  SetRegistry("CountryRegion", "5");
  SetRegistry("Radio", "1");
  EXPECT_EQ(QueryWord(OID_PRIV_COUNTRY_REGION), 0u) << "read only when the driver starts";
  world::Disable(*store_, "card");
  HANDLE h = Open();
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(QueryWord(OID_GEN_MEDIA_CONNECT_STATUS).has_value());
  world::Enable(*store_, "card");
  EXPECT_EQ(QueryWord(OID_PRIV_COUNTRY_REGION), 5u);
  EXPECT_EQ(QueryWord(OID_PRIV_RADIO), 0u);
  Bytes phy(32, 0);
  DWORD returned = 0;
  ASSERT_TRUE(QueryOid(OID_PRIV_PHY_SETTINGS, phy.data(), 32, &returned));
  EXPECT_EQ(WordAt(phy, 20), 0u) << "RF off";

  SetRegistry("Radio", "0");
  world::RestartDriver(*store_, "card");
  EXPECT_EQ(QueryWord(OID_PRIV_RADIO), 1u);
}

TEST_F(Device, RefusedSetsAreCountedAndLogged) {
  world::FailNext(*store_, "card", OID_802_11_BSSID, FaultRule::kSet, 3);
  Bytes bssid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x88};
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_FALSE(Set(OID_802_11_BSSID, bssid));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  }
  EXPECT_TRUE(Set(OID_802_11_BSSID, bssid));
  DriverState state = store_->Snapshot("card");
  EXPECT_EQ(state.counts[OID_802_11_BSSID].sets, 4u);
  EXPECT_EQ(state.counts[OID_802_11_BSSID].refused_sets, 3u);
  std::vector<std::string> log = store_->ReadLog("card");
  int injected = 0;
  for (const std::string& line : log)
    if (line.find("S 0x0D810101 OID_802_11_BSSID") != std::string::npos && line.find("injected") != std::string::npos)
      ++injected;
  EXPECT_EQ(injected, 3);
}

TEST_F(Device, KeysNeverReachTheLogInTheClear) {
  Record home = MakeRecord(1, 4, 4, "home");
  home.wpa_key = EnginePsk("correct horse battery", "home");
  home.leap = LeapBlockOf(true, "alice", "s3cretpw");
  Send(home);
  std::string hex;
  for (size_t i = 32; i < 40; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", home.wpa_key[i]);
    hex += pair;
  }
  for (const std::string& line : store_->ReadLog("card")) {
    EXPECT_EQ(line.find(hex), std::string::npos) << line;
    EXPECT_EQ(line.find("73336372657470"), std::string::npos) << "the LEAP password in hex: " << line;
  }
}

TEST_F(Device, UnplugWhileOpen) {
  HANDLE h = Open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  world::Unplug(*store_, "card");
  std::uint32_t oid = OID_GEN_MEDIA_CONNECT_STATUS, status = 0x77;
  DWORD returned = 0x55;
  EXPECT_FALSE(DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, &status, 4, &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
  EXPECT_EQ(status, 0x77u);
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);

  world::Replug(*store_, "card");
  EXPECT_FALSE(DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, &status, 4, &returned, nullptr))
      << "a handle of the driver's earlier start stays dead";
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(QueryWord(OID_GEN_MEDIA_CONNECT_STATUS), 1u) << "a fresh open works";
  EXPECT_EQ(zx::device::OpenDeviceHandles(), 0u);
}

TEST_F(Device, FailedRequestsLeaveTheBufferByteForByte) {
  struct Case {
    const char* what;
    DWORD code;
    std::uint32_t oid;
    DWORD in_size;
    DWORD out_size;
    DWORD error;
  };
  const Case cases[] = {
      {"not associated", IOCTL_NDIS_QUERY_GLOBAL_STATS, OID_802_11_BSSID, 4, 6, ERROR_NOT_READY},
      {"short buffer", IOCTL_NDIS_QUERY_GLOBAL_STATS, OID_802_11_SSID, 4, 35, ERROR_INSUFFICIENT_BUFFER},
      {"unknown OID", IOCTL_NDIS_QUERY_GLOBAL_STATS, 0x0D7101EE, 4, 64, ERROR_NOT_SUPPORTED},
      {"set-only OID queried", IOCTL_NDIS_QUERY_GLOBAL_STATS, OID_PRIV_LEAP, 4, 600, ERROR_NOT_SUPPORTED},
      {"short input", IOCTL_NDIS_QUERY_GLOBAL_STATS, OID_802_11_SSID, 3, 36, ERROR_INVALID_PARAMETER},
      {"long input", IOCTL_NDIS_QUERY_GLOBAL_STATS, OID_802_11_SSID, 8, 36, ERROR_INVALID_PARAMETER},
      {"wrong control code", 0x00170006, OID_802_11_SSID, 4, 36, ERROR_INVALID_FUNCTION},
      {"bad set value", IOCTL_NDIS_QUERY_GLOBAL_STATS, OID_PRIV_WIRELESS_MODE | NDIS_OID_SET_BIT, 4, 4,
       ERROR_INVALID_PARAMETER},
  };
  const std::string before = EncodeState(store_->Snapshot("card"));
  HANDLE h = Open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  for (const Case& c : cases) {
    std::uint32_t in[2] = {c.oid, 0};
    Bytes out(c.out_size);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(0xA5 ^ i);
    if (c.oid == (OID_PRIV_WIRELESS_MODE | NDIS_OID_SET_BIT)) out = Word(7);
    const Bytes copy = out;
    DWORD returned = 0xDEAD;
    EXPECT_FALSE(DeviceIoControl(h, c.code, in, c.in_size, out.data(), c.out_size, &returned, nullptr)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    // A query's buffer too small is told the bytes its answer needs (an SSID: 36).
    EXPECT_EQ(returned, c.error == ERROR_INSUFFICIENT_BUFFER ? 36u : 0u) << c.what;
    EXPECT_EQ(out, copy) << c.what;
  }
  std::uint32_t oid = OID_802_11_SSID;
  DWORD returned = 0;
  EXPECT_FALSE(DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, nullptr, 4, nullptr, 36, &returned, nullptr));
  EXPECT_FALSE(DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, nullptr, 36, &returned, nullptr));
  CloseHandle(h);

  // Apart from the request counts and what it told the machine's TCP/IP of its link, the driver holds
  // what it held before.
  DriverState after = store_->Snapshot("card");
  DriverState was = DecodeState(before);
  after.counts.clear();
  was.counts.clear();
  after.tcpip_running = was.tcpip_running;
  after.tcpip_connected = was.tcpip_connected;
  after.tcpip_due_ms = was.tcpip_due_ms;
  EXPECT_EQ(EncodeState(after), EncodeState(was));
}

TEST_F(Device, RegisterQueryPassesKindAndAddressThroughTheOutputBuffer) {
  RegAccessRecord set{ZX_REG_KIND_MAC, 0x3000, 0x12345678};
  ASSERT_TRUE(SetOid(OID_PRIV_REGISTER_ACCESS, &set, sizeof set));
  RegAccessRecord query{ZX_REG_KIND_MAC, 0x3000, 0};
  DWORD returned = 0;
  ASSERT_TRUE(QueryOid(OID_PRIV_REGISTER_ACCESS, &query, sizeof query, &returned));
  EXPECT_EQ(returned, 12u);
  EXPECT_EQ(query.Value, 0x12345678u);
}

TEST_F(Device, InjectedOpenFailuresAndSuspend) {
  world::FailOpen(*store_, "card", 2, ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(QueryWord(OID_GEN_MEDIA_CONNECT_STATUS), 1u);

  Record guest = MakeRecord(1, 0, 1, "guest");
  Send(guest);
  Advance(1000);
  ASSERT_TRUE(MediaConnected());
  world::Suspend(*store_);
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  world::Resume(*store_);
  EXPECT_FALSE(MediaConnected()) << "the driver lost its settings on resume";
  Advance(5000);
  EXPECT_FALSE(MediaConnected()) << "and does not reconnect by itself";
  PowerState power = store_->LoadPower();
  EXPECT_EQ(power.resumes, 1u);
  EXPECT_FALSE(power.suspended);
}

TEST_F(Device, SeveralProcessesShareOneAdapter) {
  constexpr int kChildren = 4, kRequests = 40;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    pid_t pid = fork();
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < kRequests; ++i) {
        if (!SetWord(OID_PRIV_TX_POWER, static_cast<std::uint32_t>(1 + (c * kRequests + i) % 100))) ++failures;
        if (!QueryWord(OID_PRIV_RADIO)) ++failures;
      }
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  DriverState state = store_->Snapshot("card");
  EXPECT_EQ(state.counts[OID_PRIV_TX_POWER].sets, static_cast<std::uint32_t>(kChildren * kRequests));
  EXPECT_EQ(state.counts[OID_PRIV_RADIO].queries, static_cast<std::uint32_t>(kChildren * kRequests));
}

// The machine `zxsim init` makes from the built-in default scenario.
class DefaultScenario : public Device {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("zx-default-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    zx::sim::InitMachine(root_, zx::sim::kDefaultScenarioText, "default.ini");
    zx::clock::UseVirtual(5000000);
    zx::device::Install();
    store_.emplace(Store::ForMachine());
  }
};

TEST_F(DefaultScenario, ConnectsToEachNetworkOnlyWithItsSettings) {
  struct Case {
    const char* network;
    Record record;
    bool connects;
  };
  Record street = MakeRecord(1, 0, 1, "street-free");
  Record cafe = MakeRecord(1, 2, 0, "cafe");
  cafe.wep[0] = Raw({0x0A, 0x1B, 0x2C, 0x3D, 0x4E});
  Record home = MakeRecord(1, 4, 6, "home");
  home.wpa_key = EnginePsk("correct horse battery", "home");
  Record attic = MakeRecord(1, 0, 0, "attic");  // hidden: reached by its typed SSID
  attic.wep[1] = Raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  attic.wep_tx = 2;
  Record lab = MakeRecord(0, 0, 1, "lab");
  Record attic_wrong_tx = attic;
  attic_wrong_tx.wep_tx = 1;
  Record home_tkip_only_ap = home;
  home_tkip_only_ap.ssid = "corp";
  const Case cases[] = {{"street", street, true},      {"cafe", cafe, true},
                        {"home", home, true},          {"attic", attic, true},
                        {"lab", lab, true},            {"attic, no transmit key", attic_wrong_tx, false},
                        {"corp as WPA-PSK", home_tkip_only_ap, false}};
  for (const Case& c : cases) {
    Send(c.record);
    Advance(2000);
    EXPECT_EQ(MediaConnected(), c.connects) << c.network;
  }
  Mac bssid{};
  DWORD returned = 0;
  Send(lab);
  Advance(2000);
  ASSERT_TRUE(QueryOid(OID_802_11_BSSID, bssid.data(), 6, &returned));
  EXPECT_EQ(MacText(bssid), "02-00-5E-10-00-01") << "joined the existing cell";

  Send(MakeRecord(1, 3, 4, "corp"));
  Advance(2000);
  EXPECT_FALSE(MediaConnected()) << "802.1X: not before the port is authorised";
  ASSERT_TRUE(QueryOid(OID_802_11_BSSID, bssid.data(), 6, &returned));
  ASSERT_TRUE(world::AuthorisePort(*store_, "card", bssid, true));
  EXPECT_TRUE(MediaConnected());

  world::Move(*store_, "garden");
  Send(home);
  Advance(2000);
  EXPECT_FALSE(MediaConnected()) << "home is out of range in the garden";
}

TEST_F(DefaultScenario, ASecondStickIsANewAdapter) {
  world::Unplug(*store_, "card");
  const std::string id = world::Replug(*store_, "card", true);
  EXPECT_EQ(id, "card#2");
  DriverState second = store_->Snapshot(id);
  EXPECT_TRUE(second.started);
  EXPECT_EQ(MacText(second.identity.mac), "00-1A-2B-3C-4D-5F");
  EXPECT_NE(second.identity.guid, kGuid);
  EXPECT_FALSE(QueryWord(OID_GEN_MEDIA_CONNECT_STATUS).has_value()) << "the first card stays unplugged";
  device_name_ = second.identity.guid;
  Mac mac{};
  DWORD returned = 0;
  ASSERT_TRUE(QueryOid(OID_802_3_CURRENT_ADDRESS, mac.data(), 6, &returned));
  EXPECT_EQ(MacText(mac), "00-1A-2B-3C-4D-5F");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, second.identity.driver_key.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS)
      << "the new stick has a driver key of its own";
  RegCloseKey(key);
}

class Device98 : public Device {
 protected:
  Device98() { os_ = "98se"; }
};

TEST_F(Device98, OpensByTheFamilyName) {
  device_name_ = "ZX3100";
  EXPECT_TRUE(QueryWord(OID_GEN_MEDIA_CONNECT_STATUS).has_value());
  device_name_ = "zx3100";
  EXPECT_TRUE(QueryWord(OID_GEN_MEDIA_CONNECT_STATUS).has_value()) << "device names ignore case";
  device_name_ = "ZX3170";
  EXPECT_FALSE(QueryWord(OID_GEN_MEDIA_CONNECT_STATUS).has_value()) << "no USB adapter";
  device_name_ = kGuid;
  EXPECT_FALSE(QueryWord(OID_GEN_MEDIA_CONNECT_STATUS).has_value()) << "no instance names on 98/ME";
}

}  // namespace
}  // namespace sim::adapter::testing
