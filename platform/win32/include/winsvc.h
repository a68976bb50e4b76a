// The service control manager.
#pragma once

#include "win32/services.h"
