// DHCP on the simulated machine: a lease some time after the link comes up, late, failing, link-local,
// renewed on relink, and the registry's copy of it on the NT family.
#include <gtest/gtest.h>

#include <unistd.h>

#include "sim/adapter/store.h"
#include "sim/adapter/world.h"
#include "sim/dhcp.h"
#include "sim/machine_setup.h"
#include "sim/tcpip_state.h"
#include "win32/clock.h"
#include "win32/ndis.h"
#include "win32/registry.h"

namespace sim::network {
namespace {

// One adapter and one open network "open" behind the access point of the same name.
std::string Scenario(const std::string& network, const std::string& driver = "", const std::string& ap_extra = "") {
  return "[machine]\nos = xp\n\n[adapter.card]\nmac = 00-1A-2B-3C-4D-5E\n\n"
         "[ap.open]\nssid = \"open\"\nbssid = 00-11-22-33-44-11\nchannel = 1\nsecurity = open\n" + ap_extra +
         "\n[network.net]\nsubnet = 192.168.7.0/24\ngateway = 192.168.7.1\ndns = 192.168.7.1, 8.8.8.8\n" + network +
         "\n[driver]\n" + driver;
}

class Dhcp : public ::testing::Test {
 protected:
  void Init(const std::string& text) {
    root_ = std::filesystem::temp_directory_path() / ("zx-dhcp-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    zx::sim::InitMachine(root_, text, "dhcp.ini");
    zx::clock::UseVirtual(1000000);
  }
  void TearDown() override {
    zx::clock::UseReal();
    std::filesystem::remove_all(root_);
  }
  // Connects by SSID and lets the association complete (the link is up 300 ms after the set).
  void Connect() {
    sim::adapter::Store store = sim::adapter::Store::ForMachine();
    store.WithDriver("card", [](sim::adapter::Driver& driver, sim::adapter::DriverState&) {
      NDIS_802_11_SSID ssid{4, {'o', 'p', 'e', 'n'}};
      driver.Request(OID_802_11_SSID | NDIS_OID_SET_BIT,
                     std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(&ssid), sizeof ssid));
    });
    zx::clock::Advance(300);
    up_at_ = zx::clock::Now();
  }
  static InterfaceState Card() {
    TcpipState view = IpHelperView();
    EXPECT_EQ(view.interfaces.size(), 1u);
    return view.interfaces.empty() ? InterfaceState{} : view.interfaces[0];
  }
  static std::string Value(const char* name) {
    const std::string key =
        "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return "<no key>";
    char text[256] = {};
    DWORD size = sizeof text - 1;
    LONG rc = RegQueryValueExA(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS ? std::string(text) : "<missing>";
  }

  std::filesystem::path root_;
  std::uint64_t up_at_ = 0;
};

TEST_F(Dhcp, LeaseCases) {
  struct Case {
    const char* name;
    std::string scenario;
    std::uint64_t at_ms;  // after the link came up
    const char* address;
    const char* server;
  } cases[] = {
      {"before the delay", Scenario("delay_ms = 1000\n", "", "network = net\n"), 999, "0.0.0.0", "0.0.0.0"},
      {"at the delay", Scenario("delay_ms = 1000\nfirst_address = 192.168.7.50\n", "", "network = net\n"), 1000,
       "192.168.7.176", "192.168.7.1"},
      {"the driver's delay", Scenario("", "dhcp_ms = 2500\n", "network = net\n"), 2499, "0.0.0.0", "0.0.0.0"},
      {"the driver's delay, the 100th address and up", Scenario("", "dhcp_ms = 2500\n", "network = net\n"), 2500,
       "192.168.7.221", "192.168.7.1"},
      {"late", Scenario("delay_ms = 60000\n", "", "network = net\n"), 30000, "0.0.0.0", "0.0.0.0"},
      {"no server", Scenario("dhcp = off\n", "", "network = net\n"), 60000, "0.0.0.0", "0.0.0.0"},
      {"no network", Scenario(""), 60000, "0.0.0.0", "0.0.0.0"},
      {"link-local before 5 s", Scenario("dhcp = off\n", "autonet = yes\n", "network = net\n"), 4999, "0.0.0.0",
       "0.0.0.0"},
      {"link-local", Scenario("dhcp = off\n", "autonet = yes\n", "network = net\n"), 5000, "169.254.78.94",
       "0.0.0.0"},
      {"link-local without a network", Scenario("", "autonet = yes\n"), 5000, "169.254.78.94", "0.0.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Init(c.scenario);
    Connect();
    zx::clock::AdvanceTo(up_at_ + c.at_ms);
    InterfaceState card = Card();
    EXPECT_TRUE(card.media_connected);
    EXPECT_TRUE(card.dhcp);
    EXPECT_EQ(Dotted(card.address), c.address);
    EXPECT_EQ(Dotted(card.dhcp_server), c.server);
    TearDown();
  }
}

TEST_F(Dhcp, LeaseIsCommittedByTheFirstRequestAfterItsTimeAndMirrored) {
  Init(Scenario("delay_ms = 1000\nlease_s = 3600\nfirst_address = 192.168.7.50\n", "", "network = net\n"));
  Connect();
  EXPECT_EQ(Value("DhcpIPAddress"), "0.0.0.0");
  zx::clock::AdvanceTo(up_at_ + 1500);
  sim::adapter::Store::ForMachine().WithDriver("card", [](sim::adapter::Driver&, sim::adapter::DriverState&) {});
  // The driver's request committed it: the state and the registry hold it before IP Helper is asked.
  const InterfaceState stored = TcpipStore::ForMachine().Load().interfaces.at(0);
  EXPECT_EQ(Dotted(stored.address), "192.168.7.176");
  EXPECT_EQ(stored.lease_obtained_ms, up_at_ + 1000);
  EXPECT_EQ(stored.lease_expires_ms, up_at_ + 1000 + 3600 * 1000);
  EXPECT_EQ(Dotted(stored.gateway), "192.168.7.1");
  EXPECT_EQ(stored.dns, (std::vector<Address>{0xC0A80701, 0x08080808}));
  EXPECT_EQ(Value("EnableDHCP"), "\x01");
  EXPECT_EQ(Value("DhcpIPAddress"), "192.168.7.176");
  EXPECT_EQ(Value("DhcpSubnetMask"), "255.255.255.0");
  EXPECT_EQ(Value("DhcpNameServer"), "192.168.7.1 8.8.8.8");
  EXPECT_EQ(Value("DhcpServer"), "192.168.7.1");
  EXPECT_EQ(Value("NameServer"), "");
}

TEST_F(Dhcp, ALinkDownDropsTheLeaseAndARelinkRenewsIt) {
  Init(Scenario("delay_ms = 1000\nfirst_address = 192.168.7.50\n", "", "network = net\n"));
  Connect();
  zx::clock::AdvanceTo(up_at_ + 1000);
  const std::uint64_t first = Card().lease_obtained_ms;
  EXPECT_EQ(first, up_at_ + 1000);

  sim::adapter::Store store = sim::adapter::Store::ForMachine();
  store.ChangeRadio([](sim::adapter::RadioEnvironment& radio) { radio.Find("open")->powered = false; });
  zx::clock::Advance(2000);
  InterfaceState down = Card();
  EXPECT_FALSE(down.media_connected);
  EXPECT_EQ(Dotted(down.address), "0.0.0.0");
  EXPECT_EQ(Value("DhcpIPAddress"), "0.0.0.0");
  EXPECT_EQ(Value("DhcpNameServer"), "");

  store.ChangeRadio([](sim::adapter::RadioEnvironment& radio) { radio.Find("open")->powered = true; });
  zx::clock::Advance(10000);  // the driver reconnects by itself
  EXPECT_TRUE(Card().media_connected);
  zx::clock::Advance(1000);
  InterfaceState again = Card();
  EXPECT_TRUE(again.media_connected);
  EXPECT_EQ(Dotted(again.address), "192.168.7.176");
  EXPECT_GT(again.lease_obtained_ms, first);
  EXPECT_EQ(Value("DhcpIPAddress"), "192.168.7.176");
}

TEST_F(Dhcp, ARoamKeepsTheLeaseOfItsNetworkAndAnotherNetworkLeasesAgain) {
  struct Case {
    const char* second_network;
    const char* address;  // after the roam and the network's delay
    bool same_lease;
  } cases[] = {
      {"net", "192.168.7.176", true},
      {"other", "10.9.0.221", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second_network);
    const std::string second = std::string("network = net\n[ap.open-2]\nssid = \"open\"\nbssid = 00-11-22-33-44-12\n") +
                               "channel = 6\nsecurity = open\nnetwork = " + c.second_network + "\n";
    Init(Scenario("delay_ms = 1000\nfirst_address = 192.168.7.50\n",
                  "\n[network.other]\nsubnet = 10.9.0.0/24\ngateway = 10.9.0.1\ndelay_ms = 500\n", second));
    Connect();
    zx::clock::AdvanceTo(up_at_ + 2000);
    const InterfaceState before = Card();
    ASSERT_EQ(Dotted(before.address), "192.168.7.176");
    sim::adapter::Store store = sim::adapter::Store::ForMachine();
    ASSERT_TRUE(sim::adapter::world::Roam(store, "card", {0x00, 0x11, 0x22, 0x33, 0x44, 0x12}));
    zx::clock::Advance(500);
    const InterfaceState after = Card();
    EXPECT_TRUE(after.media_connected);
    EXPECT_EQ(Dotted(after.address), c.address);
    EXPECT_EQ(after.lease_obtained_ms == before.lease_obtained_ms, c.same_lease);
    TearDown();
  }
}

}  // namespace
}  // namespace sim::network
