// regionpick: the country-region tool. One modal dialog; the program ends with it.
#pragma once

#include <afxwin.h>

class CChannelSelectApp : public CWinApp {
 public:
  CChannelSelectApp();

  BOOL InitInstance() override;
  int ExitInstance() override;

  int m_nExitCode;  // what EndProgram asked for
};

extern CChannelSelectApp theApp;

// Ends the program with that exit code: the main dialog closes (before it is ever shown when it is still
// being created) and the application returns the code.
void EndProgram(int nExitCode);
