// Setup API (device enumeration, device properties and state changes).
#pragma once

#include "win32/setupapi.h"
