// The video-for-windows header as programs include it: the animation window.
#pragma once

#include "win32/user.h"
#include "win32/mci.h"
