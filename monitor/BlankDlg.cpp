#include "BlankDlg.h"

BEGIN_MESSAGE_MAP(CBlankDlg, CDialog)
END_MESSAGE_MAP()

CBlankDlg::CBlankDlg() = default;
