// A fresh machine's registry, device tree and folders, as the programs will read them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "sim/machine_setup.h"
#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace zx::sim {
extern const char* const kDefaultScenarioText;  // sim/scenarios/default.ini, built into the machine library
}

namespace {

const std::string kNtClass = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";
const std::string k9xClass = "System\\CurrentControlSet\\Services\\Class\\";

struct Value {
  DWORD type = 0;
  std::vector<BYTE> data;
  std::string Text() const { return std::string(data.begin(), data.end()); }
};

// A value as RegQueryValueExA reports it, or nothing when the key or the value is missing.
std::optional<Value> Read(const std::string& key_path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  Value v;
  DWORD size = 0;
  LONG r = RegQueryValueExA(key, name, nullptr, &v.type, nullptr, &size);
  if (r == ERROR_SUCCESS) {
    v.data.resize(size);
    r = RegQueryValueExA(key, name, nullptr, &v.type, v.data.data(), &size);
  }
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return std::nullopt;
  return v;
}

bool KeyExists(const std::string& key_path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::string Sz(const char* text) { return std::string(text, strlen(text) + 1); }  // the text with its NUL

class MachineSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-machine-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void Init(const std::string& text, zx::sim::InitOptions options = {}) { zx::sim::InitMachine(root_, text, "t.ini", options); }

  std::filesystem::path root_;
};

TEST_F(MachineSetupTest, XpDriverKeyHoldsWhatTheProgramsRead) {
  Init("[adapter.card]\n[adapter.card.registry]\nSSID =! \"home\"\nChannel =! 6\nWEPKey2 = \n");
  const std::string dk = kNtClass + "0001";
  EXPECT_EQ(Read(dk, "NetCfgInstanceId")->Text(), Sz("{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}"));
  auto match = Read(dk, "MatchingDeviceId");
  ASSERT_TRUE(match);
  EXPECT_EQ(match->Text(), Sz("pci\\ven_1f3a&dev_0201"));  // 21 characters, lower case
  EXPECT_EQ(Read(dk, "CountryRegion")->Text(), Sz("0"));
  EXPECT_EQ(Read(dk, "RtsThresh")->Text(), Sz("2347"));
  EXPECT_EQ(Read(dk, "TunnelProtocol")->Text(), Sz("3"));
  // Scenario overrides: installer style with the NUL, program style without.
  EXPECT_EQ(Read(dk, "SSID")->Text(), Sz("home"));
  EXPECT_EQ(Read(dk, "Channel")->Text(), Sz("6"));
  EXPECT_EQ(Read(dk, "WEPKey2")->data.size(), 0u);
  // No empty text stored with its NUL: an empty key text of size 1 would be a key of garbage.
  for (const char* absent : {"WEPKey1", "WEPKey3", "WEPKey4", "WPAPSK", "LeapUserName", "LeapPassword", "CurProfile"})
    EXPECT_FALSE(Read(dk, absent)) << absent;
  EXPECT_FALSE(Read(dk + "\\Default", "SSID"));
  EXPECT_FALSE(Read(dk + "\\Default", "WEPKey1"));
  EXPECT_EQ(Read(dk + "\\Default", "Channel")->Text(), Sz("1"));  // the overrides are the driver key's only
  EXPECT_TRUE(KeyExists(dk + "\\Profile\\Station"));
  EXPECT_FALSE(KeyExists(dk + "\\ApDefault"));

  const std::string channels = dk + "\\Ndi\\Params\\SelectedChannel\\enum";
  EXPECT_EQ(Read(channels, "1")->Text(), Sz("01"));
  EXPECT_EQ(Read(channels, "11")->Text(), Sz("11"));
  EXPECT_FALSE(Read(channels, "12"));

  const std::string guid = "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";
  const std::string instance = zx::devices::FindByAdapter("card")->instance_id;
  std::string conn = "SYSTEM\\CurrentControlSet\\Control\\Network\\{4d36e972-e325-11ce-bfc1-08002be10318}\\" + guid + "\\Connection";
  EXPECT_EQ(Read(conn, "Name")->Text(), Sz("Wireless Network Connection"));
  EXPECT_EQ(Read(conn, "PnpInstanceID")->Text(), Sz(instance.c_str()));
  // The doubled separator of "%s\\%s" reads as one.
  auto dhcp = Read("System\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\\\" + guid, "EnableDHCP");
  ASSERT_TRUE(dhcp);
  EXPECT_EQ(dhcp->type, static_cast<DWORD>(REG_DWORD));
  auto flags = Read("SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces\\" + guid, "ControlFlags");
  ASSERT_TRUE(flags);
  EXPECT_EQ(flags->type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(flags->data, (std::vector<BYTE>{0x03, 0x80, 0, 0}));

  auto hw = Read("SYSTEM\\CurrentControlSet\\Enum\\" + instance, "HardwareID");
  ASSERT_TRUE(hw);
  EXPECT_EQ(hw->type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(Read(kNtClass + "0000", "DriverDesc")->Text(), Sz("Generic Fast Ethernet Adapter"));
}

TEST_F(MachineSetupTest, Windows98SeHasTheNineXLayout) {
  Init("[machine]\nos = 98se\n[adapter.card]\n");
  const std::string dk = k9xClass + "Net\\0001";
  zx::scenario::Adapter card;
  card.instance = "0001";
  EXPECT_EQ(zx::sim::DriverKeyPath(card, "98se"), dk);
  EXPECT_FALSE(Read(dk, "NetCfgInstanceId"));
  EXPECT_EQ(Read(dk, "MatchingDeviceId")->Text(), Sz("pci\\ven_1f3a&dev_0201"));
  EXPECT_EQ(Read(dk, "DeviceVxDs")->Text(), Sz("zx31009x.sys"));
  EXPECT_EQ(Read(dk + "\\Ndi\\Params\\SelectedChannel\\enum", "9")->Text(), Sz("09"));
  EXPECT_EQ(Read(k9xClass + "Net\\0000", "MatchingDeviceId")->Text(), Sz("*pnp8387"));
  EXPECT_EQ(Read(k9xClass + "NetTrans\\0001", "IPAddress")->Text(), Sz("0.0.0.0"));
  EXPECT_EQ(Read(k9xClass + "NetTrans\\0001", "IPMask")->Text(), Sz("0.0.0.0"));
  EXPECT_FALSE(Read(k9xClass + "NetTrans\\0001", "DefaultGateway"));
  EXPECT_EQ(Read("System\\CurrentControlSet\\Services\\VxD\\MSTCP", "EnableDNS")->Text(), Sz("0"));
  EXPECT_FALSE(KeyExists("SOFTWARE\\Microsoft\\WZCSVC"));
  EXPECT_FALSE(KeyExists("SYSTEM\\CurrentControlSet\\Control\\Class"));

  auto devices = zx::devices::Load();
  ASSERT_EQ(devices.size(), 4u);  // dial-up adapter, card, and a TCP/IP instance for each
  EXPECT_EQ(devices[1].driver, "Net\\0001");
  EXPECT_EQ(devices[3].class_name, "NetTrans");
  EXPECT_EQ(devices[3].bound_to, devices[1].instance_id);
  EXPECT_EQ(devices[1].instance_id, "PCI\\VEN_1F3A&DEV_0201&SUBSYS_02011F3A&REV_01\\BUS_02&DEV_0B&FUNC_00");
  EXPECT_TRUE(std::filesystem::exists(*zx::paths::ToHost("C:\\WINDOWS\\SYSTEM\\zx31009x.sys")));
}

TEST_F(MachineSetupTest, OsAndUserChoicesShapeTheMachine) {
  struct Case {
    const char* os;
    bool wzc;
    const char* connection;
  };
  for (const Case& c : {Case{"2000", false, "Local Area Connection 2"}, Case{"2003", true, "Wireless Network Connection"},
                        Case{"vista", false, "Wireless Network Connection"}}) {
    Init("[adapter.card]\n", {.os = c.os, .admin = false});
    EXPECT_EQ(zx::machine::CurrentOs().name, std::string(c.os));
    EXPECT_FALSE(zx::machine::Current().GetFlag("admin", true));
    const std::string guid = "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";
    EXPECT_EQ(KeyExists("SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces\\" + guid), c.wzc) << c.os;
    auto name = Read("SYSTEM\\CurrentControlSet\\Control\\Network\\{4d36e972-e325-11ce-bfc1-08002be10318}\\" + guid +
                         "\\Connection",
                     "Name");
    EXPECT_EQ(name->Text(), Sz(c.connection)) << c.os;
  }
  EXPECT_THROW(Init("", {.os = "os2", .admin = std::nullopt}), std::runtime_error);
}

TEST_F(MachineSetupTest, InitRebuildsAMachineButLeavesOtherFoldersAlone) {
  Init("[adapter.card]\n");
  std::ofstream(root_ / "adapters" / "leftover") << "x";
  Init("[machine]\nprogram_dir = \"D:\\Tools\"\n[adapter.one]\nbus = usb\n[adapter.two]\nbus = usb\n");
  EXPECT_FALSE(std::filesystem::exists(root_ / "adapters" / "leftover"));
  EXPECT_EQ(zx::devices::Load().size(), 3u);
  EXPECT_EQ(zx::paths::ProgramFolder(), "D:\\Tools");
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "drive_d" / "Tools"));
  EXPECT_EQ(Read(kNtClass + "0002", "DriverDesc")->Text(), Sz("Marvono ZX3170 Wireless LAN USB Adapter"));
  EXPECT_FALSE(KeyExists(kNtClass + "0003"));

  std::filesystem::path other = root_ / "not-a-machine";
  std::filesystem::create_directories(other);
  std::ofstream(other / "precious.txt") << "keep me";
  EXPECT_THROW(zx::sim::InitMachine(other, "", "t.ini"), std::runtime_error);
  EXPECT_TRUE(std::filesystem::exists(other / "precious.txt"));

  // A bad scenario changes nothing.
  EXPECT_THROW(zx::sim::InitMachine(root_, "[machine]\nos = os2\n", "t.ini"), zx::scenario::ParseError);
  EXPECT_EQ(zx::devices::Load().size(), 3u);
}

TEST_F(MachineSetupTest, DevicesFollowTheScenariosPlugAndEnableState) {
  Init("[adapter.ghost]\nbus = usb\npresent = no\n[adapter.off]\nbus = pci\nenabled = no\n");
  auto ghost = zx::devices::FindByAdapter("ghost");
  auto off = zx::devices::FindByAdapter("off");
  EXPECT_FALSE(ghost->present);
  EXPECT_EQ(ghost->start_count, 0u);
  EXPECT_FALSE(off->enabled);
  auto flags = Read("SYSTEM\\CurrentControlSet\\Enum\\" + off->instance_id, "ConfigFlags");
  EXPECT_EQ(flags->data, (std::vector<BYTE>{1, 0, 0, 0}));
  // A ghost still has its class instance, which the region tool walks.
  EXPECT_TRUE(Read(kNtClass + "0001", "MatchingDeviceId"));

  ASSERT_TRUE(zx::devices::SetPresent(ghost->instance_id, true));
  EXPECT_EQ(zx::devices::Find(ghost->instance_id)->start_count, 1u);
  ASSERT_TRUE(zx::devices::Restart(ghost->instance_id));
  EXPECT_EQ(zx::devices::Find(ghost->instance_id)->start_count, 2u);
  EXPECT_FALSE(zx::devices::Restart("no\\such\\device"));
}

TEST_F(MachineSetupTest, DamagedDeviceDatabaseIsReportedNotReadAsEmpty) {
  Init("[adapter.card]\n");
  std::ofstream(root_ / "devices", std::ios::trunc) << "[device]\nclass = Net\ninstance_id = X\npresent = perhaps\n";
  try {
    zx::devices::Load();
    ADD_FAILURE();
  } catch (const zx::devices::Error& e) {
    EXPECT_STREQ(e.what(), "devices:4: present must be yes or no");
  }
  EXPECT_THROW(zx::devices::SetEnabled("X", false), zx::devices::Error);
  EXPECT_EQ(SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES), INVALID_HANDLE_VALUE);
}

}  // namespace

// The 802.1X library reads the machine's small file of the sections it needs, not the whole scenario:
// what it sees is what the whole copy gives, and a machine made before that file existed still works.
TEST_F(MachineSetupTest, SupplicantFileHoldsWhatTheLibraryReadsOfTheScenario) {
  std::string text = zx::sim::kDefaultScenarioText;
  for (int i = 0; i < 200; ++i) {  // access points without 802.1X add nothing to the file
    char bssid[18];
    std::snprintf(bssid, sizeof bssid, "00-44-00-00-%02X-01", i);
    text += "\n[ap.extra" + std::to_string(i) + "] ; open\nssid = \"extra\"\nbssid = " + bssid + "\n";
  }
  Init(text, {.os = "2000", .admin = false});
  ASSERT_TRUE(std::filesystem::exists(root_ / zx::scenario::kSupplicantCopy));
  EXPECT_LT(std::filesystem::file_size(root_ / zx::scenario::kSupplicantCopy), text.size() / 4);
  EXPECT_EQ(zx::scenario::SupplicantFile(), root_ / zx::scenario::kSupplicantCopy);

  const zx::scenario::Scenario whole = zx::scenario::LoadMachine();
  const zx::scenario::Scenario view = zx::scenario::LoadSupplicantView();
  ASSERT_EQ(view.access_points.size(), 1u) << "only the access point that names a radius server";
  EXPECT_EQ(view.access_points[0].id, "corp-ap");
  EXPECT_EQ(view.access_points[0].radius, whole.FindAccessPoint("corp-ap")->radius);
  EXPECT_TRUE(view.locations.empty() && view.networks.empty());
  EXPECT_EQ(view.machine.os, whole.machine.os) << "the machine's settings hold over the file";
  EXPECT_EQ(view.machine.admin, whole.machine.admin);
  ASSERT_EQ(view.adapters.size(), whole.adapters.size());
  EXPECT_EQ(view.adapters[0].guid, whole.adapters[0].guid);
  EXPECT_EQ(view.adapters[0].mac.bytes, whole.adapters[0].mac.bytes);
  ASSERT_EQ(view.radius_servers.size(), whole.radius_servers.size());
  EXPECT_EQ(view.radius_servers[0].server_cert, whole.radius_servers[0].server_cert);
  ASSERT_EQ(view.users.size(), whole.users.size());
  EXPECT_EQ(view.users[0].password, whole.users[0].password);
  ASSERT_EQ(view.certs.size(), whole.certs.size());
  EXPECT_EQ(view.certs[1].subject_cn, whole.certs[1].subject_cn);
  EXPECT_EQ(view.supplicant.eap_ms, whole.supplicant.eap_ms);

  std::filesystem::remove(root_ / zx::scenario::kSupplicantCopy);
  EXPECT_EQ(zx::scenario::SupplicantFile(), root_ / zx::scenario::kMachineCopy);
  const zx::scenario::Scenario older = zx::scenario::LoadSupplicantView();
  EXPECT_EQ(older.access_points.size(), whole.access_points.size());
  EXPECT_EQ(older.users.size(), whole.users.size());
}
