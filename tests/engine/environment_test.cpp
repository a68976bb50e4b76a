// The Windows version, the user's rights, adapter discovery over the machine's device tree and the
// driver's capabilities.
#include "engine_fixture.h"

#include "win32/registry.h"
#include "win32/setupapi.h"

namespace engine_testing {
namespace {

// Frame that records the adapter choice instead of asking: SelectAdapter keeps the indexes it was
// offered and whether the frame was busy while choosing, and StartScanListTimer does nothing, so
// no timer runs in these tests.
class TestFrame : public CMainFrameEngine {
 public:
  void StartScanListTimer() override {}
  DWORD SelectAdapter(HDEVINFO set, const std::vector<DWORD>& indexes) override {
    busyDuringChoice = m_bBusy;
    offered = indexes;
    EXPECT_NE(set, nullptr);
    // choice is a position in the offered list, not a device index: choice 1 of {1, 2, 5} picks
    // device 2; indexes.at throws if choice is past the end.
    return indexes.at(choice);
  }
  size_t choice = 0;
  BOOL busyDuringChoice = FALSE;
  std::vector<DWORD> offered;
};

class Environment : public EngineTest {
 protected:
  // Engine globals persist across tests, so each one starts with no OS, no administrator, no 11a
  // and no adapter paths.
  void SetUp() override {
    EngineTest::SetUp();
    OsCode = OS_CODE_UNKNOWN;
    UserIsAdmin = FALSE;
    Supports11a = FALSE;
    DevicePath.clear();
    DriverKeyPath.clear();
    AdapterInstanceId.clear();
  }
  // "os" is written last so it wins over any "os" key in more, then detection reruns so OsCode
  // follows the new settings.
  void UseOs(const std::string& os, const std::map<std::string, std::string>& more = {}) {
    std::map<std::string, std::string> settings = more;
    settings["os"] = os;
    WriteSettings(settings);
    DetectOsVersion(&frame_);
  }

  // A network device; adapters get a driver key with a NetCfgInstanceId unless guid is empty.
  static zx::devices::Device NetDevice(const std::string& instance, const std::string& hardwareId,
                                       const std::string& driver, const std::string& friendly) {
    // Each device gets a single hardware id; its NetCfgInstanceId is written separately by
    // SetInstanceId, and a device never given one has none.
    zx::devices::Device device;
    device.class_name = "Net";
    device.instance_id = instance;
    device.hardware_ids = {hardwareId};
    device.driver = driver;
    device.friendly_name = friendly;
    return device;
  }
  // A supported hardware id padded to length characters.
  static std::string LongId(size_t length) {
    // length must be at least the prefix's length; LongId(254) is 254 characters, which with its
    // NUL and the NUL ending the id list fills 256 bytes, while LongId(255) needs 257.
    std::string id = "PCI\\VEN_1F3A&DEV_0201&SUBSYS_";
    return id + std::string(length - id.size(), '7');
  }
  // The id is stored as text with its terminating NUL under the class root key plus the device's
  // driver key, in one committed batch.
  static void SetInstanceId(const std::string& driver, const std::string& guid) {
    zx::registry::Batch()
        .SetTextWithNul("HKLM\\" + zx::devices::ClassRootKey() + "\\" + driver, "NetCfgInstanceId", guid)
        .Commit();
  }

  TestFrame frame_;
};

TEST_F(Environment, OsCodeOfEveryWindowsVersion) {
  // The code the engine must give each OS profile name.
  const std::map<std::string, int> expected = {{"unknown", 0}, {"95", 2},   {"98", 3}, {"98se", 4},
                                               {"me", 5},      {"nt4", 6},  {"2000", 7}, {"xp", 8},
                                               {"2003", 9},    {"vista", 10}};
  size_t count = 0;
  const zx::machine::OsProfile* profiles = zx::machine::OsProfiles(&count);
  // ASSERT on the name stops the test at a profile that has no expected code rather than comparing
  // against nothing.
  for (size_t i = 0; i < count; ++i) {
    OsCode = OS_CODE_UNKNOWN;
    UseOs(profiles[i].name);
    ASSERT_EQ(expected.count(profiles[i].name), 1u) << profiles[i].name;
    EXPECT_EQ(OsCode, expected.at(profiles[i].name)) << profiles[i].name;
  }

  OsCode = OS_CODE_WINXP;
  // With version_fails set the version query fails and OsCode keeps the XP value from before.
  UseOs("2000", {{"version_fails", "yes"}});
  EXPECT_EQ(OsCode, OS_CODE_WINXP) << "a failing version query leaves the code as it was";

  OSVERSIONINFOA version{};
  version.dwPlatformId = VER_PLATFORM_WIN32_NT;
  version.dwMajorVersion = 5;
  version.dwMinorVersion = 3;
  // NT 5.3 is past every NT minor the engine knows and maps to OS_CODE_NT_LATER.
  EXPECT_EQ(OsCodeOf(version, 0), OS_CODE_NT_LATER);
  version.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  version.dwMajorVersion = 4;
  version.dwMinorVersion = 20;
  // The second argument is the current code: Windows 4.20 is not a known 9x minor, so OsCodeOf
  // returns it unchanged, 5 here.
  EXPECT_EQ(OsCodeOf(version, 5), 5) << "an unknown 9x minor leaves the code";
}

TEST_F(Environment, AdministratorFromTheTokenOnNtAndAlwaysBefore) {
  struct Case {
    const char* os;
    const char* admin;
    const char* groups;
    BOOL expected;
  };
  // 98 SE and NT4 report an administrator even with admin=no; on 2000 and XP the answer follows
  // the admin setting, with token_groups 4 or 200 giving the same result.
  const Case cases[] = {{"98se", "no", "4", TRUE},  {"nt4", "no", "4", TRUE},    {"xp", "yes", "4", TRUE},
                        {"xp", "no", "4", FALSE},   {"2000", "yes", "200", TRUE}, {"xp", "no", "200", FALSE}};
  for (const Case& c : cases) {
    UserIsAdmin = FALSE;
    UseOs(c.os, {{"admin", c.admin}, {"token_groups", c.groups}});
    IsUserAdministrator(&frame_);
    EXPECT_EQ(UserIsAdmin, c.expected) << c.os << " admin=" << c.admin << " groups=" << c.groups;
  }
}

TEST_F(Environment, NtFindsEveryUsableAdapterAndOpensTheFirstOrTheChosenOne) {
  UseOs("xp");
  // Device order gives indexes 0 to 6: a wired card with an unsupported id, two sticks (one id in
  // lower case), a card with no NetCfgInstanceId, a card whose device does not answer, and two
  // with ids of 254 and 255 characters.
  zx::devices::Save({NetDevice("PCI\\OTHER\\1", "PCI\\VEN_8086&DEV_1229", "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0000", "Wired"),
                     NetDevice("USB\\A\\1", "usb\\vid_04b4&pid_3170&rev_0001", "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001", "Stick A"),
                     NetDevice("USB\\B\\1", "USB\\VID_04B4&PID_3170", "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0002", "Stick B"),
                     NetDevice("PCI\\C\\1", "PCI\\VEN_1F3A&DEV_0201", "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0003", "No id"),
                     NetDevice("PCI\\D\\1", "PCI\\VEN_1F3A&DEV_0201", "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0004", "Stopped"),
                     // Hardware ids that fill the 256-byte buffer exactly (with their two NULs), and one more.
                     NetDevice("PCI\\E\\1", LongId(254), "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0005", "Full"),
                     NetDevice("PCI\\F\\1", LongId(255), "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0006", "Too long")});
  SetInstanceId("{4D36E972-E325-11CE-BFC1-08002BE10318}\\0000", "{WIRED}");
  SetInstanceId("{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001", "{AAAA}");
  SetInstanceId("{4D36E972-E325-11CE-BFC1-08002BE10318}\\0002", "{BBBB}");
  SetInstanceId("{4D36E972-E325-11CE-BFC1-08002BE10318}\\0004", "{DDDD}");
  SetInstanceId("{4D36E972-E325-11CE-BFC1-08002BE10318}\\0005", "{EEEE}");
  SetInstanceId("{4D36E972-E325-11CE-BFC1-08002BE10318}\\0006", "{FFFF}");
  // Only these device paths open; {DDDD} is left out so the stopped card does not.
  driver_.answersTo = {{"\\\\.\\{AAAA}", 1}, {"\\\\.\\{BBBB}", 1}, {"\\\\.\\{WIRED}", 1},
                       {"\\\\.\\{EEEE}", 1}, {"\\\\.\\{FFFF}", 1}};

  EXPECT_TRUE(FindAdapters(&frame_));
  // Kept are 1 and 2, since the lower-case id matches, and 5; 0 has an unsupported id, 3 no
  // instance id, 4 no answering device and 6 an id past the buffer.
  EXPECT_EQ(frame_.m_AdapterIndexes, (std::vector<DWORD>{1, 2, 5}))
      << "lower-case ids match; unusable ones and ids past the 256-byte buffer are skipped";
  // Every device handle opened while probing is closed again.
  EXPECT_EQ(driver_.opens, driver_.closes);

  EXPECT_TRUE(OpenAdapter(&frame_, FALSE));
  EXPECT_TRUE(frame_.offered.empty()) << "no choice at start";
  EXPECT_EQ(DevicePath, "\\\\.\\{AAAA}");
  EXPECT_EQ(AdapterInstanceId, "{AAAA}");
  // The driver key is the class key under Control\Class plus the device's driver value, here \0001
  // for Stick A.
  EXPECT_EQ(DriverKeyPath, "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001");

  // Looking again keeps the path of the adapter in use until the choice is made: a set repeated
  // meanwhile reaches the adapter it was made for.
  EXPECT_TRUE(FindAdapters(&frame_));
  EXPECT_EQ(DevicePath, "\\\\.\\{AAAA}");
  frame_.choice = 1;
  // TRUE offers the collected indexes to SelectAdapter; choice 1 picks the second, device 2, Stick
  // B.
  EXPECT_TRUE(OpenAdapter(&frame_, TRUE));
  EXPECT_EQ(frame_.offered, (std::vector<DWORD>{1, 2, 5}));
  // m_bBusy is set while the choice is offered and cleared after it.
  EXPECT_TRUE(frame_.busyDuringChoice);
  EXPECT_FALSE(frame_.m_bBusy);
  EXPECT_EQ(AdapterInstanceId, "{BBBB}");
  EXPECT_EQ(DriverKeyPath, "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0002");

  driver_.answersTo = {{"\\\\.\\{NONE}", 1}};
  // With no device answering, the search fails and empties the collected indexes, and opening with
  // a choice fails too.
  EXPECT_FALSE(FindAdapters(&frame_));
  EXPECT_TRUE(frame_.m_AdapterIndexes.empty());
  EXPECT_FALSE(OpenAdapter(&frame_, TRUE));
}

// On 98 SE and ME the first adapter whose device opens wins and older systems find none.
TEST_F(Environment, On98SeAndMeFirstOpenableAdapterWins) {
  for (const char* os : {"98se", "me"}) {
    SCOPED_TRACE(os);
    frame_.m_bAdapterOpen = FALSE;
    UseOs(os);
    // The driver keys Net\0000 and Net\0001 lie under Services\Class on these systems.
    zx::devices::Save({NetDevice("USB\\S\\1", "USB\\VID_04B4&PID_3170", "Net\\0000", "Stick"),
                       NetDevice("PCI\\P\\1", "PCI\\VEN_1F3A&DEV_0201", "Net\\0001", "Card")});
    // Only the card's device answers, so it opens although the stick comes first.
    driver_.answersTo = {{"\\\\.\\ZX3100", 1}};
    EXPECT_TRUE(FindAdapters(&frame_));
    EXPECT_TRUE(frame_.m_bAdapterOpen);
    EXPECT_EQ(DevicePath, "\\\\.\\ZX3100");
    EXPECT_EQ(DriverKeyPath, "System\\CurrentControlSet\\Services\\Class\\Net\\0001");
    // These systems keep no list of candidates.
    EXPECT_TRUE(frame_.m_AdapterIndexes.empty());

    driver_.answersTo = {{"\\\\.\\ZX3100", 1}, {"\\\\.\\ZX3170", 1}};
    EXPECT_TRUE(FindAdapters(&frame_));
    EXPECT_EQ(DevicePath, "\\\\.\\ZX3170") << "device order";
    EXPECT_EQ(DriverKeyPath, "System\\CurrentControlSet\\Services\\Class\\Net\\0000");

    driver_.answersTo = {{"\\\\.\\NONE", 1}};
    frame_.m_bAdapterOpen = FALSE;
    EXPECT_FALSE(FindAdapters(&frame_));
    EXPECT_FALSE(frame_.m_bAdapterOpen);
    EXPECT_EQ(DevicePath, "\\\\.\\ZX3170") << "a device that does not open leaves the path";
  }

  // 98, NT4, 95 and an unknown OS find no adapter although devices are still saved.
  for (const char* os : {"98", "nt4", "95", "unknown"}) {
    frame_.m_bAdapterOpen = FALSE;
    OsCode = OS_CODE_UNKNOWN;
    UseOs(os);
    EXPECT_FALSE(FindAdapters(&frame_)) << os;
    EXPECT_FALSE(frame_.m_bAdapterOpen) << os;
  }
}

TEST_F(Environment, DriverVersionAndThe11aCapability) {
  // The driver answers with the bytes 01 05, read as the little-endian word 0x0501.
  driver_.answers[OID_GEN_DRIVER_VERSION] = {0x01, 0x05};
  EXPECT_TRUE(QueryDriverVersion(&frame_));
  EXPECT_EQ(DriverNdisVersion, 0x0501);
  driver_.answers.erase(OID_GEN_DRIVER_VERSION);
  EXPECT_FALSE(QueryDriverVersion(&frame_));
  // After the answer is removed the query fails and the version is set back to 0 from 0x0501.
  EXPECT_EQ(DriverNdisVersion, 0) << "a failing query leaves 0";

  struct Case {
    std::vector<ULONG> list;
    BOOL expected;
  };
  // Each list starts with the count of types; 11a is reported when type 2 (5 GHz OFDM) is among
  // the types read: {3,1,3,2} has it, {1,3,2} counts it out, {5,1,3,0,1,2} has it only fifth and
  // gives FALSE, while {9,1,1,1,2,2} has it fourth and gives TRUE despite a count larger than the
  // list.
  const Case cases[] = {{{2, 1, 3}, FALSE},       {{3, 1, 3, 2}, TRUE},    {{5, 1, 3, 0, 1, 2}, FALSE},
                        {{9, 1, 1, 1, 2, 2}, TRUE}, {{1, 3, 2}, FALSE},    {{}, FALSE}};
  for (const Case& c : cases) {
    Supports11a = FALSE;
    driver_.answers[OID_802_11_NETWORK_TYPES_SUPPORTED] =
        Bytes(reinterpret_cast<const BYTE*>(c.list.data()), reinterpret_cast<const BYTE*>(c.list.data() + c.list.size()));
    // The empty case removes the answer, so the query fails and Supports11a stays FALSE.
    if (c.list.empty()) driver_.answers.erase(OID_802_11_NETWORK_TYPES_SUPPORTED);
    QueryNetworkTypesSupported(&frame_);
    EXPECT_EQ(Supports11a, c.expected) << c.list.size();
  }
  // A later answer without 11a leaves an earlier TRUE in place.
  Supports11a = TRUE;
  driver_.answers[OID_802_11_NETWORK_TYPES_SUPPORTED] = WordBytes(0);
  QueryNetworkTypesSupported(&frame_);
  EXPECT_TRUE(Supports11a) << "never cleared";
}

}  // namespace
}  // namespace engine_testing
