// CDialog on a template of its own, driven as a user would: modal loops, data exchange and its check,
// OK and Cancel, nested dialogs, a message map, reflection to control objects, pre-translation.
#include <string>
#include <vector>

#include "afx_fixture.h"
#include "afxdisp.h"

namespace zx::afx::testing {
namespace {

// ----- data exchange -----

class CExchangeDlg : public CDialog {
 public:
  CExchangeDlg() : CDialog(kDialogId) {}
  CString m_strName = "Bob";
  int m_nCount = 7;
  UINT m_nLimitAtInit = 0;
  std::vector<std::string> m_log;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kName, m_strName);
    DDV_MaxChars(pDX, m_strName, 5);
    DDX_Text(pDX, kCount, m_nCount);
    m_log.push_back(pDX->m_bSaveAndValidate ? "saved" : "loaded");
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_nLimitAtInit = static_cast<UINT>(SendDlgItemMessage(kName, EM_GETLIMITTEXT));
    m_log.push_back("init");
    return TRUE;
  }
  void OnCancel() override {
    m_log.push_back("cancel");
    CDialog::OnCancel();
  }
};

TEST_F(AfxTest, DataExchangeLoadsChecksAndSaves) {
  CWinApp app("Exchange Test");
  CExchangeDlg dlg;
  std::string shown_name, shown_count, box_text, box_caption;
  HWND focus_after_failure = nullptr, name_edit = nullptr;
  DWORD selection_after_failure = 0;

  Then([&] {
    name_edit = ::GetDlgItem(dlg.m_hWnd, kName);
    shown_name = Text(name_edit);
    shown_count = Text(::GetDlgItem(dlg.m_hWnd, kCount));
    // More than the check allows (as a paste past the limit would be), then OK.
    ::SetDlgItemTextA(dlg.m_hWnd, kName, "Roberta");
    Click(::GetDlgItem(dlg.m_hWnd, IDOK));
  });
  Then([&] {
    HWND box = MessageBoxUp();
    ASSERT_NE(box, nullptr);
    box_text = Text(::GetDlgItem(box, 0xFFFF));
    box_caption = Text(box);
    Key(VK_RETURN);
  });
  Then([&] {
    focus_after_failure = ::GetFocus();
    selection_after_failure = static_cast<DWORD>(::SendDlgItemMessageA(dlg.m_hWnd, kName, EM_GETSEL, 0, 0));
    ::SetDlgItemTextA(dlg.m_hWnd, kName, "Rob");
    ::SetDlgItemTextA(dlg.m_hWnd, kCount, " 42 ");
    Key(VK_RETURN);  // the default button
  });

  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(shown_name, "Bob");
  EXPECT_EQ(shown_count, "7");
  EXPECT_EQ(dlg.m_nLimitAtInit, 5u);  // the check limits typing when the dialog loads
  EXPECT_EQ(box_text, "Please enter no more than 5 characters.");
  EXPECT_EQ(box_caption, "Exchange Test");
  EXPECT_EQ(focus_after_failure, name_edit);
  EXPECT_EQ(LOWORD(selection_after_failure), 0);
  EXPECT_EQ(HIWORD(selection_after_failure), 7);  // the whole offending text is selected
  EXPECT_STREQ(dlg.m_strName, "Rob");
  EXPECT_EQ(dlg.m_nCount, 42);
  // The failed save stopped before the count: only the last save completed.
  EXPECT_EQ(dlg.m_log, (std::vector<std::string>{"loaded", "init", "saved"}));
  EXPECT_EQ(dlg.m_hWnd, nullptr);  // the window is gone, the object stays
}

TEST_F(AfxTest, ANumberThatIsNoNumberFailsAndEscapeCancels) {
  CExchangeDlg dlg;
  std::string box_text;
  Then([&] {
    ::SetDlgItemTextA(dlg.m_hWnd, kCount, "12x");
    Click(::GetDlgItem(dlg.m_hWnd, IDOK));
  });
  Then([&] {
    HWND box = MessageBoxUp();
    ASSERT_NE(box, nullptr);
    box_text = Text(::GetDlgItem(box, 0xFFFF));
    Key(VK_RETURN);
  });
  Then([&] { Key(VK_ESCAPE); });

  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(box_text, "Please enter an integer.");
  EXPECT_EQ(dlg.m_nCount, 7);  // untouched by the failed save
  EXPECT_EQ(dlg.m_log.back(), "cancel");
}

TEST_F(AfxTest, AMissingTemplateGivesMinusOne) {
  CDialog dlg(4711);
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// ----- a message map as a program writes it -----

constexpr UINT kCustomNotify = static_cast<UINT>(-850);

class CMapDlg : public CDialog {
 public:
  CMapDlg() : CDialog(kDialogId) {}
  std::vector<std::string> m_log;
  int m_nTimerTicks = 0;
  int m_nIdle = 0;
  bool m_bChildrenAtCreate = true;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetTimer(1, 100, nullptr);
    return TRUE;
  }
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KICKIDLE) ++m_nIdle;
    if (message == WM_APP + 2) m_log.push_back("unmapped reaches DefWindowProc");
    return CDialog::DefWindowProc(message, wParam, lParam);
  }
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct) {
    m_bChildrenAtCreate = ::GetDlgItem(m_hWnd, kName) != nullptr;
    return CDialog::OnCreate(lpCreateStruct);
  }
  afx_msg void OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == 1) ++m_nTimerTicks;
    CDialog::OnTimer(nIDEvent);
  }
  afx_msg void OnLaunch() { m_log.push_back("command 32774"); }
  afx_msg void OnApply() { m_log.push_back("apply clicked"); }
  afx_msg void OnSelchange() { m_log.push_back("selection changed"); }
  afx_msg void OnCustom(NMHDR* pNMHDR, LRESULT* pResult) {
    m_log.push_back("notified by " + std::to_string(pNMHDR->idFrom));
    *pResult = 42;
  }
  afx_msg LRESULT OnAppMessage(WPARAM wParam, LPARAM) {
    m_log.push_back("app message " + std::to_string(wParam));
    return 7;
  }
  afx_msg void OnClose() {
    m_log.push_back("close");
    CDialog::OnClose();  // the default: a dialog closes as Cancel does
  }
  afx_msg void OnDestroy() {
    m_log.push_back("destroy");
    CDialog::OnDestroy();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMapDlg, CDialog)
  ON_WM_CREATE()
  ON_WM_TIMER()
  ON_COMMAND(32774, OnLaunch)
  ON_BN_CLICKED(kApply, OnApply)
  ON_CBN_SELCHANGE(kCombo, OnSelchange)
  ON_NOTIFY(kCustomNotify, kLabel, OnCustom)
  ON_MESSAGE(WM_APP + 1, OnAppMessage)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST_F(AfxTest, MessageMapRoutesMessagesCommandsAndNotifications) {
  CMapDlg dlg;
  LRESULT notify_result = 0, app_result = 0;
  int ticks_before = -1;
  Then([&] {
    ticks_before = dlg.m_nTimerTicks;
    zx::clock::Advance(100);
  });
  // A late timer fires once, however late: three ticks take three periods, each seen by the loop.
  Then([&] { zx::clock::Advance(100); });
  Then([&] { zx::clock::Advance(150); });
  Then([&] { Click(::GetDlgItem(dlg.m_hWnd, kApply)); });
  Then([&] {
    ::PostMessageA(dlg.m_hWnd, WM_COMMAND, 32774, 0);  // a menu command
    // Selection from code sends no notification; the combo's own notification is routed by id.
    ::SendDlgItemMessageA(dlg.m_hWnd, kCombo, CB_SETCURSEL, 1, 0);
    HWND combo = ::GetDlgItem(dlg.m_hWnd, kCombo);
    ::SendMessageA(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(kCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    NMHDR header{::GetDlgItem(dlg.m_hWnd, kLabel), static_cast<UINT_PTR>(kLabel), kCustomNotify};
    notify_result = ::SendMessageA(dlg.m_hWnd, WM_NOTIFY, kLabel, reinterpret_cast<LPARAM>(&header));
    app_result = ::SendMessageA(dlg.m_hWnd, WM_APP + 1, 5, 0);
    ::SendMessageA(dlg.m_hWnd, WM_APP + 2, 0, 0);
  });
  Then([&] { ::PostMessageA(dlg.m_hWnd, WM_CLOSE, 0, 0); });

  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(dlg.m_bChildrenAtCreate);  // WM_CREATE comes before the template's controls
  EXPECT_EQ(ticks_before, 0);
  EXPECT_EQ(dlg.m_nTimerTicks, 3);
  EXPECT_GT(dlg.m_nIdle, 0);  // the modal loop's idle message reaches DefWindowProc
  EXPECT_EQ(notify_result, 42);
  EXPECT_EQ(app_result, 7);
  EXPECT_EQ(dlg.m_log, (std::vector<std::string>{"apply clicked", "selection changed", "notified by 1004",
                                                 "app message 5", "unmapped reaches DefWindowProc", "command 32774",
                                                 "close", "destroy"}));
}

// ----- reflection to control objects -----

class CClickButton : public CButton {
 public:
  int m_nReflected = 0;
  int m_nDrawn = 0;
  UINT m_nDrawnId = 0;

 protected:
  afx_msg void OnClicked() { ++m_nReflected; }
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override {
    ++m_nDrawn;
    m_nDrawnId = lpDrawItemStruct->CtlID;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClickButton, CButton)
  ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

// Sees the click and lets the parent see it as well.
class CSharingButton : public CButton {
 public:
  int m_nReflected = 0;

 protected:
  afx_msg BOOL OnClicked() {
    ++m_nReflected;
    return FALSE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSharingButton, CButton)
  ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

class CColorStatic : public CStatic {
 public:
  HBRUSH m_hBrush = nullptr;
  UINT m_nCtlColor = 99;

 protected:
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) {
    m_nCtlColor = nCtlColor;
    pDC->SetTextColor(RGB(255, 0, 0));
    return m_hBrush;  // NULL leaves it to the dialog
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColorStatic, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CReflectDlg : public CDialog {
 public:
  CReflectDlg() : CDialog(kDialogId) {}
  CClickButton m_apply;
  CClickButton m_drawn;
  CSharingButton m_ok;
  CColorStatic m_label;
  int m_nParentApply = 0;
  int m_nParentOk = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, kApply, m_apply);
    DDX_Control(pDX, kOwnerDrawn, m_drawn);
    DDX_Control(pDX, IDOK, m_ok);
    DDX_Control(pDX, kLabel, m_label);
  }
  afx_msg void OnApply() { ++m_nParentApply; }
  void OnOK() override {
    ++m_nParentOk;
    CDialog::OnOK();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectDlg, CDialog)
  ON_BN_CLICKED(kApply, OnApply)
END_MESSAGE_MAP()

TEST_F(AfxTest, NotificationsAreReflectedToTheControlObjects) {
  CReflectDlg dlg;
  CBrush brush(RGB(1, 2, 3));
  LRESULT with_brush = 0, without_brush = 0;
  Then([&] {
    EXPECT_EQ(CWnd::FromHandle(::GetDlgItem(dlg.m_hWnd, kApply)), &dlg.m_apply);
    Click(dlg.m_apply.m_hWnd);
    // Painting the owner-drawn button makes the dialog's WM_DRAWITEM, which goes to the button's object.
    dlg.m_drawn.Invalidate();
    dlg.m_drawn.UpdateWindow();
    HDC dc = ::GetDC(dlg.m_label.m_hWnd);
    dlg.m_label.m_hBrush = brush;
    with_brush = ::SendMessageA(dlg.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                reinterpret_cast<LPARAM>(dlg.m_label.m_hWnd));
    dlg.m_label.m_hBrush = nullptr;
    without_brush = ::SendMessageA(dlg.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                   reinterpret_cast<LPARAM>(dlg.m_label.m_hWnd));
    ::ReleaseDC(dlg.m_label.m_hWnd, dc);
  });
  Then([&] { Click(dlg.m_ok.m_hWnd); });

  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_apply.m_nReflected, 1);
  EXPECT_EQ(dlg.m_nParentApply, 0);  // the control's object took the click
  EXPECT_EQ(dlg.m_ok.m_nReflected, 1);
  EXPECT_EQ(dlg.m_nParentOk, 1);  // ..._EX returning FALSE shares it with the dialog
  EXPECT_GE(dlg.m_drawn.m_nDrawn, 1);
  EXPECT_EQ(dlg.m_drawn.m_nDrawnId, static_cast<UINT>(kOwnerDrawn));
  EXPECT_EQ(reinterpret_cast<HBRUSH>(with_brush), static_cast<HBRUSH>(brush));
  EXPECT_NE(reinterpret_cast<HBRUSH>(without_brush), static_cast<HBRUSH>(brush));
  EXPECT_EQ(dlg.m_label.m_nCtlColor, static_cast<UINT>(CTLCOLOR_STATIC));
  EXPECT_EQ(dlg.m_apply.m_hWnd, nullptr);  // the controls' objects outlive their windows
}

// ----- pre-translation -----

// Keeps 'x' out of the edit, as a character filter does.
class CFilterEdit : public CEdit {
 public:
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_CHAR && pMsg->wParam == 'x') return TRUE;
    return CEdit::PreTranslateMessage(pMsg);
  }
};

class CRelayDlg : public CDialog {
 public:
  CRelayDlg() : CDialog(kDialogId) {}
  CFilterEdit m_edit;
  std::string m_charsSeen;  // what the dialog saw of its edit's messages
  int m_nKeysSeen = 0;

  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->hwnd == m_edit.m_hWnd && pMsg->message == WM_CHAR) m_charsSeen += static_cast<char>(pMsg->wParam);
    if (pMsg->hwnd == m_edit.m_hWnd && pMsg->message == WM_KEYDOWN) ++m_nKeysSeen;
    return CDialog::PreTranslateMessage(pMsg);
  }

 protected:
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kName, m_edit); }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    GotoDlgCtrl(&m_edit);
    return FALSE;  // the focus is set
  }
};

TEST_F(AfxTest, PreTranslateMessageWalksFromTheTargetUp) {
  CRelayDlg dlg;
  std::string typed;
  Then([&] { Type("axb"); });
  Then([&] {
    typed = Text(dlg.m_edit.m_hWnd);
    Key(VK_ESCAPE);
  });

  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(typed, "ab");
  // Every key press, but the edit's object ate 'x' before the dialog saw it.
  EXPECT_EQ(dlg.m_nKeysSeen, 4);
  EXPECT_EQ(dlg.m_charsSeen, "ab");
}

// ----- nested modal loops -----

class COuterDlg : public CDialog {
 public:
  COuterDlg() : CDialog(kDialogId) {}
  int m_nTicks = 0;
  INT_PTR m_nInnerResult = 0;
  std::function<void()> m_onApply;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetTimer(7, 1000, nullptr);
    return TRUE;
  }
  afx_msg void OnTimer(UINT_PTR) { ++m_nTicks; }
  afx_msg void OnApply() {
    CDialog inner(kDialogId, this);
    m_nInnerResult = inner.DoModal();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COuterDlg, CDialog)
  ON_WM_TIMER()
  ON_BN_CLICKED(kApply, OnApply)
END_MESSAGE_MAP()

TEST_F(AfxTest, NestedDoModalKeepsTheOuterTimersAndDisablesItsOwner) {
  COuterDlg outer;
  bool outer_enabled_inside = true;
  HWND inner_owner = nullptr, outer_window = nullptr;
  int ticks_inside = 0;
  Then([&] { Click(::GetDlgItem(outer.m_hWnd, kApply)); });
  Then([&] {
    HWND inner = ::GetActiveWindow();
    outer_window = outer.m_hWnd;
    EXPECT_NE(inner, outer.m_hWnd);
    inner_owner = ::GetWindow(inner, GW_OWNER);
    outer_enabled_inside = ::IsWindowEnabled(outer.m_hWnd) != FALSE;
    zx::clock::Advance(1000);
  });
  Then([&] { zx::clock::Advance(1000); });
  Then([&] {
    ticks_inside = outer.m_nTicks;
    Key(VK_ESCAPE);  // ends the inner dialog only
  });
  // Enter would press Apply, which has the focus since its click: OK is clicked instead.
  Then([&] { Click(::GetDlgItem(outer.m_hWnd, IDOK)); });

  EXPECT_EQ(outer.DoModal(), IDOK);
  EXPECT_EQ(outer.m_nInnerResult, IDCANCEL);
  EXPECT_EQ(inner_owner, outer_window);
  EXPECT_FALSE(outer_enabled_inside);
  EXPECT_EQ(ticks_inside, 2);  // the outer dialog's timer fired inside the inner loop
}

// ----- modeless -----

TEST_F(AfxTest, ModelessEndDialogHidesAndKeepsTheWindow) {
  CDialog dlg;
  ASSERT_TRUE(dlg.Create(kDialogId));
  HWND hwnd = dlg.m_hWnd;
  ASSERT_NE(hwnd, nullptr);
  dlg.ShowWindow(SW_SHOW);
  dlg.EndDialog(IDOK);
  EXPECT_TRUE(::IsWindow(hwnd));
  EXPECT_FALSE(::IsWindowVisible(hwnd));
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &dlg);
  EXPECT_TRUE(dlg.DestroyWindow());
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_FALSE(::IsWindow(hwnd));
}

// ----- the application object and the entry -----

class CHelloDlg : public CDialog {
 public:
  CHelloDlg() : CDialog(kDialogId) {}

 protected:
  afx_msg void OnApply() { AfxMessageBox("Hello"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHelloDlg, CDialog)
  ON_BN_CLICKED(kApply, OnApply)
END_MESSAGE_MAP()

class CTestApp : public CWinApp {
 public:
  CTestApp() : CWinApp("Test Program") {}
  std::vector<std::string> m_log;
  CWnd* m_pMainDuringDialog = nullptr;

  BOOL InitInstance() override {
    Enable3dControls();
    AfxEnableControlContainer();
    m_log.push_back("init instance");
    CHelloDlg dlg;
    m_pMainWnd = &dlg;
    INT_PTR result = dlg.DoModal();
    m_log.push_back("dialog ended " + std::to_string(result));
    m_log.push_back(m_pMainWnd ? "main window kept" : "no main window");
    return FALSE;
  }
  int ExitInstance() override {
    m_log.push_back("exit instance");
    return CWinApp::ExitInstance();
  }
  void WinHelp(DWORD_PTR dwData, UINT nCmd) override {
    m_log.push_back("help " + std::to_string(dwData) + " " + std::to_string(nCmd));
  }

 protected:
  DECLARE_MESSAGE_MAP()
};

// The application's map routes the Help command to the library's handler.
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
  ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

TEST_F(AfxTest, EntryRunsInitInstanceThenExitInstanceWithAModalMainDialog) {
  CTestApp app;
  std::string caption;
  Then([&] {
    app.m_pMainDuringDialog = AfxGetMainWnd();
    Click(::GetDlgItem(app.m_pMainDuringDialog->m_hWnd, kApply));  // the dialog shows a message box
  });
  Then([&] {
    HWND box = MessageBoxUp();
    ASSERT_NE(box, nullptr);
    caption = Text(box);
    // Owned by the main dialog, which is disabled meanwhile.
    EXPECT_EQ(::GetWindow(box, GW_OWNER), app.m_pMainDuringDialog->m_hWnd);
    Key(VK_RETURN);
  });
  // A command the dialog does not handle goes on to the application.
  Then([&] { ::PostMessageA(app.m_pMainDuringDialog->m_hWnd, WM_COMMAND, ID_HELP, 0); });
  Then([&] { Key(VK_ESCAPE); });

  char command_line[] = "";
  EXPECT_EQ(AfxWinMain(nullptr, nullptr, command_line, SW_SHOWNORMAL), 0);
  EXPECT_EQ(app.m_log, (std::vector<std::string>{"init instance", "help 131572 1", "dialog ended 2", "no main window",
                                                 "exit instance"}));
  EXPECT_NE(app.m_pMainDuringDialog, nullptr);
  EXPECT_EQ(caption, "Test Program");
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  ASSERT_NE(app.m_pszHelpFilePath, nullptr);
  EXPECT_TRUE(CString(app.m_pszHelpFilePath).Right(4) == ".HLP") << app.m_pszHelpFilePath;
  // The quit the main window's end posted belongs to that run.
  MSG msg;
  EXPECT_FALSE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

}  // namespace
}  // namespace zx::afx::testing
