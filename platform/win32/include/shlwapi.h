// Shell helper functions. SHDeleteKeyA is declared with the registry calls in win32/registry.h.
#pragma once

#include "windows.h"
