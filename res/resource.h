// Resource ids of TAVELIX (res/tavelix.rc), one header per subsystem. A window's code includes this
// umbrella; a subsystem adds its ids only to its own header.
#pragma once

#include "common_ids.h"
#include "engine_ids.h"
#include "monitor_ids.h"
#include "wizard_ids.h"
#include "tabbed_ids.h"
