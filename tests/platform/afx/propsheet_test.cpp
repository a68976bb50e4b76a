// Property sheets and pages, run-time class records, the data exchange kinds and their prompts, F1,
// and the owner of a modal window that names no parent.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "afx_fixture.h"
#include "afxdlgs.h"

namespace {

using zx::afx::testing::AfxTest;

constexpr int kPageA = 601, kPageB = 602, kPageC = 603;
constexpr int kNumber = 1001, kCheck = 1002, kRadioFirst = 1003, kRadioSecond = 1004, kLength = 1005, kLevel = 1006;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

const zx::rc::DialogControl kPageAControls[] = {
    {kNumber, "Edit", "", 0, kChild | WS_BORDER, 0, 0, 10, 10, 60, 14, 0, nullptr, 0}};
const char* const kLengths[] = {"64 bits", "128 bits", "256 bits"};
const zx::rc::DialogControl kPageBControls[] = {
    {kCheck, "Button", "Check", 0, kChild | BS_AUTOCHECKBOX, 0, 0, 10, 10, 60, 12, 0, nullptr, 0},
    {kRadioFirst, "Button", "One", 0, kChild | WS_GROUP | BS_AUTORADIOBUTTON, 0, 0, 10, 30, 60, 12, 0, nullptr, 0},
    {kRadioSecond, "Button", "Two", 0, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 0, 10, 45, 60, 12, 0, nullptr, 0},
    {kLength, "ComboBox", "", 0, kChild | WS_GROUP | CBS_DROPDOWNLIST, 0, 0, 80, 10, 60, 50, ZX_CB_ADDSTRING, kLengths, 3},
    {kLevel, "msctls_trackbar32", "", 0, kChild, 0, 0, 80, 30, 60, 15, 0, nullptr, 0}};
zx::rc::DialogTemplate PageTemplate(int id, const char* caption, const zx::rc::DialogControl* controls, std::size_t n) {
  return {{static_cast<WORD>(id), nullptr}, 1033, false, WS_CHILD | WS_CAPTION | DS_SETFONT, 0, 0, 0, 0, 150, 80,
          caption, {0, nullptr}, "", 8, "MS Sans Serif", 0, false, 0, controls, n};
}
const zx::rc::DialogTemplate kTemplates[] = {PageTemplate(kPageA, "Numbers", kPageAControls, 1),
                                             PageTemplate(kPageB, "Choices", kPageBControls, 5),
                                             PageTemplate(kPageC, "About", nullptr, 0)};

std::vector<std::string> g_log;

class Page : public CPropertyPage {
 public:
  DECLARE_DYNCREATE(Page)
  Page() : CPropertyPage(kPageC) {}
  Page(UINT id, std::string name) : CPropertyPage(id), name_(std::move(name)) {}
  BOOL OnInitDialog() override {
    g_log.push_back(name_ + " init");
    return CPropertyPage::OnInitDialog();
  }
  BOOL OnSetActive() override {
    g_log.push_back(name_ + " set");
    return CPropertyPage::OnSetActive();
  }
  BOOL OnKillActive() override {
    g_log.push_back(name_ + " kill");
    return keep ? FALSE : CPropertyPage::OnKillActive();
  }
  BOOL OnApply() override {
    g_log.push_back(name_ + " apply");
    return refuse_apply ? FALSE : CPropertyPage::OnApply();
  }
  bool keep = false;
  bool refuse_apply = false;
  std::string name_ = "c";
};
IMPLEMENT_DYNCREATE(Page, CPropertyPage)

// Page B exchanges a check box, a radio group, a list's index and a slider; page A a number of 0..255.
class ChoicesPage : public Page {
 public:
  ChoicesPage() : Page(kPageB, "b") {}
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Check(pDX, kCheck, check);
    DDX_Radio(pDX, kRadioFirst, radio);
    DDX_CBIndex(pDX, kLength, length);
    DDX_Slider(pDX, kLevel, level);
  }
  int check = 1, radio = 1, length = 1, level = 40;
};

class NumberPage : public Page {
 public:
  NumberPage() : Page(kPageA, "a") {}
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, kNumber, number);
    DDV_MinMaxInt(pDX, number, 0, 255);
  }
  BOOL OnHelpInfo(HELPINFO* info) {
    g_log.push_back("a help");
    return swallow_help ? TRUE : Page::OnHelpInfo(info);
  }
  int number = 7;
  bool swallow_help = false;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(NumberPage, Page)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

class SheetTest : public AfxTest {
 protected:
  void SetUp() override {
    AfxTest::SetUp();
    g_log.clear();
    for (const auto& t : kTemplates) zx::ui::RegisterDialogTemplate(MAKEINTRESOURCE(t.name.id), &t);
  }
  static void KeyWith(unsigned vk, unsigned modifiers) {
    zx::present::InputEvent event;
    event.kind = zx::present::InputEvent::Kind::kKeyDown;
    event.vk = vk;
    event.modifiers = modifiers;
    zx::ui::screen::InjectInput(event);
    event.kind = zx::present::InputEvent::Kind::kKeyUp;
    zx::ui::screen::InjectInput(event);
  }
  static void ClickTab(CPropertySheet& sheet, int index) {
    RECT r{};
    sheet.GetTabControl()->GetItemRect(index, &r);
    ::MapWindowPoints(sheet.GetTabControl()->m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    using Kind = zx::present::InputEvent::Kind;
    const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    Inject(Kind::kMouseMove, p);
    Inject(Kind::kButtonDown, p);
    Inject(Kind::kButtonUp, p);
  }
};

TEST_F(SheetTest, ModalSheetMakesPagesLazilyAndAsksThemBeforeChanging) {
  NumberPage a;
  ChoicesPage b;
  Page c(kPageC, "c");
  CPropertySheet sheet("Settings");
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  sheet.AddPage(&c);
  Then([&] {
    EXPECT_EQ(g_log, (std::vector<std::string>{"a init", "a set"}));
    EXPECT_NE(a.m_hWnd, nullptr);
    EXPECT_EQ(b.m_hWnd, nullptr);
    EXPECT_EQ(sheet.GetTabControl()->GetItemCount(), 3);
    EXPECT_EQ(Text(sheet.m_hWnd), "Settings");
    g_log.clear();
    ClickTab(sheet, 1);
  });
  Then([&] {
    EXPECT_EQ(g_log, (std::vector<std::string>{"a kill", "b init", "b set"}));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_FALSE(a.IsWindowVisible());
    EXPECT_TRUE(b.IsWindowVisible());
    // A page that keeps itself: neither the tab nor Ctrl+Tab leave it.
    b.keep = true;
    g_log.clear();
    KeyWith(VK_TAB, zx::present::kControl);
  });
  Then([&] {
    EXPECT_EQ(g_log, (std::vector<std::string>{"b kill"}));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 1);
    b.keep = false;
    g_log.clear();
    KeyWith(VK_TAB, zx::present::kControl | zx::present::kShift);
  });
  Then([&] {
    EXPECT_EQ(g_log, (std::vector<std::string>{"b kill", "a set"}));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    // OK: the active page is asked, then every page with a window applies; a refusal keeps the sheet.
    a.refuse_apply = true;
    g_log.clear();
    Click(::GetDlgItem(sheet.m_hWnd, IDOK));
  });
  Then([&] {
    EXPECT_EQ(g_log, (std::vector<std::string>{"a kill", "a apply"}));
    EXPECT_TRUE(::IsWindow(sheet.m_hWnd));
    a.refuse_apply = false;
    g_log.clear();
    Click(::GetDlgItem(sheet.m_hWnd, IDOK));
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a kill", "a apply", "b apply"}));
  EXPECT_EQ(a.m_hWnd, nullptr);  // the pages' windows went with the sheet; the objects stay
  EXPECT_EQ(b.check, 1);
}

TEST_F(SheetTest, ModelessSheetPagesComeAndGoAndTheCloseBoxCancels) {
  Page a(kPageA, "a"), b(kPageB, "b"), c(kPageC, "c");
  CPropertySheet sheet("Live");
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  ASSERT_TRUE(sheet.Create());
  Pump();
  // The base initialisation hides the four buttons; their row stays below the tabs.
  for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP}) EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(sheet, id))) << id;
  RECT apply{}, tabs{};
  ::GetWindowRect(::GetDlgItem(sheet, ID_APPLY_NOW), &apply);
  ::GetWindowRect(sheet.GetTabControl()->m_hWnd, &tabs);
  EXPECT_GT(apply.top, tabs.bottom);
  // A page added to the live sheet is the last tab; removing one destroys its window only.
  sheet.AddPage(&c);
  EXPECT_EQ(sheet.GetPageCount(), 3);
  CString label;
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  char text[32] = {};
  item.pszText = text;
  item.cchTextMax = sizeof text;
  sheet.GetTabControl()->GetItem(2, &item);
  EXPECT_STREQ(text, "About");
  EXPECT_TRUE(sheet.SetActivePage(&b));
  ASSERT_NE(b.m_hWnd, nullptr);
  const HWND page_window = b.m_hWnd;
  sheet.RemovePage(&b);
  EXPECT_FALSE(::IsWindow(page_window));
  EXPECT_EQ(b.m_hWnd, nullptr);
  EXPECT_EQ(sheet.GetPageCount(), 2);
  EXPECT_EQ(sheet.GetActivePage(), &c);  // the page at its place came up
  EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 1);
  // The close box: the result is IDCANCEL and the window goes.
  ::SendMessageA(sheet, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(sheet.Result(), IDCANCEL);
}

// A modeless sheet that shows its own OK (in the Apply button's place) and Help, and closes on OK's
// button-up before the button sees it.
class OwnButtonsSheet : public CPropertySheet {
 public:
  OwnButtonsSheet() : CPropertySheet("Own buttons") {}
  BOOL OnInitDialog() override {
    CPropertySheet::OnInitDialog();
    CRect apply;
    GetDlgItem(ID_APPLY_NOW)->GetWindowRect(&apply);
    ScreenToClient(&apply);
    CWnd* ok = GetDlgItem(IDOK);
    ok->MoveWindow(&apply);
    ok->ShowWindow(SW_SHOW);
    ok->EnableWindow(TRUE);
    GetDlgItem(IDHELP)->ShowWindow(SW_SHOW);
    return TRUE;
  }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_LBUTTONUP && pMsg->hwnd == ::GetDlgItem(m_hWnd, IDOK)) {
      g_log.push_back("ok caught");
      EndDialog(IDCANCEL);
      return TRUE;
    }
    return CPropertySheet::PreTranslateMessage(pMsg);
  }
};

TEST_F(SheetTest, ModelessSheetShowsItsOwnButtonsAndSeesOkFirst) {
  Page a(kPageA, "a");
  OwnButtonsSheet sheet;
  sheet.AddPage(&a);
  ASSERT_TRUE(sheet.Create());
  Pump();
  const HWND ok = ::GetDlgItem(sheet, IDOK);
  CRect ok_rect, apply_rect;
  ::GetWindowRect(ok, &ok_rect);
  ::GetWindowRect(::GetDlgItem(sheet, ID_APPLY_NOW), &apply_rect);
  EXPECT_EQ(ok_rect, apply_rect);
  EXPECT_TRUE(::IsWindowVisible(ok));
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(sheet, IDHELP)));
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(sheet, ID_APPLY_NOW)));
  g_log.clear();
  using Kind = zx::present::InputEvent::Kind;
  for (Kind kind : {Kind::kMouseMove, Kind::kButtonDown, Kind::kButtonUp}) {
    Inject(kind, Center(ok));
    Pump();
  }
  EXPECT_EQ(g_log, std::vector<std::string>{"ok caught"});  // no kill-active, no apply
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(sheet.Result(), IDCANCEL);
}

// A sheet that holds its pages as members: they go before the library's part of the sheet.
class OwningSheet : public CPropertySheet {
 public:
  OwningSheet() : CPropertySheet("Owner") {
    AddPage(&numbers_);
    AddPage(&choices_);
  }
  NumberPage numbers_;
  ChoicesPage choices_;
};

TEST_F(SheetTest, PagesThatGoLeaveTheirSheet) {
  // Deleted with its window up and its second page shown, and deleted after its window closed.
  for (bool close_first : {false, true}) {
    auto sheet = std::make_unique<OwningSheet>();
    ASSERT_TRUE(sheet->Create());
    Pump();
    sheet->SetActivePage(1);
    if (close_first) sheet->EndDialog(IDCANCEL);
    Pump();
    sheet.reset();
    Pump();
  }
  // A page object that goes before its live sheet takes its tab with it.
  CPropertySheet sheet("Survivor");
  Page a(kPageA, "a");
  auto b = std::make_unique<ChoicesPage>();
  sheet.AddPage(&a);
  sheet.AddPage(b.get());
  ASSERT_TRUE(sheet.Create());
  Pump();
  sheet.SetActivePage(1);
  b.reset();
  Pump();
  EXPECT_EQ(sheet.GetPageCount(), 1);
  EXPECT_EQ(sheet.GetTabControl()->GetItemCount(), 1);
  EXPECT_EQ(sheet.GetPage(0), &a);
  EXPECT_TRUE(sheet.SetActivePage(0));
  EXPECT_TRUE(a.IsWindowVisible());
}

void CALLBACK EndFromTimer(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  CWnd* active = CWnd::FromHandlePermanent(::GetActiveWindow());
  if (auto* sheet = dynamic_cast<CPropertySheet*>(active)) sheet->EndDialog(IDCANCEL);
}

TEST_F(SheetTest, EndDialogFromATimerInsideTheLoopEndsIt) {
  Page a(kPageA, "a");
  CPropertySheet sheet("Timed");
  sheet.AddPage(&a);
  Then([] {
    ::SetTimer(nullptr, 0, 100, EndFromTimer);
    zx::clock::Advance(150);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(SheetTest, ExchangeKindsAndTheirPromptsInBothLanguages) {
  ChoicesPage b;
  NumberPage a;
  CPropertySheet sheet("Exchange");
  sheet.AddPage(&b);
  sheet.AddPage(&a);
  std::vector<std::string> boxes;
  Then([&] {
    // Loaded: the check, the second radio button, the second length, the slider's level.
    EXPECT_EQ(::IsDlgButtonChecked(b, kCheck), BST_CHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(b, kRadioSecond), BST_CHECKED);
    EXPECT_EQ(::SendDlgItemMessageA(b, kLength, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(::SendDlgItemMessageA(b, kLevel, TBM_GETPOS, 0, 0), 40);
    ::CheckRadioButton(b, kRadioFirst, kRadioSecond, kRadioFirst);
    ::CheckDlgButton(b, kCheck, BST_UNCHECKED);
    ::SendDlgItemMessageA(b, kLength, CB_SETCURSEL, 2, 0);
    ::SendDlgItemMessageA(b, kLevel, TBM_SETPOS, TRUE, 75);
    sheet.SetActivePage(&a);
    ::SetDlgItemTextA(a, kNumber, "300");
    Click(::GetDlgItem(sheet, IDOK));
  });
  Then([&] {
    HWND box = MessageBoxUp();
    ASSERT_NE(box, nullptr);
    boxes.push_back(Text(::GetDlgItem(box, 0xFFFF)));
    Key(VK_RETURN);
  });
  Then([&] {
    ::SetDlgItemTextA(a, kNumber, "12x");
    Click(::GetDlgItem(sheet, IDOK));
  });
  Then([&] {
    HWND box = MessageBoxUp();
    ASSERT_NE(box, nullptr);
    boxes.push_back(Text(::GetDlgItem(box, 0xFFFF)));
    Key(VK_RETURN);
  });
  Then([&] {
    ::SetDlgItemTextA(a, kNumber, "255");
    Click(::GetDlgItem(sheet, IDOK));
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Please enter an integer between 0 and 255.", "Please enter an integer."}));
  EXPECT_EQ(a.number, 255);
  EXPECT_EQ(b.check, 0);
  EXPECT_EQ(b.radio, 0);
  EXPECT_EQ(b.length, 2);
  EXPECT_EQ(b.level, 75);
}

const zx::rc::StringEntry kEnglish[] = {{61714, "Enter %1 to %2, please.", 23}};
const zx::rc::StringEntry kChinese[] = {{61712, "請輸入整數。", 18}, {61714, "請輸入介於 %1 和 %2 之間的整數。", 44}};
const zx::rc::StringTable kTables[] = {{1033, kEnglish, 1}, {1028, kChinese, 2}};
const zx::rc::Module kModule = {"propsheet_test", nullptr, 0, kTables, 2, nullptr, 0, nullptr, 0, nullptr};

TEST_F(SheetTest, PromptsComeFromTheProgramsStrings) {
  zx::rc::Register(kModule);
  zx::rc::Use(zx::rc::Find("propsheet_test"));
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("zx-prompts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  const struct {
    const char* settings;
    const char* range;
    const char* integer;
  } cases[] = {{"user_lcid = 1033\n", "Enter 0 to 255, please.", "Please enter an integer."},
               {"user_lcid = 1028\n", "請輸入介於 0 和 255 之間的整數。", "請輸入整數。"}};
  for (const auto& c : cases) {
    std::ofstream(root / "machine.ini") << c.settings;
    zx::machine::UseRoot(root);
    NumberPage a;
    CPropertySheet sheet("Prompts");
    sheet.AddPage(&a);
    std::vector<std::string> boxes;
    for (const char* typed : {"-1", "x", "1"}) {
      Then([&, typed] {
        ::SetDlgItemTextA(a, kNumber, typed);
        Click(::GetDlgItem(sheet, IDOK));
      });
      if (std::string(typed) != "1")
        Then([&] {
          HWND box = MessageBoxUp();
          ASSERT_NE(box, nullptr);
          boxes.push_back(Text(::GetDlgItem(box, 0xFFFF)));
          Key(VK_RETURN);
        });
    }
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(boxes, (std::vector<std::string>{c.range, c.integer})) << c.settings;
  }
  zx::rc::Use(nullptr);
  std::filesystem::remove_all(root);
}

class OwnerApp : public CWinApp {};

// A main window with a Help command of its own.
class HelpMainDialog : public CDialog {
 public:
  HelpMainDialog() : CDialog(zx::afx::testing::kDialogId) {}
  void OnHelpCommand() { g_log.push_back("main help"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HelpMainDialog, CDialog)
  ON_COMMAND(ID_HELP, OnHelpCommand)
END_MESSAGE_MAP()

// F1 goes to the focus, then up its parents until one answers; help nobody answered for is the main
// window's Help command.
TEST_F(SheetTest, F1GoesUpFromTheFocus) {
  OwnerApp app;
  HelpMainDialog main;
  ASSERT_TRUE(main.Create(zx::afx::testing::kDialogId));
  app.m_pMainWnd = &main;
  NumberPage a;
  CPropertySheet sheet("Help");
  sheet.AddPage(&a);
  const struct {
    bool in_page;  // the focus in the page's edit, or on the sheet's tabs
    bool page_swallows;
    std::vector<std::string> log;
  } cases[] = {{true, true, {"a help"}}, {true, false, {"a help", "main help"}}, {false, false, {"main help"}}};
  std::vector<std::vector<std::string>> seen;
  for (const auto& c : cases) {
    Then([&] {
      g_log.clear();
      a.swallow_help = c.page_swallows;
      ::SetFocus(c.in_page ? ::GetDlgItem(a, kNumber) : sheet.GetTabControl()->m_hWnd);
      Key(VK_F1);
    });
    Then([&] { seen.push_back(g_log); });
  }
  Then([&] { Click(::GetDlgItem(sheet, IDCANCEL)); });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  ASSERT_EQ(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cases[i].log) << i;
  app.m_pMainWnd = nullptr;
  main.DestroyWindow();
}

TEST_F(SheetTest, RunTimeClassRecords) {
  CRuntimeClass* record = RUNTIME_CLASS(Page);
  EXPECT_STREQ(record->m_lpszClassName, "Page");
  EXPECT_EQ(record->m_pBaseClass, RUNTIME_CLASS(CPropertyPage));
  EXPECT_EQ(CRuntimeClass::FromName("Page"), record);
  EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
  CObject* made = record->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CPropertyPage)));
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CPropertySheet)));
  EXPECT_EQ(made->GetRuntimeClass(), record);
  delete made;
  EXPECT_EQ(RUNTIME_CLASS(CPropertySheet)->CreateObject(), nullptr);  // not creatable
}

// A modal window that names no parent goes over the window the user works in: a modeless sheet of
// the main window is disabled under it.
class MainDialog : public CDialog {
 public:
  MainDialog() : CDialog(zx::afx::testing::kDialogId) {}
};

TEST_F(SheetTest, AParentlessModalOverAModelessSheetDisablesIt) {
  static OwnerApp app;
  MainDialog main;
  ASSERT_TRUE(main.Create(zx::afx::testing::kDialogId));
  app.m_pMainWnd = &main;
  Page a(kPageA, "a");
  CPropertySheet modeless("Config");
  modeless.AddPage(&a);
  ASSERT_TRUE(modeless.Create(&main));
  modeless.SetActiveWindow();
  Page c(kPageC, "c");
  CPropertySheet modal("Edit");
  modal.AddPage(&c);
  bool disabled_under_it = false;
  Then([&] {
    disabled_under_it = !modeless.IsWindowEnabled();
    EXPECT_EQ(::GetWindow(modal.m_hWnd, GW_OWNER), modeless.m_hWnd);
    Click(::GetDlgItem(modal, IDCANCEL));
  });
  EXPECT_EQ(modal.DoModal(), IDCANCEL);
  EXPECT_TRUE(disabled_under_it);
  EXPECT_TRUE(modeless.IsWindowEnabled());
  app.m_pMainWnd = nullptr;
  modeless.DestroyWindow();
  main.DestroyWindow();
}

}  // namespace
