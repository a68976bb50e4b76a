// The certificate store and name-decoding calls.
#pragma once

#include "win32/crypto.h"
