// Not a check: a picture of the common controls and both kinds of property sheet, each in the states a
// person wants to look over (normal, focused, disabled, open, hovered), for review by eye. It is written
// to controls_contact_sheet.png in the test's working folder:
//   ctest --test-dir build -R ControlsContactSheet     ->  build/tests/platform/afx/controls_contact_sheet.png
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "afx_fixture.h"
#include "afxdlgs.h"

namespace {

using zx::afx::testing::AfxTest;
using zx::gdi::Surface;

// Style for the controls that can take the focus: WS_TABSTOP lets tabbing reach them, while the
// statics and progress bars are made with WS_CHILD | WS_VISIBLE alone.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// Pixels between pictures, between rows and around the edge of the assembled sheet.
constexpr int kGap = 10;
// Pixels kept for one line of text, so each row in Assemble costs two of these (title and shot
// label), plus its tallest picture, plus kGap.
constexpr int kLabelHeight = 16;

// One captured picture and the caption Assemble writes above it.
struct Shot {
  std::string label;
  Surface picture;
};
// A titled row; Assemble lays its shots out left to right in vector order.
struct Row {
  std::string title;
  std::vector<Shot> shots;
};

// ----- the sheets' pages -----

constexpr int kGeneralPage = 801, kAddressPage = 802;
// Control coordinates are in dialog units of the page template; id 1003, the progress bar, is set
// to 60 by SheetRow once the modal sheet is up, and -1 marks statics nothing addresses.
const zx::rc::DialogControl kGeneralControls[] = {
    {-1, "Static", "Profile name:", 0, WS_CHILD | WS_VISIBLE, 0, 0, 10, 12, 60, 10, 0, nullptr, 0},
    {1001, "Edit", "Office", 0, kChild | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 75, 10, 90, 14, 0, nullptr, 0},
    {1002, "Button", "Connect at start", 0, kChild | BS_AUTOCHECKBOX, 0, 0, 10, 32, 100, 12, 0, nullptr, 0},
    {1003, "msctls_progress32", "", 0, WS_CHILD | WS_VISIBLE, 0, 0, 10, 52, 155, 10, 0, nullptr, 0}};
// Id 1011 is the IP field SheetRow fills on the modeless sheet's Address page.
const zx::rc::DialogControl kAddressControls[] = {
    {-1, "Static", "IP address:", 0, WS_CHILD | WS_VISIBLE, 0, 0, 10, 12, 60, 10, 0, nullptr, 0},
    {1011, "SysIPAddress32", "", 0, kChild, 0, 0, 75, 10, 90, 14, 0, nullptr, 0}};
// Builds a child, captioned page template of 180 x 80 dialog units in an 8-point font; `n` must
// equal the length of `controls`, as the 4 and 2 on the next lines do.
zx::rc::DialogTemplate PageTemplate(int id, const char* caption, const zx::rc::DialogControl* controls, std::size_t n) {
  return {{static_cast<WORD>(id), nullptr}, 1033, false, WS_CHILD | WS_CAPTION | DS_SETFONT, 0, 0, 0, 0, 180, 80,
          caption, {0, nullptr}, "", 8, "MS Sans Serif", 0, false, 0, controls, n};
}
// SetUp registers each of these under its id, which is how CPropertyPage(kGeneralPage) and
// CPropertyPage(kAddressPage) find their layouts.
const zx::rc::DialogTemplate kPageTemplates[] = {PageTemplate(kGeneralPage, "General", kGeneralControls, 4),
                                                 PageTemplate(kAddressPage, "Address", kAddressControls, 2)};

class ContactSheetTest : public AfxTest {
 protected:
  // The base SetUp runs first, then the real fonts are switched on for readable labels and the
  // templates are registered for this test. The host window class is registered only once per
  // process, guarded by the static flag.
  void SetUp() override {
    AfxTest::SetUp();
    zx::gdi::UseTestFont(false);  // the machine's own faces, to be read (the test font is boxes)
    for (const auto& t : kPageTemplates) zx::ui::RegisterDialogTemplate(MAKEINTRESOURCE(t.name.id), &t);
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      // A system colour index plus one is the Win32 way to name a colour brush, so the host paints
      // itself in the button-face colour.
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
      wc.lpszClassName = "ContactHost";
      ASSERT_NE(::RegisterClassA(&wc), 0);
      registered = true;
    }
  }

  // Advances the fake clock one millisecond at a time and pumps after each step, so a timer fires
  // at its own tick rather than all at once; Wait(600) means 600 steps and 600 pumps.
  static void Wait(std::uint64_t ms) {
    for (std::uint64_t i = 0; i < ms; ++i) {
      zx::clock::Advance(1);
      Pump();
    }
  }
  // Screen coordinates of the whole window, frame included; an all-zero rect if the call fails.
  static RECT ScreenRect(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return r;
  }
  // Bounding box of both rects; e.g. {20,20,250,130} with {40,130,300,150} gives {20,20,300,150}.
  static RECT Union(RECT a, const RECT& b) {
    a.left = std::min(a.left, b.left);
    a.top = std::min(a.top, b.top);
    a.right = std::max(a.right, b.right);
    a.bottom = std::max(a.bottom, b.bottom);
    return a;
  }
  // The screen as it is now, inside `area` and a few pixels around it.
  static Shot Take(std::string label, RECT area) {
    // Pumps first so pending paints reach the screen before it is composed.
    Pump();
    // A 3-pixel margin on each side: a 230 x 110 list gives a 236 x 116 picture.
    const RECT from{area.left - 3, area.top - 3, area.right + 3, area.bottom + 3};
    Surface picture(from.right - from.left, from.bottom - from.top);
    // Copies the `from` part of the composed screen to the picture's origin.
    picture.Blit(zx::ui::screen::Compose(), from, POINT{0, 0});
    return Shot{std::move(label), std::move(picture)};
  }
  // The control as it looks with the focus on `focus` (the host itself: nowhere in particular).
  Shot TakeWithFocus(std::string label, HWND control, HWND focus) const {
    ::SetFocus(focus ? focus : host_);
    // The focus moves before Take, whose Pump lets the focus change repaint before the capture.
    return Take(std::move(label), ScreenRect(control));
  }
  // Every control is a child of host_, so ControlRows creates host_ before any Make call; the
  // controls get no ids.
  HWND Make(const char* cls, const char* text, DWORD style, int x, int y, int w, int h) const {
    return ::CreateWindowExA(0, cls, text, style, x, y, w, h, host_, nullptr, nullptr, nullptr);
  }
  // Returns the first visible tooltip-class window among this thread's top-level windows, or null
  // if there is none; returning FALSE from the callback ends the enumeration there.
  static HWND VisibleTip() {
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM param) -> BOOL {
          // A class name longer than the buffer is cut short, so the comparison would then fail.
          char cls[64] = {};
          ::GetClassNameA(hwnd, cls, sizeof cls);
          if (std::string(cls) != TOOLTIPS_CLASSA || !::IsWindowVisible(hwnd)) return TRUE;
          *reinterpret_cast<HWND*>(param) = hwnd;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }

  // Four 16 x 16 squares of the signal colours.
  static HIMAGELIST SignalImages() {
    // Green, yellow, orange and red; list rows and combo items pick one by index 0 to 3.
    const COLORREF colours[] = {RGB(0, 160, 0), RGB(230, 200, 0), RGB(230, 120, 0), RGB(200, 0, 0)};
    // 16 x 16, 24-bit colour, room for 4 images and no growth.
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 4, 0);
    HDC screen = ::GetDC(nullptr);
    for (COLORREF colour : colours) {
      HDC dc = ::CreateCompatibleDC(screen);
      HBITMAP square = ::CreateCompatibleBitmap(screen, 16, 16);
      HGDIOBJ old = ::SelectObject(dc, square);
      HBRUSH brush = ::CreateSolidBrush(colour);
      // Only the inner 12 x 12 square is filled, so each image keeps a 2-pixel margin of whatever
      // the new bitmap held.
      const RECT inner{2, 2, 14, 14};
      ::FillRect(dc, &inner, brush);
      ::DeleteObject(brush);
      ::SelectObject(dc, old);
      // No mask is given. The bitmap is selected out of the DC before it is added and then
      // deleted.
      ImageList_Add(images, square, nullptr);
      ::DeleteObject(square);
      ::DeleteDC(dc);
    }
    ::ReleaseDC(nullptr, screen);
    return images;
  }

  // Builds a 230 x 110 report view with four columns and five rows, then selects and focuses the
  // second row; only the extended style differs between the three lists.
  HWND MakeList(int x, int y, DWORD ex_style, HIMAGELIST images) const {
    HWND list = Make(WC_LISTVIEWA, "", kChild | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                     x, y, 230, 110);
    ::SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(ex_style));
    ::SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    const struct {
      const char* title;
      int width;
    } columns[] = {{"SSID", 120}, {"Signal", 60}, {"BSSID", 0}, {"Channel", 50}};
    for (int i = 0; i < 4; ++i) {
      LVCOLUMNA col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      col.pszText = const_cast<LPSTR>(columns[i].title);
      col.cx = columns[i].width;
      ::SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }
    const struct {
      const char* ssid;
      const char* signal;
      const char* channel;
      // `image` indexes SignalImages, e.g. "Cafe" gets 2, orange.
      int image;
    } rows[] = {{"A network name too long to fit", "92%", "6", 0},
                {"Office", "71%", "1", 1},
                {"Cafe", "40%", "11", 2},
                {"Lab", "12%", "3", 3},
                {"Home", "88%", "9", 0}};
    for (int i = 0; i < 5; ++i) {
      LVITEMA item{};
      item.mask = LVIF_TEXT | LVIF_IMAGE;
      item.iItem = i;
      item.pszText = const_cast<LPSTR>(rows[i].ssid);
      item.iImage = rows[i].image;
      ::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      // Sub-item text goes through LVM_SETITEMTEXTA, with the row in wParam and the column in
      // iSubItem.
      for (const auto& [column, text] : {std::pair{1, rows[i].signal}, std::pair{3, rows[i].channel}}) {
        LVITEMA cell{};
        cell.iSubItem = column;
        cell.pszText = const_cast<LPSTR>(text);
        ::SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&cell));
      }
    }
    // Applied to item 1, "Office"; LVS_SHOWSELALWAYS keeps it drawn as selected when the list
    // lacks the focus, which the "selected, unfocused" shot shows.
    LVITEMA state{};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    return list;
  }
  // The 120-pixel height includes room for the drop-down. The items take images 0, 1 and 2, all
  // use image 3 when selected, and "Any" is indented one level; item 0 starts as the selection.
  HWND MakeComboEx(int x, int y, HIMAGELIST images) const {
    HWND combo = Make(WC_COMBOBOXEXA, "", kChild | CBS_DROPDOWNLIST, x, y, 160, 120);
    ::SendMessageA(combo, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    int index = 0;
    for (const char* text : {"Infrastructure", "Ad hoc", "Any"}) {
      COMBOBOXEXITEMA item{};
      item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_INDENT;
      item.iItem = index;
      item.pszText = const_cast<LPSTR>(text);
      item.iImage = index;
      item.iSelectedImage = 3;
      item.iIndent = index == 2 ? 1 : 0;
      ::SendMessageA(combo, CBEM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      ++index;
    }
    ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
    return combo;
  }
  HWND MakeIp(int x, int y) const {
    HWND ip = Make(WC_IPADDRESSA, "", kChild, x, y, 150, 22);
    ::SendMessageA(ip, IPM_SETADDRESS, 0, static_cast<LPARAM>(MAKEIPADDRESS(192, 168, 1, 10)));
    return ip;
  }
  // The range is 0..100, so `position` reads as a percentage. There is no WS_TABSTOP, and the bar
  // is only ever shot without the focus.
  HWND MakeProgress(int x, int y, int position) const {
    HWND bar = Make(PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, x, y, 160, 16);
    ::SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    ::SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    return bar;
  }
  // Insert index 99 is past the end, so each tab is appended in list order; "Advanced" (index 1)
  // is then selected.
  HWND MakeTabs(int x, int y) const {
    HWND tabs = Make(WC_TABCONTROLA, "", kChild, x, y, 220, 70);
    for (const char* label : {"General", "Advanced", "About"}) {
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<LPSTR>(label);
      ::SendMessageA(tabs, TCM_INSERTITEMA, 99, reinterpret_cast<LPARAM>(&item));
    }
    ::SendMessageA(tabs, TCM_SETCURSEL, 1, 0);
    return tabs;
  }

  // Lays every control, with a disabled twin beside most, on one 1240 x 900 popup host. It shoots
  // them row by row, then destroys the host with its children and afterwards the shared image
  // list. Row order matters: the test reads rows[1] as the combo row.
  std::vector<Row> ControlRows() {
    host_ = ::CreateWindowExA(0, "ContactHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 1240, 900, nullptr, nullptr, nullptr, nullptr);
    HIMAGELIST images = SignalImages();
    const DWORD survey = LVS_EX_FULLROWSELECT | LVS_EX_FLATSB | LVS_EX_INFOTIP;
    HWND list = MakeList(20, 20, survey, images);
    HWND list_off = MakeList(270, 20, survey, images);
    HWND grid = MakeList(520, 20, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES, images);
    HWND combo = MakeComboEx(20, 160, images), combo_off = MakeComboEx(200, 160, images);
    HWND ip = MakeIp(20, 320), ip_off = MakeIp(200, 320);
    HWND empty = MakeProgress(20, 380, 0), half = MakeProgress(200, 380, 50), full = MakeProgress(380, 380, 100);
    HWND bar_off = MakeProgress(560, 380, 50);
    HWND tabs = MakeTabs(20, 420), tabs_off = MakeTabs(270, 420);
    // Only the twins are disabled; the originals stay enabled for the focused shots.
    for (HWND off : {list_off, combo_off, ip_off, bar_off, tabs_off}) ::EnableWindow(off, FALSE);
    ::SetActiveWindow(host_);
    Pump();

    std::vector<Row> rows;
    // Four shots now; "info tip" is appended to this same row below.
    rows.push_back({"List view (full-row select, flat bars, info tips; grid lines)",
                    {TakeWithFocus("selected, unfocused", list, nullptr), TakeWithFocus("selected, focused", list, list),
                     TakeWithFocus("disabled", list_off, nullptr), TakeWithFocus("grid lines", grid, grid)}});
    // Resting the pointer on the cut name shows it whole.
    ::SetFocus(list);
    RECT cell{};
    // LVIR_LABEL goes in `left` as input; item 0 is the long name, and its rect comes back in list
    // client coordinates before being mapped to the screen.
    cell.left = LVIR_LABEL;
    ::SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
    ::MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&cell), 2);
    // The pointer rests 20 pixels into the label, halfway down the cell.
    Inject(zx::present::InputEvent::Kind::kMouseMove, POINT{cell.left + 20, (cell.top + cell.bottom) / 2});
    // Gives the hover time to raise the tip.
    Wait(600);
    RECT hovered = ScreenRect(list);
    HWND tip = VisibleTip();
    // Recorded for the test's expectation. The shot is taken either way, showing the list alone if
    // no tip appeared.
    tip_shown_ = tip != nullptr;
    if (tip) hovered = Union(hovered, ScreenRect(tip));
    rows.back().shots.push_back(Take("info tip", hovered));
    // Moves the pointer to the host's far corner, away from every control, so the tip goes and
    // later shots show no hover.
    Inject(zx::present::InputEvent::Kind::kMouseMove, POINT{1200, 880});
    Wait(50);

    Row combos{"ComboBoxEx (images, selected image, indent)", {}};
    combos.shots.push_back(TakeWithFocus("normal", combo, nullptr));
    combos.shots.push_back(TakeWithFocus("focused", combo, combo));
    combos.shots.push_back(TakeWithFocus("disabled", combo_off, nullptr));
    ::SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    RECT open{};
    ::SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&open));
    // The dropped list's rect is in screen coordinates; joined with the field, the shot grows
    // taller than "normal", which the test checks.
    combos.shots.push_back(Take("open", Union(open, ScreenRect(combo))));
    ::SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    rows.push_back(std::move(combos));

    rows.push_back({"IP address",
                    {TakeWithFocus("normal", ip, nullptr), TakeWithFocus("focused", ip, ip),
                     TakeWithFocus("disabled", ip_off, nullptr)}});
    rows.push_back({"Progress bar",
                    {TakeWithFocus("0", empty, nullptr), TakeWithFocus("50", half, nullptr),
                     TakeWithFocus("100", full, nullptr), TakeWithFocus("disabled", bar_off, nullptr)}});
    rows.push_back({"Tab control",
                    {TakeWithFocus("normal", tabs, nullptr), TakeWithFocus("focused", tabs, tabs),
                     TakeWithFocus("disabled", tabs_off, nullptr)}});
    ::DestroyWindow(host_);
    ImageList_Destroy(images);
    Pump();
    return rows;
  }

  // The modal sheet is shot from a Then callback run inside DoModal's loop, which Cancel then
  // ends. The modeless sheet needs its own page objects; it is switched to Address, filled, shot
  // and destroyed.
  Row SheetRow() {
    Row row{"Property sheets", {}};
    CPropertyPage general(kGeneralPage), address(kAddressPage);
    CPropertySheet modal("Profile");
    modal.AddPage(&general);
    modal.AddPage(&address);
    Then([&] {
      ::SendDlgItemMessageA(general, 1003, PBM_SETPOS, 60, 0);
      row.shots.push_back(Take("modal", ScreenRect(modal)));
      Click(::GetDlgItem(modal, IDCANCEL));
    });
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    CPropertyPage general2(kGeneralPage), address2(kAddressPage);
    CPropertySheet modeless("Settings");
    modeless.AddPage(&general2);
    modeless.AddPage(&address2);
    EXPECT_TRUE(modeless.Create());
    modeless.SetActivePage(&address2);
    ::SendDlgItemMessageA(address2, 1011, IPM_SETADDRESS, 0, static_cast<LPARAM>(MAKEIPADDRESS(10, 0, 0, 1)));
    row.shots.push_back(Take("modeless (its buttons hidden)", ScreenRect(modeless)));
    modeless.DestroyWindow();
    Pump();
    return row;
  }

  // Row titles above rows of labelled pictures, on a grey ground.
  static Surface Assemble(const std::vector<Row>& rows) {
    // First pass sizes the sheet. E.g. shots 236 and 166 wide make 10+236+10+166+10 = 432; each
    // row adds 16*2 + tallest + 10.
    int width = 0, height = kGap;
    for (const Row& row : rows) {
      int row_width = kGap, tallest = 0;
      for (const Shot& shot : row.shots) {
        row_width += shot.picture.Width() + kGap;
        tallest = std::max(tallest, shot.picture.Height());
      }
      width = std::max(width, row_width);
      height += kLabelHeight * 2 + tallest + kGap;
    }
    // At least 600 wide, filled grey before anything is drawn.
    Surface sheet(std::max(width, 600), height, zx::gdi::PixelFromColor(RGB(200, 204, 208)));
    HDC dc = zx::gdi::CreateSurfaceDC(sheet, POINT{0, 0}, sheet.Bounds());
    ::SetBkMode(dc, TRANSPARENT);
    ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    int y = kGap;
    for (const Row& row : rows) {
      ::SetTextColor(dc, RGB(0, 0, 128));
      ::TextOutA(dc, kGap, y, row.title.c_str(), static_cast<int>(row.title.size()));
      // Labels sit one text line below the row title.
      y += kLabelHeight;
      ::SetTextColor(dc, RGB(0, 0, 0));
      int x = kGap, tallest = 0;
      for (const Shot& shot : row.shots) {
        ::TextOutA(dc, x, y, shot.label.c_str(), static_cast<int>(shot.label.size()));
        // Each picture goes below its label.
        sheet.Blit(shot.picture, shot.picture.Bounds(), POINT{x, y + kLabelHeight});
        x += shot.picture.Width() + kGap;
        tallest = std::max(tallest, shot.picture.Height());
      }
      // Same step as the first pass, so the rows fill exactly the height computed.
      y += kLabelHeight + tallest + kGap;
    }
    ::DeleteDC(dc);
    return sheet;
  }

  // Restores the test font so later tests see the boxes again, then runs the base TearDown, the
  // reverse of SetUp's order.
  void TearDown() override {
    zx::gdi::UseTestFont(true);
    AfxTest::TearDown();
  }

  // Set in ControlRows, used by Make and TakeWithFocus, and left pointing at the destroyed host
  // afterwards.
  HWND host_ = nullptr;
  // Set while hovering in ControlRows; the test expects true.
  bool tip_shown_ = false;
};

TEST_F(ContactSheetTest, ControlsContactSheet) {
  // Rows 0 to 4 hold the controls; the sheets row is appended as row 5.
  std::vector<Row> rows = ControlRows();
  rows.push_back(SheetRow());
  // The pictures that need a second window: the open list below its field, the tip beside its cell.
  EXPECT_GT(rows[1].shots[3].picture.Height(), rows[1].shots[0].picture.Height() + 20);
  EXPECT_TRUE(tip_shown_);
  const auto file = std::filesystem::current_path() / "controls_contact_sheet.png";
  std::string error;
  // WritePng fills `error` when it fails, and the assertion prints it.
  ASSERT_TRUE(zx::gdi::WritePng(Assemble(rows), file, &error)) << error;
  std::cout << "contact sheet: " << file.string() << "\n";
}

}  // namespace
