// CConfigApp: start and end of the program.
#include "ConfigApp.h"

#include <cstdlib>
#include <cstring>

#include "MainFrame.h"
#include "MultiResCtrl.h"
#include "afxdisp.h"
#include "resource.h"

namespace {
const LCID kTraditionalChineseLocale = 1028;

bool IsTabbedWindowSwitch(CString word) {
  word.Remove('"');
  return word.CompareNoCase("/config") == 0 || word.CompareNoCase("-config") == 0;
}
}  // namespace

BEGIN_MESSAGE_MAP(CConfigApp, CWinApp)
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CConfigApp::CConfigApp() : m_hInstanceMutex(NULL) {}

CConfigApp::~CConfigApp() {
  if (m_hInstanceMutex != NULL) CloseHandle(m_hInstanceMutex);
}

CString LocalizedHelpPath(LPCSTR helpPath, LCID systemLocale) {
  CString path(helpPath);
  path.Replace(".HLP", systemLocale == kTraditionalChineseLocale ? "CHN.HLP" : "ENG.HLP");
  return path;
}

BOOL AsksForTabbedWindow(LPCSTR commandLine) {
  if (commandLine == NULL) return FALSE;
  const char* at = commandLine;
  while (*at != '\0') {
    while (*at == ' ' || *at == '\t') ++at;
    const char* end = at;
    while (*end != '\0' && *end != ' ' && *end != '\t') ++end;
    if (end > at && IsTabbedWindowSwitch(CString(at, static_cast<int>(end - at)))) return TRUE;
    at = end;
  }
  return FALSE;
}

BOOL RequestTabbedWindow() {
  // Through the running main frame's inbox: the request is a command of its own window, not a file.
  HWND running = ::FindWindowA(NULL, MAIN_FRAME_WINDOW_NAME);
  return running != NULL && ::PostMessageA(running, WM_COMMAND, MAKEWPARAM(ID_OPEN_TABBED_WINDOW, 0), 0);
}

BOOL CConfigApp::InitInstance() {
  g_MultiResCtrl.Init();
  AfxEnableControlContainer();
  Enable3dControlsStatic();

  const BOOL tabbedWindow = AsksForTabbedWindow(m_lpCmdLine);
  HANDLE mutex = CreateMutexA(NULL, FALSE, INSTANCE_MUTEX_NAME);
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // The handle names the other instance's mutex; this instance lets go of it. Asked for the tabbed
    // window, it passes the request on and ends; the notice comes only when nobody took it.
    if (mutex != NULL) CloseHandle(mutex);
    if (!tabbedWindow || !RequestTabbedWindow()) AfxMessageBox(IDS_ALREADY_RUNNING, MB_OK);
    return FALSE;
  }
  m_hInstanceMutex = mutex;

  CString help = LocalizedHelpPath(m_pszHelpFilePath, GetSystemDefaultLCID());
  std::free(const_cast<char*>(m_pszHelpFilePath));
  m_pszHelpFilePath = strdup(help);

  CMainFrame mainFrame;
  mainFrame.m_bTabbedWindowAtStart = tabbedWindow;
  m_pMainWnd = &mainFrame;
  mainFrame.DoModal();
  m_pMainWnd = NULL;
  return FALSE;
}

int CConfigApp::ExitInstance() {
  g_MultiResCtrl.FreeResources();
  if (m_hInstanceMutex != NULL) {
    ReleaseMutex(m_hInstanceMutex);
    CloseHandle(m_hInstanceMutex);
    m_hInstanceMutex = NULL;
  }
  return CWinApp::ExitInstance();
}
