// Setup API over machines built from small scenarios: one PCI card, a PCI card and a USB stick, two
// USB sticks; on XP and on 98 SE; as an administrator and as a user.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/machine_setup.h"
#include "win32/handles.h"
#include "win32/machine.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace {

const char* const kOnePci = "[adapter.card]\nbus = pci\n";
const char* const kPciAndUsb = "[adapter.card]\nbus = pci\n[adapter.stick]\nbus = usb\n";
const char* const kTwoUsb = "[adapter.one]\nbus = usb\n[adapter.two]\nbus = usb\n";

class SetupApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-setupapi-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    handles_ = zx::handles::OpenCount();
  }
  void TearDown() override {
    EXPECT_EQ(zx::handles::OpenCount(), handles_) << "a handle was not closed";
    std::filesystem::remove_all(root_);
  }

  void Machine(const std::string& adapters, const std::string& os = "xp", bool admin = true) {
    zx::sim::InitMachine(root_, "[machine]\nos = " + os + "\nadmin = " + (admin ? "yes" : "no") + "\n" + adapters,
                         "test.ini");
  }

  static HDEVINFO List(const char* class_name, DWORD flags = DIGCF_PRESENT) {
    GUID guid{};
    DWORD required = 0;
    EXPECT_TRUE(SetupDiClassGuidsFromNameA(class_name, &guid, 1, &required));
    EXPECT_EQ(required, 1u);
    HDEVINFO set = SetupDiGetClassDevsA(&guid, nullptr, nullptr, flags);
    EXPECT_NE(set, INVALID_HANDLE_VALUE);
    return set;
  }

  static SP_DEVINFO_DATA Member(HDEVINFO set, DWORD index) {
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof data;
    EXPECT_TRUE(SetupDiEnumDeviceInfo(set, index, &data)) << "member " << index;
    return data;
  }

  static DWORD Count(HDEVINFO set) {
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof data;
    DWORD n = 0;
    while (SetupDiEnumDeviceInfo(set, n, &data)) ++n;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    return n;
  }

  // A text property, or "<error N>" when the call fails.
  static std::string Text(HDEVINFO set, SP_DEVINFO_DATA data, DWORD property) {
    BYTE buffer[256] = {};
    DWORD type = 0, required = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(set, &data, property, &type, buffer, sizeof buffer, &required))
      return "<error " + std::to_string(GetLastError()) + ">";
    return reinterpret_cast<const char*>(buffer);
  }

  static std::string InstanceId(HDEVINFO set, SP_DEVINFO_DATA data) {
    char id[256];
    EXPECT_TRUE(SetupDiGetDeviceInstanceIdA(set, &data, id, sizeof id, nullptr));
    return id;
  }

  // Member index -> instance id of the present "Net" devices.
  static std::vector<std::string> NetIds() {
    HDEVINFO set = List("Net");
    std::vector<std::string> ids;
    for (DWORD i = 0; i < Count(set); ++i) ids.push_back(InstanceId(set, Member(set, i)));
    SetupDiDestroyDeviceInfoList(set);
    return ids;
  }

  static BOOL ChangeState(HDEVINFO set, SP_DEVINFO_DATA data, DWORD state) {
    SP_PROPCHANGE_PARAMS params{};
    params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
    params.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
    params.StateChange = state;
    params.Scope = DICS_FLAG_CONFIGSPECIFIC;
    params.HwProfile = 0;
    EXPECT_TRUE(SetupDiSetClassInstallParamsA(set, &data, &params.ClassInstallHeader, sizeof params));
    return SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, set, &data);
  }

  std::filesystem::path root_;
  size_t handles_ = 0;
};

TEST_F(SetupApiTest, ClassGuidsAreTheSetupClassesOfWindows) {
  GUID guid{};
  DWORD required = 0;
  ASSERT_TRUE(SetupDiClassGuidsFromNameA("Net", &guid, 1, &required));
  EXPECT_EQ(zx::devices::GuidText(guid), "{4D36E972-E325-11CE-BFC1-08002BE10318}");
  ASSERT_TRUE(SetupDiClassGuidsFromNameA("nettrans", &guid, 1, &required));
  EXPECT_EQ(zx::devices::GuidText(guid), "{4D36E975-E325-11CE-BFC1-08002BE10318}");

  EXPECT_FALSE(SetupDiClassGuidsFromNameA("Net", nullptr, 0, &required));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(required, 1u);
  required = 7;
  EXPECT_TRUE(SetupDiClassGuidsFromNameA("Modem", &guid, 1, &required));  // no such class: no GUID
  EXPECT_EQ(required, 0u);
}

TEST_F(SetupApiTest, PropertiesOfAPciCard) {
  Machine(kOnePci);
  HDEVINFO set = List("Net");
  ASSERT_EQ(Count(set), 2u);  // the wired card, then ours
  SP_DEVINFO_DATA card = Member(set, 1);
  EXPECT_EQ(zx::devices::GuidText(card.ClassGuid), zx::devices::kNetClassGuid);

  BYTE ids[256];
  DWORD type = 0, required = 0;
  ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, &card, SPDRP_HARDWAREID, &type, ids, sizeof ids, &required));
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  std::string first = reinterpret_cast<const char*>(ids);
  EXPECT_EQ(first, "PCI\\VEN_1F3A&DEV_0201&SUBSYS_02011F3A&REV_01");
  EXPECT_EQ(ids[required - 1], 0);
  EXPECT_EQ(ids[required - 2], 0);  // the list ends with an empty string
  EXPECT_LT(required, 256u);

  EXPECT_EQ(Text(set, card, SPDRP_DRIVER), "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001");
  EXPECT_EQ(Text(set, card, SPDRP_DEVICEDESC), "Marvono ZX3100 Wireless LAN Card");
  EXPECT_EQ(Text(set, card, SPDRP_LOCATION_INFORMATION), "PCI bus 2, device 11, function 0");
  EXPECT_EQ(Text(set, card, SPDRP_MFG), "Zenoba");
  EXPECT_EQ(Text(set, card, SPDRP_FRIENDLYNAME), "<error 13>");  // ERROR_INVALID_DATA: use the description

  // Too small: the size needed, the buffer untouched.
  BYTE small[8];
  std::memset(small, 0xAB, sizeof small);
  required = 0;
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &card, SPDRP_DEVICEDESC, &type, small, sizeof small, &required));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(required, sizeof("Marvono ZX3100 Wireless LAN Card"));
  EXPECT_EQ(small[0], 0xAB);

  SP_DEVINFO_DATA bad = card;
  bad.cbSize = 4;
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &bad, SPDRP_MFG, &type, ids, sizeof ids, &required));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
  SP_DEVINFO_DATA out{};
  out.cbSize = sizeof(SP_DEVINFO_DATA) + 4;
  EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &out));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));

  ASSERT_TRUE(SetupDiDestroyDeviceInfoList(set));
  EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &card));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(SetupApiTest, FriendlyNamesTellTwoSticksApartAndAreAbsentOtherwise) {
  struct Case {
    const char* adapters;
    std::vector<std::string> friendly;  // of the members after the wired card
  };
  const Case cases[] = {
      {kPciAndUsb, {"<error 13>", "<error 13>"}},
      {kTwoUsb, {"Marvono ZX3170 Wireless LAN USB Adapter", "Marvono ZX3170 Wireless LAN USB Adapter #2"}},
  };
  for (const Case& c : cases) {
    Machine(c.adapters);
    HDEVINFO set = List("Net");
    ASSERT_EQ(Count(set), 1 + c.friendly.size());
    for (size_t i = 0; i < c.friendly.size(); ++i)
      EXPECT_EQ(Text(set, Member(set, static_cast<DWORD>(i + 1)), SPDRP_FRIENDLYNAME), c.friendly[i]) << c.adapters;
    SetupDiDestroyDeviceInfoList(set);
  }
  Machine(kPciAndUsb);
  HDEVINFO set = List("Net");
  EXPECT_EQ(Text(set, Member(set, 2), SPDRP_LOCATION_INFORMATION), "Port_#0001.Hub_#0002");
  EXPECT_EQ(Text(set, Member(set, 2), SPDRP_DRIVER), "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0002");
  SetupDiDestroyDeviceInfoList(set);
}

TEST_F(SetupApiTest, MemberIndexesAreStableBetweenListsAndProcesses) {
  Machine(kTwoUsb);
  std::vector<std::string> first = NetIds();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(NetIds(), first);

  // Another process of the machine sees the same order.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string joined;
    for (const auto& id : NetIds()) joined += id + "\n";
    ssize_t written = ::write(pipe_fds[1], joined.data(), joined.size());
    ::_exit(written == static_cast<ssize_t>(joined.size()) ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(got, first[0] + "\n" + first[1] + "\n" + first[2] + "\n");
}

TEST_F(SetupApiTest, PresentListsKeepDisabledDevicesAndDropUnpluggedOnes) {
  Machine(kTwoUsb);
  auto one = zx::devices::FindByAdapter("one")->instance_id;
  auto two = zx::devices::FindByAdapter("two")->instance_id;
  ASSERT_TRUE(zx::devices::SetEnabled(one, false));
  ASSERT_TRUE(zx::devices::SetPresent(two, false));

  std::vector<std::string> present = NetIds();
  ASSERT_EQ(present.size(), 2u);
  EXPECT_EQ(present[1], one);

  HDEVINFO all = List("Net", 0);
  ASSERT_EQ(Count(all), 3u);
  EXPECT_EQ(InstanceId(all, Member(all, 2)), two);
  DWORD flags = 0, type = 0;
  SP_DEVINFO_DATA disabled = Member(all, 1);
  ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(all, &disabled, SPDRP_CONFIGFLAGS, &type,
                                                reinterpret_cast<BYTE*>(&flags), sizeof flags, nullptr));
  EXPECT_EQ(flags, static_cast<DWORD>(CONFIGFLAG_DISABLED));
  SetupDiDestroyDeviceInfoList(all);
}

TEST_F(SetupApiTest, DisableAndEnableRestartTheDriver) {
  Machine(kOnePci);
  auto id = zx::devices::FindByAdapter("card")->instance_id;
  ASSERT_EQ(zx::devices::Find(id)->start_count, 1u);  // started at boot
  HDEVINFO set = List("Net");
  SP_DEVINFO_DATA card = Member(set, 1);

  ASSERT_TRUE(ChangeState(set, card, DICS_DISABLE));
  EXPECT_FALSE(zx::devices::Find(id)->Running());
  EXPECT_EQ(NetIds().size(), 2u);  // still listed while disabled
  ASSERT_TRUE(ChangeState(set, card, DICS_ENABLE));
  auto after = zx::devices::Find(id);
  EXPECT_TRUE(after->Running());
  EXPECT_EQ(after->start_count, 2u);
  ASSERT_TRUE(ChangeState(set, card, DICS_ENABLE));  // already running: no new start
  EXPECT_EQ(zx::devices::Find(id)->start_count, 2u);

  EXPECT_FALSE(SetupDiCallClassInstaller(DIF_REMOVE, set, &card));
  SP_DEVINFO_DATA other = Member(set, 0);
  EXPECT_FALSE(SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, set, &other));  // no parameters for it
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_CLASSINSTALL_PARAMS));
  SetupDiDestroyDeviceInfoList(set);
}

TEST_F(SetupApiTest, OnlyAnAdministratorChangesDevicesOnTheNtFamily) {
  struct Case {
    const char* os;
    bool admin;
    bool allowed;
  };
  for (const Case& c : {Case{"xp", false, false}, Case{"xp", true, true}, Case{"98se", false, true}}) {
    Machine(kOnePci, c.os, c.admin);
    auto id = zx::devices::FindByAdapter("card")->instance_id;
    HDEVINFO set = List("Net");
    SP_DEVINFO_DATA card = Member(set, 1);
    EXPECT_EQ(ChangeState(set, card, DICS_DISABLE), c.allowed ? TRUE : FALSE) << c.os << " admin " << c.admin;
    if (!c.allowed) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(zx::devices::Find(id)->enabled, !c.allowed);
    SetupDiDestroyDeviceInfoList(set);
  }
}

TEST_F(SetupApiTest, DriverKeyIsTheRegistrysKeyWithItsRights) {
  for (bool admin : {true, false}) {
    Machine(kOnePci, "xp", admin);
    HDEVINFO set = List("Net");
    SP_DEVINFO_DATA card = Member(set, 1);
    HKEY key = SetupDiOpenDevRegKey(set, &card, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ);
    ASSERT_NE(key, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
    char guid[128] = {};
    DWORD size = sizeof guid, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "NetCfgInstanceId", nullptr, &type, reinterpret_cast<BYTE*>(guid), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(guid, "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}");
    EXPECT_EQ(RegSetValueExA(key, "Radio", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 1), ERROR_ACCESS_DENIED);
    RegCloseKey(key);

    // Write access is the registry's decision: an administrator gets it, a user does not.
    key = SetupDiOpenDevRegKey(set, &card, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_ALL_ACCESS);
    if (admin) {
      ASSERT_NE(key, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
      EXPECT_EQ(RegSetValueExA(key, "Radio", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 1), ERROR_SUCCESS);
      RegCloseKey(key);
      HKEY same = nullptr;
      ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                              "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001",
                              0, KEY_QUERY_VALUE, &same),
                ERROR_SUCCESS);
      char radio[8] = {};
      size = sizeof radio;
      EXPECT_EQ(RegQueryValueExA(same, "Radio", nullptr, &type, reinterpret_cast<BYTE*>(radio), &size), ERROR_SUCCESS);
      EXPECT_STREQ(radio, "1");
      RegCloseKey(same);
    } else {
      EXPECT_EQ(key, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(SetupDiOpenDevRegKey(set, &card, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ),
              reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
    SetupDiDestroyDeviceInfoList(set);
  }
}

TEST_F(SetupApiTest, On98TheTcpIpInstanceSharesTheAdaptersMemberIndex) {
  Machine(kPciAndUsb, "98se");
  HDEVINFO net = List("Net");
  HDEVINFO trans = List("NetTrans");
  ASSERT_EQ(Count(net), 3u);  // dial-up adapter, card, stick
  ASSERT_EQ(Count(trans), 3u);
  EXPECT_EQ(Text(net, Member(net, 1), SPDRP_DRIVER), "Net\\0001");
  EXPECT_EQ(Text(trans, Member(trans, 1), SPDRP_DRIVER), "NetTrans\\0001");
  SP_DEVINFO_DATA stick_tcpip = Member(trans, 2);
  HKEY key = SetupDiOpenDevRegKey(trans, &stick_tcpip, DICS_FLAG_GLOBAL, 0, DIREG_DRV,
                                  KEY_SET_VALUE | KEY_QUERY_VALUE);
  ASSERT_NE(key, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
  char ip[32] = {};
  DWORD size = sizeof ip, type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "IPAddress", nullptr, &type, reinterpret_cast<BYTE*>(ip), &size), ERROR_SUCCESS);
  EXPECT_STREQ(ip, "0.0.0.0");
  RegCloseKey(key);
  SetupDiDestroyDeviceInfoList(net);
  SetupDiDestroyDeviceInfoList(trans);

  // Unplugging the stick takes its TCP/IP instance out of the list too: the indexes still pair up.
  ASSERT_TRUE(zx::devices::SetPresent(zx::devices::FindByAdapter("stick")->instance_id, false));
  net = List("Net");
  trans = List("NetTrans");
  EXPECT_EQ(Count(net), 2u);
  EXPECT_EQ(Count(trans), 2u);
  SetupDiDestroyDeviceInfoList(net);
  SetupDiDestroyDeviceInfoList(trans);
}

}  // namespace
