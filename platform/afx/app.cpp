// CWinThread and CWinApp, the program's entry, and the application-wide helpers.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "state.h"
#include "win32/registry.h"
#include "zx/ui/dialogs.h"

namespace {

CWinApp* g_app = nullptr;

LPTSTR Duplicate(std::string_view text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) std::abort();
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

void Release(LPCTSTR& text) {
  std::free(const_cast<char*>(text));
  text = nullptr;
}

HWND TopLevel(HWND hwnd) {
  while (hwnd && (::GetWindowLongA(hwnd, GWL_STYLE) & static_cast<LONG>(WS_CHILD))) hwnd = ::GetParent(hwnd);
  return hwnd;
}

HWND MessageBoxOwner() { return zx::afx::ModalOwner(nullptr); }

}  // namespace

HWND zx::afx::ModalOwner(CWnd* parent) {
  if (parent && parent->m_hWnd) return TopLevel(parent->m_hWnd);
  CWnd* main = AfxGetMainWnd();
  HWND owner = TopLevel(main ? main->m_hWnd : nullptr);
  if (!owner) return nullptr;
  HWND popup = ::GetLastActivePopup(owner);
  return popup ? popup : owner;
}

// ===== CWinThread =====

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::ExitInstance() { return m_msgCur.message == WM_QUIT ? static_cast<int>(m_msgCur.wParam) : 0; }

BOOL CWinThread::PumpMessage() {
  if (!::GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

int CWinThread::Run() {
  zx::message::ScopedIdleHandler idle([this](unsigned count) { return OnIdle(static_cast<LONG>(count)) != FALSE; });
  while (PumpMessage()) {
  }
  return ExitInstance();
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  CWnd* main = GetMainWnd();
  HWND stop = main ? main->m_hWnd : nullptr;
  if (CWnd::WalkPreTranslateTree(stop, pMsg)) return TRUE;
  // A window outside the main window's family still gets the main window's dialog keys.
  if (main && stop && pMsg->hwnd) {
    CWnd* target = CWnd::FromHandle(pMsg->hwnd);
    if (target->GetTopLevelParent() != main) return main->PreTranslateMessage(pMsg);
  }
  return FALSE;
}

BOOL CWinThread::OnIdle(LONG) { return FALSE; }

// ===== CWinApp =====

CWinApp::CWinApp(LPCTSTR lpszAppName) {
  if (lpszAppName) m_pszConstructedName = Duplicate(lpszAppName);
  g_app = this;
}

CWinApp::~CWinApp() {
  Release(m_pszAppName);
  Release(m_pszExeName);
  Release(m_pszHelpFilePath);
  Release(m_pszConstructedName);
  if (g_app == this) g_app = nullptr;
}

void CWinApp::SetCurrentHandles() {
  char path[MAX_PATH] = "";
  DWORD length = ::GetModuleFileNameA(m_hInstance, path, MAX_PATH);
  std::string module(path, length < MAX_PATH ? length : 0);
  std::size_t slash = module.find_last_of("\\/");
  std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = module.rfind('.');
  if (dot == std::string::npos || dot < name_start) dot = module.size();
  if (!m_pszExeName) m_pszExeName = Duplicate(std::string_view(module).substr(name_start, dot - name_start));
  if (!m_pszHelpFilePath) m_pszHelpFilePath = Duplicate(module.substr(0, dot) + ".HLP");
  if (!m_pszAppName) {
    CString title;
    if (m_pszConstructedName) {
      m_pszAppName = Duplicate(m_pszConstructedName);
    } else if (title.LoadString(AFX_IDS_APP_TITLE)) {
      m_pszAppName = Duplicate(title.str());
    } else {
      m_pszAppName = Duplicate(m_pszExeName);
    }
  }
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

int CWinApp::Run() {
  if (!m_pMainWnd) AfxPostQuitMessage(0);  // nothing would ever end the loop
  return CWinThread::Run();
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) {
  if (!m_pszAppName) SetCurrentHandles();
  return ::MessageBoxA(MessageBoxOwner(), lpszPrompt, m_pszAppName, nType);
}

void CWinApp::OnHelp() {
  auto* dialog = dynamic_cast<CDialog*>(AfxGetMainWnd());
  WinHelp(dialog && dialog->m_nIDHelp ? HID_BASE_RESOURCE + dialog->m_nIDHelp : 0, dialog ? HELP_CONTEXT : HELP_INDEX);
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  HWND owner = m_pMainWnd != NULL ? m_pMainWnd->GetSafeHwnd() : NULL;
  ::WinHelpA(owner, m_pszHelpFilePath, nCmd, dwData);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
  return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
}
HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const { return ::LoadIconA(AfxGetResourceHandle(), lpszResourceName); }
HICON CWinApp::LoadStandardIcon(LPCTSTR lpszIconName) const { return ::LoadIconA(nullptr, lpszIconName); }
HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const { return ::LoadCursorA(nullptr, lpszCursorName); }

// ===== entry =====

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  if (app) {
    app->m_hInstance = hInstance ? hInstance : ::GetModuleHandleA(nullptr);
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    app->SetCurrentHandles();
  }
  zx::afx::InstallMessageFilter();
  zx::ui::SetModalIdleMessage(WM_KICKIDLE);
  return TRUE;
}

namespace {

// The machine's registry file, when damaged, is left as it is for repair and every read of it fails:
// the user hears of it once as the program starts, rather than only from what the program then lacks.
void ReportDamagedRegistry() {
  std::optional<std::string> damage = zx::registry::LoadError();
  if (!damage) return;
  const std::string text = "The machine's registry is damaged (" + *damage +
                           "). It is left as it is; the settings it holds cannot be read until it is repaired.";
  ::MessageBoxA(nullptr, text.c_str(), AfxGetAppName(), MB_OK | MB_ICONERROR);
}

}  // namespace

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  int code = -1;
  if (AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) && (ReportDamagedRegistry(), app->InitApplication())) {
    if (!app->InitInstance()) {
      // A main window still up would outlive the program's own clean-up.
      if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
      code = app->ExitInstance();
    } else {
      code = app->Run();
    }
  }
  // The main window's end posted WM_QUIT; it belongs to this run only.
  MSG quit;
  while (::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  return code;
}

CWinApp* AFXAPI AfxGetApp() { return g_app; }
CWinThread* AFXAPI AfxGetThread() { return g_app; }
CWnd* AFXAPI AfxGetMainWnd() { return g_app ? g_app->GetMainWnd() : nullptr; }

HINSTANCE AFXAPI AfxGetInstanceHandle() {
  return g_app && g_app->m_hInstance ? g_app->m_hInstance : ::GetModuleHandleA(nullptr);
}

HINSTANCE AFXAPI AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

LPCTSTR AFXAPI AfxGetAppName() {
  if (!g_app) return "";
  if (!g_app->m_pszAppName) g_app->SetCurrentHandles();
  return g_app->m_pszAppName;
}

void AFXAPI AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
  return ::MessageBoxA(MessageBoxOwner(), lpszText, "", nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  text.LoadString(nIDPrompt);
  return AfxMessageBox(text, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}
