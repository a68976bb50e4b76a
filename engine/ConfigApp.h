// The application object of TAVELIX: one running instance per machine (the named mutex "ZX3100"),
// the help file by the system's language, and the hidden main window run as a modal dialog.
#pragma once

#include "afxwin.h"

#define INSTANCE_MUTEX_NAME "ZX3100"

class CConfigApp : public CWinApp {
 public:
  CConfigApp();
  ~CConfigApp() override;

  BOOL InitInstance() override;  // always FALSE: the program ends when the main dialog ends
  int ExitInstance() override;

  HANDLE m_hInstanceMutex;  // held for the whole run; none when another instance was found

 protected:
  DECLARE_MESSAGE_MAP()
};

// Whether a command line asks for the tabbed configuration window: one of its words is "/config" or
// "-config", in any letter case.
BOOL AsksForTabbedWindow(LPCSTR commandLine);
// Asks the TAVELIX that runs on this machine to open its tabbed window (or bring it to the front); it
// opens it on its own thread. FALSE when no running main frame was found.
BOOL RequestTabbedWindow();

// The help file of a program whose default help path is `helpPath` (".HLP" in place of the program's
// extension): "CHN.HLP" for the Traditional Chinese system locale 1028, else "ENG.HLP".
CString LocalizedHelpPath(LPCSTR helpPath, LCID systemLocale);
