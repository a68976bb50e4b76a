// TAVELIX.exe on a private X server with a tray manager, used with real X input as a user does: a WPA-PSK
// network picked in the site survey, secured through the wizard's Security and credentials steps shown
// by themselves, saved as a profile after the question and joined with the key the access point holds.
// What the program did is read from the machine through zxsim (the adapter's link and key, the registry
// as exported); the server's screenshots of both steps go to <build>/monitor-shots/.
#include <algorithm>
#include <cstring>

#include "desktop_fixture.h"

namespace frame_testing {
namespace {

using desktop_testing::DesktopTest;
using desktop_testing::Exported;
using desktop_testing::kStationKey;
using desktop_testing::Matching;
using desktop_testing::ModalOf;
using desktop_testing::MonitorUser;
using desktop_testing::ParseExport;
using desktop_testing::Quoted;
using desktop_testing::SkinBitmap;
using desktop_testing::Within;
using desktop_testing::Zxsim;

const char kSavePrompt[] = "Do you wnat to add encryption mode pfofile?";
const char kVaultPhrase[] = "vault phrase 2026";

// The street machine with a WPA-PSK access point of TKIP listed first.
std::string VaultScenario() {
  const std::string vault = std::string("[ap.vault]\nssid = \"vault\"\nbssid = 00-11-22-33-44-AA\nchannel = 6\n") +
                            "phy = g\nsecurity = wpa-psk\nwpa_group = tkip\nwpa_pairwise = tkip\npsk = passphrase:\"" +
                            kVaultPhrase + "\"\nnetwork = homenet\n\n";
  return Replace(Replace(StreetScenario(), "noise_dbm = -92", "vault = -60\nnoise_dbm = -92"), "[ap.street]\n",
                 vault + "[ap.street]\n");
}

// The steps' skinned buttons draw one of the four faces of their strip (normal, under the mouse,
// focused, disabled) stacked in the bitmap: how well the best of them matches.
double ButtonShows(const zx::gdi::Surface& shot, const RECT& w, const zx::gdi::Surface& strip, int x, int y) {
  const int face = strip.Height() / 4;
  double best = 0;
  for (int i = 0; i < 4; ++i) best = std::max(best, Matching(shot, w, strip, x, y, i * face, face));
  return best;
}

// Whether a rectangle of the monitor window shows `count` copies of one glyph side by side, as a password
// edit draws a masked text of that length: from the first dark column on, the columns' dark pixels repeat
// with the glyph's advance, and nothing follows. The caret, a dark column of nearly the whole height,
// is left out.
bool ShowsMaskedText(const zx::gdi::Surface& shot, const RECT& w, int x0, int y0, int x1, int y1, int count) {
  std::vector<std::vector<bool>> columns;
  for (int x = x0; x < x1; ++x) {
    std::vector<bool> dark;
    for (int y = y0; y < y1; ++y) dark.push_back(MonitorUser::At(shot, w, x, y) < 0x404040);
    if (4 * std::count(dark.begin(), dark.end(), true) > 3 * (y1 - y0)) dark.assign(dark.size(), false);
    columns.push_back(dark);
  }
  const auto inked = [](const std::vector<bool>& c) { return std::find(c.begin(), c.end(), true) != c.end(); };
  const auto first = std::find_if(columns.begin(), columns.end(), inked);
  if (first == columns.end()) return false;
  const size_t start = static_cast<size_t>(first - columns.begin());
  const size_t glyphs = static_cast<size_t>(count);
  for (size_t advance = 2; start + advance * glyphs <= columns.size(); ++advance) {
    bool repeats = true;
    for (size_t i = start + advance; i < start + advance * glyphs && repeats; ++i)
      repeats = columns[i] == columns[i - advance];
    if (repeats && std::none_of(columns.begin() + static_cast<long>(start + advance * glyphs), columns.end(), inked))
      return true;
  }
  return false;
}

// The share of white inside a rectangle of the monitor window, 0 to 1: an enabled edit is white, a
// disabled one grey.
double WhiteIn(const zx::gdi::Surface& shot, const RECT& w, int x0, int y0, int x1, int y1) {
  int white = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all) white += MonitorUser::At(shot, w, x, y) == 0xFFFFFF;
  return all ? static_cast<double>(white) / all : 0;
}

// The survey's steps lie at 172, 82 of the monitor window (the wizard's own host at 179, 82).
const int kStepX = 172;
const int kStepY = 82;

class SurveyWizardDesktop : public DesktopTest {
 protected:
  void ClickInStep(int sx, int sy) { user_->Click(kStepX + sx, kStepY + sy); }
  // A survey step is up: the monitor window's buttons disabled, the step's own button `strip` at
  // (x, y) of the step, and `also` on the screen.
  using ScreenCheck = std::function<bool(const zx::gdi::Surface&)>;
  bool StepShows(const zx::gdi::Surface& strip, int x, int y,
                 const ScreenCheck& also = [](const zx::gdi::Surface&) { return true; }) {
    const zx::gdi::Surface disabled = SkinBitmap("Profile_m_Disabled.bmp");
    return ScreenShows(30, [&](const zx::gdi::Surface& s) {
      return Matching(s, W(), disabled, 20, 124) > 0.9 && ButtonShows(s, W(), strip, kStepX + x, kStepY + y) > 0.9 &&
             also(s);
    });
  }
  // A message box's button (0 Yes, 1 No of Yes and No), clicked where the server shows it: the box's
  // buttons, 75 x 23 with 6 between, are centred in a row 11 above the bottom of its client area, inside
  // a frame of 3.
  void ClickButton(const desktop_testing::WindowRecord& box, int button) {
    const int buttons = static_cast<int>(box.choices.size());
    const int clientWidth = box.rect.right - box.rect.left - 2 * 3;
    const int x = box.rect.left + 3 + (clientWidth - (buttons * 75 + (buttons - 1) * 6)) / 2 + 37 + button * 81;
    const int y = box.rect.bottom - 3 - 11 - 12;
    zx::present::testing::XInspector server;
    ASSERT_TRUE(Within(30, [&] {
      const RECT r = server.Geometry(server.TopAt(x, y));
      return r.left == box.rect.left && r.top == box.rect.top && r.right == box.rect.right &&
             r.bottom == box.rect.bottom;
    })) << "the box is not on the server";
    EXPECT_TRUE(x_->Click(0, x, y));
  }

  // vault's row and Connect; the Security step alone, started from the row: Security on, WPA-PSK with
  // TKIP, Next; the credentials step: the pass phrase typed (masked), Finish; the question up in `box`.
  void SecureVault(std::optional<desktop_testing::WindowRecord>* box) {
    const zx::gdi::Surface selected = SkinBitmap("SiteSurv_m_Clicked.bmp");
    user_->Click(20 + 62, 164 + 19);
    // The list (8, 27 in the frame at 179, 82) with text on its first rows.
    ASSERT_TRUE(ScreenShows(30, [&](const zx::gdi::Surface& s) {
      int text = 0;
      for (int y = 130; y < 200; ++y)
        for (int x = 190; x < 370; ++x) text += MonitorUser::At(s, W(), x, y) < 0x404040;
      return Matching(s, W(), selected, 20, 164) > 0.9 && text > 50;
    })) << "the survey's list is not shown";

    // Row 0 (below the header of the bordered list), then Connect.
    user_->ClickInFrame(8 + 60, 27 + 31);
    user_->ClickInFrame(98 + 37, 225 + 13);
    // The Security step alone with the row's WPA-PSK: its last button is Next (Finish for no WPA kind).
    const zx::gdi::Surface next = SkinBitmap("btnNext.bmp");
    const zx::gdi::Surface finish = SkinBitmap("btnFinish.bmp");
    ASSERT_TRUE(StepShows(next, 324, 244)) << "no Security step with the row's WPA-PSK";
    Save("survey_wizard_security_xvfb.png");
    ClickInStep(324 + 31, 244 + 11);  // Next

    // The credentials step for a pre-shared key: its key edit (123, 201) enabled, the user's name (123, 122)
    // not; the phrase typed there shows as masked as typed.
    ASSERT_TRUE(StepShows(finish, 324, 246, [&](const zx::gdi::Surface& s) {
      return WhiteIn(s, W(), kStepX + 127, kStepY + 205, kStepX + 361, kStepY + 220) > 0.9 &&
             WhiteIn(s, W(), kStepX + 127, kStepY + 126, kStepX + 361, kStepY + 141) < 0.1;
    })) << "no credentials step for a pre-shared key";
    ClickInStep(123 + 100, 201 + 11);
    user_->Type(kVaultPhrase);
    const int typed = static_cast<int>(std::strlen(kVaultPhrase));
    ASSERT_TRUE(StepShows(finish, 324, 246, [&](const zx::gdi::Surface& s) {
      return ShowsMaskedText(s, W(), kStepX + 127, kStepY + 205, kStepX + 361, kStepY + 220, typed);
    })) << "the credentials step with the phrase typed, masked";
    Save("survey_wizard_key_xvfb.png");
    ClickInStep(324 + 31, 246 + 11);  // Finish

    ASSERT_TRUE(Within(30, [&] { return (*box = ModalOf(program_->pid)).has_value(); })) << "no question";
    EXPECT_EQ((*box)->text, kSavePrompt);
  }
};

// The WPA-PSK network secured from the survey, the question answered Yes: the profile is under the SSID
// with the key, and the card on the network with the access point's key.
TEST_F(SurveyWizardDesktop, AWpaPskNetworkFromTheSurveyIsSavedAndJoined) {
  START_OR_SKIP(VaultScenario());
  std::optional<desktop_testing::WindowRecord> box;
  SecureVault(&box);
  if (HasFatalFailure()) return;
  ClickButton(*box, 0);
  ASSERT_TRUE(Within(30, [&] { return !ModalOf(program_->pid).has_value(); })) << "the question stayed";

  // Joined with the key the access point derives from its phrase.
  EXPECT_TRUE(Within(30, [&] { return Linked("vault"); })) << Zxsim("show");
  const std::string shown = Zxsim("show");
  EXPECT_NE(shown.find("(matches vault)"), std::string::npos) << shown;

  // The profile under the SSID, its key left out of an export unless asked for.
  const std::string vault = kStationKey + "\\vault";
  Exported exported;
  ASSERT_TRUE(Within(30, [&] { return (exported = ParseExport(Export(true))).count(vault) > 0; })) << Export(false);
  EXPECT_EQ(exported[vault]["SSID"], Quoted("vault"));
  EXPECT_EQ(exported[vault]["AuthenType"], Quoted("4"));
  EXPECT_EQ(exported[vault]["Encryption"], Quoted("4"));
  EXPECT_EQ(exported[vault]["KeyLength"], Quoted("WPA"));
  EXPECT_EQ(exported[vault]["Use8021X"], Quoted("0"));
  EXPECT_EQ(exported[vault]["WPAPSK"], Quoted(kVaultPhrase));
  const std::string masked = Export(false);
  EXPECT_EQ(masked.find(kVaultPhrase), std::string::npos) << "the pass phrase in the clear";
}

// The same answered No: the card joins the network with the pass phrase typed all the same, and no
// profile is stored or named active.
TEST_F(SurveyWizardDesktop, NoJoinsTheNetworkWithoutAProfile) {
  START_OR_SKIP(VaultScenario());
  std::optional<desktop_testing::WindowRecord> box;
  SecureVault(&box);
  if (HasFatalFailure()) return;
  ClickButton(*box, 1);
  ASSERT_TRUE(Within(30, [&] { return !ModalOf(program_->pid).has_value(); })) << "the question stayed";
  EXPECT_TRUE(Within(30, [&] { return Linked("vault"); })) << Zxsim("show");
  const Exported exported = ParseExport(Export(true));
  for (const auto& [key, values] : exported) EXPECT_NE(key.rfind(kStationKey + "\\", 0), 0u) << "a profile: " << key;
  EXPECT_EQ(exported.at(desktop_testing::kDriverKey).count("CurProfile"), 0u);
  EXPECT_EQ(exported.at(desktop_testing::kDriverKey).at("WPAPSK"), Quoted(kVaultPhrase));
}

}  // namespace
}  // namespace frame_testing
