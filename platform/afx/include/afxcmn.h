// The common-control wrappers, as the programs include them.
#pragma once

#include "afxwin.h"
