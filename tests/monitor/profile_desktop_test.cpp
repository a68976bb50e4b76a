// TAVELIX.exe on a private X server with a tray manager, used with real X input as a user does: from the
// docked icon through the profile wizard to a WEP profile the adapter joins. What the program did is
// read from the machine through zxsim (the registry as exported, the adapter's link); the server's
// screenshots go to <build>/monitor-shots/.

#include "desktop_fixture.h"
#include "win32/registry.h"

namespace frame_testing {
namespace {

using desktop_testing::DesktopTest;
using desktop_testing::Exported;
using desktop_testing::kStationKey;
using desktop_testing::Matching;
using desktop_testing::MonitorOf;
using desktop_testing::MonitorUser;
using desktop_testing::ParseExport;
using desktop_testing::Quoted;
using desktop_testing::SkinBitmap;
using desktop_testing::Within;
using desktop_testing::Zxsim;

// The share of white in the frame area above the animations, 0 to 1: the wizard's pages are white.
double WhiteInFrame(const zx::gdi::Surface& shot, const RECT& w) {
  int white = 0, all = 0;
  for (int y = 0; y < 150; y += 3)
    for (int x = 0; x < 396; x += 3, ++all) white += MonitorUser::At(shot, w, 179 + x, 82 + y) == 0xFFFFFF;
  return static_cast<double>(white) / all;
}
// Dark pixels (text, a border) in a rectangle of the frame area.
int DarkInFrame(const zx::gdi::Surface& shot, const RECT& w, int x0, int y0, int x1, int y1) {
  int dark = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) dark += MonitorUser::At(shot, w, 179 + x, 82 + y) < 0x404040;
  return dark;
}

// Pixels of the selection's dark blue (an open drop list's current item) in a rectangle of the frame area.
int HighlightInFrame(const zx::gdi::Surface& shot, const RECT& w, int x0, int y0, int x1, int y1) {
  int blue = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t c = MonitorUser::At(shot, w, 179 + x, 82 + y);
      blue += (c & 0xFF) > 0x60 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x40;
    }
  return blue;
}

class ProfileDesktop : public DesktopTest {
 protected:
  // The wizard's page is up (the tabs disabled, a white page), with `also` on it.
  bool WizardPageShows(const std::function<bool(const zx::gdi::Surface&)>& also) {
    const zx::gdi::Surface disabled = SkinBitmap("Profile_m_Disabled.bmp");
    return ScreenShows(30, [&](const zx::gdi::Surface& s) {
      return Matching(s, W(), disabled, 20, 124) > 0.9 && WhiteInFrame(s, W()) > 0.6 && also(s);
    });
  }
};

// From the docked icon to the profile frame's New, through every step of the wizard (a typed 64-bit hex
// key, static addresses) to Finish; the profile's key as exported, its secrets left out unless asked
// for; Connect, and the adapter on the WEP network.
TEST_F(ProfileDesktop, TheWizardFromTheIconToAJoinedNetwork) {
  START_OR_SKIP(StreetScenario());
  // Hidden with Leave, back with the icon's double click.
  user_->Click(582, 16);
  ASSERT_TRUE(Within(30, [&] { return !MonitorOf(program_->pid).has_value(); })) << "Leave did not hide the window";
  zx::present::testing::XInspector server;
  unsigned long icon = 0;
  ASSERT_TRUE(Within(30, [&] { return (icon = server.FindByClass("zx-tray")) != 0 && server.Viewable(icon); }));
  const RECT at = server.Geometry(icon);
  ASSERT_TRUE(x_->Click(0, (at.left + at.right) / 2, (at.top + at.bottom) / 2, 1, 2));
  ASSERT_TRUE(Within(30, [&] { return (monitor_ = MonitorOf(program_->pid)).has_value(); }));
  ASSERT_TRUE(MonitorOnScreen());

  ASSERT_TRUE(SelectTab(20, 124, "Profile_m_Clicked.bmp")) << "the Profile tab is not selected";
  user_->ClickInFrame(25 + 37, 225 + 13);  // New
  ASSERT_TRUE(WizardPageShows([](const zx::gdi::Surface&) { return true; })) << "no wizard";

  // Step 1: the name; step 2: the network.
  user_->ClickInFrame(138 + 90, 23 + 11);
  user_->Type("office");
  user_->ClickInFrame(323 + 31, 236 + 11);
  user_->ClickInFrame(138 + 90, 23 + 12);
  user_->Type("cafe");
  ASSERT_TRUE(WizardPageShows([&](const zx::gdi::Surface& s) {
    return DarkInFrame(s, W(), 142, 26, 314, 45) > 20 && DarkInFrame(s, W(), 142, 56, 300, 75) > 20;
  })) << "step 2 with the SSID typed";
  Save("wizard_xvfb_step2.png");
  user_->ClickInFrame(323 + 31, 236 + 11);

  // Step 3: WEP, open, hex digits, key 1, 64 bits, the key typed (shown masked).
  user_->ClickInFrame(35 + 8, 8);
  user_->ChooseInFrame(191 + 172 - 8, 28 + 12, 0);
  user_->ChooseInFrame(191 + 170 - 8, 167 + 12, 0);
  user_->ChooseInFrame(109 + 68 - 8, 189 + 12, 0);
  user_->ChooseInFrame(275 + 86 - 8, 191 + 12, 0);
  user_->ClickInFrame(159 + 100, 216 + 11);
  user_->Type("0a1b2c3d4e");
  ASSERT_TRUE(WizardPageShows([&](const zx::gdi::Surface& s) { return DarkInFrame(s, W(), 162, 219, 358, 237) > 20; }))
      << "step 3 with the key typed";
  Save("wizard_xvfb_step3.png");
  user_->ClickInFrame(324 + 31, 244 + 11);

  // Step 5: the IP Setting list opened by a click (a picture with it open), "Enable" taken with the keys;
  // step 6: static addresses (pictures with the addresses disabled under DHCP and typed).
  user_->ClickInFrame(140 + 177 - 8, 24 + 12);
  ASSERT_TRUE(ScreenShows(30, [&](const zx::gdi::Surface& s) { return HighlightInFrame(s, W(), 140, 48, 317, 100) > 100; }))
      << "the IP Setting list did not open";
  Save("wizard_xvfb_step5_list.png");
  user_->Keys("Home Down Return");
  user_->ClickInFrame(323 + 31, 236 + 11);
  user_->ChooseInFrame(144 + 180 - 8, 6 + 11, 1);
  const zx::gdi::Surface tabs_disabled = SkinBitmap("Profile_m_Disabled.bmp");
  ASSERT_TRUE(ScreenShows(30, [&](const zx::gdi::Surface& s) {
    return Matching(s, W(), tabs_disabled, 20, 124) > 0.9 && DarkInFrame(s, W(), 146, 78, 320, 95) == 0;
  })) << "step 6 under DHCP";
  Save("wizard_xvfb_step6_dhcp.png");
  user_->ChooseInFrame(144 + 180 - 8, 6 + 11, 0);
  user_->ClickInFrame(148, 30 + 11);
  user_->Type("192.168.1.20");
  user_->ClickInFrame(148, 53 + 11);
  user_->Type("255.255.255.0");
  user_->ClickInFrame(148, 75 + 11);
  user_->Type("192.168.1.1");
  ASSERT_TRUE(ScreenShows(30, [&](const zx::gdi::Surface& s) {
    return Matching(s, W(), tabs_disabled, 20, 124) > 0.9 && DarkInFrame(s, W(), 146, 78, 320, 95) > 20;
  })) << "step 6 with the gateway typed";
  Save("wizard_xvfb_step6_static.png");
  user_->ClickInFrame(324 + 31, 236 + 11);

  // Step 7 on its skin bitmap.
  const zx::gdi::Surface preview = SkinBitmap("ProfileSetting_Preview_Frame.bmp");
  const zx::gdi::Surface disabled = SkinBitmap("Profile_m_Disabled.bmp");
  ASSERT_TRUE(ScreenShows(30, [&](const zx::gdi::Surface& s) {
    return Matching(s, W(), disabled, 20, 124) > 0.9 && Matching(s, W(), preview, 179, 82) > 0.5;
  })) << "no summary";
  Save("wizard_xvfb_step7.png");
  user_->ClickInFrame(324 + 31, 236 + 11);  // Finish

  // Saved: back in the profile frame within a few seconds, the tabs usable, the new profile focused.
  const zx::gdi::Surface frame = SkinBitmap("ProfileSetting_Frame.bmp");
  const zx::gdi::Surface selected = SkinBitmap("Profile_m_Clicked.bmp");
  ASSERT_TRUE(ScreenShows(5, [&](const zx::gdi::Surface& s) {
    return Matching(s, W(), selected, 20, 124) > 0.9 && Matching(s, W(), frame, 179, 82) > 0.3;
  })) << "the profile frame and the tabs are not back";
  const std::string office = kStationKey + "\\office";
  Exported exported;
  ASSERT_TRUE(Within(30, [&] { return (exported = ParseExport(Export(true))).count(office) > 0; })) << Export();
  EXPECT_EQ(exported[office]["SSID"], Quoted("cafe"));
  EXPECT_EQ(exported[office]["WEPKey1"], Quoted("0a1b2c3d4e"));
  EXPECT_EQ(exported[office]["InputKey1"], Quoted("0a1b2c3d4e"));
  EXPECT_EQ(exported[office]["IPAddress"], Quoted("192.168.1.20"));
  EXPECT_EQ(exported[office]["DefaultGateway"], Quoted("192.168.1.1"));
  const std::string masked = Export();
  EXPECT_EQ(ParseExport(masked)[office].count("WEPKey1"), 0u) << masked;
  EXPECT_NE(masked.find("; \"WEPKey1\" (10 characters) left out: a secret"), std::string::npos) << masked;
  EXPECT_EQ(masked.find(Quoted("0a1b2c3d4e")), std::string::npos) << "a key in the clear";

  user_->ClickInFrame(295 + 37, 225 + 13);  // Connect
  EXPECT_TRUE(Within(30, [&] { return Linked("cafe"); })) << Zxsim("show");
  EXPECT_NE(Zxsim("show").find("[00-11-22-33-44-77]"), std::string::npos) << "the WEP access point";
}

// The profile frame used with the keyboard: a stored profile's row clicked shows its details beside the
// list (picture profile_frame_details_xvfb.png); Tab from the list goes to New, the first button of the
// frame's template (list, New, Delete, Edit, Connect), and Space on it opens the wizard.
TEST_F(ProfileDesktop, DetailsOfTheClickedRowAndTabFromTheListToNew) {
  START_OR_SKIP(StreetScenario(), [] {
    zx::registry::Batch batch;
    const std::string office = kStationKey + "\\office";
    for (const auto& [value, text] : std::vector<std::pair<std::string, std::string>>{
             {"SSID", "cafe"}, {"Channel", "6"}, {"NetworkType", "1"}, {"AuthenType", "0"}, {"Encryption", "1"},
             {"DHCPStatus", "0"}, {"IPSetting", "1"}, {"IPAddress", "192.168.1.20"}, {"SubMask", "255.255.255.0"},
             {"DefaultGateway", "192.168.1.1"}, {"DNS1", "192.168.1.1"}, {"DNS2", ""}})
      batch.SetText(office, value, text);
    batch.Commit();
  });
  ASSERT_TRUE(SelectTab(20, 124, "Profile_m_Clicked.bmp")) << "the Profile tab is not selected";
  // The details' value column (frame x 290-380, eight rows from y 45) differs from the bare skin once
  // a row's values are written in it.
  const zx::gdi::Surface frame = SkinBitmap("ProfileSetting_Frame.bmp");
  auto valuesWritten = [&](const zx::gdi::Surface& s) {
    int changed = 0;
    for (int y = 45; y < 45 + 8 * 20; ++y)
      for (int x = 290; x < 380; ++x) changed += MonitorUser::At(s, W(), 179 + x, 82 + y) != (frame.At(x, y) & 0xFFFFFF);
    return changed > 200;
  };
  user_->ClickInFrame(8 + 40, 27 + 26);  // the first row
  ASSERT_TRUE(ScreenShows(30, valuesWritten)) << "no details of the clicked profile";
  Save("profile_frame_details_xvfb.png");

  ASSERT_TRUE(x_->Keys("Tab space"));
  ASSERT_TRUE(WizardPageShows([](const zx::gdi::Surface&) { return true; })) << "Tab from the list did not reach New";
}

}  // namespace
}  // namespace frame_testing
