// The class library's extensions, as the programs include them.
#pragma once

#include "afxwin.h"
