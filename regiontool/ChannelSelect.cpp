/*
 * Runs the tool as one modal dialog inside InitInstance, then returns through ExitInstance the
 * exit code that EndProgram stored.
 */
#include "ChannelSelect.h"

#include <afxdisp.h>

#include "ChannelSelectDlg.h"

CChannelSelectApp theApp;

CChannelSelectApp::CChannelSelectApp() : m_nExitCode(0) {}

BOOL CChannelSelectApp::InitInstance() {
  m_nExitCode = 0;
  AfxEnableControlContainer();
  Enable3dControls();

  CChannelSelectDlg dlg;
  // Lets AfxGetMainWnd in EndProgram find this dialog.
  m_pMainWnd = &dlg;
  dlg.DoModal();
  // dlg is a local that dies on return, so the pointer must not outlive it.
  m_pMainWnd = nullptr;
  // The dialog has ended: no message loop, the program ends.
  return FALSE;
}

int CChannelSelectApp::ExitInstance() {
  CWinApp::ExitInstance();
  return m_nExitCode;
}

void EndProgram(int nExitCode) {
  theApp.m_nExitCode = nExitCode;
  auto* dialog = dynamic_cast<CDialog*>(AfxGetMainWnd());
  if (dialog && dialog->m_hWnd) dialog->EndDialog(nExitCode);
}
