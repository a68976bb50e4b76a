// Control containment: the programs enable it at start; nothing here needs it.
#pragma once

#include "afxwin.h"

inline void AFXAPI AfxEnableControlContainer() {}
