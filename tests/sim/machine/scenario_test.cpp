// Scenario files: the default one, the defaults Parse fills in, and bad inputs refused with their line.
#include <gtest/gtest.h>

#include <string>

#include "sim/scenario.h"

namespace zx::scenario {
namespace {

TEST(ScenarioTest, DefaultScenarioHoldsOneNetworkOfEachKind) {
  Scenario s = Load(ZX_DEFAULT_SCENARIO);
  EXPECT_EQ(s.machine.os, "xp");
  EXPECT_TRUE(s.machine.admin);
  ASSERT_EQ(s.adapters.size(), 1u);
  EXPECT_EQ(s.adapters[0].bus, Bus::kPci);
  std::map<Security, int> kinds;
  bool hidden = false, adhoc = false;
  for (const AccessPoint& ap : s.access_points) {
    ++kinds[ap.security];
    hidden |= ap.hidden;
    adhoc |= ap.adhoc;
  }
  EXPECT_TRUE(kinds.count(Security::kOpen) && kinds.count(Security::kWep) && kinds.count(Security::kWpaPsk) &&
              kinds.count(Security::kWpa));
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(adhoc);
  const AccessPoint* home = s.FindAccessPoint("home-ap");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->psk.form, Psk::Form::kPassphrase);
  EXPECT_EQ(home->psk.text, "correct horse battery");
  EXPECT_EQ(home->wpa_pairwise, (std::vector<std::string>{"tkip", "ccmp"}));
  EXPECT_EQ(s.FindLocation("garden")->Rssi("home-ap"), -97);
  EXPECT_EQ(s.machine.program_dir, "C:\\Program Files\\Marvono\\TAVELIX");
  EXPECT_EQ(s.machine.screen_width, 1024);
  EXPECT_EQ(s.machine.screen_height, 768);
  const Scenario wide = Parse("[machine]\nscreen = 1920x1080\n", "t.ini");
  EXPECT_EQ(wide.machine.screen_width, 1920);
  EXPECT_EQ(wide.machine.screen_height, 1080);
}

TEST(ScenarioTest, AdaptersGetDistinctDefaults) {
  Scenario s = Parse(
      "[adapter.a]\nbus = usb\n"
      "[adapter.b]\nbus = usb\ninstance = 0001\n"
      "[adapter.c]\nbus = pci\nfriendly_name = \"My card\"\n",
      "t.ini");
  ASSERT_EQ(s.adapters.size(), 3u);
  const Adapter &a = s.adapters[0], &b = s.adapters[1], &c = s.adapters[2];
  EXPECT_EQ(b.instance, "0001");
  EXPECT_EQ(a.instance, "0002");  // the first instance not given explicitly
  EXPECT_EQ(c.instance, "0003");
  EXPECT_NE(a.mac, b.mac);
  EXPECT_NE(a.guid, b.guid);
  EXPECT_EQ(a.instance_id, "USB\\VID_04B4&PID_3170\\ZX3170A00001");
  EXPECT_EQ(b.instance_id, "USB\\VID_04B4&PID_3170\\ZX3170A00002");
  EXPECT_EQ(a.friendly_name, "Marvono ZX3170 Wireless LAN USB Adapter");
  EXPECT_EQ(b.friendly_name, "Marvono ZX3170 Wireless LAN USB Adapter #2");
  EXPECT_EQ(c.friendly_name, "My card");
  EXPECT_EQ(c.hardware_ids.front(), "PCI\\VEN_1F3A&DEV_0201&SUBSYS_02011F3A&REV_01");
  EXPECT_EQ(ConnectionName(a, 0, "xp"), "Wireless Network Connection");
  EXPECT_EQ(ConnectionName(b, 1, "xp"), "Wireless Network Connection 2");
  EXPECT_EQ(ConnectionName(a, 0, "2000"), "Local Area Connection 2");
  EXPECT_EQ(NdisVersion(a, "xp"), 0x0501);
  EXPECT_EQ(NdisVersion(a, "2000"), 0x0500);
}

TEST(ScenarioTest, RegistryLinesGiveTheBytesTheRegistryStores) {
  Scenario s = Parse(
      "[adapter.card]\n"
      "[adapter.card.registry]\n"
      "SSID =! \"home\"\n"
      "WEPKey1 = \n"
      "Channel = 6\n"
      "Flags = dword:0x8003\n"
      "List = multi:\"a\",\"b\"\n"
      "Raw = hex(1):41,42\n"
      "-Radio\n"
      "\"Name with = sign\" = x\n",
      "t.ini");
  const auto& r = s.adapters[0].registry;
  ASSERT_EQ(r.size(), 8u);
  using B = std::vector<std::uint8_t>;
  EXPECT_EQ(r[0].data, (B{'h', 'o', 'm', 'e', 0}));
  EXPECT_EQ(r[1].data, B{});  // written as the programs write an empty text: size 0
  EXPECT_EQ(r[2].data, B{'6'});
  EXPECT_EQ(r[3].type, 4u);
  EXPECT_EQ(r[3].data, (B{0x03, 0x80, 0, 0}));
  EXPECT_EQ(r[4].data, (B{'a', 0, 'b', 0, 0}));
  EXPECT_EQ(r[5].type, 1u);
  EXPECT_EQ(r[5].data, (B{'A', 'B'}));
  EXPECT_EQ(r[6].form, RegistryValue::Form::kDelete);
  EXPECT_EQ(r[7].name, "Name with = sign");
}

TEST(ScenarioTest, ProgramFoldersTheHostCannotMakeAreRefused) {
  const std::string long_name(256, 'n'), long_path = "C:\\" + std::string(100, 'a') + "\\" + std::string(160, 'b');
  for (const std::string& dir : {"C:\\" + long_name, long_path}) {
    EXPECT_THROW(zx::scenario::Parse("[machine]\nprogram_dir = " + dir + "\n", "t.ini"), zx::scenario::ParseError) << dir;
  }
  const std::string fits = "C:\\" + std::string(255, 'n');
  EXPECT_EQ(zx::scenario::Parse("[machine]\nprogram_dir = " + fits + "\n", "t.ini").machine.program_dir, fits);
}

TEST(ScenarioTest, BadInputsAreRefusedWithLineAndReason) {
  struct Case {
    const char* text;
    const char* error;  // the whole message
  };
  const Case cases[] = {
      {"[ap.cafe]\nssid = \"cafe\"\nbssid = 00-11-22-33-44-77\nchannel = 15\n",
       "t.ini:4: ap.cafe: channel 15 is not a channel"},
      {"[machine]\nos = xp\n[bogus]\n", "t.ini:3: unknown section [bogus]"},
      {"[machine]\ncolour = blue\n", "t.ini:2: machine: unknown key 'colour'"},
      {"[machine]\nos = os2\n",
       "t.ini:2: machine: os 'os2' is not a Windows version (unknown, 95, 98, 98se, me, nt4, 2000, xp, 2003, vista)"},
      {"[machine]\nadmin = maybe\n", "t.ini:2: machine: 'maybe' is not yes or no"},
      {"[machine]\ndriver_file = broken\n", "t.ini:2: machine: 'broken' is not one of present|absent|no_version"},
      {"[driver]\ntraffic = 20000000, 0\n", "t.ini:2: driver: '20000000' is out of range (0 to 10000000)"},
      {"[tool.ping]\nhang = yes\n", "t.ini:1: tool.ping: no such stand-in tool (netsh, devcon)"},
      {"[tool.netsh]\nrun_ms = 3600001\n", "t.ini:2: tool.netsh: '3600001' is out of range (0 to 3600000)"},
      {"[tool.devcon]\nexit_code = 1\n[tool.devcon]\n", "t.ini:3: duplicate section [tool.devcon] (first at line 1)"},
      {"[machine]\nscreen = 1024\n", "t.ini:2: machine: screen '1024' is not WIDTHxHEIGHT (1024x768)"},
      {"[machine]\nscreen = x768\n", "t.ini:2: machine: screen 'x768' is not WIDTHxHEIGHT (1024x768)"},
      {"[machine]\nscreen = 100x768\n", "t.ini:2: machine: '100' is out of range (320 to 8192)"},
      {"[machine]\nscreen = 1024x768x24\n", "t.ini:2: machine: '768x24' is not a number"},
      {"[machine]\nprogram_dir = C:\\Program Files\\..\\..\\..\\etc\n",
       "t.ini:2: machine: program_dir 'C:\\Program Files\\..\\..\\..\\etc' has a folder name the machine cannot make ('..')"},
      {"[machine]\nprogram_dir = C:\\a\\\\b\n", "t.ini:2: machine: program_dir 'C:\\a\\\\b' has a folder name the machine cannot make ('')"},
      {"[machine]\nprogram_dir = C:\\a/b\n", "t.ini:2: machine: program_dir 'C:\\a/b' has a folder name the machine cannot make ('a/b')"},
      {"[machine]\n[machine]\n", "t.ini:2: a second [machine] section"},
      {"[adapter.a]\n[adapter.a]\n", "t.ini:2: duplicate section [adapter.a] (first at line 1)"},
      {"[adapter.a]\nbus = isa\n", "t.ini:2: adapter.a: 'isa' is not one of pci|usb"},
      {"[adapter.a]\nmac = 00-11-22\n", "t.ini:2: adapter.a: '00-11-22' is not a MAC address (00-1A-2B-3C-4D-5E)"},
      {"[adapter.a]\nbus = pci\nbus = usb\n", "t.ini:3: adapter.a: 'bus' is given twice (first at line 2)"},
      {"[adapter.a]\ninstance = 0000\n",
       "t.ini:1: adapter.a: instance 0000 belongs to the machine's own network device (stock_devices = no frees it)"},
      {"[adapter.a]\nmac = 00-00-00-00-00-01\n[adapter.b]\nmac = 00-00-00-00-00-01\n",
       "t.ini:3: adapter.b: mac 00-00-00-00-00-01 is also adapter.a's"},
      {"[adapter.x.registry]\nSSID = a\n", "t.ini:1: adapter.x.registry: no [adapter.x] section"},
      {"[adapter.a]\n[adapter.a.registry]\nRaw = hex:4\n", "t.ini:3: adapter.a.registry: an odd number of hex digits"},
      {"[ap.a]\nssid = \"a\"\nbssid = 00-11-22-33-44-55\nradius = nowhere\nsecurity = wpa\n",
       "t.ini:4: ap.a: no [radius.nowhere] section"},
      {"[ap.a]\nssid = \"a\"\nbssid = 00-11-22-33-44-55\nsecurity = wpa-psk\n", "t.ini:1: ap.a: security wpa-psk needs a psk"},
      {"[ap.a]\nssid = \"a\"\nbssid = 00-11-22-33-44-55\nsecurity = wep\nwep_keys = 0A1B\n",
       "t.ini:5: ap.a: WEP key '0A1B' is not 10 or 26 hex digits"},
      {"[ap.a]\nssid = \"a\"\nbssid = 00-11-22-33-44-55\npsk = passphrase:\"short\"\n",
       "t.ini:4: ap.a: a WPA pass phrase has 8 to 63 characters"},
      {"[ap.a]\nssid = \"0123456789abcdef0123456789abcdefX\"\nbssid = 00-11-22-33-44-55\n",
       "t.ini:2: ap.a: an SSID has at most 32 bytes"},
      {"[ap.a]\nssid = \"a\"\n", "t.ini:1: ap.a: bssid is missing"},
      {"[ap.a]\nssid = \"a\nbssid = 00-11-22-33-44-55\n", "t.ini:2: ap.a: a quoted text is not closed"},
      {"[ap.a]\nssid = \"a\"\nbssid = 00-11-22-33-44-55\nchannel = 36\n",
       "t.ini:4: ap.a: channel 36 is a 5 GHz channel (phy a only)"},
      {"[ap.a]\nssid = \"a\"\nbssid = 00-11-22-33-44-55\n[ap.b]\nssid = \"b\"\nbssid = 00-11-22-33-44-55\n",
       "t.ini:4: ap.b: bssid 00-11-22-33-44-55 is also ap.a's"},
      {"[location.desk]\nnowhere = -50\n", "t.ini:2: location.desk: no [ap.nowhere] section"},
      {"[network.n]\nsubnet = 10.0.0.0/8\ngateway = 192.168.1.1\n",
       "t.ini:1: network.n: gateway 192.168.1.1 is outside the subnet"},
      {"[user.u]\nidentity = \"u\"\n", "t.ini:1: user.u: radius is missing"},
      {"[cert.a]\nissuer = b\n[cert.b]\nissuer = a\n", "t.ini:1: cert.a: its issuers form a loop"},
      {"[cert.a]\nnot_after = tomorrow\n", "t.ini:2: cert.a: 'tomorrow' is not a UTC time (2030-01-01T00:00:00Z)"},
      {"[driver]\nscan_ms = 2500\n", "t.ini:2: driver: scan_ms must stay below 2100 (the programs fetch the list then)"},
      {"[driver]\nscan_ms = -1\n", "t.ini:2: driver: '-1' is out of range (0 to 4294967295)"},
      {"[script]\n@0 dance\n", "t.ini:2: script: 'dance' is not an operation"},
      {"[script]\n@100 advance 5\n@50 advance 5\n", "t.ini:3: script: steps go back in time (@50 after @100)"},
      {"[script]\n@0 move garden\n", "t.ini:2: script: move: no [location.garden] section"},
      {"ssid = x\n", "t.ini:1: a line outside any section"},
      {"[ap.caf\xc3\xa9]\n", "t.ini:1: 'caf\xc3\xa9' is not an id (letters, digits, - and _)"},
  };
  for (const Case& c : cases) {
    try {
      Parse(c.text, "t.ini");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ParseError& e) {
      EXPECT_EQ(std::string(e.what()), c.error) << c.text;
    }
  }
}

TEST(ScenarioTest, KeysTheMachineDoesNotSimulateAreRefused) {
  const std::string ap = "[ap.a]\nssid = \"a\"\nbssid = 00-11-22-33-44-55\n";  // the key comes at line 4
  struct Case {
    std::string head;
    const char* key;
    const char* value;
    const char* section;
    int line;
  } cases[] = {
      {"[driver]\n", "beacon_loss_ms", "500", "driver", 2},
      {"[driver]\n", "bss_ageout_ms", "0", "driver", 2},
      {"[driver]\n", "jitter_db", "3", "driver", 2},
      {"[driver]\n", "resume_usb", "replug", "driver", 2},
      {"[driver]\n", "scan_order", "rssi_desc", "driver", 2},
      {"[driver]\n", "scan_busy_refuse", "yes", "driver", 2},
      {"[driver]\n", "config_set_while_associated", "refuse", "driver", 2},
      {"[driver]\n", "region_high_bytes", "0x12", "driver", 2},
      {"[driver]\n", "ibss_bad_channel", "fail", "driver", 2},
      {"[driver]\n", "use_selected_channels", "yes", "driver", 2},
      {"[driver]\n", "oid_sets_require_admin", "yes", "driver", 2},
      {ap, "max_rate", "22", "ap.a", 4},
      {ap, "acl_allow", "00-1A-2B-3C-4D-5E", "ap.a", 4},
      {ap, "acl_deny", "00-1A-2B-3C-4D-5E", "ap.a", 4},
      {ap, "max_stations", "1", "ap.a", 4},
      {"[wzc]\n", "preferred", "\"home\"", "wzc", 2},
      {"[wzc]\n", "park", "yes", "wzc", 2},
  };
  for (const Case& c : cases) {
    const std::string text = c.head + c.key + " = " + c.value + "\n";
    try {
      Parse(text, "t.ini");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ParseError& e) {
      EXPECT_EQ(std::string(e.what()), "t.ini:" + std::to_string(c.line) + ": " + c.section + ": '" + c.key +
                                           "' is not simulated by this machine; leave it out");
    }
  }
  try {
    Parse("[location.desk]\n[script]\n@0 move desk\n@10 advance 5\n", "t.ini");
    ADD_FAILURE() << "a script was accepted";
  } catch (const ParseError& e) {
    EXPECT_EQ(std::string(e.what()), "t.ini:3: script: timed steps are not played by this machine; run them as zxsim commands");
  }
}

TEST(ScenarioTest, MissingFileIsAnError) {
  try {
    Load("/nonexistent/none.ini");
    ADD_FAILURE();
  } catch (const ParseError& e) {
    EXPECT_EQ(e.file(), "none.ini");
    EXPECT_EQ(e.line(), 0);
  }
}

}  // namespace
}  // namespace zx::scenario
