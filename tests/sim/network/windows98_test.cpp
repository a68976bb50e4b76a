// 98/ME: the TCP/IP keys are configuration, which the live state takes when the machine starts; which
// TCP/IP instance belongs to which adapter, as the device list orders them and as the bindings say.
#include <gtest/gtest.h>

#include <unistd.h>

#include "sim/machine_setup.h"
#include "sim/network_setup.h"
#include "sim/tcpip_state.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace zx::sim {
extern const char* const kDefaultScenarioText;
}

namespace sim::network {
namespace {

constexpr const char* kCardNode = "PCI\\VEN_1F3A&DEV_0201&SUBSYS_02011F3A&REV_01\\BUS_02&DEV_0B&FUNC_00";

class Windows98 : public ::testing::Test {
 protected:
  void Init(const std::string& machine_lines = "") {
    root_ = std::filesystem::temp_directory_path() / ("zx-tcpip98-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::string text = zx::sim::kDefaultScenarioText;
    text.insert(text.find("[machine]\n") + 10, machine_lines);
    zx::sim::InitOptions options;
    options.os = "me";
    zx::sim::InitMachine(root_, text, "default.ini", options);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  static void Write(const std::string& key, const char* name, const std::string& text) {
    zx::registry::Batch().SetTextWithNul("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\" + key, name, text).Commit();
  }
  static InterfaceState Card() { return TcpipStore::ForMachine().Load().interfaces.at(0); }
  // The TCP/IP instances in device-list order.
  static std::vector<std::string> TcpipInstances() {
    std::vector<std::string> out;
    for (const zx::devices::Device& d : zx::devices::Load())
      if (d.class_name == "NetTrans") out.push_back(d.instance_id);
    return out;
  }
  std::filesystem::path root_;
};

TEST_F(Windows98, TheRegistryTakesEffectAtTheNextStart) {
  struct Case {
    const char* name;
    const char* address;
    const char* enable_dns;
    bool dhcp;
    Address configured;
    std::vector<Address> dns;
  } cases[] = {
      {"static with DNS", "192.168.5.5", "1", false, 0xC0A80505, {0xC0A80501, 0x08080404}},
      {"static, DNS off", "192.168.5.5", "0", false, 0xC0A80505, {}},
      {"DHCP", "0.0.0.0", "1", true, 0, {0xC0A80501, 0x08080404}},
      {"damaged address", "192.168.5", "0", true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Init();
    Write("Class\\NetTrans\\0001", "IPAddress", c.address);
    Write("Class\\NetTrans\\0001", "IPMask", "255.255.255.0");
    Write("Class\\NetTrans\\0001", "DefaultGateway", "192.168.5.1");
    Write("VxD\\MSTCP", "EnableDNS", c.enable_dns);
    Write("VxD\\MSTCP", "NameServer", "192.168.5.1,8.8.4.4");
    EXPECT_TRUE(Card().dhcp) << "nothing changes before the restart";
    EXPECT_EQ(Card().configured, StaticConfig{});
    Reboot();
    InterfaceState card = Card();
    EXPECT_EQ(card.dhcp, c.dhcp);
    EXPECT_EQ(card.configured.address, c.configured);
    EXPECT_EQ(card.configured.gateway, c.dhcp ? 0u : 0xC0A80501u);
    EXPECT_EQ(card.configured.dns, c.dns);
    TearDown();
  }
}

TEST_F(Windows98, TcpipInstancesInDeviceOrderAndAsBound) {
  struct Case {
    const char* order;
    std::vector<std::string> instances;
  } cases[] = {
      {"", {"NETWORK\\MSTCP\\0000", "NETWORK\\MSTCP\\0001"}},
      {"nettrans_order = aligned\n", {"NETWORK\\MSTCP\\0000", "NETWORK\\MSTCP\\0001"}},
      {"nettrans_order = reversed\n", {"NETWORK\\MSTCP\\0001", "NETWORK\\MSTCP\\0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    Init(c.order);
    EXPECT_EQ(TcpipInstances(), c.instances);
    // The card's binding is its own instance whatever the list order.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string("System\\CurrentControlSet\\Enum\\") + kCardNode + "\\Bindings").c_str(),
                            0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    char name[64];
    DWORD size = sizeof name;
    ASSERT_EQ(RegEnumValueA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "MSTCP\\0001");
    EXPECT_EQ(RegEnumValueA(key, 1, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
    // A write to the instance at the card's list position reaches the card only when the lists align.
    const std::string picked = c.instances[1].substr(std::string("NETWORK\\MSTCP\\").size());
    Write("Class\\NetTrans\\" + picked, "IPAddress", "10.1.1.1");
    Write("Class\\NetTrans\\" + picked, "IPMask", "255.0.0.0");
    Reboot();
    EXPECT_EQ(Card().dhcp, picked != "0001");
    TearDown();
  }
}

}  // namespace
}  // namespace sim::network
