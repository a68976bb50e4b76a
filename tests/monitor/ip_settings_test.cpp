// A profile's IP settings applied when it is activated: the network tools run as real processes on
// 2000/XP (their command lines from the tools' log, the TCP/IP state they leave), their failures and a
// tool that never ends, texts that would add words to a command line, the activation that follows the
// adapter's restart; the TCP/IP registry values on 98 SE and ME.
#include <chrono>
#include <fstream>
#include <thread>

#include "IpSettingsText.h"
#include "ProfileActivation.h"
#include "link_info_fixture.h"
#include "win32/clock.h"

namespace frame_testing {
namespace {

namespace network = sim::network;

const char kConnection[] = "Wireless Network Connection";
const char kInstance[] = "PCI\\VEN_1F3A&DEV_0201&SUBSYS_02011F3A&REV_01\\4&2C5E1F0&0&58F0";

std::string Netsh(const std::string& rest) { return "netsh.exe interface ip " + rest; }
std::string Restart() { return std::string("devcon.exe restart \"@") + kInstance + "\" "; }

// Whether a process runs (a process that has ended but is not yet reaped does not).
bool Running(DWORD pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const size_t end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() && text[end + 2] != 'Z';
}

std::string WithMachineLines(const std::string& lines, const std::string& os = "xp") {
  std::string text = Replace(StreetScenario(), "os = xp\n", "os = " + os + "\n" + lines);
  if (os == "98se" || os == "me") text = Replace(text, "state = running\n", "state = absent\n");
  return text;
}

TEST(IpSettingsText, DottedAddressesAndQuotableTexts) {
  struct Case {
    const char* text;
    bool dotted;
  } addresses[] = {
      {"192.168.1.10", true}, {"0.0.0.0", true},       {"255.255.255.255", true}, {"256.1.1.1", false},
      {"1.2.3", false},       {"1.2.3.4.5", false},    {"1.2.3.4 ", false},       {" 1.2.3.4", false},
      {"1..3.4", false},      {"1.2.3.0004", false},   {"a.b.c.d", false},        {"", false},
      {"192.168.1.10 255.0.0.0 gateway=none", false},
  };
  for (const Case& c : addresses) EXPECT_EQ(IsDottedIPv4(c.text), c.dotted ? TRUE : FALSE) << c.text;
  struct Quoted {
    const char* text;
    bool quotable;
  } names[] = {{kConnection, true}, {"Wire\"less", false}, {"tab\there", false}, {"", false},
               {"ends in \\", false}, {kInstance, true}};
  for (const Quoted& c : names) EXPECT_EQ(IsQuotableText(c.text), c.quotable ? TRUE : FALSE) << c.text;
}

class IpSettingsTest : public LinkInfoTest {
 protected:
  // The card's Enum node on 98/ME, below "Enum", whose "Bindings" names its TCP/IP instance.
  static std::string BindingsNode() {
    return "PCI\\VEN_1F3A&DEV_0201&SUBSYS_02011F3A&REV_01\\BUS_02&DEV_0B&FUNC_00\\Bindings";
  }
  // The tools' lines, and the box's text ("" for none, which is answered), once `name` is chosen.
  std::string ChooseAndAnswer(const std::string& name) {
    Choose(name);
    auto box = Ui().MessageBox();
    if (!box) return "";
    Ui().AnswerBox(IDOK);
    return box->text;
  }
  static network::TcpipState Tcpip() { return network::TcpipStore::ForMachine().Load(); }
  static std::string SetRequests(size_t from, const std::string& oid) {
    return std::to_string(Only(Requests(from), "S", oid).size());
  }
};

// 2000 and XP: DHCP runs the two DHCP commands with the connection's name and nothing else; a static
// address its address command, the DNS commands for the servers given, the restart, then one more
// activation without IP settings.
TEST_F(IpSettingsTest, CommandsOnTheNtFamily) {
  struct Case {
    const char* name;
    const char* os;
    ProfileValues ip;
    std::vector<std::string> lines;
  } cases[] = {
      {"DHCP", "xp", Dhcp(),
       {Netsh("set address \"Wireless Network Connection\" source=DHCP"),
        Netsh("set dns \"Wireless Network Connection\" source=DHCP")}},
      {"static, no gateway, one server", "xp", Static("192.168.1.10", "255.255.255.0", "", "192.168.1.1"),
       {Netsh("set address \"Wireless Network Connection\" source=static 192.168.1.10 255.255.255.0 gateway=none"),
        Netsh("set dns \"Wireless Network Connection\" static addr=none"),
        Netsh("add dns \"Wireless Network Connection\" 192.168.1.1"), Restart()}},
      {"static, gateway, two servers", "2000",
       Static("192.168.1.10", "255.255.255.0", "192.168.1.1", "192.168.1.1", "192.168.1.2"),
       {Netsh("set address \"Wireless Network Connection\" source=static 192.168.1.10 255.255.255.0 gateway=192.168.1.1 1"),
        Netsh("set dns \"Wireless Network Connection\" static addr=none"),
        Netsh("add dns \"Wireless Network Connection\" 192.168.1.1"),
        Netsh("add dns \"Wireless Network Connection\" 192.168.1.2 "), Restart()}},
      {"static, the same server twice: added once", "xp",
       Static("192.168.1.10", "255.255.255.0", "", "192.168.1.1", "192.168.1.1"),
       {Netsh("set address \"Wireless Network Connection\" source=static 192.168.1.10 255.255.255.0 gateway=none"),
        Netsh("set dns \"Wireless Network Connection\" static addr=none"),
        Netsh("add dns \"Wireless Network Connection\" 192.168.1.1"), Restart()}},
      {"static, no server: the DNS stays", "xp", Static("192.168.1.10", "255.255.255.0", "0.0.0.0", "", "192.168.1.2"),
       {Netsh("set address \"Wireless Network Connection\" source=static 192.168.1.10 255.255.255.0 gateway=none"),
        Restart()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open({{"home", IpProfile("street-free")}, {"net", IpProfile("street-free", c.ip)}}, "home",
         Replace(StreetScenario(), "os = xp\n", std::string("os = ") + c.os + "\n"));
    const size_t log = LogSize();
    EXPECT_EQ(ChooseAndAnswer("net"), "");
    EXPECT_EQ(ToolLines(), c.lines);
    for (const auto& run : zx::sim::programs::ReadToolLog()) {
      EXPECT_EQ(run.show, DWORD(SW_HIDE));
      EXPECT_EQ(run.exit_code, 0) << run.command_line;
    }
    const bool dhcp = c.ip == Dhcp();
    // Activated once, and after the restart once more.
    EXPECT_EQ(SetRequests(log, "OID_802_11_SSID"), dhcp ? "1" : "2");
    EXPECT_EQ(ApplyIpOnActivate, 1);
    EXPECT_EQ(Active(), "net");
    const network::TcpipState tcpip = Tcpip();
    const network::InterfaceState& card = Card(tcpip);
    EXPECT_EQ(card.dhcp, dhcp);
    if (!dhcp) {
      EXPECT_EQ(network::Dotted(card.configured.address), "192.168.1.10");
    }
    Ui().Advance(3000);
    EXPECT_EQ(ToolLines().size(), c.lines.size()) << "nothing more runs";
    driver_.reset();
  }
}

// A tool missing, failing or never ending: its failure text, nothing after it, no re-activation; the
// profile's driver settings are in all the same. IP Setting "Off" starts nothing.
TEST_F(IpSettingsTest, ToolFailures) {
  const ProfileValues staticIp = Static("192.168.1.10", "255.255.255.0", "", "192.168.1.1");
  struct Case {
    const char* name;
    std::string machine_lines;
    std::string sections;
    ProfileValues ip;
    size_t runs;
    const char* box;
  } cases[] = {
      {"netsh missing", "netsh = absent\n", "", staticIp, 0, "call add IPSetting fail"},
      {"netsh failing", "", "[tool.netsh]\nexit_code = 1\n", staticIp, 1, "call add IPSetting fail"},
      {"devcon failing", "", "[tool.devcon]\nexit_code = 2\n", staticIp, 4, "call add IPSetting fail"},
      {"devcon missing", "devcon = absent\n", "", staticIp, 3, "call add IPSetting fail"},
      {"clearing the servers refused", "", "[tool.netsh]\nfail_on = addr=none\n", staticIp, 2, "Clear DNS list fail"},
      {"first server refused", "", "", Static("192.168.1.10", "255.255.255.0", "", "0.0.0.0"), 3, "Set DNS1 fail"},
      {"second server refused", "", "", Static("192.168.1.10", "255.255.255.0", "", "192.168.1.1", "0.0.0.0"), 4,
       "Set DNS2 fail"},
      {"devcon never ends", "", "[tool.devcon]\nhang = yes\n", staticIp, 4, "call add IPSetting fail"},
      {"IP setting off", "", "", {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open({{"home", IpProfile("street-free")}, {"net", IpProfile("street-free", c.ip)}}, "home",
         WithMachineLines(c.machine_lines) + c.sections);
    const size_t log = LogSize();
    std::thread limit;
    if (c.sections.find("hang") != std::string::npos) {
      // While the hung tool runs, the machine clock goes past the program's limit for it, as often as
      // it takes the program to reach its wait.
      limit = std::thread([&] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < give_up) {
          const auto runs = zx::sim::programs::ReadToolLog();
          if (runs.size() >= c.runs && !Running(runs.back().pid)) return;
          if (runs.size() >= c.runs) zx::clock::AdvanceTo(zx::clock::Now() + 60001);
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      });
    }
    EXPECT_EQ(ChooseAndAnswer("net"), c.box);
    if (limit.joinable()) limit.join();
    EXPECT_EQ(ToolLines().size(), c.runs);
    for (const auto& run : zx::sim::programs::ReadToolLog()) EXPECT_FALSE(Running(run.pid)) << run.command_line;
    EXPECT_EQ(Active(), "net");
    EXPECT_EQ(SetRequests(log, "OID_802_11_SSID"), "1") << "no re-activation";
    EXPECT_EQ(ApplyIpOnActivate, 1);
    driver_.reset();
  }
}

// Texts that would add words to a command line run nothing: an address followed by more words, a
// connection name with a double quote, a static address without a mask, a connection without a name.
TEST_F(IpSettingsTest, UncheckedTextsRunNothing) {
  struct Case {
    const char* name;
    ProfileValues ip;
    const char* connection;  // the connection key's "Name"; nullptr: removed
  } cases[] = {
      {"address with more words", Static("192.168.1.10 255.0.0.0 gateway=none", "255.255.255.0"), kConnection},
      {"DNS with more words", Static("192.168.1.10", "255.255.255.0", "", "1.1.1.1 & x"), kConnection},
      {"no mask", Static("192.168.1.10", ""), kConnection},
      {"quote in the name", Dhcp(), "Wire\" source=static 1.2.3.4"},
      {"no name", Dhcp(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open({{"home", IpProfile("street-free")}, {"net", IpProfile("street-free", c.ip)}}, "home");
    const std::string key = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Network\\"
                            "{4d36e972-e325-11ce-bfc1-08002be10318}\\" + AdapterInstanceId + "\\Connection";
    if (c.connection != nullptr)
      zx::registry::Batch().SetText(key, "Name", c.connection).Commit();
    else
      zx::registry::Batch().DeleteValue(key, "Name").Commit();
    EXPECT_EQ(ChooseAndAnswer("net"), "call add IPSetting fail");
    EXPECT_TRUE(ToolLines().empty());
    EXPECT_EQ(Active(), "net");
    driver_.reset();
  }
}

// A click on another row queued while the tools ran comes before the re-activation: the profile just
// activated is the one activated again, and it stays the active one.
TEST_F(IpSettingsTest, ReactivationTakesTheActivatedProfile) {
  Open({{"home", IpProfile("street-free")}, {"net", IpProfile("street-free", Static("192.168.1.10", "255.255.255.0"))}},
       "home");
  const size_t log = LogSize();
  Ui().RunOnProgram([] {
    GlobalProfileDlg.m_strCurProfile = "net";
    GlobalProfileDlg.ConnectProfile();
    // As the user's click reaches the program once it runs again: row 1 is "home" now.
    CListCtrl& list = GlobalProfileDlg.m_ProfileList;
    CRect row;
    list.GetItemRect(1, &row, LVIR_BOUNDS);
    const LPARAM at = MAKELPARAM(row.left + 5, row.CenterPoint().y);
    list.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    list.PostMessage(WM_LBUTTONUP, 0, at);
  });
  EXPECT_EQ(ToolLines().size(), 2u);
  EXPECT_EQ(SetRequests(log, "OID_802_11_SSID"), "2");
  EXPECT_EQ(Active(), "net");
  EXPECT_EQ(ListNames()[0], "net");
  EXPECT_EQ(ApplyIpOnActivate, 1);
}

// 98 SE and ME: the values of the TCP/IP instance bound to the card and the stack's DNS values, the
// computer's names left as they are, and the restart message; with the instances out of line with the
// devices, the bound one or, without a binding, none.
TEST_F(IpSettingsTest, TcpipValuesOn98AndMe) {
  const std::string classes = "System\\CurrentControlSet\\Services\\Class\\NetTrans\\";
  const std::string msTcp = "System\\CurrentControlSet\\Services\\VxD\\MSTCP";
  struct Case {
    const char* name;
    const char* os;
    const char* order;
    ProfileValues ip;
    bool unbind;
    std::string bound;  // the instance that changes (listed second of two when out of line), "" none
    std::vector<std::string> values;  // IPAddress, IPMask, DefaultGateway, EnableDNS, NameServer
    const char* box;
  } cases[] = {
      {"ME, DHCP, no DNS", "me", "aligned", Dhcp(), false, "0001", {"0.0.0.0", "0.0.0.0", "", "0", ""},
       "Setting successful! Please restart your computer to take effect!"},
      {"98 SE out of line, static", "98se", "reversed",
       Static("192.168.1.10", "255.255.255.0", "192.168.1.1", "", "192.168.1.2"), false, "0001",
       {"192.168.1.10", "255.255.255.0", "192.168.1.1", "1", "192.168.1.2"},
       "Setting successful! Please restart your computer to take effect!"},
      {"98 SE without a binding", "98se", "reversed", Dhcp(), true, "", {}, "call add IPSetting fail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open({{"home", IpProfile("street-free")}, {"net", IpProfile("street-free", c.ip)}}, "home",
         WithMachineLines(std::string("nettrans_order = ") + c.order + "\n", c.os));
    if (c.unbind) {
      HKEY enumKey = nullptr;
      ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Enum", 0, KEY_ALL_ACCESS, &enumKey), ERROR_SUCCESS);
      ASSERT_EQ(SHDeleteKeyA(enumKey, BindingsNode().c_str()), ERROR_SUCCESS);
      RegCloseKey(enumKey);
    }
    const std::string host = Text(msTcp, "HostName");
    const std::string domain = Text(msTcp, "Domain");
    std::vector<std::string> before[2];
    for (int i = 0; i < 2; ++i)
      for (const char* name : {"IPAddress", "IPMask", "DefaultGateway"})
        before[i].push_back(Text(classes + "000" + std::to_string(i), name));
    EXPECT_EQ(ChooseAndAnswer("net"), c.box);
    for (int i = 0; i < 2; ++i) {
      const std::string instance = "000" + std::to_string(i);
      std::vector<std::string> now;
      for (const char* name : {"IPAddress", "IPMask", "DefaultGateway"}) now.push_back(Text(classes + instance, name));
      if (instance == c.bound)
        EXPECT_EQ(now, (std::vector<std::string>{c.values[0], c.values[1], c.values[2]}));
      else
        EXPECT_EQ(now, before[i]) << instance << " is another adapter's";
    }
    if (!c.bound.empty()) {
      EXPECT_EQ(Text(msTcp, "EnableDNS"), c.values[3]);
      EXPECT_EQ(Text(msTcp, "NameServer"), c.values[4]);
    }
    EXPECT_EQ(Text(msTcp, "HostName"), host);
    EXPECT_EQ(Text(msTcp, "Domain"), domain);
    EXPECT_TRUE(ToolLines().empty());
    EXPECT_EQ(Active(), "net");
    driver_.reset();
  }
}

}  // namespace
}  // namespace frame_testing
