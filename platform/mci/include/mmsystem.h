// The multimedia header as programs include it: the MCI commands.
#pragma once

#include "win32/mci.h"
