// GetAdaptersInfo on a simulated machine: the size protocol, the entries in device order, the values
// of the live TCP/IP state, the fault flag and a machine without started adapters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "iphlpapi.h"
#include "sim/adapter/store.h"
#include "sim/machine_setup.h"
#include "sim/tcpip_state.h"
#include "win32/clock.h"
#include "win32/ndis.h"
#include "win32/setupapi.h"

namespace zx::sim {
extern const char* const kDefaultScenarioText;
}

namespace {

namespace net = sim::network;

constexpr BYTE kCardMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

class AdaptersInfo : public ::testing::Test {
 protected:
  void SetUp() override { Init("xp"); }
  void TearDown() override {
    zx::clock::UseReal();
    std::filesystem::remove_all(root_);
  }
  void Init(const std::string& os) {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-iphlp-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    zx::sim::InitMachine(root_, zx::sim::kDefaultScenarioText, "default.ini", zx::sim::InitOptions{os, std::nullopt});
    zx::clock::UseVirtual(1000000);
  }

  // The whole list, read with the two-call protocol.
  std::vector<IP_ADAPTER_INFO> List(DWORD* result = nullptr) {
    ULONG size = 0;
    DWORD rc = GetAdaptersInfo(nullptr, &size);
    if (rc != ERROR_BUFFER_OVERFLOW) {
      if (result) *result = rc;
      return {};
    }
    std::vector<IP_ADAPTER_INFO> buffer(size / sizeof(IP_ADAPTER_INFO) + 1);
    rc = GetAdaptersInfo(buffer.data(), &size);
    if (result) *result = rc;
    std::vector<IP_ADAPTER_INFO> out;
    for (const IP_ADAPTER_INFO* a = rc == ERROR_SUCCESS ? buffer.data() : nullptr; a; a = a->Next) out.push_back(*a);
    return out;
  }
  // Associates the card with the open network "street-free".
  static void Connect() {
    sim::adapter::Store::ForMachine().WithDriver("card", [](sim::adapter::Driver& driver, sim::adapter::DriverState&) {
      std::uint8_t ssid[36] = {11};
      std::memcpy(ssid + 4, "street-free", 11);
      ASSERT_EQ(driver.Request(OID_802_11_SSID | NDIS_OID_SET_BIT, ssid).error, 0u);
    });
    zx::clock::Advance(3000);
  }
  std::filesystem::path root_;
};

TEST_F(AdaptersInfo, SizeProtocol) {
  ULONG size = 0;
  EXPECT_EQ(GetAdaptersInfo(nullptr, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetAdaptersInfo(nullptr, &size), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, 2 * sizeof(IP_ADAPTER_INFO));  // the stock wired card and the wireless card
  std::vector<IP_ADAPTER_INFO> buffer(2);
  ULONG short_size = size - 1;
  std::memset(buffer.data(), 0xAB, sizeof(IP_ADAPTER_INFO) * 2);
  EXPECT_EQ(GetAdaptersInfo(buffer.data(), &short_size), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(short_size, size);
  EXPECT_EQ(buffer[0].ComboIndex, 0xABABABABu);  // nothing written
  EXPECT_EQ(GetAdaptersInfo(buffer.data(), &size), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(buffer[0].Next, &buffer[1]);
  EXPECT_EQ(buffer[1].Next, nullptr);
}

TEST_F(AdaptersInfo, EntriesInDeviceOrderWithTheCardSecond) {
  const auto list = List();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0].AdapterName, "{3B1E9A40-5C2D-4E6F-8A7B-0C1D2E3F4A50}");
  EXPECT_STREQ(list[0].Description, "Generic Fast Ethernet Adapter");
  EXPECT_STREQ(list[0].IpAddressList.IpAddress.String, "0.0.0.0");
  EXPECT_NE(std::memcmp(list[0].Address, kCardMac, 6), 0);
  const IP_ADAPTER_INFO& card = list[1];
  EXPECT_STREQ(card.AdapterName, "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}");
  EXPECT_STREQ(card.Description, "Marvono ZX3100 Wireless LAN Card");
  EXPECT_EQ(card.AddressLength, 6u);
  EXPECT_EQ(std::memcmp(card.Address, kCardMac, 6), 0);
  EXPECT_EQ(card.Type, static_cast<UINT>(MIB_IF_TYPE_ETHERNET));
  EXPECT_EQ(card.DhcpEnabled, 1u);  // no TCP/IP state yet: a fresh interface
  EXPECT_STREQ(card.IpAddressList.IpAddress.String, "0.0.0.0");
  EXPECT_STREQ(card.IpAddressList.IpMask.String, "0.0.0.0");
  EXPECT_STREQ(card.GatewayList.IpAddress.String, "0.0.0.0");
  EXPECT_EQ(card.IpAddressList.Next, nullptr);
}

TEST_F(AdaptersInfo, ValuesOfTheLiveState) {
  // What a person or a DHCP server gave the card, written over its record while the link is up.
  const auto write = [](const std::function<void(net::InterfaceState&)>& change) {
    net::TcpipStore::ForMachine().Change([&](net::TcpipState& s) { change(*s.Find("card")); });
  };
  // A day's lease, obtained `age_ms` ago: its length stays a whole day whatever the fraction of a second.
  const auto leased_ago = [&](std::uint64_t age_ms) {
    return [&write, age_ms] {
      write([age_ms](net::InterfaceState& s) {
        s.dhcp = true;
        s.lease = {0xC0A8010A, 0xFFFFFF00, 0xC0A80101, 0xC0A801FE, {0xC0A80101}, 86400};
        s.lease_obtained_ms = zx::clock::Now() - age_ms;
        s.lease_expires_ms = s.lease_obtained_ms + 86400000;
        s.lease_due_ms = 0;
      });
    };
  };
  const auto fixed = [&] {
    write([](net::InterfaceState& s) {
      s.dhcp = false;
      s.configured = {0x0A000005, 0xFF000000, 0x0A000001, {}};
    });
  };
  const auto link_lost = [] {
    sim::adapter::Store::ForMachine().WithDriver("card", [](sim::adapter::Driver& driver, sim::adapter::DriverState&) {
      ASSERT_EQ(driver.Request(OID_802_11_DISASSOCIATE | NDIS_OID_SET_BIT, {}).error, 0u);
    });
  };
  struct Case {
    const char* what;
    std::function<void()> after_lease;
    UINT dhcp;
    const char *address, *mask, *gateway, *server;
    time_t lease_seconds;
  } cases[] = {
      {"leased", leased_ago(0), 1, "192.168.1.10", "255.255.255.0", "192.168.1.1", "192.168.1.254", 86400},
      {"leased 1.5 s ago", leased_ago(1500), 1, "192.168.1.10", "255.255.255.0", "192.168.1.1", "192.168.1.254", 86400},
      {"static", fixed, 0, "10.0.0.5", "255.0.0.0", "10.0.0.1", "0.0.0.0", 0},
      {"leased, then the link lost", link_lost, 1, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Init("xp");
    Connect();  // the world leases the card an address of its network
    ASSERT_STRNE(List().at(1).IpAddressList.IpAddress.String, "0.0.0.0");
    c.after_lease();
    const auto list = List();
    ASSERT_EQ(list.size(), 2u);
    const IP_ADAPTER_INFO& card = list[1];
    EXPECT_EQ(card.DhcpEnabled, c.dhcp);
    EXPECT_STREQ(card.IpAddressList.IpAddress.String, c.address);
    EXPECT_STREQ(card.IpAddressList.IpMask.String, c.mask);
    EXPECT_STREQ(card.GatewayList.IpAddress.String, c.gateway);
    EXPECT_STREQ(card.DhcpServer.IpAddress.String, c.server);
    EXPECT_EQ(card.LeaseExpires - card.LeaseObtained, c.lease_seconds);
    if (c.lease_seconds == 0) {
      EXPECT_EQ(card.LeaseObtained, 0);
    }
    EXPECT_STREQ(List().at(1).IpAddressList.IpAddress.String, c.address);  // reading changed nothing
  }
}

TEST_F(AdaptersInfo, FaultFlagAndNoAdapter) {
  DWORD rc = 0;
  net::TcpipStore::ForMachine().Change([](net::TcpipState& s) { s.iphlp_fail = true; });
  ULONG size = 0;
  EXPECT_EQ(GetAdaptersInfo(nullptr, &size), static_cast<DWORD>(ERROR_GEN_FAILURE));
  EXPECT_EQ(size, 0u);
  net::TcpipStore::ForMachine().Change([](net::TcpipState& s) { s.iphlp_fail = false; });
  zx::devices::Update([](std::vector<zx::devices::Device>& devices) {
    for (auto& d : devices) d.enabled = false;
    return true;
  });
  EXPECT_TRUE(List(&rc).empty());
  EXPECT_EQ(rc, static_cast<DWORD>(ERROR_NO_DATA));
}

TEST_F(AdaptersInfo, DialUpAdapterAndClassInstanceNamesOn98) {
  Init("98se");
  const auto list = List();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0].Description, "Dial-Up Adapter");
  EXPECT_STREQ(list[0].AdapterName, "0000");
  EXPECT_EQ(list[0].Type, static_cast<UINT>(MIB_IF_TYPE_PPP));
  EXPECT_STREQ(list[1].AdapterName, "0001");
  EXPECT_EQ(std::memcmp(list[1].Address, kCardMac, 6), 0);
}

}  // namespace
