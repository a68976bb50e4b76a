// A wizard run through its steps as a user goes: the routes forth and back, Cancel from every step,
// Finish with its save, the checks of each step in their balloons, and Enter and Escape.
#include <functional>

#include "wizard_fixture.h"

namespace wizard_testing {
namespace {

struct RouteCase {
  const char* what;
  int step;    // where the button is pressed
  int button;  // IDC_STEP_NEXT, IDC_STEP_BACK or IDC_STEP_FINISH
  std::vector<int> shown;
};

TEST_F(WizardTest, Routes) {
  Open();
  New();
  EXPECT_EQ(Shown(), std::vector<int>{1});
  EXPECT_FALSE(Ui().Enabled(Item(1, IDC_STEP_BACK)));
  TypeInto(1, IDC_PROFILE_NAME, "home");
  // Each row starts where the row before it left the wizard.
  const RouteCase kRoutes[] = {
      {"name given", 1, IDC_STEP_NEXT, {2}},
      {"back to the name", 2, IDC_STEP_BACK, {1}},
      {"name again", 1, IDC_STEP_NEXT, {2}},
      {"network given", 2, IDC_STEP_NEXT, {3}},
      {"back to the network", 3, IDC_STEP_BACK, {2}},
      {"network again", 2, IDC_STEP_NEXT, {3}},
      {"security off", 3, IDC_STEP_NEXT, {5}},
      {"back from IP setting", 5, IDC_STEP_BACK, {3}},
      {"security off again", 3, IDC_STEP_NEXT, {5}},
      {"IP setting disabled", 5, IDC_STEP_NEXT, {7}},
      {"back from the summary, IP setting off", 7, IDC_STEP_BACK, {5}},
  };
  for (const auto& route : kRoutes) {
    if (route.step == 2 && route.button == IDC_STEP_NEXT && Text(2, IDC_SSID).empty())
      TypeInto(2, IDC_SSID, "home-net");
    Press(route.step, route.button);
    EXPECT_EQ(Shown(), route.shown) << route.what;
  }
  Choose(5, IDC_IP_SETTING, 1);
  Press(5, IDC_STEP_NEXT);
  EXPECT_EQ(Shown(), std::vector<int>{6}) << "IP setting enabled";
  Choose(6, IDC_DHCP_STATUS, 1);
  Press(6, IDC_STEP_NEXT);
  EXPECT_EQ(Shown(), std::vector<int>{7}) << "DHCP";
  Press(7, IDC_STEP_BACK);
  EXPECT_EQ(Shown(), std::vector<int>{6}) << "back from the summary, IP setting on";
  Press(6, IDC_STEP_BACK);
  EXPECT_EQ(Shown(), std::vector<int>{5});
  EXPECT_FALSE(KeyExists("home"));
  EXPECT_EQ(frame_.calls, std::vector<std::string>{});
}

// Cancel on every step: nothing written, the tabs back, the frame shown; the next run starts afresh.
TEST_F(WizardTest, CancelFromEachStep) {
  Open();
  for (int step : {1, 2, 3, 5, 6, 7}) {
    frame_.calls.clear();
    New();
    ASSERT_EQ(Shown(), std::vector<int>{1});
    EXPECT_EQ(Text(1, IDC_PROFILE_NAME), "") << step;
    WalkTo(step, "cancelled");
    ASSERT_EQ(Shown(), std::vector<int>{step});
    Press(step, IDC_STEP_CANCEL);
    EXPECT_EQ(Shown(), std::vector<int>{}) << step;
    EXPECT_EQ(frame_.calls, (std::vector<std::string>{"tabs", "show"})) << step;
    EXPECT_FALSE(KeyExists("cancelled")) << step;
  }
}

// Enter and Escape in a step leave it up: only its buttons move on.
TEST_F(WizardTest, EnterAndEscapeKeepTheStep) {
  Open();
  New();
  TypeInto(1, IDC_PROFILE_NAME, "keys");
  auto keys_leave_step = [&](int step, int focus_id) {
    for (unsigned key : {VK_RETURN, VK_ESCAPE}) {
      Ui().Click(Item(step, focus_id));
      Ui().Key(key);
      EXPECT_EQ(Shown(), std::vector<int>{step}) << step << " key " << key;
    }
  };
  keys_leave_step(1, IDC_PROFILE_NAME);
  Press(1, IDC_STEP_NEXT);
  TypeInto(2, IDC_SSID, "keys-net");
  keys_leave_step(2, IDC_SSID);
  Press(2, IDC_STEP_NEXT);
  keys_leave_step(3, IDC_SECURITY);
  Press(3, IDC_STEP_NEXT);
  Choose(5, IDC_IP_SETTING, 1);
  Press(5, IDC_STEP_NEXT);
  TypeAddress(IDC_IP_ADDRESS, "10.1.2.3");
  keys_leave_step(6, IDC_IP_ADDRESS);
  Press(6, IDC_STEP_BACK);
  Press(5, IDC_STEP_NEXT);
  Choose(6, IDC_DHCP_STATUS, 1);
  Press(6, IDC_STEP_NEXT);
  keys_leave_step(7, IDC_STEP_LABEL1);
  EXPECT_EQ(frame_.calls, std::vector<std::string>{});
}

struct BalloonCase {
  const char* what;
  int step;
  int control;  // where the balloon points and the focus goes
  std::function<void()> fill;
  const char* text;
};

TEST_F(WizardTest, Balloons) {
  Open();
  auto name = [this](const char* n) { return [this, n] { TypeInto(1, IDC_PROFILE_NAME, n); }; };
  auto key = [this](int auth, int format, int length, const char* k) {
    return [=, this] {
      if (Ui().Checked(Item(3, IDC_SECURITY)) != BST_CHECKED) Press(3, IDC_SECURITY);
      Choose(3, IDC_AUTH_MODE, auth);
      Choose(3, IDC_KEY_FORMAT, format);
      Choose(3, IDC_KEY_LENGTH, length);
      TypeInto(3, IDC_NETWORK_KEY, k);
    };
  };
  auto addresses = [this](const char* ip, const char* mask) {
    return [=, this] {
      TypeAddress(IDC_IP_ADDRESS, ip);
      TypeAddress(IDC_SUB_MASK, mask);
    };
  };
  const BalloonCase kCases[] = {
      {"empty name", 1, IDC_PROFILE_NAME, name(""), "Please enter a profile name"},
      {"backslash", 1, IDC_PROFILE_NAME, name("a\\b"), "A profile name cannot contain a backslash."},
      {"empty SSID", 2, IDC_SSID, [this] { TypeInto(2, IDC_SSID, ""); }, "Please enter SSID."},
      {"9 hex digits", 3, IDC_NETWORK_KEY, key(0, 0, 0, "123456789"), "Please enter 10 WEP KEY"},
      {"an x among hex digits", 3, IDC_NETWORK_KEY, key(0, 0, 0, "12345678x9"), "Please enter 10 WEP KEY"},
      {"25 hex digits", 3, IDC_NETWORK_KEY, key(1, 0, 1, "1234567890123456789012345"), "Please enter 26 WEP KEY"},
      {"4 characters", 3, IDC_NETWORK_KEY, key(0, 1, 0, "abcd"), "Please enter 5 characters Wep key"},
      {"12 characters", 3, IDC_NETWORK_KEY, key(1, 1, 1, "abcdefghijkl"), "Please enter 13 characters Wep key"},
      {"empty pass phrase", 3, IDC_NETWORK_KEY, key(0, 2, 0, ""), "Please enter passphase Wep key"},
      {"no address", 6, IDC_IP_ADDRESS, addresses("", "255.255.255.0"), "Invalid IP Address!\nPlease try again."},
      {"first octet 0", 6, IDC_IP_ADDRESS, addresses("0.1.2.3", "255.0.0.0"), "Invalid IP Address!\nPlease try again."},
      {"subnet's address", 6, IDC_IP_ADDRESS, addresses("192.168.1.0", "255.255.255.0"),
       "Invalid IP Address!\nPlease try again."},
      {"last octet 0, a wide mask", 6, IDC_IP_ADDRESS, addresses("10.1.1.0", "255.0.0.0"),
       "Invalid IP Address!\nPlease try again."},
      {"last octet 0, no mask", 6, IDC_IP_ADDRESS, addresses("10.1.1.0", ""), "Invalid IP Address!\nPlease try again."},
      {"no mask", 6, IDC_SUB_MASK, addresses("192.168.1.10", ""), "Invalid Subnet Mask!\nPlease try again."},
      {"holes in the mask", 6, IDC_SUB_MASK, addresses("192.168.1.10", "255.0.255.0"),
       "Invalid Subnet Mask!\nPlease try again."},
  };
  for (const auto& c : kCases) {
    New();
    WalkTo(c.step, "balloons");
    ASSERT_EQ(Shown(), std::vector<int>{c.step}) << c.what;
    c.fill();
    Press(c.step, c.step == 7 ? IDC_STEP_FINISH : IDC_STEP_NEXT);
    EXPECT_EQ(BalloonText(c.step), c.text) << c.what;
    EXPECT_EQ(Shown(), std::vector<int>{c.step}) << c.what;
    EXPECT_TRUE(FocusIn(c.step, c.control)) << c.what;
    const RECT at = Ui().ScreenRect(Item(c.step, c.control));
    const RECT balloon = Ui().ScreenRect(Steps(c.step)->Balloon().GetSafeHwnd());
    EXPECT_LT(balloon.top, at.top) << c.what << ": the balloon stands above its control";
    Ui().Advance(4900);
    EXPECT_EQ(BalloonText(c.step), c.text) << c.what;
    Ui().Advance(200);
    EXPECT_EQ(BalloonText(c.step), "") << c.what;
    Press(c.step, IDC_STEP_CANCEL);
  }
}

TEST_F(WizardTest, BalloonGoesAtAClick) {
  Open();
  New();
  Press(1, IDC_STEP_NEXT);
  ASSERT_EQ(BalloonText(1), "Please enter a profile name");
  Ui().Click(Item(1, IDC_PROFILE_NAME));
  EXPECT_EQ(BalloonText(1), "");
  EXPECT_EQ(Shown(), std::vector<int>{1});
}

// WPA has no access point to work with in a network of peers.
TEST_F(WizardTest, WpaRefusedForPeerToPeer) {
  Open();
  New();
  TypeInto(1, IDC_PROFILE_NAME, "peers");
  Press(1, IDC_STEP_NEXT);
  TypeInto(2, IDC_SSID, "peers-net");
  Choose(2, IDC_NETWORK_TYPE, 0);
  Press(2, IDC_STEP_NEXT);
  Press(3, IDC_SECURITY);
  Choose(3, IDC_AUTH_MODE, AUTH_LIST_WPA);
  Press(3, IDC_STEP_NEXT);
  EXPECT_EQ(BalloonText(3), "WPA needs an access point. Use WPA-PSK for Peer to Peer.");
  EXPECT_TRUE(FocusIn(3, IDC_AUTH_MODE));
  EXPECT_EQ(Shown(), std::vector<int>{3});
}

// A profile name fits a registry key's name, an SSID what the driver takes.
TEST_F(WizardTest, LongestNameAndSsid) {
  Open();
  New();
  TypeInto(1, IDC_PROFILE_NAME, std::string(260, 'n'));
  EXPECT_EQ(Text(1, IDC_PROFILE_NAME), std::string(255, 'n'));
  Press(1, IDC_STEP_NEXT);
  TypeInto(2, IDC_SSID, std::string(40, 's'));
  EXPECT_EQ(Text(2, IDC_SSID), std::string(32, 's'));
}

// Only an empty name is refused: one of blanks is a name like any other.
TEST_F(WizardTest, NameOfBlanks) {
  Open();
  New();
  TypeInto(1, IDC_PROFILE_NAME, "   ");
  Press(1, IDC_STEP_NEXT);
  EXPECT_EQ(BalloonText(1), "");
  EXPECT_EQ(Shown(), std::vector<int>{2});
  EXPECT_EQ(std::string(host_->m_Profile.ProfileName), "   ");
}

}  // namespace
}  // namespace wizard_testing
