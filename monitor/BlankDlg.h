// A dialog object without template or behaviour, made at start and gone at exit; it never gets a window.
#pragma once

#include "afxwin.h"

class CBlankDlg : public CDialog {
 public:
  CBlankDlg();

 protected:
  DECLARE_MESSAGE_MAP()
};

extern CBlankDlg GlobalBlankDlg;
