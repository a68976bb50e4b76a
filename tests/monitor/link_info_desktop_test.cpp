// TAVELIX.exe on a private X server with a tray manager, on an XP machine with the network tools: the
// Link Info tab and More... clicked with real X input bring up the signal status window; a change of
// the simulated signal moves its signal cover on the server's screen with no input at all; a static
// profile chosen in the frame's box runs netsh.exe and devcon.exe as processes (read from the tools'
// log), the adapter restarts and the window shows the new address. The window's texts are read from
// the server's screenshots: each field is compared with the same text drawn here in the window's font
// and colours. The screenshots go to <build>/monitor-shots/.
#include <optional>

#include "desktop_fixture.h"
#include "sim/machine_setup.h"
#include "sim/programs.h"
#include "sim/tcpip_state.h"
#include "win32/registry.h"

namespace frame_testing {
namespace {

using desktop_testing::DesktopTest;
using desktop_testing::kDriverKey;
using desktop_testing::Matching;
using desktop_testing::MonitorUser;
using desktop_testing::SkinBitmap;
using desktop_testing::WindowRecord;
using desktop_testing::Within;
using desktop_testing::Zxsim;

const char kConnection[] = "\"Wireless Network Connection\"";
const char kInstance[] = "PCI\\VEN_1F3A&DEV_0201&SUBSYS_02011F3A&REV_01\\4&2C5E1F0&0&58F0";
const char kStaticAddress[] = "192.168.1.20";

// The signal status window's layout, in its own coordinates (as its code places the controls).
struct FieldPlace {
  int x, y, cx, cy;
};
const FieldPlace kDhcpField = {177, 276, 116, 15};
const FieldPlace kIpField = {177, 298, 116, 15};
const int kSignalBarX = 39, kBarY = 199, kCoverY = 200, kCoverWidth = 126, kCoverHeight = 18;
// The value fields' text colour, and their dialog font ("FONT 9, Arial" in 96 dpi pixels).
const COLORREF kValueColour = 0xCE6500;
const int kFontHeight = -((9 * 96 + 36) / 72);

// An open infrastructure profile on the street network: without IP settings, or with a static address
// and one DNS server.
std::vector<std::pair<std::string, std::string>> StreetProfile(bool staticIp) {
  std::vector<std::pair<std::string, std::string>> values = {
      {"SSID", "street-free"}, {"Channel", "1"},   {"NetworkType", "1"}, {"AuthenType", "0"},
      {"Encryption", "1"},     {"DHCPStatus", "0"}, {"IPSetting", staticIp ? "1" : "0"}};
  if (staticIp)
    values.insert(values.end(), {{"IPAddress", kStaticAddress},
                                 {"SubMask", "255.255.255.0"},
                                 {"DefaultGateway", ""},
                                 {"DNS1", "192.168.1.1"},
                                 {"DNS2", ""}});
  return values;
}

// The stations "home" (the active one, no IP settings) and "office" (a static address), as the
// program finds them in its driver key at the start.
void WriteProfiles() {
  zx::registry::Batch batch;
  for (const auto& [name, staticIp] : {std::pair{"home", false}, std::pair{"office", true}})
    for (const auto& [value, text] : StreetProfile(staticIp))
      batch.SetText(std::string(kDriverKey) + "\\Profile\\Station\\" + name, value, text);
  batch.SetText(kDriverKey, "CurProfile", "home");
  batch.Commit();
}

// The built netsh.exe and devcon.exe (beside this test) where the machine keeps them.
void InstallTools() {
  const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::filesystem::path staged = std::filesystem::temp_directory_path() /
                                       ("zx-link-info-tools-" + std::to_string(::getpid()));
  std::filesystem::create_directories(staged);
  for (const char* name : {"netsh.exe", "devcon.exe"}) std::filesystem::create_symlink(bin / name, staged / name);
  zx::sim::InstallPrograms(staged);
  std::filesystem::remove_all(staged);
}

std::vector<std::string> ToolLines() {
  std::vector<std::string> lines;
  for (const auto& run : zx::sim::programs::ReadToolLog()) lines.push_back(run.command_line);
  return lines;
}
bool ToolsEnded(size_t count) {
  const auto runs = zx::sim::programs::ReadToolLog();
  if (runs.size() != count) return false;
  for (const auto& run : runs)
    if (!run.exit_code.has_value()) return false;
  return true;
}

// The driver's start count, from zxsim's "driver: started (start N)".
int DriverStarts() {
  const std::string shown = Zxsim("show");
  const size_t at = shown.find("(start ");
  return at == std::string::npos ? -1 : std::atoi(shown.c_str() + at + 7);
}

const sim::network::InterfaceState* CardOf(const sim::network::TcpipState& state) { return state.Find("card"); }

// A value field as the window paints it: opaque in the window colour, the text in the value colour and
// the dialog's font, left aligned.
zx::gdi::Surface DrawnField(const std::string& text, const FieldPlace& place) {
  zx::gdi::Surface field(place.cx, place.cy);
  HDC dc = zx::gdi::CreateSurfaceDC(field, POINT{0, 0}, field.Bounds());
  HFONT font = CreateFontA(kFontHeight, 0, 0, 0, 0, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, place.cx, place.cy};
  HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &r, window);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kValueColour);
  DrawTextA(dc, text.c_str(), -1, &r, DT_EXPANDTABS | DT_LEFT | DT_WORDBREAK);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteObject(window);
  DeleteDC(dc);
  return field;
}

// Whether the screen shows exactly that text in the field.
bool FieldShows(const zx::gdi::Surface& shot, const RECT& window, const FieldPlace& place, const std::string& text) {
  const zx::gdi::Surface drawn = DrawnField(text, place);
  for (int y = 0; y < place.cy; ++y)
    for (int x = 0; x < place.cx; ++x)
      if (MonitorUser::At(shot, window, place.x + x, place.y + y) != (drawn.At(x, y) & 0xFFFFFF)) return false;
  return true;
}

// Where the signal cover begins on the screen: the bar's bitmap left of it, the cover's from there to
// the bar's end; nothing when no place shows the two as drawn.
std::optional<int> CoverLeft(const zx::gdi::Surface& shot, const RECT& window, const zx::gdi::Surface& bar,
                             const zx::gdi::Surface& cover) {
  const int end = kSignalBarX + kCoverWidth;
  for (int left = kSignalBarX; left <= end; ++left) {
    bool all = true;
    for (int y = kCoverY; y < kCoverY + kCoverHeight && all; ++y)
      for (int x = kSignalBarX; x < end && all; ++x) {
        const std::uint32_t expected =
            x < left ? bar.At(x - kSignalBarX, y - kBarY) & 0xFFFFFF : cover.At(x - left, y - kCoverY) & 0xFFFFFF;
        all = MonitorUser::At(shot, window, x, y) == expected;
      }
    if (all) return left;
  }
  return std::nullopt;
}
// The cover's left edge for a signal average in percent.
int CoverLeftFor(int percent) { return kSignalBarX + percent * kCoverWidth / 100; }

class LinkInfoDesktop : public DesktopTest {
 protected:
  // The program's signal status window: its visible top-level dialog of 400 x 500.
  std::optional<WindowRecord> StatusWindow() {
    for (const auto& r : zx::ui::machine::Windows())
      if (r.pid == static_cast<std::uint32_t>(program_->pid) && r.class_name == "#32770" && r.visible &&
          r.rect.right - r.rect.left == 400 && r.rect.bottom - r.rect.top == 500)
        return r;
    return std::nullopt;
  }
};

// The Link Info tab and More...; the street network's signal from -72 to -60 dBm moves the cover, with
// no input, from the 44 % it showed to the average of 44 and 76 % at the next refresh, and on to 76 %;
// then "office" chosen in the box: its static address through netsh.exe, the adapter restarted by
// devcon.exe, the link back, and the window's fields showing the address set and DHCP off.
TEST_F(LinkInfoDesktop, TheSignalStatusWindowFollowsTheSignalAndAStaticProfile) {
  // Room below the monitor window for the signal status window (400 x 500 at 177, 276).
  START_OR_SKIP(StreetScenario(), [] { InstallTools(); WriteProfiles(); }, 1280, 1024);
  const zx::gdi::Surface tab = SkinBitmap("LinkInfo_m_Clicked.bmp");
  user_->Click(20 + 62, 204 + 19);
  ASSERT_TRUE(ScreenShows(30, [&](const zx::gdi::Surface& s) { return Matching(s, monitor_->rect, tab, 20, 204) > 0.9; }))
      << "the Link Info tab is not selected";
  const zx::gdi::Surface frame = SkinBitmap("LinkInfo_Frame.bmp");
  ASSERT_TRUE(ScreenShows(30, [&](const zx::gdi::Surface& s) { return Matching(s, monitor_->rect, frame, 179, 82) > 0.3; }))
      << "no Link Info frame";
  user_->ClickInFrame(318 + 37, 225 + 13);  // More...
  std::optional<WindowRecord> status;
  ASSERT_TRUE(Within(30, [&] { return (status = StatusWindow()).has_value(); })) << Zxsim("show");
  const RECT w = status->rect;
  EXPECT_EQ(w.left, 177);
  EXPECT_EQ(w.top, 276);
  const zx::gdi::Surface background = SkinBitmap("LinkInfo_Status_Frame.bmp");
  ASSERT_TRUE(ScreenShows(30, [&](const zx::gdi::Surface& s) { return Matching(s, w, background, 0, 0) > 0.5; }))
      << "the signal status window is not on the server";

  // The signal: -72 dBm is 44 %; -60 dBm 76 %, averaged with what was shown at each refresh.
  const zx::gdi::Surface bar = SkinBitmap("SignalStrength.bmp");
  const zx::gdi::Surface cover = SkinBitmap("SignalStrengthMask.bmp");
  std::optional<int> left;
  const auto coverAt = [&](int expected) {
    return [&, expected](const zx::gdi::Surface& s) { return (left = CoverLeft(s, w, bar, cover)) == expected; };
  };
  ASSERT_TRUE(ScreenShows(30, coverAt(CoverLeftFor(44)))) << "the cover is at " << left.value_or(-1);
  Save("signal_status_xvfb_1.png");
  const auto first = std::chrono::steady_clock::now();
  ASSERT_NE(Zxsim("set_rssi street -60").find("signal -60 dBm"), std::string::npos);
  ASSERT_TRUE(ScreenShows(30, [&](const zx::gdi::Surface& s) {
    return (left = CoverLeft(s, w, bar, cover)).has_value() && *left != CoverLeftFor(44);
  })) << "the cover did not move";
  Save("signal_status_xvfb_2.png");
  const double apart = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
  EXPECT_EQ(*left, CoverLeftFor(60)) << "the first refresh after the change, " << apart << " s after the first shot";
  EXPECT_TRUE(ScreenShows(30, coverAt(CoverLeftFor(76)))) << "the cover settles at " << left.value_or(-1);
  EXPECT_EQ(CoverLeftFor(76), 134);

  // The DHCP address shown before the change.
  std::string dhcpAddress;
  ASSERT_TRUE(Within(30, [&] {
    const sim::network::TcpipState state = sim::network::TcpipStore::ForMachine().Load();
    const sim::network::InterfaceState* card = CardOf(state);
    if (card == nullptr || !card->dhcp || card->address == 0) return false;
    dhcpAddress = sim::network::Dotted(card->address);
    return true;
  }));
  EXPECT_TRUE(ScreenShows(30, [&](const zx::gdi::Surface& s) {
    return FieldShows(s, w, kIpField, dhcpAddress) && FieldShows(s, w, kDhcpField, "Enabled");
  })) << "the window does not show the DHCP address " << dhcpAddress;
  ASSERT_TRUE(ToolLines().empty()) << "the start ran a tool";
  const int starts = DriverStarts();

  // "office" is the box's second item (the active profile comes first). The monitor window, clicked,
  // comes to the front; the signal status window, which it owns, stays above it.
  zx::present::testing::XInspector server;
  const POINT ip{w.left + kIpField.x + 5, w.top + kIpField.y + 5};
  const unsigned long statusOnServer = server.TopAt(ip.x, ip.y);
  user_->ChooseInFrame(137 + 205 - 8, 30 + 10, 1);
  const std::string netsh = "netsh.exe interface ip ";
  const std::vector<std::string> lines = {
      netsh + "set address " + kConnection + " source=static " + kStaticAddress + " 255.255.255.0 gateway=none",
      netsh + "set dns " + kConnection + " static addr=none",
      netsh + "add dns " + kConnection + " 192.168.1.1",
      std::string("devcon.exe restart \"@") + kInstance + "\" "};
  ASSERT_TRUE(Within(30, [&] { return ToolsEnded(lines.size()); })) << ::testing::PrintToString(ToolLines());
  EXPECT_EQ(ToolLines(), lines);
  for (const auto& run : zx::sim::programs::ReadToolLog()) {
    EXPECT_EQ(run.exit_code, 0) << run.command_line;
    EXPECT_NE(run.pid, DWORD(program_->pid)) << "a process of its own";
  }
  EXPECT_TRUE(Within(30, [&] { return DriverStarts() > starts; })) << "the adapter did not restart: " << Zxsim("show");
  EXPECT_TRUE(Within(30, [&] { return Zxsim("show").find("link: connected \"street-free\"") != std::string::npos; }))
      << Zxsim("show");
  EXPECT_NE(Zxsim(std::string("reg export \"") + kDriverKey + "\"").find("\"CurProfile\"=\"office\""), std::string::npos);
  const sim::network::TcpipState state = sim::network::TcpipStore::ForMachine().Load();
  ASSERT_NE(CardOf(state), nullptr);
  EXPECT_FALSE(CardOf(state)->dhcp);
  EXPECT_EQ(sim::network::Dotted(CardOf(state)->configured.address), kStaticAddress);
  EXPECT_EQ(server.TopAt(ip.x, ip.y), statusOnServer) << "the monitor window went over the signal status window";
  EXPECT_TRUE(ScreenShows(30, [&](const zx::gdi::Surface& s) {
    return FieldShows(s, w, kIpField, kStaticAddress) && FieldShows(s, w, kDhcpField, "Disabled");
  })) << "the window does not show " << kStaticAddress << " (the last screenshot: signal_status_xvfb_3.png)";
  Save("signal_status_xvfb_3.png");
  EXPECT_FALSE(desktop_testing::ModalOf(program_->pid).has_value()) << "a message box came up";
}

}  // namespace
}  // namespace frame_testing
