// The shell's document opening.
#pragma once

#include "win32/showwindow.h"
#include "win32/types.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3

// Opens a document or web address as the user's shell would. On the simulated machine nothing is
// started: every call is one line in <root>/log/shell.log,
//   ShellExecuteA hwnd=<window> verb=<text> file=<text> params=<text> dir=<text> show=<n> -> <result>
// (texts quoted and escaped as the machine's logs are, with '"' as %22; a NULL text reads (null)),
// after the time and the calling image. The result is above 32 (42) for a web address ("scheme:...")
// or an existing file (relative names taken in lpDirectory when given), SE_ERR_FNF (2) otherwise.
HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                               INT nShowCmd);
#define ShellExecute ShellExecuteA
