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
}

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

BOOL CConfigApp::InitInstance() {
  g_MultiResCtrl.Init();
  AfxEnableControlContainer();
  Enable3dControlsStatic();

  HANDLE mutex = CreateMutexA(NULL, FALSE, INSTANCE_MUTEX_NAME);
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // The handle names the other instance's mutex; this instance lets go of it.
    if (mutex != NULL) CloseHandle(mutex);
    AfxMessageBox(IDS_ALREADY_RUNNING, MB_OK);
    return FALSE;
  }
  m_hInstanceMutex = mutex;

  CString help = LocalizedHelpPath(m_pszHelpFilePath, GetSystemDefaultLCID());
  std::free(const_cast<char*>(m_pszHelpFilePath));
  m_pszHelpFilePath = strdup(help);

  CMainFrame mainFrame;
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
