// The TCP/IP state file: addresses, its text format, the values in effect, and what IP Helper is shown.
#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include "sim/machine_setup.h"
#include "sim/tcpip_state.h"
#include "win32/clock.h"

namespace zx::sim {
extern const char* const kDefaultScenarioText;
}

namespace sim::network {
namespace {

TEST(Dotted, ParseTable) {
  struct Case {
    const char* text;
    std::optional<Address> want;
  } cases[] = {
      {"0.0.0.0", 0},
      {"192.168.1.10", 0xC0A8010A},
      {"255.255.255.255", 0xFFFFFFFF},
      {"010.1.1.1", 0x0A010101},
      {"256.1.1.1", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1.2.3.4 ", std::nullopt},
      {" 1.2.3.4", std::nullopt},
      {"1..3.4", std::nullopt},
      {"-1.2.3.4", std::nullopt},
      {"0x1.2.3.4", std::nullopt},
      {"1234.1.1.1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDotted(c.text), c.want) << c.text;
    if (c.want) {
      EXPECT_EQ(ParseDotted(Dotted(*c.want)), c.want);
    }
  }
  EXPECT_EQ(Dotted(PrefixMask(24)), "255.255.255.0");
  EXPECT_EQ(Dotted(PrefixMask(0)), "0.0.0.0");
  EXPECT_EQ(Dotted(PrefixMask(32)), "255.255.255.255");
  EXPECT_EQ(Dotted(PrefixMask(20)), "255.255.240.0");
}

InterfaceState Leased() {
  InterfaceState s;
  s.adapter = "card";
  s.guid = "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}";
  s.description = "Marvono ZX3100 Wireless LAN Card";
  s.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  s.running = true;
  s.media_connected = true;
  s.lease = {0xC0A8010A, 0xFFFFFF00, 0xC0A80101, 0xC0A801FE, {0xC0A80101, 0x08080808}};
  s.lease_obtained_ms = 5000;
  s.lease_expires_ms = 5000 + 86400000ull;
  s.network = "homenet";
  s.link_up_ms = 4000;
  Recompute(s);
  return s;
}

TEST(TcpipFile, RoundTripAndDamage) {
  TcpipState state;
  state.iphlp_fail = true;
  state.interfaces.push_back(Leased());
  InterfaceState fixed = Leased();
  fixed.adapter = "stick";
  fixed.dhcp = false;
  fixed.configured = {0x0A000005, 0xFF000000, 0, {0x01020304}};
  Recompute(fixed);
  state.interfaces.push_back(fixed);
  const std::string text = EncodeTcpip(state);
  EXPECT_EQ(DecodeTcpip(text), state);

  const char* damaged[] = {
      "iphlp_fail = 2\n",
      "mac = 00-1A-2B-3C-4D-5E\n",  // a key outside any interface
      "[card]\naddress = 1.2.3\n",
      "[card]\nmac = 00-1A-2B-3C-4D\n",
      "[card]\nmac = 00:1A:2B:3C:4D:5E\n",
      "[card]\nlease_due_ms = 12x\n",
      "[card]\nlease_due_ms = 99999999999999999999999\n",
      "[card]\ncolour = blue\n",
      "[card]\ndhcp\n",
      "[card\n",
      "[card]\n[card]\n",
      "[card]\ndns = 1.2.3.4 banana\n",
  };
  for (const char* bad_text : damaged) EXPECT_THROW(DecodeTcpip(bad_text), StateError) << bad_text;

  TcpipState bad;
  bad.interfaces.push_back(Leased());
  bad.interfaces[0].description = "two\nlines";
  EXPECT_THROW(EncodeTcpip(bad), StateError);
}

TEST(TcpipFile, ValuesInEffect) {
  struct Case {
    const char* name;
    bool running, connected, dhcp, leased;
    std::vector<Address> static_dns;
    Address address, gateway;
    std::vector<Address> dns;
  } cases[] = {
      {"lease", true, true, true, true, {}, 0xC0A8010A, 0xC0A80101, {0xC0A80101, 0x08080808}},
      {"lease, static DNS", true, true, true, true, {0x01010101}, 0xC0A8010A, 0xC0A80101, {0x01010101}},
      {"no lease yet", true, true, true, false, {}, 0, 0, {}},
      {"disconnected", true, false, true, true, {}, 0, 0, {}},
      {"stopped", false, true, true, true, {}, 0, 0, {}},
      {"static", true, true, false, false, {0x01010101}, 0x0A000005, 0x0A000001, {0x01010101}},
      {"static, disconnected", true, false, false, false, {0x01010101}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    InterfaceState s = Leased();
    s.running = c.running;
    s.media_connected = c.connected;
    s.dhcp = c.dhcp;
    if (!c.leased) s.lease_obtained_ms = 0;
    s.configured = {0x0A000005, 0xFF000000, 0x0A000001, c.static_dns};
    Recompute(s);
    EXPECT_EQ(s.address, c.address) << c.name;
    EXPECT_EQ(s.gateway, c.gateway) << c.name;
    EXPECT_EQ(s.dns, c.dns) << c.name;
    EXPECT_EQ(s.dhcp_server != 0, c.address != 0 && c.dhcp) << c.name;
  }
}

class IpHelper : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("zx-tcpip-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    zx::sim::InitMachine(root_, zx::sim::kDefaultScenarioText, "default.ini");
    zx::clock::UseVirtual(1000000);
  }
  void TearDown() override {
    zx::clock::UseReal();
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path root_;
};

TEST_F(IpHelper, WithoutStateTheInterfacesAreFresh) {
  std::filesystem::remove(TcpipStore::ForMachine().File());
  TcpipState view = IpHelperView();
  ASSERT_EQ(view.interfaces.size(), 1u);
  const InterfaceState& card = view.interfaces[0];
  EXPECT_EQ(card.adapter, "card");
  EXPECT_EQ(card.guid, "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E5F60}");
  EXPECT_EQ(card.mac, (MacAddress{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
  EXPECT_EQ(card.description, "Marvono ZX3100 Wireless LAN Card");
  EXPECT_TRUE(card.running);
  EXPECT_TRUE(card.dhcp);
  EXPECT_EQ(card.address, 0u);
  EXPECT_EQ(card.mask, 0u);
  EXPECT_FALSE(view.iphlp_fail);
}

TEST_F(IpHelper, ChangesAreKeptAndADamagedFileIsReported) {
  TcpipStore store = TcpipStore::ForMachine();
  store.Change([](TcpipState& s) {
    s.iphlp_fail = true;
    s.interfaces = {Leased()};
  });
  EXPECT_EQ(TcpipStore::ForMachine().Load().interfaces.at(0), Leased());
  EXPECT_TRUE(IpHelperView().iphlp_fail);
  {
    std::ofstream(store.File()) << "[card]\naddress = 999.1.1.1\n";
  }
  EXPECT_THROW(store.Load(), StateError);
  EXPECT_THROW(store.Change([](TcpipState&) {}), StateError);
  EXPECT_THROW(IpHelperView(), StateError);
}

}  // namespace
}  // namespace sim::network
