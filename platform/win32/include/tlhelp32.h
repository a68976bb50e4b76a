// Tool Help and PSAPI: declared with the process calls.
#pragma once

#include "win32/process.h"
