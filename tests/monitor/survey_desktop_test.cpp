// TAVELIX.exe on a private X server with a tray manager, used with real X input as a user does: an open
// access point and one that hides its SSID joined from the site survey (each added as a profile), then
// the first of them connected again from the profile frame. What the program did is read from the
// machine through zxsim (the registry as exported, the adapter's link) and from the server's
// screenshots (the rows' icons as the frames' image lists draw them); the shots go to
// <build>/monitor-shots/.
//
// The survey's 5-second timer rebuilds its list on the tick after its watch found the adapter
// disconnected or on a network the list does not show: at the start, and after a join whose association
// a tick fell into. A rebuild keeps the chosen network's row chosen, but a click that lands while the
// rows are being replaced may miss its row. So rows are chosen only once the screen shows the connected
// icon on the joined network's row: the tick that drew it found the row, and no tick rebuilds the list
// while the link holds. The row's highlight is then seen before Connect is clicked.

#include "desktop_fixture.h"
#include "resource.h"
#include "win32/imagelist.h"

namespace frame_testing {
namespace {

using desktop_testing::DesktopTest;
using desktop_testing::Exported;
using desktop_testing::kDriverKey;
using desktop_testing::kStationKey;
using desktop_testing::Matching;
using desktop_testing::ModalOf;
using desktop_testing::MonitorUser;
using desktop_testing::ParseExport;
using desktop_testing::Quoted;
using desktop_testing::SkinBitmap;
using desktop_testing::WindowRecord;
using desktop_testing::Within;
using desktop_testing::Zxsim;
using zx::gdi::Surface;
const char kAddProfileQuestion[] = "Do you wnat to add pfofile?";

// The desk hears only "street-free" (the driver key's network, joined at the start), the open "plaza"
// and the open "backroom", which hides its SSID. The survey lists the networks in the driver's scan
// order, the scenario's: row 0 street-free, row 1 plaza, row 2 backroom without a name. A Connect that
// lost its row would go to street-free, never to the next network.
std::string SurveyScenario() {
  const std::string desk =
      "[location.desk]\nstreet = -72\ncafe = -64\nhome-ap = -55\ncorp-ap = -70\nattic = -80\nlab-cell = -66\n";
  std::string text = StreetScenario();
  const size_t at = text.find(desk);
  if (at == std::string::npos) {
    ADD_FAILURE() << "the default machine's desk has changed";
    return text;
  }
  text.replace(at, desk.size(), "[location.desk]\nstreet = -60\nplaza = -58\nbackroom = -62\n");
  return text +
         "\n[ap.plaza]\nssid = \"plaza\"\nbssid = 00-11-22-33-44-22\nchannel = 6\nphy = g\nsecurity = open\n"
         "network = homenet\n"
         "\n[ap.backroom]\nssid = \"backroom\"\nbssid = 00-11-22-33-44-99\nchannel = 9\nphy = g\nsecurity = open\n"
         "hidden = yes\nnetwork = homenet\n";
}

// ---- the rows of the frames' lists, as the screen shows them ----

// Both frames' lists lie at 8, 27 of the frame (179, 82 in the window), 189 x 179.
const RECT kList = {179 + 8, 82 + 27, 179 + 8 + 189, 82 + 27 + 179};
const int kIconSize = 16;

// A row icon as the frames' image lists draw it: its pixels, and where it leaves the row's background.
struct DrawnIcon {
  UINT id = 0;
  Surface pixels;
  std::vector<bool> opaque;
  int opaqueCount = 0;
};

DrawnIcon DrawRowIcon(UINT id) {
  DrawnIcon icon;
  icon.id = id;
  HIMAGELIST list = ImageList_Create(kIconSize, kIconSize, ILC_COLOR4 | ILC_MASK, 1, 1);
  EXPECT_EQ(ImageList_ReplaceIcon(list, -1, LoadIconA(nullptr, MAKEINTRESOURCEA(id))), 0) << "icon " << id;
  // Drawn on black and on white: the pixels that differ are the transparent ones.
  Surface onBlack(kIconSize, kIconSize, 0x000000), onWhite(kIconSize, kIconSize, 0xFFFFFF);
  for (Surface* surface : {&onBlack, &onWhite}) {
    HDC dc = zx::gdi::CreateSurfaceDC(*surface, POINT{0, 0}, surface->Bounds());
    ImageList_Draw(list, 0, dc, 0, 0, ILD_TRANSPARENT);
    DeleteDC(dc);
  }
  ImageList_Destroy(list);
  icon.pixels = onBlack;
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      const bool opaque = onBlack.At(x, y) == onWhite.At(x, y);
      icon.opaque.push_back(opaque);
      icon.opaqueCount += opaque;
    }
  return icon;
}

// The icons an open access point's row shows, connected or not.
const std::vector<DrawnIcon>& RowIcons() {
  static const std::vector<DrawnIcon> icons = {DrawRowIcon(IDI_AP), DrawRowIcon(IDI_AP_CONNECTED)};
  return icons;
}

bool IconAt(const Surface& shot, const RECT& w, const DrawnIcon& icon, int x, int y) {
  for (int iy = 0; iy < kIconSize; ++iy)
    for (int ix = 0; ix < kIconSize; ++ix)
      if (icon.opaque[static_cast<size_t>(iy * kIconSize + ix)] &&
          MonitorUser::At(shot, w, x + ix, y + iy) != (icon.pixels.At(ix, iy) & 0xFFFFFF))
        return false;
  return true;
}

// One row of a list on the screen: the icon it shows and where (window client coordinates).
struct ShownRow {
  UINT icon = 0;
  POINT at{};
};

// The rows of the list from the top, found by their icons at the list's left edge; where two icons
// match (one drawn over the other's shape), the one with more opaque pixels is the one shown.
std::vector<ShownRow> RowsShown(const Surface& shot, const RECT& w) {
  std::vector<ShownRow> rows;
  for (int y = kList.top; y + kIconSize <= kList.bottom; ++y) {
    if (!rows.empty() && y < rows.back().at.y + kIconSize) continue;
    for (int x = kList.left; x < kList.left + 8; ++x) {
      const DrawnIcon* best = nullptr;
      for (const DrawnIcon& icon : RowIcons())
        if (IconAt(shot, w, icon, x, y) && (!best || icon.opaqueCount > best->opaqueCount)) best = &icon;
      if (!best) continue;
      rows.push_back({best->id, POINT{x, y}});
      break;
    }
  }
  return rows;
}

std::vector<UINT> IconsOf(const std::vector<ShownRow>& rows) {
  std::vector<UINT> icons;
  for (const ShownRow& r : rows) icons.push_back(r.icon);
  return icons;
}

std::string Describe(const std::vector<UINT>& icons) {
  std::string text;
  for (UINT id : icons) text += std::string(text.empty() ? "" : ", ") + (id == IDI_AP_CONNECTED ? "connected" : "open");
  return "[" + text + "]";
}

// The share of a row's label area filled with a system colour: the selection's highlight
// (COLOR_HIGHLIGHT), or the face a selection shows while the list has not the focus (COLOR_BTNFACE).
double Highlighted(const Surface& shot, const RECT& w, const ShownRow& row, int color = COLOR_HIGHLIGHT) {
  const std::uint32_t highlight = zx::gdi::PixelFromColor(GetSysColor(color)) & 0xFFFFFF;
  int lit = 0, all = 0;
  for (int y = row.at.y + 1; y < row.at.y + kIconSize - 1; ++y)
    for (int x = row.at.x + 20; x < row.at.x + 170; ++x, ++all) lit += MonitorUser::At(shot, w, x, y) == highlight;
  return static_cast<double>(lit) / all;
}

// Where a row's first column shows its name: the label's pixels that differ from the row's own
// background (taken at the column's empty right end).
std::vector<bool> NameInk(const Surface& shot, const RECT& w, const ShownRow& row) {
  std::vector<bool> ink;
  for (int y = row.at.y; y < row.at.y + kIconSize; ++y) {
    const std::uint32_t background = MonitorUser::At(shot, w, row.at.x + 88, y);
    for (int x = row.at.x + 20; x < row.at.x + 84; ++x) ink.push_back(MonitorUser::At(shot, w, x, y) != background);
  }
  return ink;
}

// How alike two names' ink is: shared ink over all ink, 0 to 1.
double SameInk(const std::vector<bool>& a, const std::vector<bool>& b) {
  int both = 0, either = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    both += a[i] && b[i];
    either += a[i] || b[i];
  }
  return either ? static_cast<double>(both) / either : 0;
}

// The client area of a window framed as message boxes and modal dialogs are, from its window rectangle.
RECT ClientOfModal(const RECT& window) {
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, FALSE, WS_EX_DLGMODALFRAME);
  return {window.left - frame.left, window.top - frame.top, window.right - frame.right, window.bottom - frame.bottom};
}

class SurveyDesktop : public DesktopTest {
 protected:
  // Waits for the shown frame's list to show rows with these icons, and keeps them.
  bool ListShows(const std::vector<UINT>& icons) {
    return ScreenShows(30, [&](const Surface& s) { return IconsOf(rows_ = RowsShown(s, W())) == icons; });
  }
  std::string ListSeen() const { return "the list shows " + Describe(IconsOf(rows_)); }
  // A row clicked on its label, and the screen showing it selected.
  bool ChooseRow(size_t row) {
    const ShownRow chosen = rows_.at(row);
    user_->Click(chosen.at.x + 40, chosen.at.y + kIconSize / 2);
    return ScreenShows(30, [&](const Surface& s) { return Highlighted(s, W(), chosen) > 0.5; });
  }

  // The modal window up once one is, if any comes within the time.
  std::optional<WindowRecord> ModalUp() {
    std::optional<WindowRecord> modal;
    Within(30, [&] { return (modal = ModalOf(program_->pid)).has_value(); });
    return modal;
  }
  // A row of the survey chosen and its Connect clicked.
  bool ConnectFromSurvey(size_t row) {
    if (!ChooseRow(row)) return false;
    user_->ClickInFrame(98 + 37, 225 + 13);
    return true;
  }
  // The store's question is up: answered Yes (the first of the box's two centred buttons).
  void AnswerYes() {
    std::optional<WindowRecord> box;
    ASSERT_TRUE(Within(30, [&] { return (box = ModalOf(program_->pid)) && box->text == kAddProfileQuestion; }))
        << "no question: " << (box ? box->text : "nothing up");
    const RECT client = ClientOfModal(box->rect);
    const int width = client.right - client.left, height = client.bottom - client.top;
    const int buttonsLeft = (width - (75 + 6 + 75)) / 2, buttonsTop = height - 11 - 23;
    EXPECT_TRUE(x_->Click(0, client.left + buttonsLeft + 37, client.top + buttonsTop + 11));
    ASSERT_TRUE(Within(30, [&] { return !ModalOf(program_->pid).has_value(); })) << "the question is still up";
  }
  // The hidden-SSID prompt is up (a dialog, not a message box): the SSID typed into its edit box, OK.
  void AnswerPrompt(const std::string& ssid) {
    const auto prompt = ModalUp();
    ASSERT_TRUE(prompt.has_value()) << "no prompt for the hidden SSID";
    ASSERT_EQ(prompt->text, "") << "a message box instead of the prompt: Connect took another row";
    const RECT client = ClientOfModal(prompt->rect);
    EXPECT_TRUE(x_->Click(0, client.left + 11 + 129, client.top + 42 + 10));
    EXPECT_TRUE(x_->Keys(desktop_testing::KeyNames(ssid)));
    EXPECT_TRUE(x_->Click(0, client.left + 59 + 37, client.top + 75 + 11));
  }

  std::vector<ShownRow> rows_;
};

// The survey's Connect on plaza (Yes, added), on the hidden backroom (its SSID typed, Yes, added), then
// the profile frame's Connect on plaza: both profiles stored, plaza's values in the driver key and named
// by "CurProfile", the adapter on plaza, and the frame marking plaza's row, now first, connected.
TEST_F(SurveyDesktop, JoinedFromTheSurveyThenConnectedFromTheProfileFrame) {
  START_OR_SKIP(SurveyScenario());
  ASSERT_TRUE(SelectTab(20, 164, "SiteSurv_m_Clicked.bmp")) << "the Site Survey tab is not selected";

  // plaza, added as a profile, joined by its BSSID.
  ASSERT_TRUE(ListShows({IDI_AP_CONNECTED, IDI_AP, IDI_AP})) << ListSeen() << ", not street-free connected";
  ASSERT_TRUE(ConnectFromSurvey(1)) << "plaza's row is not selected";
  AnswerYes();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(Within(30, [&] { return Linked("plaza"); })) << Zxsim("show");
  EXPECT_NE(Zxsim("show").find("target: BSSID 00-11-22-33-44-22"), std::string::npos) << Zxsim("show");

  // backroom: its row has no name, so the prompt asks for it; added under the typed SSID, joined by it.
  ASSERT_TRUE(ListShows({IDI_AP, IDI_AP_CONNECTED, IDI_AP})) << ListSeen() << ", not plaza connected";
  ASSERT_TRUE(ConnectFromSurvey(2)) << "backroom's row is not selected";
  AnswerPrompt("backroom");
  if (HasFatalFailure()) return;
  AnswerYes();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(Within(30, [&] { return Linked("backroom"); })) << Zxsim("show");
  EXPECT_NE(Zxsim("show").find("target: SSID \"backroom\""), std::string::npos) << Zxsim("show");
  ASSERT_TRUE(ListShows({IDI_AP, IDI_AP, IDI_AP_CONNECTED})) << ListSeen() << ", not backroom connected";
  EXPECT_EQ(ParseExport(Export(true))[kDriverKey]["CurProfile"], Quoted("backroom"));

  // The profile frame: backroom's profile active, connected and first; plaza's below it, then connected.
  ASSERT_TRUE(SelectTab(20, 124, "Profile_m_Clicked.bmp")) << "the Profile tab is not selected";
  ASSERT_TRUE(ListShows({IDI_AP_CONNECTED, IDI_AP})) << ListSeen() << ", not backroom's profile connected";
  const std::vector<bool> backroomName = NameInk(shot_, W(), rows_[0]), plazaName = NameInk(shot_, W(), rows_[1]);
  ASSERT_LT(SameInk(backroomName, plazaName), 0.7) << "the two profiles' names look alike";
  ASSERT_TRUE(ChooseRow(1)) << "plaza's profile row is not selected";
  user_->ClickInFrame(295 + 37, 225 + 13);  // Connect
  EXPECT_TRUE(Within(30, [&] { return Linked("plaza"); })) << Zxsim("show");
  EXPECT_NE(Zxsim("show").find("[00-11-22-33-44-22]"), std::string::npos) << "not plaza's access point";

  // The frame's two-second watch marks the active row, now plaza's at the top.
  const Surface frame = SkinBitmap("ProfileSetting_Frame.bmp");
  EXPECT_TRUE(ScreenShows(30, [&](const Surface& s) {
    rows_ = RowsShown(s, W());
    return IconsOf(rows_) == std::vector<UINT>{IDI_AP_CONNECTED, IDI_AP} &&
           SameInk(NameInk(s, W(), rows_[0]), plazaName) > 0.9 && Matching(s, W(), frame, 179, 82) > 0.3;
  })) << ListSeen() << ", not plaza's profile connected at the top";
  Save("profile_frame_connected_xvfb.png");

  // The registry: both profiles, plaza's named active and its values copied into the driver key.
  Exported exported = ParseExport(Export(true));
  const std::string plaza = kStationKey + "\\plaza", backroom = kStationKey + "\\backroom";
  ASSERT_EQ(exported.count(plaza), 1u) << Export(true);
  ASSERT_EQ(exported.count(backroom), 1u) << Export(true);
  EXPECT_EQ(exported[plaza]["SSID"], Quoted("plaza"));
  EXPECT_EQ(exported[backroom]["SSID"], Quoted("backroom"));
  EXPECT_EQ(exported[kDriverKey]["CurProfile"], Quoted("plaza"));
  for (const auto& [name, data] : exported[plaza]) EXPECT_EQ(exported[kDriverKey][name], data) << name;
}

// backroom's row chosen, then plaza, a row above it, switched off and the list rebuilt by a Rescan: the
// highlight moves up with backroom's row, and Connect asks for backroom's hidden SSID (street-free's row,
// where a rebuild used to put the selection, would have asked to add a profile instead).
TEST_F(SurveyDesktop, TheChosenRowSurvivesARebuild) {
  START_OR_SKIP(SurveyScenario());
  ASSERT_TRUE(SelectTab(20, 164, "SiteSurv_m_Clicked.bmp")) << "the Site Survey tab is not selected";
  ASSERT_TRUE(ListShows({IDI_AP_CONNECTED, IDI_AP, IDI_AP})) << ListSeen() << ", not street-free connected";
  ASSERT_TRUE(ChooseRow(2)) << "backroom's row is not selected";
  Zxsim("ap_off plaza");
  user_->ClickInFrame(14 + 37, 225 + 13);  // Rescan
  ASSERT_TRUE(ScreenShows(60, [&](const Surface& s) {
    rows_ = RowsShown(s, W());
    // The Rescan button has the focus: the chosen row shows the selection of a list without it.
    return IconsOf(rows_) == std::vector<UINT>{IDI_AP_CONNECTED, IDI_AP} &&
           Highlighted(s, W(), rows_[1], COLOR_BTNFACE) > 0.5;
  })) << ListSeen() << ", not the two rows left with backroom's chosen";
  Save("survey_rebuilt_xvfb.png");
  user_->ClickInFrame(98 + 37, 225 + 13);  // Connect
  AnswerPrompt("backroom");
  if (HasFatalFailure()) return;
  AnswerYes();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(Within(30, [&] { return Linked("backroom"); })) << Zxsim("show");
}

}  // namespace
}  // namespace frame_testing
