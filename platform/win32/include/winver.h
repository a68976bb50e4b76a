// The version API: GetFileVersionInfoSizeA, GetFileVersionInfoA, VerQueryValueA.
#pragma once

#include "win32/version.h"
