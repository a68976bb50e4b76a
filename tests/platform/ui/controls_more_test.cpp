// The extended combo box, the IP address control, the progress bar and the tab control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"
#include "zx/ui/dialogs.h"
#include "zx/ui/screen.h"
#include "zx/ui/test_driver.h"

namespace {

using zx::ui::test::ComboExItemInfo;
using zx::ui::test::Driver;
using zx::ui::testing::UiTest;

constexpr int kDropList = 1304, kEditable = 1270, kIp = 1337, kProgress = 1010, kTabs = 12320;

struct Recorder {
  std::vector<std::string> events;
  bool refuse_tab_change = false;
} g;

std::string CodeName(UINT code) {
  switch (code) {
    case CBN_SELCHANGE: return "selchange";
    case CBN_EDITCHANGE: return "editchange";
    case EN_CHANGE: return "change";
    default: return "";
  }
}

INT_PTR CALLBACK HostProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) {
    const std::string name = CodeName(HIWORD(wp));
    if (!name.empty() && reinterpret_cast<HWND>(lp) == GetDlgItem(dlg, LOWORD(wp)))
      g.events.push_back(std::to_string(LOWORD(wp)) + " " + name);
    return TRUE;
  }
  if (msg == WM_NOTIFY) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
    if (hdr->code == TCN_SELCHANGING) {
      g.events.push_back("selchanging");
      SetWindowLongPtrA(dlg, DWLP_MSGRESULT, g.refuse_tab_change ? TRUE : FALSE);
      return TRUE;
    }
    if (hdr->code == TCN_SELCHANGE) g.events.push_back("selchange");
    if (hdr->code == IPN_FIELDCHANGED) {
      const auto* ip = reinterpret_cast<const NMIPADDRESS*>(lp);
      g.events.push_back("field " + std::to_string(ip->iField) + "=" + std::to_string(ip->iValue));
    }
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

const char* const kNames[] = {"Home", "Office", "Lab"};
const char* const kLengths[] = {"64 bits", "128 bits"};
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
const zx::rc::DialogControl kControls[] = {
    {kDropList, "ComboBoxEx32", "", 0, kChild | CBS_DROPDOWNLIST, 0, 0, 10, 10, 100, 80, ZX_CBEM_INSERTITEMA, kNames, 3},
    {kEditable, "ComboBoxEx32", "", 0, kChild | CBS_DROPDOWN, 0, 0, 10, 30, 100, 60, ZX_CBEM_INSERTITEMA, kLengths, 2},
    {kIp, "SysIPAddress32", "", 0, kChild, 0, 0, 10, 50, 100, 14, 0, nullptr, 0},
    {kProgress, "msctls_progress32", "", 0, WS_CHILD | WS_VISIBLE, 0, 0, 10, 70, 100, 10, 0, nullptr, 0},
    {kTabs, "SysTabControl32", "", 0, kChild, 0, 0, 120, 10, 120, 80, 0, nullptr, 0},
};
const zx::rc::DialogTemplate kTemplate = {{700, nullptr}, 1033, false, WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT,
                                          0, 0, 10, 10, 250, 100, "Controls", {0, nullptr}, "", 8, "MS Sans Serif", 0,
                                          false, 0, kControls, sizeof kControls / sizeof kControls[0]};

class ControlsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g = Recorder{};
    dialog_ = Track(zx::ui::CreateDialogFromTemplate(nullptr, kTemplate, nullptr, HostProc, 0));
    ASSERT_NE(dialog_, nullptr);
    Pump();
  }
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  static zx::gdi::Pixel ScreenAt(POINT p) { return zx::ui::screen::Compose().At(p.x, p.y); }
  static zx::gdi::Pixel Sys(int index) { return zx::gdi::PixelFromColor(GetSysColor(index)); }


  Driver driver_;
  HWND dialog_ = nullptr;
};

TEST_F(ControlsTest, ComboBoxExFromATemplateWithImages) {
  HWND combo = Item(kDropList);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(driver_.ComboItems(combo), (std::vector<std::string>{"Home", "Office", "Lab"}));
  EXPECT_EQ(driver_.ComboItems(Item(kEditable)), (std::vector<std::string>{"64 bits", "128 bits"}));
  // Without an image list the items are text only; with one they carry images, drawn in the field.
  HIMAGELIST images = RedAndBlueImages();
  SendMessageA(combo, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  COMBOBOXEXITEMA item{};
  item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY | CBEIF_INDENT;
  item.iItem = 0;
  item.pszText = const_cast<LPSTR>("Cafe");
  item.iImage = 0;
  item.iSelectedImage = 1;
  item.iOverlay = 0;
  item.iIndent = 1;
  EXPECT_EQ(SendMessageA(combo, CBEM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), 0);
  EXPECT_EQ(driver_.ComboExItems(combo), (std::vector<ComboExItemInfo>{
                                             {"Cafe", 0, 1, 0, 1}, {"Home", -1, -1, 0, 0}, {"Office", -1, -1, 0, 0},
                                             {"Lab", -1, -1, 0, 0}}));
  // From code: no notification.
  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 0, 0), 0);
  Pump();
  EXPECT_TRUE(g.events.empty());
  RECT field = driver_.ScreenRect(combo);
  const POINT image{field.left + 12, (field.top + field.bottom) / 2};
  SetFocus(combo);
  Pump();
  EXPECT_EQ(ScreenAt(image), zx::gdi::PixelFromColor(RGB(0, 0, 255)));  // highlighted: the selected image
  SetFocus(Item(kIp));
  Pump();
  EXPECT_EQ(ScreenAt(image), zx::gdi::PixelFromColor(RGB(255, 0, 0)));
  // A user's choice is reported as the extended control's own.
  driver_.ChooseComboItem(combo, 2);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(driver_.Text(combo), "Office");
  EXPECT_EQ(g.events, (std::vector<std::string>{"1304 selchange"}));
  // Typing into the editable one.
  g.events.clear();
  SetFocus(reinterpret_cast<HWND>(SendMessageA(Item(kEditable), CBEM_GETEDITCONTROL, 0, 0)));
  driver_.Type("2");
  EXPECT_EQ(g.events, (std::vector<std::string>{"1270 editchange"}));
  EXPECT_TRUE(SendMessageA(Item(kEditable), CBEM_HASEDITCHANGED, 0, 0));
  // Disabled, the field is grey.
  EnableWindow(combo, FALSE);
  Pump();
  EXPECT_EQ(ScreenAt(POINT{field.left + 60, (field.top + field.bottom) / 2}), Sys(COLOR_3DFACE));
  ImageList_Destroy(images);
}

// An item's overlay index names an overlay image of the list, not an image: the lists have none, so an
// item given its own image number as overlay (as the wizard's lists are) shows that image alone.
TEST_F(ControlsTest, ComboBoxExOverlayIndexDrawsNoOtherImage) {
  HWND combo = Item(kDropList);
  HIMAGELIST images = RedAndBlueImages();
  SendMessageA(combo, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  COMBOBOXEXITEMA item{};
  item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY;
  item.iItem = 0;
  item.pszText = const_cast<LPSTR>("Enable");
  item.iImage = item.iSelectedImage = item.iOverlay = 1;
  ASSERT_EQ(SendMessageA(combo, CBEM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), 0);
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  SetFocus(Item(kIp));
  Pump();
  const RECT field = driver_.ScreenRect(combo);
  EXPECT_EQ(ScreenAt(POINT{field.left + 12, (field.top + field.bottom) / 2}), zx::gdi::PixelFromColor(RGB(0, 0, 255)));
  ImageList_Destroy(images);
}

TEST_F(ControlsTest, IpAddressTyping) {
  HWND ip = Item(kIp);
  const struct {
    const char* typed;
    std::vector<std::string> fields;
    const char* text;
    bool beeps;
  } cases[] = {
      {"192.168.1.1", {"192", "168", "1", "1"}, "192.168.1.1", false},
      {"10020030", {"100", "200", "30", ""}, "100.200.30.0", false},  // a third digit moves on
      {"256", {"255", "", "", ""}, "255.0.0.0", true},
      {"12\b\b\b3", {"3", "", "", ""}, "3.0.0.0", false},
      {"1.\b\b4", {"4", "", "", ""}, "4.0.0.0", false},  // Backspace in an empty field goes back
      {"", {"", "", "", ""}, "0.0.0.0", false},
  };
  for (const auto& c : cases) {
    SendMessageA(ip, IPM_CLEARADDRESS, 0, 0);
    SendMessageA(ip, IPM_SETFOCUS, 0, 0);
    driver_.ClearEvents();
    driver_.Type(c.typed);
    EXPECT_EQ(driver_.IpFields(ip), c.fields) << c.typed;
    EXPECT_EQ(driver_.Text(ip), c.text) << c.typed;
    EXPECT_EQ(driver_.Beeps() > 0, c.beeps) << c.typed;
  }
  EXPECT_TRUE(SendMessageA(ip, IPM_ISBLANK, 0, 0));
  g.events.clear();
  driver_.Type("7.");
  EXPECT_EQ(g.events, (std::vector<std::string>{"1337 change", "field 0=7"}));
  // The window text both ways; a malformed text clears the fields.
  SetWindowTextA(ip, "10.0.0.1");
  DWORD address = 0;
  EXPECT_EQ(SendMessageA(ip, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address)), 4);
  EXPECT_EQ(address, MAKEIPADDRESS(10, 0, 0, 1));
  for (const char* bad : {"10.0.0.300", "10.0.0", "a.b.c.d", "1.2.3.4.5"}) {
    SetWindowTextA(ip, "1.2.3.4");
    SetWindowTextA(ip, bad);
    EXPECT_TRUE(SendMessageA(ip, IPM_ISBLANK, 0, 0)) << bad;
  }
  SendMessageA(ip, IPM_SETADDRESS, 0, static_cast<LPARAM>(MAKEIPADDRESS(172, 16, 0, 9)));
  EXPECT_EQ(driver_.Text(ip), "172.16.0.9");
}

TEST_F(ControlsTest, ProgressClampsToItsRange) {
  HWND bar = Item(kProgress);
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  const struct {
    int set;
    int pos;
  } cases[] = {{50, 50}, {333, 100}, {-143, 0}, {100, 100}, {0, 0}};
  for (const auto& c : cases) {
    SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(c.set), 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), c.pos) << c.set;
  }
  RECT r = driver_.ScreenRect(bar);
  const POINT near_end{r.right - 4, (r.top + r.bottom) / 2};
  Pump();
  EXPECT_EQ(ScreenAt(near_end), Sys(COLOR_3DFACE));
  SendMessageA(bar, PBM_SETPOS, 333, 0);
  Pump();
  EXPECT_EQ(ScreenAt(near_end), Sys(COLOR_HIGHLIGHT));
  // The range moving under the position takes it along.
  SendMessageA(bar, PBM_SETRANGE32, 0, 40);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 40);
}

TEST_F(ControlsTest, TabsChangeByClicksAndArrowsAndCanBeRefused) {
  HWND tabs = Item(kTabs);
  for (const char* label : {"General", "Advanced", "About"}) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>(label);
    SendMessageA(tabs, TCM_INSERTITEMA, 99, reinterpret_cast<LPARAM>(&item));
  }
  Pump();
  EXPECT_EQ(driver_.TabLabels(tabs), (std::vector<std::string>{"General", "Advanced", "About"}));
  EXPECT_EQ(driver_.TabSelection(tabs), 0);
  driver_.ClickTab(tabs, 1);
  EXPECT_EQ(driver_.TabSelection(tabs), 1);
  EXPECT_EQ(g.events, (std::vector<std::string>{"selchanging", "selchange"}));
  g.events.clear();
  g.refuse_tab_change = true;
  driver_.ClickTab(tabs, 2);
  EXPECT_EQ(driver_.TabSelection(tabs), 1);
  EXPECT_EQ(g.events, (std::vector<std::string>{"selchanging"}));
  g.events.clear();
  g.refuse_tab_change = false;
  SetFocus(tabs);
  driver_.Key(VK_RIGHT);
  EXPECT_EQ(driver_.TabSelection(tabs), 2);
  driver_.Key(VK_LEFT);
  EXPECT_EQ(driver_.TabSelection(tabs), 1);
  EXPECT_EQ(g.events, (std::vector<std::string>{"selchanging", "selchange", "selchanging", "selchange"}));
  // From code: silent.
  g.events.clear();
  EXPECT_EQ(SendMessageA(tabs, TCM_SETCURSEL, 0, 0), 1);
  EXPECT_EQ(driver_.TabSelection(tabs), 0);
  EXPECT_TRUE(g.events.empty());
}

}  // namespace
